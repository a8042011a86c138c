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
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <thread>

namespace {

const QByteArray kButtons = R"({"own": {"name": "Own"}, "separator": "s"})";
const QByteArray kNav = R"({"configure": {"c": 1}, "items": [{"name": "A"}]})";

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
// a file of its pattern, its own user's, of one name and not locked (a live
// save locks its new file before the file has a name). Each row's file must
// stay; a dead save's file beside them goes.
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

// Room for the fast reader behind every content that a load reads: it
// parses the bytes where they lie and reads up to kReadPadding past their
// end.
TEST_F(FileLayerContract, ALoadedContentHasThePaddingBehindIt)
{
    for (int size : {0, 1, 63, 64, 4095, 4096, 65537}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        writeFile(file(), QByteArray(size, ' '));
        const navconfig::FileState state = navconfig::readFileState(file());
        ASSERT_EQ(state.kind, navconfig::FileState::Regular);
        ASSERT_EQ(state.content.size(), size);
        EXPECT_GE(state.content.capacity() - state.content.size(), navconfig::kReadPadding);
    }
}

// A load that waited for a save's lock reads what that save left, not the
// file that the save replaced while the load waited.
TEST_F(FileLayerContract, ALoadThatWaitedReadsWhatTheSaveLeft)
{
    writeFile(file(), "{\"old\": 1}\n");
    const int saver = ::open(native(file()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(saver, 0);
    ASSERT_EQ(::flock(saver, LOCK_EX), 0);
    // Another save's turn: once the load has the old file open (and so
    // waits for its lock), the new file takes the name and the lock goes.
    std::thread save([&]() {
        const auto loadHasItOpen = [&]() {
            const QByteArray self = "/proc/self/fd/";
            int open = 0;
            for (int fd = 0; fd < 1024; ++fd) {
                struct stat info = {};
                struct stat held = {};
                if (fd != saver && ::fstat(fd, &info) == 0 && ::fstat(saver, &held) == 0 &&
                    info.st_ino == held.st_ino && info.st_dev == held.st_dev)
                    ++open;
            }
            return open > 0;
        };
        while (!loadHasItOpen())
            ::usleep(1000);
        writeFile(file() + ".next", "{\"new\": 1}\n");
        ::rename(native(file() + ".next").constData(), native(file()).constData());
        ::close(saver);
    });
    const navconfig::FileState state = navconfig::readFileState(file());
    save.join();
    EXPECT_EQ(state.kind, navconfig::FileState::Regular);
    EXPECT_EQ(state.content, "{\"new\": 1}\n");
}

// A lock that is never given up ends the wait at the deadline: the file is
// then Inaccessible (ETIMEDOUT), and nothing waits for ever. The deadline
// is one that has passed already, so the test need not wait for it.
TEST_F(FileLayerContract, ALockNeverGivenUpEndsTheWaitAtTheDeadline)
{
    writeFile(file(), "{\"old\": 1}\n");
    const int code = runInChildWithin(20, [&]() {
        const int holder = ::open(native(file()).constData(), O_RDONLY | O_CLOEXEC);
        if (holder < 0 || ::flock(holder, LOCK_EX) != 0)
            return 97;
        const QString passed = file() + QChar(0) + "::t1";
        const navconfig::FileState state = navconfig::readFileState(passed);
        return state.kind == navconfig::FileState::Inaccessible && state.error == ETIMEDOUT ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << describeExit(code);
}

// Past the commit point a failing sync of the directory is the save's own:
// the button file's commit has happened, saveJson goes on and returns true
// with both files new. Where the directory went unsynced, the failure meant
// for it would reach the navigation file's write instead.
TEST_F(FileLayerContract, EachCommitSyncsItsDirectory)
{
    dir.write(kButtonFile, kButtons);
    dir.write(kNavFile, kNav);
    CJsonOpt opt;
    interpose::beforeNextRename([]() { interpose::failSyncs(1); });
    NavMap nav;
    nav[-1].append(qMakePair(0, makeNode("B")));

    EXPECT_TRUE(opt.saveJson(otherButtons(), nav));
    CJsonOpt reloaded;
    EXPECT_EQ(describeButtons(reloaded.getButtonMap()), describeButtons(otherButtons()));
    EXPECT_EQ(describeNav(reloaded.getNavMap()), describeNav(nav));
}

// A host whose user may search and write its directory but not list it
// still saves, and keeps a copy of a file that does not parse: the
// directory is used through a descriptor for lookups, whose sync the
// system refuses (EBADF) and which counts as synced.
TEST_F(FileLayerContract, ADirectoryTheHostMayNotListIsSavedInto)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const QByteArray broken = "{\"own\": {\"name\": \"Own\"},, }";
    dir.write(kButtonFile, broken);
    dir.write(kNavFile, kNav);
    dir.openToEveryone();
    for (const QString& path : {dir.modelDir(), file(), dir.path(kNavFile)})
        ASSERT_EQ(::chown(native(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(native(dir.modelDir()).constData(), 0300), 0);

    const int code = runUnprivileged([&]() {
        CJsonOpt opt;
        return opt.saveButtonJson(otherButtons()) ? 0 : 1;
    });
    ::chmod(native(dir.modelDir()).constData(), 0755);
    EXPECT_EQ(code, 0) << describeExit(code);
    EXPECT_EQ(dir.read(kButtonFile + ".broken"), broken);
    CJsonOpt reloaded;
    EXPECT_EQ(describeButtons(reloaded.getButtonMap()), describeButtons(otherButtons()));
}

// An unprivileged host follows the links that it or root made, on the path
// and at its end; another user's it refuses (as the walk's own tests show).
TEST_F(FileLayerContract, AnUnprivilegedHostFollowsItsOwnAndRootsLinks)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    struct Row
    {
        const char* label;
        uid_t linkOwner;
        bool onThePath;
    } const rows[] = {
        {"root's link at the end", 0, false},
        {"the host's link at the end", nobody->pw_uid, false},
        {"root's link on the path", 0, true},
        {"the host's link on the path", nobody->pw_uid, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        QDir(here.root()).mkpath("real");
        writeFile(here.root() + "/real/" + kButtonFile, kButtons);
        const QString link = row.onThePath ? here.modelDir() + "/sub" : here.path(kButtonFile);
        const QByteArray target =
            native(row.onThePath ? here.root() + "/real" : here.root() + "/real/" + kButtonFile);
        ASSERT_EQ(::symlink(target.constData(), native(link).constData()), 0);
        ASSERT_EQ(::lchown(native(link).constData(), row.linkOwner, nobody->pw_gid), 0);
        const QString path = row.onThePath ? link + "/" + kButtonFile : link;
        here.openToEveryone();
        ::chmod(native(here.root() + "/real").constData(), 0755);
        const int code = runUnprivileged([&]() {
            const navconfig::FileState state = navconfig::readFileState(path);
            return state.kind == navconfig::FileState::Regular && state.content == kButtons
                       ? 0
                       : 10 + int(state.kind);
        });
        EXPECT_EQ(code, 0) << describeExit(code);
    }
}

// A file reached through a link into an append-only directory is written in
// place there: the directory that the link leads to is asked, not the one
// the link lies in.
TEST_F(FileLayerContract, AnAppendOnlyDirectoryBehindALinkIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a directory append-only";
    QDir(dir.root()).mkpath("real");
    const QString real = dir.root() + "/real";
    writeFile(real + "/" + kButtonFile, kButtons);
    ASSERT_EQ(::symlink(native(real + "/" + kButtonFile).constData(), native(file()).constData()),
              0);
    if (std::system(("chattr +a " + real + " 2>/dev/null").toUtf8().constData()) != 0)
        GTEST_SKIP() << "no append-only directories on this file system";
    navconfig::SaveSession session;
    const bool saved = navconfig::saveFile(
        file(), [](navconfig::FileSave&) { return kNav; }, session);
    std::system(("chattr -a " + real).toUtf8().constData());
    EXPECT_TRUE(saved);
    EXPECT_EQ(navconfig::lastStrategy(session), navconfig::Strategy::InPlace);
    EXPECT_EQ(readFile(real + "/" + kButtonFile), kNav);
}

// A trusted link that leads into no directory is a missing file that no
// save creates, neither at the link's target nor beside the link, and the
// save gives up at once: the new text is made once, not again and again
// until the deadline.
TEST_F(FileLayerContract, ALinkIntoNoDirectoryCreatesNothing)
{
    dir.write(kNavFile, kNav);
    ASSERT_EQ(::symlink("nowhere/elsewhere.json", native(file()).constData()), 0);
    CJsonOpt opt;
    EXPECT_FALSE(opt.saveButtonJson(otherButtons()));
    int composed = 0;
    EXPECT_FALSE(navconfig::saveFile(file(), [&](navconfig::FileSave&) {
        ++composed;
        return kButtons;
    }));
    EXPECT_EQ(composed, 1);
    EXPECT_TRUE(S_ISLNK(statOf(file()).st_mode));
    EXPECT_FALSE(QFileInfo::exists(dir.path("elsewhere.json")));
    EXPECT_FALSE(QFileInfo::exists(dir.path("nowhere")));
}

// A missing file is created under no name but its own: whenever the save
// takes a lock (the first step after a new file exists) the directory holds
// no name for it, so that a save killed there leaves nothing behind. As
// root and as a user who may link a descriptor only through /proc.
TEST_F(FileLayerContract, ACreatedFileHasNoNameButItsOwn)
{
    for (bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "as an unprivileged user" : "as this user");
        ConfigDir here;
        here.openToEveryone();
        const QString path = here.path(kButtonFile);
        const auto body = [&]() {
            int locks = 0;
            int named = 0;
            std::function<void()> atLock = [&]() {
                ++locks;
                named += int(here.entries().size());
                interpose::afterNextLock(atLock);
            };
            interpose::afterNextLock(atLock);
            const bool saved = saveText(path, kButtons);
            interpose::reset();
            if (!saved)
                return 1;
            if (locks == 0 || named != 0)
                return 2;
            return here.entries() == QStringList{kButtonFile} ? 0 : 3;
        };
        const int code = unprivileged ? runUnprivileged(body) : runInChild(body);
        if (code == -2)
            continue;
        EXPECT_EQ(code, 0) << describeExit(code);
    }
}

// A stray file's name is removed only while it leads to the file that was
// proven dead: a file that another process renamed over it after the proof's
// lock stays.
TEST_F(FileLayerContract, AStrayNameIsRemovedOnlyWhileItHoldsTheDeadFile)
{
    writeFile(file(), "{\"old\": 1}\n");
    const QString stray = dir.path("." + kButtonFile + ".navconfig-dead01");
    writeFile(stray, "{}");
    const QByteArray theirs = "not a stray file";
    // The first lock is the file's own; the next one the stray file's.
    interpose::afterNextLock([&]() {
        interpose::afterNextLock([&]() {
            writeFile(stray + ".theirs", theirs);
            ::rename(native(stray + ".theirs").constData(), native(stray).constData());
        });
    });
    EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
    EXPECT_EQ(readFile(stray), theirs);
}

// An attack on a root host that loads from a directory of another user's:
// she swaps the file's name, again and again, for a link to a file of
// root's and for a FIFO. Every load sees a file of hers or refuses; none
// reads root's file through the link, and none blocks on the FIFO.
TEST_F(FileLayerContract, ANameSwappedForALinkOrAFifoIsNeverReadThrough)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const QByteArray secret = "root's own";
    writeFile(dir.root() + "/secret", secret);
    ASSERT_EQ(::chmod(native(dir.root() + "/secret").constData(), 0600), 0);
    dir.openToEveryone();
    ASSERT_EQ(::chown(native(dir.modelDir()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    writeFile(file(), kButtons);
    ASSERT_EQ(::chown(native(file()).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    const QByteArray name = native(file());
    const QByteArray spare = native(dir.path("spare"));
    const QByteArray target = native(dir.root() + "/secret");
    const pid_t racer = ::fork();
    if (racer == 0) {
        ::alarm(30);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            ::_exit(99);
        for (unsigned turn = 0;; ++turn) {
            ::unlink(spare.constData());
            // A file of hers, then a link or a FIFO: each swap follows a
            // regular file, which is what the load looked at.
            if (turn % 2 == 0)
                ::close(::open(spare.constData(), O_CREAT | O_WRONLY, 0644));
            else if (turn % 4 == 1)
                ::symlink(target.constData(), spare.constData());
            else
                ::mkfifo(spare.constData(), 0644);
            ::rename(spare.constData(), name.constData());
        }
    }
    ASSERT_GT(racer, 0);
    const int code = runInChildWithin(20, [&]() {
        for (int load = 0; load < 20000; ++load) {
            const navconfig::FileState state = navconfig::readFileState(file());
            if (state.content.contains(secret))
                return 1;
        }
        return 0;
    });
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
    EXPECT_EQ(code, 0) << describeExit(code);
}

// What a replace would change in who the file is, it does not do: a member
// of the file's group who is not its owner writes a set-user-id file in
// place (a replace would make it a set-user-id file of the saver's), and a
// default ACL of the directory does not reach the file that replaces one
// without an ACL.
TEST_F(FileLayerContract, AReplaceNeverChangesWhoTheFileIs)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    constexpr gid_t kShared = 4242;
    {
        SCOPED_TRACE("a set-user-id file of another owner, saved by a group member");
        ConfigDir here;
        here.write(kButtonFile, kButtons);
        here.openToEveryone();
        const QString path = here.path(kButtonFile);
        ASSERT_EQ(::chown(native(here.modelDir()).constData(), 0, kShared), 0);
        ASSERT_EQ(::chmod(native(here.modelDir()).constData(), 02770), 0);
        ASSERT_EQ(::chown(native(path).constData(), 0, kShared), 0);
        ASSERT_EQ(::chmod(native(path).constData(), 04660), 0);
        const int code = runInChildWithin(20, [&]() {
            const gid_t groups[] = {kShared};
            if (::setgroups(1, groups) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0)
                return 98;
            navconfig::SaveSession session;
            if (!navconfig::saveFile(
                    path, [](navconfig::FileSave&) { return kNav; }, session))
                return 1;
            return navconfig::lastStrategy(session) == navconfig::Strategy::InPlace ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << describeExit(code);
        EXPECT_EQ(statOf(path).st_uid, 0u);
        EXPECT_EQ(readFile(path), kNav);
    }
    {
        SCOPED_TRACE("a default ACL on the directory, none on the file");
        ConfigDir here;
        here.write(kButtonFile, kButtons);
        const QString path = here.path(kButtonFile);
        if (std::system(("setfacl -d -m u:daemon:rwx " + here.modelDir()).toUtf8().constData()) !=
            0)
            GTEST_SKIP() << "no ACLs on this file system";
        ASSERT_TRUE(saveText(path, kNav));
        EXPECT_EQ(readFile(path), kNav);
        char acl[256];
        EXPECT_LT(::getxattr(native(path).constData(), "system.posix_acl_access", acl, sizeof acl),
                  0);
        EXPECT_EQ(errno, ENODATA);
    }
}

// A file that another process renamed over this save's temporary name is
// that process's: the save starts again and leaves it where it lies.
TEST_F(FileLayerContract, AFileAtTheTemporaryNameIsLeftToItsOwner)
{
    writeFile(file(), "{\"old\": 1}\n");
    const QByteArray theirs = "{\"theirs\": 1}\n";
    QString temporary;
    int held = -1;
    interpose::beforeNextRename([&]() {
        for (const QString& name : dir.entries()) {
            if (name != kButtonFile)
                temporary = name;
        }
        writeFile(dir.path("theirs"), theirs);
        // Locked, as a live save of that process holds its file.
        held = ::open(native(dir.path("theirs")).constData(), O_RDONLY | O_CLOEXEC);
        ::flock(held, LOCK_EX);
        ::rename(native(dir.path("theirs")).constData(), native(dir.path(temporary)).constData());
    });
    EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
    ::close(held);
    ASSERT_FALSE(temporary.isEmpty());
    EXPECT_EQ(readFile(file()), "{\"new\": 1}\n");
    EXPECT_EQ(readFile(dir.path(temporary)), theirs);
}

// The ".broken" copy is its owner's alone also where the directory has a
// default ACL: the access ACL that the copy would inherit from it goes.
TEST_F(FileLayerContract, TheBrokenCopyInheritsNoAcl)
{
    const QByteArray broken = "{\"own\": {\"name\": \"Own\"},, }";
    dir.write(kButtonFile, broken);
    dir.write(kNavFile, kNav);
    if (std::system(("setfacl -d -m u:daemon:rwx " + dir.modelDir()).toUtf8().constData()) != 0)
        GTEST_SKIP() << "no ACLs on this file system";
    CJsonOpt opt;
    ASSERT_TRUE(opt.saveButtonJson(otherButtons()));
    const QString copy = dir.path(kButtonFile + ".broken");
    EXPECT_EQ(readFile(copy), broken);
    char acl[256];
    EXPECT_LT(::getxattr(native(copy).constData(), "system.posix_acl_access", acl, sizeof acl), 0);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(statOf(copy).st_mode & 0077, 0u);
}

// The load budget counts every "[" as a value, as it counts every ",": a
// file of nested arrays whose bytes alone would fit is refused.
TEST_F(FileLayerContract, TheLoadBudgetCountsOpeningBrackets)
{
    const qint64 values = navconfig::kLoadMemoryBudget / navconfig::kLoadMemoryPerValue + 1;
    for (char value : {'[', ','}) {
        SCOPED_TRACE(std::string(1, value));
        const QByteArray content(int(values), value);
        ASSERT_LE(navconfig::kLoadMemoryPerByte * content.size(), navconfig::kLoadMemoryBudget);
        EXPECT_FALSE(navconfig::fitsLoadBudget(content));
        EXPECT_TRUE(navconfig::fitsLoadBudget(content.left(int(values / 2))));
    }
}
