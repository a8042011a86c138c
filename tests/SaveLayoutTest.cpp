// SPDX-License-Identifier: MIT
// The save's strategy is chosen from the layout alone: a table of ordinary
// layouts, each saved by root or by "nobody" in a child with a time limit,
// with the strategy and the identity that the save must leave. Atomic
// wherever the directory takes a new file that can be the same file to its
// users; in place only where the layout forces it.
#include "ConfigFile_p.h"
#include "Fixtures.h"
#include "Interpose.h"

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using navconfig::Strategy;

// A group that "nobody" is given in the child, which no one else is in.
constexpr gid_t kSharedGroup = 4242;

const QByteArray kOld = R"({"old": {}})";
const QByteArray kNew = "{\n    \"new\": {\n    }\n}\n";

enum class Saver { Root, Nobody, NobodyInGroup };

struct Layout
{
    const char* label;
    Saver saver;
    // Prepares the model directory and the file, as root.
    std::function<void(const QString& dir, const QString& file, uid_t nobody)> prepare;
    Strategy expected;
    // The owner that the saved file has: the old one, or the saver.
    bool ownerBecomesSaver = false;
    // Runs in the child, as root, before it drops to the saver.
    std::function<bool(const QString& file)> inChild = nullptr;
};

void own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    ASSERT_EQ(::chown(native(path).constData(), user, group), 0) << path.toStdString();
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0) << path.toStdString();
}

// The strategy's code in the child's exit code: 10 + strategy where the
// save returned true, 1 where it returned false, 9x where the child could
// not be set up.
int saveInChild(const Layout& row, const QString& file, const passwd* nobody)
{
    return runInChildWithin(20, [&]() {
        if (row.inChild && !row.inChild(file))
            return 97;
        if (row.saver != Saver::Root) {
            const gid_t groups[] = {kSharedGroup};
            const int count = row.saver == Saver::NobodyInGroup ? 1 : 0;
            if (::setgroups(size_t(count), groups) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0)
                return 98;
        }
        navconfig::SaveSession session;
        if (!navconfig::saveFile(
                file, [](navconfig::FileSave&) { return kNew; }, session))
            return 1;
        return 10 + int(navconfig::lastStrategy(session));
    });
}

class SaveLayout : public ConfigTest
{
protected:
    ~SaveLayout() override { interpose::reset(); }
};

} // namespace

TEST_F(SaveLayout, TheLayoutAloneChoosesHowASaveWrites)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const uid_t user = nobody->pw_uid;
    const gid_t userGroup = nobody->pw_gid;

    const Layout layouts[] = {
        {"root's file in root's directory", Saver::Root,
         [](const QString& d, const QString& f, uid_t) {
             own(d, 0, 0, 0755);
             own(f, 0, 0, 0644);
         },
         Strategy::Atomic},
        {"the saver's file in the saver's directory", Saver::Nobody,
         [userGroup](const QString& d, const QString& f, uid_t u) {
             own(d, u, userGroup, 0755);
             own(f, u, userGroup, 0644);
         },
         Strategy::Atomic},
        {"an installed tree: root's directory, a file the user may write", Saver::Nobody,
         [userGroup](const QString& d, const QString& f, uid_t u) {
             own(d, 0, 0, 0755);
             own(f, u, userGroup, 0644);
         },
         Strategy::InPlace},
        {"shared group: setgid directory 2770, files 0660, saved by a member", Saver::NobodyInGroup,
         [](const QString& d, const QString& f, uid_t) {
             own(d, 0, kSharedGroup, 02770);
             own(f, 0, kSharedGroup, 0660);
         },
         Strategy::Atomic, true},
        {"shared group with an access ACL", Saver::NobodyInGroup,
         [](const QString& d, const QString& f, uid_t) {
             own(d, 0, kSharedGroup, 02770);
             own(f, 0, kSharedGroup, 0660);
             ASSERT_EQ(std::system(("setfacl -m u:daemon:r " + f).toUtf8().constData()), 0);
         },
         Strategy::Atomic, true},
        {"a group the saver is not in, in a directory it may write", Saver::Nobody,
         [](const QString& d, const QString& f, uid_t) {
             own(d, 0, 0, 0777);
             own(f, 0, kSharedGroup, 0666);
         },
         Strategy::InPlace},
        {"a security.* attribute the saver cannot set", Saver::Nobody,
         [userGroup](const QString& d, const QString& f, uid_t u) {
             own(d, u, userGroup, 0755);
             own(f, u, userGroup, 0644);
             ASSERT_EQ(::setxattr(native(f).constData(), "security.navconfig-test", "x", 1, 0), 0);
         },
         Strategy::InPlace},
        {"a security.* attribute, saved by root", Saver::Root,
         [](const QString&, const QString& f, uid_t) {
             ASSERT_EQ(::setxattr(native(f).constData(), "security.navconfig-test", "x", 1, 0), 0);
         },
         Strategy::Atomic},
        {"an access ACL on root's file that lets the user write", Saver::Nobody,
         [](const QString& d, const QString& f, uid_t) {
             own(d, 0, 0, 0777);
             own(f, 0, 0, 0644);
             ASSERT_EQ(std::system(("setfacl -m u:nobody:rw " + f).toUtf8().constData()), 0);
         },
         Strategy::InPlace},
        {"a second hard link", Saver::Root,
         [](const QString& d, const QString& f, uid_t) {
             ASSERT_EQ(::link(native(f).constData(), native(d + "/../second").constData()), 0);
         },
         Strategy::InPlace},
        {"an append-only directory", Saver::Root,
         [](const QString& d, const QString&, uid_t) {
             ASSERT_EQ(std::system(("chattr +a " + d).toUtf8().constData()), 0);
         },
         Strategy::InPlace},
        {"a single-file bind mount", Saver::Root, [](const QString&, const QString&, uid_t) {},
         Strategy::InPlace, false,
         [](const QString& f) {
             const QByteArray source = native(f + ".source");
             return ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::link(native(f).constData(), source.constData()) == 0 &&
                    ::unlink(native(f).constData()) == 0 &&
                    ::close(::open(native(f).constData(), O_CREAT | O_WRONLY, 0644)) == 0 &&
                    ::mount(source.constData(), native(f).constData(), nullptr, MS_BIND, nullptr) ==
                        0;
         }},
    };
    for (const Layout& row : layouts) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, kOld);
        here.openToEveryone();
        const QString file = here.path(kButtonFile);
        row.prepare(here.modelDir(), file, user);
        if (::testing::Test::HasFatalFailure())
            return;
        const struct stat before = statOf(file);

        const int code = saveInChild(row, file, nobody);
        std::system(("chattr -a " + here.modelDir() + " 2>/dev/null").toUtf8().constData());
        ASSERT_EQ(code, 10 + int(row.expected)) << describeExit(code);
        if (row.inChild)
            continue; // the mount was the child's alone
        EXPECT_EQ(readFile(file), kNew);
        const struct stat after = statOf(file);
        EXPECT_EQ(after.st_ino == before.st_ino, row.expected == Strategy::InPlace);
        EXPECT_EQ(after.st_uid, row.ownerBecomesSaver ? user : before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(here.entries(), QStringList{kButtonFile}) << "a stray file";
    }
}

// The shared-group layout keeps the file's ACL entries: the new file has
// the very ACL that the old one had.
TEST_F(SaveLayout, ASharedGroupMembersSaveKeepsTheAcl)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    dir.write(kButtonFile, kOld);
    dir.openToEveryone();
    const QString file = dir.path(kButtonFile);
    own(dir.modelDir(), 0, kSharedGroup, 02770);
    own(file, 0, kSharedGroup, 0660);
    ASSERT_EQ(std::system(("setfacl -m u:daemon:r " + file).toUtf8().constData()), 0);
    char acl[256];
    const ssize_t size =
        ::getxattr(native(file).constData(), "system.posix_acl_access", acl, sizeof acl);
    ASSERT_GT(size, 0);
    const Layout row{"", Saver::NobodyInGroup, nullptr, Strategy::Atomic};
    ASSERT_EQ(saveInChild(row, file, nobody), 10 + int(Strategy::Atomic));
    char after[256];
    ASSERT_EQ(::getxattr(native(file).constData(), "system.posix_acl_access", after, sizeof after),
              size);
    EXPECT_EQ(QByteArray(acl, int(size)), QByteArray(after, int(size)));
}

// A device is written to, a missing file created.
TEST_F(SaveLayout, ADeviceIsWrittenToAndAMissingFileCreated)
{
    navconfig::SaveSession session;
    ASSERT_TRUE(navconfig::saveFile(
        dir.path(kNavFile), [](navconfig::FileSave&) { return kNew; }, session));
    EXPECT_EQ(navconfig::lastStrategy(session), Strategy::Create);
    EXPECT_EQ(dir.read(kNavFile), kNew);
    ASSERT_EQ(::symlink("/dev/null", native(dir.path(kButtonFile)).constData()), 0);
    ASSERT_TRUE(navconfig::saveFile(
        dir.path(kButtonFile), [](navconfig::FileSave&) { return kNew; }, session));
    EXPECT_EQ(navconfig::lastStrategy(session), Strategy::Device);
}

// A passing error on the atomic path fails the save with the old file; it
// never writes in place. Here the directory has no inode left for the new
// file (ENOSPC from the open): before, the save wrote in place and returned
// true.
TEST_F(SaveLayout, APassingErrorOnTheAtomicPathNeverWritesInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    const int code = runInChildWithin(20, [&]() {
        const QByteArray mountPoint = native(dir.modelDir());
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "nr_inodes=3,size=1m") != 0)
            return 97;
        const QString file = dir.path(kButtonFile);
        writeFile(file, kOld);
        // Use up the inodes.
        for (int i = 0; i < 10; ++i)
            ::close(
                ::open(native(dir.path(QString::number(i))).constData(), O_CREAT | O_WRONLY, 0644));
        navconfig::SaveSession session;
        const bool saved = navconfig::saveFile(
            file, [](navconfig::FileSave&) { return kNew; }, session);
        if (saved)
            return 1;
        return readFile(file) == kOld ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << describeExit(code);
}

// Without /proc (a chroot, a container), an unprivileged saver cannot link
// an unnamed file: a missing file is then made under a temporary name and
// renamed where nothing lies yet, and a replace stays atomic. Before, a
// missing file was never created and every save went in place.
TEST_F(SaveLayout, WithoutProcSavesStayAtomic)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root to hide /proc, and a user \"nobody\"";
    dir.write(kButtonFile, kOld);
    dir.openToEveryone();
    own(dir.modelDir(), nobody->pw_uid, nobody->pw_gid, 0755);
    own(dir.path(kButtonFile), nobody->pw_uid, nobody->pw_gid, 0644);
    const int code = runInChildWithin(20, [&]() {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0)
            return 97;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            return 98;
        navconfig::SaveSession session;
        const auto compose = [](navconfig::FileSave&) { return kNew; };
        if (!navconfig::saveFile(dir.path(kNavFile), compose, session) ||
            navconfig::lastStrategy(session) != Strategy::Create)
            return 1;
        if (!navconfig::saveFile(dir.path(kButtonFile), compose, session) ||
            navconfig::lastStrategy(session) != Strategy::Atomic)
            return 2;
        return 0;
    });
    ASSERT_EQ(code, 0) << describeExit(code);
    EXPECT_EQ(dir.read(kNavFile), kNew);
    EXPECT_EQ(dir.read(kButtonFile), kNew);
    EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
}
