// SPDX-License-Identifier: MIT
// What a construction asks the system on the common layout (no link on the
// way, no lock held by anyone): the directory in one open that proves the
// walk, and per file a look at the name, an open, a shared lock taken at
// once, one read of the size and a byte more, and a close; 13 calls in all,
// as many as Qt's own read of the two files by path. A load that grew a
// call shows here by the call's name; one that lost the lock or the look at
// the name does too.
#include "Fixtures.h"
#include "Interpose.h"

#include <QFileInfo>

#include <map>

namespace {

using interpose::Call;

} // namespace

TEST(LoadCalls, ALoadOfBothFilesMakesAsManyCallsAsQtsRead)
{
    ConfigDir dir;
    dir.write(kButtonFile, readFile(NAVCONFIG_SAMPLE_DIR "/" + kButtonFile));
    dir.write(kNavFile, readFile(NAVCONFIG_SAMPLE_DIR "/" + kNavFile));
    if (QFileInfo(dir.modelDir()).canonicalFilePath() != dir.modelDir())
        GTEST_SKIP() << "the temporary directory lies behind a link, which the walk checks "
                        "name by name: "
                     << dir.modelDir().toStdString();

    ASSERT_TRUE(interpose::watch(NAVCONFIG_LIBRARY_FILE));
    std::map<Call, int> made;
    int total = 0;
    {
        CJsonOpt opt;
        for (const interpose::TraceEntry& entry : interpose::trace()) {
            ++made[entry.call];
            ++total;
        }
        interpose::reset();
        // And what the calls are for: both files loaded.
        EXPECT_FALSE(opt.getButtonMap().isEmpty());
        EXPECT_FALSE(opt.getNavMap().value(-1).isEmpty());
    }

    const std::map<Call, int> expected = {
        {Call::Openat2, 1}, // MODULE/../../data/model, no link on the way
        {Call::Fstat, 1}, // the directory's identity, which a save checks
        {Call::Fstatat, 2}, // each name's kind before it is opened
        {Call::Openat, 2},  {Call::Flock, 2}, // shared, had at once
        {Call::Pread, 2}, // the size and one byte more: the end is seen
        {Call::Close, 3},
    };
    for (const auto& [call, count] : expected)
        EXPECT_EQ(made[call], count) << interpose::nameOf(call);
    EXPECT_EQ(total, 13);
    for (const auto& [call, count] : made) {
        if (!expected.count(call))
            ADD_FAILURE() << "unexpected " << interpose::nameOf(call) << " x" << count;
    }
}
