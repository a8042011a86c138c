// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <csignal>
#include <sys/resource.h>

namespace {

const QByteArray kButtons = R"({"own": {"name": "Own"}, "separator": "s"})";
const QByteArray kNav = R"({"configure": {"c": 1}, "items": [{"name": "A"}]})";

ButtonMap otherButtons()
{
    ButtonMap buttons;
    buttons.insert("other", makeNode("Other"));
    return buttons;
}

NavMap otherNav()
{
    NavMap nav;
    nav[-1].append(qMakePair(0, makeNode("B")));
    return nav;
}

class CombinedSave : public ConfigTest
{
protected:
    void SetUp() override
    {
        dir.write(kButtonFile, kButtons);
        dir.write(kNavFile, kNav);
    }

    // What a button save of the object's own map writes.
    QByteArray ownButtonFile(CJsonOpt& opt)
    {
        const QByteArray keep = dir.read(kButtonFile);
        EXPECT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
        const QByteArray written = dir.read(kButtonFile);
        dir.write(kButtonFile, keep);
        return written;
    }
};

} // namespace

TEST_F(CombinedSave, BothWritesSucceedWithTheMapsPassed)
{
    CJsonOpt opt;
    opt.getSeparatorPath() = "edited";
    const std::string buttons = describeButtons(opt.getButtonMap());
    const std::string nav = describeNav(opt.getNavMap());

    EXPECT_TRUE(opt.saveJson(otherButtons(), otherNav()));

    CJsonOpt reloaded;
    EXPECT_EQ(describeButtons(reloaded.getButtonMap()), describeButtons(otherButtons()));
    EXPECT_EQ(reloaded.getSeparatorPath(), "edited");
    EXPECT_EQ(describeNav(reloaded.getNavMap()), describeNav(otherNav()));
    EXPECT_TRUE(dir.read(kNavFile).contains("\"c\": 1"));
    // The object keeps its own maps.
    EXPECT_EQ(describeButtons(opt.getButtonMap()), buttons);
    EXPECT_EQ(describeNav(opt.getNavMap()), nav);
    EXPECT_TRUE(testhost::records().empty());
}

TEST_F(CombinedSave, FailedButtonWriteStopsBeforeTheNavigationFile)
{
    CJsonOpt opt;
    ASSERT_TRUE(QFile::remove(dir.path(kButtonFile)));
    ASSERT_TRUE(QDir().mkdir(dir.path(kButtonFile)));
    // The navigation file would not parse: reading it would leave a record.
    dir.write(kNavFile, "not json");
    testhost::clearRecords();

    EXPECT_FALSE(opt.saveJson(otherButtons(), otherNav()));
    EXPECT_EQ(dir.read(kNavFile), "not json");
    EXPECT_TRUE(testhost::records().empty());
}

// A failed navigation write puts the button group file back to the object's
// own buttons, with the object's separator path, and leaves the navigation
// file as it was.
TEST_F(CombinedSave, FailedNavigationWriteRollsTheButtonFileBack)
{
    struct Row
    {
        const char* label;
        QByteArray navContent;
        std::function<NavMap(CJsonOpt&)> nav;
        size_t records;
    } const rows[] = {
        {"unparsable navigation file", "{\"items\": [", [](CJsonOpt& o) { return o.getNavMap(); },
         1},
        {"map with a loop", kNav,
         [](CJsonOpt&) {
             NavMap nav = otherNav();
             nav[0].append(qMakePair(0, makeNode("loop")));
             return nav;
         },
         0},
    };
    for (const Row& row : rows) {
        for (bool ownButtons : {false, true}) {
            SCOPED_TRACE(std::string(row.label) +
                         (ownButtons ? ", own buttons" : ", other buttons"));
            SetUp();
            CJsonOpt opt;
            opt.getButtonMap().insert("edit", makeNode("Edited"));
            opt.getSeparatorPath() = "new separator";
            const QByteArray expected = ownButtonFile(opt);
            const std::string buttons = describeButtons(opt.getButtonMap());
            dir.write(kNavFile, row.navContent);
            testhost::clearRecords();

            const ButtonMap passed = ownButtons ? opt.getButtonMap() : otherButtons();
            EXPECT_FALSE(opt.saveJson(passed, row.nav(opt)));
            EXPECT_EQ(dir.read(kButtonFile), expected);
            EXPECT_EQ(dir.read(kNavFile), row.navContent);
            EXPECT_EQ(testhost::records().size(), row.records);
            EXPECT_EQ(describeButtons(opt.getButtonMap()), buttons);
        }
    }
}

// The rollback itself fails: the button group file keeps what the first
// write gave it, whole.
TEST_F(CombinedSave, FailedRollbackLeavesTheFirstWriteWhole)
{
    const int code = runInChild([this]() {
        CJsonOpt opt;
        for (int i = 0; i < 2000; ++i)
            opt.getButtonMap().insert(QStringLiteral("own%1").arg(i),
                                      makeNode("a long enough name"));
        dir.write(kNavFile, "unparsable");
        ::signal(SIGXFSZ, SIG_IGN);
        // Enough for the small map passed, too little for the object's own.
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        return opt.saveJson(otherButtons(), otherNav()) ? 1 : 0;
    });
    ASSERT_EQ(code, 0);

    CJsonOpt reloaded;
    EXPECT_EQ(describeButtons(reloaded.getButtonMap()), describeButtons(otherButtons()));
    EXPECT_EQ(dir.read(kNavFile), "unparsable");
    EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
}
