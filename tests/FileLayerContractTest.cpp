// SPDX-License-Identifier: MIT
// The file layer's promises that no other test holds it to, each one on the
// fault that breaks it: what a save may remove of what lies beside the file,
// what a rollback puts back, what an in-place write refuses to begin, that a
// reader's lock keeps no load out, and that no descriptor of a save outlives
// an exec.
#include "ConfigFile_p.h"
#include "Fixtures.h"
#include "Interpose.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kButtons = R"({"own": {"name": "Own"}, "separator": "s"})";
const QByteArray kNav = R"({"configure": {"c": 1}, "items": [{"name": "A"}]})";

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::lstat(native(path).constData(), &info);
    return info;
}

bool saveText(const QString& path, const QByteArray& bytes)
{
    return navconfig::saveFile(path, [&](navconfig::FileSave&) { return bytes; });
}

ButtonMap otherButtons()
{
    ButtonMap buttons;
    buttons.insert("other", makeNode("Other"));
    return buttons;
}

// A JSON document of about size bytes.
QByteArray documentOf(int size, char fill)
{
    return "{\"x\": \"" + QByteArray(size - 10, fill) + "\"}\n";
}

class FileLayerContract : public ConfigTest
{
protected:
    ~FileLayerContract() override { interpose::reset(); }

    QString file() const { return dir.path(kButtonFile); }

    // A second name makes every save write in place.
    void addSecondName() const
    {
        ASSERT_EQ(::link(native(file()).constData(), native(dir.root() + "/second").constData()),
                  0);
    }
};

} // namespace

// A save removes only what it can prove a killed save of this library left:
// a file of its pattern, its own user's, of one name, not locked, and not one
// that a live save has just made and not yet locked (empty and new). Each
// row's file must stay; a dead save's file beside them goes.
TEST_F(FileLayerContract, ASaveRemovesOnlyStrayFilesItCanProveAreItsOwn)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root to give a file to \"nobody\"";
    struct Row
    {
        const char* label;
        std::function<void(const QString& path)> make;
    } const rows[] = {
        {"another user's",
         [&](const QString& path) {
             writeFile(path, "{}");
             ASSERT_EQ(::chown(native(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
         }},
        {"a second name of another file",
         [&](const QString& path) {
             writeFile(dir.root() + "/kept.json", "{}");
             ASSERT_EQ(
                 ::link(native(dir.root() + "/kept.json").constData(), native(path).constData()),
                 0);
         }},
        {"empty and just made, not yet locked by its save",
         [&](const QString& path) { writeFile(path, ""); }},
    };
    const QString dead = "." + kButtonFile + ".navconfig-dead01";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        writeFile(file(), "{\"old\": 1}\n");
        const QString stray = "." + kButtonFile + ".navconfig-keep01";
        row.make(dir.path(stray));
        writeFile(dir.path(dead), "{}");

        EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
        EXPECT_EQ(dir.entries(), (QStringList{stray, kButtonFile}));
        ASSERT_TRUE(QFile::remove(dir.path(stray)));
    }
}

// saveJson's false leaves the button file as it was in all it is to its
// users, not only its bytes: the rollback of an atomic save gives the old
// bytes the old file's mode, group and attributes; the rollback of an
// in-place save writes the old bytes back where they lie.
TEST_F(FileLayerContract, ARolledBackButtonFileIsTheOldFileWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file another group";
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "atomic");
        ConfigDir here;
        const QString path = here.path(kButtonFile);
        here.write(kButtonFile, kButtons);
        here.write(kNavFile, kNav);
        ASSERT_EQ(::chown(native(path).constData(), 0, 4242), 0);
        ASSERT_EQ(::chmod(native(path).constData(), 0640), 0);
        ASSERT_EQ(::setxattr(native(path).constData(), "user.navconfig-test", "kept", 4, 0), 0);
        if (inPlace) {
            ASSERT_EQ(::link(native(path).constData(), native(here.root() + "/second").constData()),
                      0);
        }
        const struct stat before = statOf(path);
        CJsonOpt opt;
        here.write(kNavFile, "{\"items\": [");

        EXPECT_FALSE(opt.saveJson(otherButtons(), opt.getNavMap()));
        EXPECT_EQ(here.read(kButtonFile), kButtons);
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        char value[8] = {};
        EXPECT_EQ(::getxattr(native(path).constData(), "user.navconfig-test", value, sizeof value),
                  4);
        EXPECT_EQ(QByteArray(value), "kept");
        EXPECT_EQ(here.entries(), (QStringList{kButtonFile, kNavFile}));
    }
}

// A rollback writes only the file that its save put at the name: where
// another process has put a file of its own there since, that file stays.
TEST_F(FileLayerContract, ARollbackLeavesAFileThatAnotherProcessPutThere)
{
    dir.write(kButtonFile, kButtons);
    // The navigation file behind a link of this user's, so that its save's
    // walk reads a link after the button file is saved.
    dir.write("navigation-target.json", kNav);
    ASSERT_EQ(::symlink("navigation-target.json", native(dir.path(kNavFile)).constData()), 0);
    CJsonOpt opt;
    dir.write("navigation-target.json", "{\"items\": [");
    const QByteArray theirs = R"({"theirs": {"name": "Theirs"}})";
    interpose::beforeNextReadLink([&]() {
        writeFile(file() + ".theirs", theirs);
        ::rename(native(file() + ".theirs").constData(), native(file()).constData());
    });

    EXPECT_FALSE(opt.saveJson(otherButtons(), opt.getNavMap()));
    EXPECT_EQ(dir.read(kButtonFile), theirs);
}

// An in-place write begins only where it can also put the old text back:
// within the file size limit and with room on the file system for both
// texts. Otherwise the file is left untouched, not torn by a restore that
// cannot finish.
TEST_F(FileLayerContract, AnInPlaceWriteThatCouldNotBeUndoneNeverBegins)
{
    const QByteArray old = documentOf(100000, 'o');
    const QByteArray next = documentOf(99000, 'n');

    SCOPED_TRACE("a size limit below the old text");
    {
        writeFile(file(), old);
        addSecondName();
        const int code = runInChildWithin(20, [&]() {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {rlim_t(50000), rlim_t(50000)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 97;
            return saveText(file(), next) ? 1 : 0;
        });
        EXPECT_EQ(code, 0) << describeExit(code);
        EXPECT_EQ(readFile(file()), old);
    }

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    SCOPED_TRACE("room for the new text but not for both");
    const int code = runInChildWithin(20, [&]() {
        const QByteArray mountPoint = native(dir.modelDir());
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=2m") != 0)
            return 97;
        writeFile(file(), old);
        if (::link(native(file()).constData(), native(dir.path("second")).constData()) != 0)
            return 96;
        // Leaves the old text's room free, and no more.
        struct statvfs space = {};
        if (::statvfs(mountPoint.constData(), &space) != 0)
            return 95;
        const qint64 free = qint64(space.f_bfree * space.f_frsize);
        writeFile(dir.path("filler"), QByteArray(int(free - old.size()), 'f'));
        if (saveText(file(), next))
            return 1;
        return readFile(file()) == old ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << describeExit(code);
}

// A reader's shared lock keeps no load out: only a save's exclusive lock
// makes a load wait. Loads that took an exclusive lock would wait for one
// another, and one that waited its 10 s would load nothing.
TEST_F(FileLayerContract, AReadersLockKeepsNoLoadOut)
{
    dir.write(kButtonFile, kButtons);
    const int reader = ::open(native(file()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    const navconfig::FileState state = navconfig::readFileState(file());
    ::close(reader);
    EXPECT_EQ(state.kind, navconfig::FileState::Regular);
    EXPECT_EQ(state.content, kButtons);
}

// No descriptor that a save holds reaches a program that another thread of
// the host starts in the meantime: every one that leads into the host's
// tree, open at the moment of the commit, is closed on exec.
TEST_F(FileLayerContract, NoDescriptorOfASaveOutlivesAnExec)
{
    dir.write(kButtonFile, kButtons);
    int open = 0;
    int inherited = 0;
    interpose::beforeNextRename([&]() {
        DIR* fds = ::opendir("/proc/self/fd");
        ASSERT_NE(fds, nullptr);
        const int own = ::dirfd(fds);
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] == '.' || fd == own)
                continue;
            char target[4096] = {};
            const QByteArray link = "/proc/self/fd/" + QByteArray(entry->d_name);
            if (::readlink(link.constData(), target, sizeof target - 1) <= 0 ||
                !QByteArray(target).startsWith(native(dir.root())))
                continue;
            ++open;
            if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC))
                ++inherited;
        }
        ::closedir(fds);
    });
    EXPECT_TRUE(saveText(file(), kNav));
    EXPECT_GT(open, 0);
    EXPECT_EQ(inherited, 0);
}
