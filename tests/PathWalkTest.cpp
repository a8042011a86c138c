// SPDX-License-Identifier: MIT
// The path walk and its link trust, tested through the load and the save:
// a table of link layouts, on the directory part and at the last name,
// with what the walk must make of each, and the swap of a parent directory
// between a load and a save, which the save must refuse.
#include "ConfigFile_p.h"
#include "Fixtures.h"
#include "file/PathWalk_p.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using navconfig::FileState;

const QByteArray kContent = R"({"linked": {}})";

// Writes a file, making its directories.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
}

void makeLink(const QString& target, const QString& at, uid_t owner)
{
    ASSERT_EQ(::symlink(native(target).constData(), native(at).constData()), 0);
    ASSERT_EQ(::lchown(native(at).constData(), owner, owner), 0);
}

using PathWalk = ConfigTest;

} // namespace

TEST_F(PathWalk, EveryNameOnThePathIsTrustedOrRefused)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const uid_t user = nobody->pw_uid;
    struct Row
    {
        const char* label;
        // Builds the layout below D; returns the path that is loaded.
        std::function<QString(const QString& top)> build;
        FileState::Kind expected;
    } const rows[] = {
        {"no link at all",
         [](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             return top + "/real/" + kButtonFile;
         },
         FileState::Regular},
        {"root's link on the directory part",
         [](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             makeLink(top + "/real", top + "/link", 0);
             return top + "/link/" + kButtonFile;
         },
         FileState::Regular},
        {"nobody's link on the directory part",
         [user](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             makeLink(top + "/real", top + "/link", user);
             return top + "/link/" + kButtonFile;
         },
         FileState::UntrustedLink},
        {"nobody's link two steps above the file",
         [user](const QString& top) {
             put(top + "/real/model/" + kButtonFile, kContent);
             makeLink(top + "/real", top + "/link", user);
             return top + "/link/model/" + kButtonFile;
         },
         FileState::UntrustedLink},
        {"root's link at the last name",
         [](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             QDir().mkpath(top + "/model");
             makeLink(top + "/real/" + kButtonFile, top + "/model/" + kButtonFile, 0);
             return top + "/model/" + kButtonFile;
         },
         FileState::Regular},
        {"nobody's link at the last name",
         [user](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             QDir().mkpath(top + "/model");
             makeLink(top + "/real/" + kButtonFile, top + "/model/" + kButtonFile, user);
             return top + "/model/" + kButtonFile;
         },
         FileState::UntrustedLink},
        // Where fs.protected_hardlinks is off, anyone may give root's link a
        // second name: it carries root's owner, but not root's choice.
        {"a hard link to root's symlink on the directory part",
         [](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             makeLink(top + "/real", top + "/rootlink", 0);
             EXPECT_EQ(::linkat(AT_FDCWD, native(top + "/rootlink").constData(), AT_FDCWD,
                                native(top + "/link").constData(), 0),
                       0);
             return top + "/link/" + kButtonFile;
         },
         FileState::UntrustedLink},
        {"a hard link to root's symlink at the last name",
         [](const QString& top) {
             put(top + "/real/" + kButtonFile, kContent);
             makeLink(top + "/real/" + kButtonFile, top + "/real/rootlink", 0);
             EXPECT_EQ(::linkat(AT_FDCWD, native(top + "/real/rootlink").constData(), AT_FDCWD,
                                native(top + "/real/other.json").constData(), 0),
                       0);
             return top + "/real/other.json";
         },
         FileState::UntrustedLink},
        {"a loop of root's links on the directory part",
         [](const QString& top) {
             makeLink(top + "/b", top + "/a", 0);
             makeLink(top + "/a", top + "/b", 0);
             return top + "/a/" + kButtonFile;
         },
         FileState::SymlinkLoop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir tmp;
        const QString path = row.build(tmp.path());
        const FileState state = navconfig::readFileState(path);
        EXPECT_EQ(state.kind, row.expected);
        EXPECT_EQ(state.content, row.expected == FileState::Regular ? kContent : QByteArray());
        // A save takes the same walk: it writes only where the load reads.
        const bool saved =
            navconfig::saveFile(path, [](navconfig::FileSave&) { return QByteArray("{}"); });
        EXPECT_EQ(saved, row.expected == FileState::Regular);
    }
}

// Between a load and a save, the owner of data/ swaps model for her own
// link, or for another directory: a root host must not write its files
// there. Before, the directory part was opened as the kernel resolves it
// and the save wrote into wherever model led.
TEST_F(PathWalk, ASaveWritesOnlyIntoTheDirectoryThatTheLoadRead)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const uid_t user = nobody->pw_uid;
    struct Row
    {
        const char* label;
        bool asLink;
        uid_t linkOwner;
    } const rows[] = {
        {"model swapped for nobody's link", true, user},
        {"model swapped for root's link (an admin's link moved)", true, 0},
        {"model swapped for another directory", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, R"({"mine": {}})");
        here.write(kNavFile, R"({"items": [{"name": "mine"}]})");
        const QString model = here.modelDir();
        const QString elsewhere = here.root() + "/elsewhere";
        QDir().mkpath(elsewhere);
        writeFile(elsewhere + "/" + kButtonFile, "theirs");
        writeFile(elsewhere + "/" + kNavFile, "theirs");

        CJsonOpt opt;
        ASSERT_TRUE(opt.getButtonMap().contains("mine"));
        ASSERT_EQ(::rename(native(model).constData(), native(model + ".old").constData()), 0);
        if (row.asLink) {
            makeLink(elsewhere, model, row.linkOwner);
        } else {
            ASSERT_EQ(::rename(native(elsewhere).constData(), native(model).constData()), 0);
        }

        EXPECT_FALSE(opt.saveButtonJson(opt.getButtonMap()));
        EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
        EXPECT_FALSE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
        const QString now = row.asLink ? elsewhere : model;
        EXPECT_EQ(readFile(now + "/" + kButtonFile), "theirs");
        EXPECT_EQ(readFile(now + "/" + kNavFile), "theirs");
        // A copy of the object saves where the original loaded: back in
        // place, the directory takes the save again.
        CJsonOpt copy = opt;
        if (row.asLink)
            ASSERT_EQ(::unlink(native(model).constData()), 0);
        else
            ASSERT_EQ(::rename(native(model).constData(), native(elsewhere).constData()), 0);
        ASSERT_EQ(::rename(native(model + ".old").constData(), native(model).constData()), 0);
        EXPECT_TRUE(copy.saveJson(copy.getButtonMap(), copy.getNavMap()));
    }
}

// Without data/model, the walk falls back to where the files lie, and a
// save replaces a file found there, but creates none outside data/model.
TEST_F(PathWalk, ASaveCreatesNoFileOutsideDataModel)
{
    QTemporaryDir tmp;
    const QString top = tmp.path() + "/D";
    QDir().mkpath(top + "/a/b");
    QDir().mkpath(top + "/data");
    writeFile(top + "/data/" + kNavFile, R"({"items": [{"name": "entry"}]})");
    testhost::setModuleDir((top + "/a/b").toStdString());

    CJsonOpt opt;
    EXPECT_EQ(describeNav(opt.getNavMap()), "-1: 0 entry\n");
    EXPECT_TRUE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_FALSE(opt.saveButtonJson(opt.getButtonMap()));
    EXPECT_EQ(QDir(top + "/data").entryList(QDir::Files | QDir::Hidden), QStringList{kNavFile});
    EXPECT_EQ(QDir(top + "/a/b").entryList(QDir::Files | QDir::Hidden), QStringList());
    testhost::reset();
}

// Only a step that the system reports missing stops the walk to
// data/model: a step that fails otherwise (here EACCES, as EIO would) is
// taken, so that a passing error does not move the object's files to data/.
TEST_F(PathWalk, OnlyAMissingStepStopsTheWalkToDataModel)
{
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        GTEST_SKIP() << "needs root and a user \"nobody\", whom a directory keeps out";
    dir.openToEveryone();
    const QString data = dir.root() + "/data";
    ModeChange closed(data, 0600);
    ASSERT_TRUE(closed.changed());
    const QString module = dir.root() + "/a/b";
    const QString expected = dir.modelDir();
    const int code = runUnprivileged([&]() {
        bool isModelDir = false;
        const QString found = navconfig::configDirectory(module, isModelDir);
        return found == expected && isModelDir ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << describeExit(code);
    // A step that does not exist is left out.
    bool isModelDir = true;
    EXPECT_EQ(navconfig::configDirectory(dir.root() + "/missing/a/b", isModelDir),
              dir.root() + "/missing/a/b");
    EXPECT_FALSE(isModelDir);
}

// The walk to data/model in one open, which the construction takes, finds
// what the walk step by step finds, and opens the directory only where no
// symlink lies on the way: a link in the module's path or in data/model,
// a missing step, a module directory near the root.
TEST_F(PathWalk, TheOneOpenWalkFindsWhatTheStepsFind)
{
    QTemporaryDir tmp;
    const QString top = tmp.path();
    const struct
    {
        const char* name;
        const char* make; // directories to make below top, ';'-separated
        const char* link; // "at=target", relative to top, or ""
        const char* module;
        bool opened;
    } rows[] = {
        {"plain", "p/a/b;p/data/model", "", "p/a/b", true},
        {"module dir through a link", "l/x/b;l/data/model", "l/a=x", "l/a/b", false},
        {"model a link", "m/a/b;m/data/elsewhere", "m/data/model=elsewhere", "m/a/b", false},
        {"no model", "n/a/b;n/data", "", "n/a/b", false},
        {"no data", "d/a/b;d/model", "", "d/a/b", false},
        {"missing module dir", "g/data/model", "", "g/a/b", false},
        {"module dir a dot path", "t/a/b;t/data/model", "", "t/a/./b/", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& made : QString(row.make).split(';'))
            ASSERT_TRUE(QDir().mkpath(top + "/" + made));
        if (row.link[0] != '\0') {
            const QStringList link = QString(row.link).split('=');
            ASSERT_EQ(
                ::symlink(native(link[1]).constData(), native(top + "/" + link[0]).constData()), 0);
        }
        const QString module = top + "/" + row.module;
        bool stepsFoundModel = false;
        const QString bySteps = navconfig::configDirectory(module, stepsFoundModel);
        bool foundModel = false;
        navconfig::FileDescriptor opened;
        EXPECT_EQ(navconfig::configDirectory(module, foundModel, &opened), bySteps);
        EXPECT_EQ(foundModel, stepsFoundModel);
        EXPECT_EQ(opened.isOpen(), row.opened);
        if (!opened.isOpen())
            continue;
        struct stat byFd = {};
        struct stat byPath = {};
        ASSERT_EQ(::fstat(opened.get(), &byFd), 0);
        ASSERT_EQ(::stat(native(bySteps).constData(), &byPath), 0);
        EXPECT_EQ(byFd.st_ino, byPath.st_ino);
    }
}
