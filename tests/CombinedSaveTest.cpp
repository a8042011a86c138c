// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "Interpose.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// A failed navigation write puts back the bytes that the button group file
// held before the save, read under the save's lock, and leaves the
// navigation file as it was: false means both files as they were. A
// rollback that wrote the button file again from the object's own map
// would keep the edits of a host that edits through getButtonMap().
TEST_F(CombinedSave, FailedNavigationWriteRestoresTheButtonFilesBytes)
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
            const std::string buttons = describeButtons(opt.getButtonMap());
            dir.write(kNavFile, row.navContent);
            testhost::clearRecords();

            // The host's typical edit passes the object's own map itself.
            const ButtonMap other = otherButtons();
            const NavMap nav = row.nav(opt);
            EXPECT_FALSE(ownButtons ? opt.saveJson(opt.getButtonMap(), nav)
                                    : opt.saveJson(other, nav));
            EXPECT_EQ(dir.read(kButtonFile), kButtons);
            EXPECT_EQ(dir.read(kNavFile), row.navContent);
            EXPECT_EQ(testhost::records().size(), row.records);
            EXPECT_EQ(describeButtons(opt.getButtonMap()), buttons);
            EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
        }
    }
}

// A button group file that does not parse is kept as ".broken" by the
// button save; the rollback puts the very bytes back and leaves that copy
// alone (a second save of a map would have replaced the only copy of the
// hand-edited file with the map's text).
TEST_F(CombinedSave, RollbackKeepsTheBrokenCopyItMade)
{
    const QByteArray handEdited = "{\"own\": {\"name\": \"Own\"},, }";
    dir.write(kButtonFile, handEdited);
    CJsonOpt opt;
    dir.write(kNavFile, "unparsable");
    ButtonMap copy = opt.getButtonMap();
    copy.insert("edit", makeNode("Edited"));

    EXPECT_FALSE(opt.saveJson(copy, opt.getNavMap()));
    EXPECT_EQ(dir.read(kButtonFile), handEdited);
    EXPECT_EQ(dir.read(kButtonFile + ".broken"), handEdited);
    EXPECT_EQ(dir.read(kNavFile), "unparsable");
}

// A missing button group file that the save created goes again.
TEST_F(CombinedSave, RollbackRemovesTheButtonFileItCreated)
{
    ASSERT_TRUE(QFile::remove(dir.path(kButtonFile)));
    CJsonOpt opt;
    dir.write(kNavFile, "unparsable");

    EXPECT_FALSE(opt.saveJson(otherButtons(), opt.getNavMap()));
    EXPECT_EQ(dir.entries(), QStringList{kNavFile});
}

// A rollback that could not write the old text (it would pass the file size
// limit) still puts it back: the old file was kept whole at a temporary
// name, and the rollback exchanges the names, writing nothing. The host is
// not ended by SIGXFSZ. Before, the rollback wrote the old bytes again and
// failed here, leaving the first write's file.
TEST_F(CombinedSave, RollbackNeedsNoWriteUnderTheFileSizeLimit)
{
    QByteArray large = "{";
    for (int i = 0; i < 2000; ++i)
        large += QStringLiteral("\"own%1\": {\"name\": \"a long enough name\"},").arg(i).toUtf8();
    large += "\"separator\": \"s\"}";
    dir.write(kButtonFile, large);
    const int code = runInChild([this]() {
        CJsonOpt opt;
        dir.write(kNavFile, "unparsable");
        // Enough for the small map passed, too little for the old text.
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        return opt.saveJson(otherButtons(), otherNav()) ? 1 : 0;
    });
    ASSERT_EQ(code, 0);

    EXPECT_EQ(dir.read(kButtonFile), large);
    EXPECT_EQ(dir.read(kNavFile), "unparsable");
    EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
}

// While saveJson writes the navigation file, the new button group file is
// still locked, so that no load sees the new buttons beside the old
// navigation file, which a rollback may still keep. Before, the button save
// had ended, lock and all, before the navigation file was opened.
TEST_F(CombinedSave, TheButtonFileStaysLockedUntilTheNavigationFileIsDone)
{
    CJsonOpt opt;
    int locked = -1;
    interpose::beforeNextRename([&]() {
        // The button file's exchange; the next lock is the navigation
        // file's.
        interpose::afterNextLock([&]() {
            const int fd = ::open(QFile::encodeName(dir.path(kButtonFile)).constData(), O_RDONLY);
            locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 1 : 0;
            ::close(fd);
        });
    });
    EXPECT_TRUE(opt.saveJson(otherButtons(), otherNav()));
    interpose::reset();
    EXPECT_EQ(locked, 1);
}
