// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Checks what the button and navigation saves leave on disk when a write is cut short, when the
// target is missing, a directory or read-only, and when a symlink or a closed directory limits how
// a file can be replaced. Cases that need a file size limit or lowered privileges run the save in
// a child process, since both would otherwise bind the test process too. The child answers through
// its exit code, and the parent then compares the files. Code -2 means that there was no
// unprivileged user to run as, and skips the test.
const QByteArray kOldButtons = R"({"old": {"name": "kept"}, "separator": "s"})";
const QByteArray kOldNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";

ButtonMap manyButtons(int count)
{
    ButtonMap buttons;
    for (int i = 0; i < count; ++i)
        buttons.insert(QStringLiteral("button%1").arg(i),
                       makeNode(QStringLiteral("按钮 %1").arg(i)));
    return buttons;
}

// All entries go under the key -1 with ids 0 to count - 1, and no id gets a list of its own, so
// the tree is flat.
NavMap manyEntries(int count)
{
    NavMap nav;
    for (int i = 0; i < count; ++i)
        nav[-1].append(qMakePair(i, makeNode(QStringLiteral("条目 %1").arg(i))));
    return nav;
}

enum class Save { Buttons, Navigation, Both };

const char* nameOf(Save save)
{
    switch (save) {
    case Save::Buttons: return "saveButtonJson";
    case Save::Navigation: return "saveNavJson";
    case Save::Both: return "saveJson";
    }
    // Reached only by a value outside the enumeration; it gives every path a return value.
    return "";
}

// Exit code 0: the save reported failure; 1: it reported success. In place:
// unprivileged, in a directory that takes no new file, so that the save
// writes the files where they lie.
int saveInChild(Save save, int records, rlim_t fileSizeLimit, bool inPlace)
{
    const auto body = [=]() {
        ::signal(SIGXFSZ, SIG_IGN);
        // Past the limit the kernel sends SIGXFSZ, which would kill the child; with the signal
        // ignored, the write fails with EFBIG and the save has to handle the error. The limit
        // binds the whole process, hence the child.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        // 99 is neither of the save's two results, so a limit that could not be set fails the
        // caller's check for 0.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        CJsonOpt opt;
        bool saved = false;
        switch (save) {
        case Save::Buttons: saved = opt.saveButtonJson(manyButtons(records)); break;
        case Save::Navigation: saved = opt.saveNavJson(manyEntries(records)); break;
        case Save::Both: saved = opt.saveJson(manyButtons(records), manyEntries(records)); break;
        }
        return saved ? 1 : 0;
    };
    // Root is not held back by directory permission bits, so the in-place case has to drop its
    // privileges; otherwise a new file could still be made.
    return inPlace ? runUnprivileged(body) : runInChild(body);
}

} // namespace

using SaveFailure = ConfigTest;

// A write that the file size limit cuts short, at the first byte or part-way
// through, fails the save and leaves the old files byte for byte, with no
// temporary file left behind: through a temporary file, and written in place,
// where the old bytes are put back. Three records make a text that Qt's
// write buffer holds whole, whose error shows only when it is flushed.
TEST_F(SaveFailure, WriteCutShortFailsAndKeepsTheOldFiles)
{
    // With a limit of 0 no byte can be written, with 1 just the first. 64 * 1024 gives 3000
    // records less than 22 bytes each, so that write stops well inside the text.
    struct Size
    {
        int records;
        rlim_t limit;
    } const sizes[] = {{3000, 0}, {3000, 1}, {3000, 64 * 1024}, {3, 0}, {3, 1}};
    for (bool inPlace : {false, true}) {
        for (Save save : {Save::Buttons, Save::Navigation, Save::Both}) {
            for (const Size& size : sizes) {
                SCOPED_TRACE(std::string(inPlace ? "in place, " : "") + nameOf(save) + ", " +
                             std::to_string(size.records) + " records, limit " +
                             std::to_string(size.limit));
                // Both files are rewritten for each of the 30 combinations, so damage done in one
                // round cannot carry over into the next.
                dir.write(kButtonFile, kOldButtons);
                dir.write(kNavFile, kOldNav);
                if (inPlace)
                    dir.openToEveryone();
                // Mode 0555 lets the child list and enter the directory but not create, rename or
                // remove anything in it. It is applied after the two files are written, and the
                // optional lets the round end it early.
                std::optional<ModeChange> readOnly;
                if (inPlace)
                    readOnly.emplace(dir.modelDir(), 0555);
                const int code = saveInChild(save, size.records, size.limit, inPlace);
                // Comes before the skip and the checks, both of which may leave the round, and
                // before the next round writes its files.
                readOnly.reset();
                // The rounds through a temporary file come first in the outer loop, so all 15 of
                // them have run by the time this can skip.
                if (code == -2)
                    GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
                EXPECT_EQ(code, 0) << "the save reported success";
                // Both files are compared even when a single one was saved, so a save that touches
                // the other one is caught too.
                EXPECT_EQ(dir.read(kButtonFile), kOldButtons);
                EXPECT_EQ(dir.read(kNavFile), kOldNav);
                EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
            }
        }
    }
}

TEST_F(SaveFailure, SavesIntoAMissingDirectoryFailAndCreateNothing)
{
    // Constructed while the directory still exists, so its removal affects the saves alone.
    CJsonOpt opt;
    ASSERT_TRUE(QDir(dir.root() + "/data").removeRecursively());
    // Drops what was recorded during setup, so that the final check covers the three saves only.
    testhost::clearRecords();

    EXPECT_FALSE(opt.saveButtonJson(opt.getButtonMap()));
    EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_FALSE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
    // Looks at the topmost removed directory, so even a partly recreated path fails the test.
    EXPECT_FALSE(QFileInfo::exists(dir.root() + "/data"));
    EXPECT_TRUE(testhost::records().empty());
}

TEST_F(SaveFailure, SavesIntoAFileThatIsADirectoryFail)
{
    // A directory under the file's own name can be neither opened for writing nor replaced by
    // renaming a file onto it.
    ASSERT_TRUE(QDir().mkpath(dir.path(kButtonFile)));
    ASSERT_TRUE(QDir().mkpath(dir.path(kNavFile)));
    CJsonOpt opt;

    EXPECT_FALSE(opt.saveButtonJson(opt.getButtonMap()));
    EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_FALSE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
    EXPECT_TRUE(QFileInfo(dir.path(kButtonFile)).isDir());
    EXPECT_TRUE(QFileInfo(dir.path(kNavFile)).isDir());
    EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
}

// A configuration file that is a symlink stays one, its target takes the new
// content, and the file's permission bits stay as they were.
TEST_F(SaveFailure, SymlinksAndPermissionBitsSurviveASave)
{
    ASSERT_TRUE(QDir().mkpath(dir.root() + "/targets"));
    const QString buttonTarget = dir.root() + "/targets/buttons.json";
    const QString navTarget = dir.root() + "/targets/nav.json";
    writeFile(buttonTarget, kOldButtons);
    writeFile(navTarget, kOldNav);
    // A relative link is resolved from the directory that holds it, so the targets lie outside the
    // model directory, two levels up.
    ASSERT_TRUE(QFile::link("../../targets/buttons.json", dir.path(kButtonFile)));
    ASSERT_TRUE(QFile::link("../../targets/nav.json", dir.path(kNavFile)));
    // Set explicitly, so the umask has no say. The two modes differ, so giving both files one
    // fixed mode would fail for at least one of them.
    ASSERT_EQ(::chmod(QFile::encodeName(buttonTarget).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(navTarget).constData(), 0600), 0);

    CJsonOpt opt;
    opt.getButtonMap().insert("new", makeNode("N"));
    opt.getNavMap()[-1].append(qMakePair(1, makeNode("added")));
    ASSERT_TRUE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));

    for (const auto& [link, target, mode] : {std::make_tuple(kButtonFile, buttonTarget, 0640),
                                             std::make_tuple(kNavFile, navTarget, 0600)}) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_TRUE(QFileInfo(dir.path(link)).isSymLink());
        struct stat info
        { };
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        // The mask removes the file type bits: a regular file's 0100640 becomes 0640.
        EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
    }
    // Read through the target's own path, so content that landed anywhere else does not count.
    EXPECT_TRUE(readFile(buttonTarget).contains("\"new\""));
    EXPECT_TRUE(readFile(navTarget).contains("\"added\""));
}

TEST_F(SaveFailure, ReadOnlyFilesRefuseASaveAndStayAsTheyWere)
{
    dir.write(kButtonFile, kOldButtons);
    dir.write(kNavFile, kOldNav);
    dir.openToEveryone();
    ::chmod(QFile::encodeName(dir.path(kButtonFile)).constData(), 0444);
    ::chmod(QFile::encodeName(dir.path(kNavFile)).constData(), 0444);

    // Replacing a file by rename needs write permission on the directory, not on the file, so a
    // save has to respect the file's own mode to refuse here. Root would pass over that mode,
    // hence the unprivileged child.
    const int code = runUnprivileged([]() {
        CJsonOpt opt;
        opt.getButtonMap().insert("new", ST_NODE());
        const bool buttons = opt.saveButtonJson(opt.getButtonMap());
        const bool nav = opt.saveNavJson(opt.getNavMap());
        const bool both = opt.saveJson(opt.getButtonMap(), opt.getNavMap());
        // One bit for each save, so the exit code tells which ones succeeded: 6 would mean the
        // navigation save and the combined save.
        return (buttons ? 1 : 0) | (nav ? 2 : 0) | (both ? 4 : 0);
    });
    if (code == -2)
        GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
    EXPECT_EQ(code, 0) << "bits of the saves that reported success";
    EXPECT_EQ(dir.read(kButtonFile), kOldButtons);
    EXPECT_EQ(dir.read(kNavFile), kOldNav);
}

// A directory that takes no new file but holds writable configuration files:
// the saves write the files in place.
TEST_F(SaveFailure, WritableFilesInAReadOnlyDirectoryAreSavedInPlace)
{
    dir.write(kButtonFile, kOldButtons);
    dir.write(kNavFile, kOldNav);
    dir.openToEveryone();
    std::optional<ModeChange> readOnly(std::in_place, dir.modelDir(), 0555);

    // Here 0 stands for a successful save, the reverse of saveInChild.
    const int code = runUnprivileged([]() {
        CJsonOpt opt;
        opt.getButtonMap().insert("new", ST_NODE());
        opt.getNavMap()[-1].append(qMakePair(1, makeNode("added")));
        return opt.saveJson(opt.getButtonMap(), opt.getNavMap()) ? 0 : 1;
    });
    // Ends the mode change before the skip can return from the test.
    readOnly.reset();
    if (code == -2)
        GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dir.read(kButtonFile).contains("\"new\""));
    EXPECT_TRUE(dir.read(kNavFile).contains("\"added\""));
    // The test never sets this value; it comes from the old file's "configure" object, which the
    // save has to carry over.
    EXPECT_TRUE(dir.read(kNavFile).contains("\"c\": 1"));
    EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
}
