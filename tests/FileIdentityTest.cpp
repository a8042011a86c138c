// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Saves a button file and a navigation file under several ownership, link and mount setups, and
// checks what the save leaves of each file's identity. For each table row the parent fills a fresh
// directory and prepares it, a child process performs the save, and the parent then inspects both
// files. The child alone gives up privileges or enters another mount namespace, so neither change
// reaches the next row. The child reports back only through its exit code, which tells a skipped
// row from a failed one.
const QByteArray kOldButtons = R"({"old": {"name": "kept"}, "separator": "s"})";
const QByteArray kOldNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";

// Follows symbolic links. Where the path cannot be examined the struct stays zeroed, so a check on
// its fields sees 0 rather than an error.
struct stat statFollowed(const QString& path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Returns void because ASSERT_EQ needs it. A failure ends only this helper: the caller runs on,
// with the test already marked as failed.
void chownPath(const QString& path, uid_t user, gid_t group)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
}

void chmodPath(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Whether the file at path holds what the child saved.
bool holdsTheSave(const QString& path)
{
    // Neither old text contains "new" or "added", so one check serves both files: the first marks
    // a saved button file, the second a saved navigation file.
    const QByteArray bytes = readFile(path);
    return bytes.contains("\"new\"") || bytes.contains("\"added\"");
}

// Who saves: the user that runs the tests, or "nobody".
enum class Saver { Self, Nobody };

struct IdentityCase
{
    const char* label;
    Saver saver;
    // Prepares both files as the parent; false skips the case.
    std::function<bool(ConfigDir&)> prepare;
    // Runs in the child before the save; false skips the case.
    std::function<bool(ConfigDir&)> inChild;
    // Checks each file afterwards.
    std::function<void(ConfigDir&, const QString& name)> check;
};

// Exit code 0: saved; 1: the save failed; 97: the case cannot be set up here.
int saveBothAs(Saver saver, ConfigDir& dir, const std::function<bool(ConfigDir&)>& inChild)
{
    // Looked up before the child starts. A missing user matters only to a Nobody row, where it
    // gives exit code 98.
    const passwd* nobody = ::getpwnam("nobody");
    return runInChildWithin(20, [&]() {
        // Comes before the change of user, since the mounts a row makes here need root.
        if (inChild && !inChild(dir))
            return 97;
        // The user goes last: after setuid the process could no longer change its groups. Clearing
        // the supplementary groups keeps root's from granting access that "nobody" lacks. Code 98
        // is no skip; it fails the test.
        if (saver == Saver::Nobody &&
            (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
             ::setuid(nobody->pw_uid) != 0))
            return 98;
        CJsonOpt opt;
        // These two entries carry the markers that holdsTheSave looks for.
        opt.getButtonMap().insert("new", makeNode("N"));
        opt.getNavMap()[-1].append(qMakePair(5, makeNode("added")));
        return opt.saveJson(opt.getButtonMap(), opt.getNavMap()) ? 0 : 1;
    });
}

} // namespace

using FileIdentity = ConfigTest;

// A save leaves the file the same file to everyone who uses it: the owner,
// group and mode that it had, every name it has, the mount it is. Where a
// new file cannot be all that, or the rename is refused, the file is
// written in place; the save succeeds either way.
TEST_F(FileIdentity, ASavedFileKeepsItsIdentity)
{
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0;
    // The fallback 0 is root's id, but no row uses it: canSetUp is false without the user.
    const uid_t nobodyUser = nobody ? nobody->pw_uid : 0;
    const gid_t nobodyGroup = nobody ? nobody->pw_gid : 0;
    const bool canSetUp = root && nobody;

    const IdentityCase cases[] = {
        {"root saves files that belong to another user", Saver::Self,
         [&](ConfigDir& dir) {
             if (!canSetUp)
                 return false;
             for (const QString& name : {kButtonFile, kNavFile}) {
                 chownPath(dir.path(name), nobodyUser, nobodyGroup);
                 // Two different modes, so a save that gave both files one fixed mode would fail
                 // on at least one of them.
                 chmodPath(dir.path(name), name == kButtonFile ? 0640 : 0604);
             }
             return true;
         },
         nullptr,
         [&](ConfigDir& dir, const QString& name) {
             const struct stat info = statFollowed(dir.path(name));
             EXPECT_EQ(info.st_uid, nobodyUser);
             EXPECT_EQ(info.st_gid, nobodyGroup);
             // The mask drops the file type bits: 0100640 & 07777 is 0640.
             EXPECT_EQ(info.st_mode & 07777, name == kButtonFile ? 0640u : 0604u);
             EXPECT_TRUE(holdsTheSave(dir.path(name)));
         }},
        {"a file with a second hard link", Saver::Self,
         [](ConfigDir& dir) {
             for (const QString& name : {kButtonFile, kNavFile}) {
                 // The second name lies in the root directory, outside the listing that must hold
                 // just the two files at the end.
                 const QByteArray other = QFile::encodeName(dir.root() + "/" + name + ".link");
                 EXPECT_EQ(::link(QFile::encodeName(dir.path(name)).constData(), other.constData()),
                           0);
             }
             return true;
         },
         nullptr,
         [](ConfigDir& dir, const QString& name) {
             const struct stat info = statFollowed(dir.path(name));
             const struct stat other = statFollowed(dir.root() + "/" + name + ".link");
             // A rename would put a new inode at the name and leave the old one, with the old
             // text, at the link.
             EXPECT_EQ(info.st_ino, other.st_ino);
             EXPECT_EQ(info.st_nlink, 2u);
             EXPECT_TRUE(holdsTheSave(dir.root() + "/" + name + ".link"));
         }},
        {"a single-file bind mount (the rename fails with EBUSY)", Saver::Self,
         [&](ConfigDir& dir) {
             if (!root)
                 return false;
             EXPECT_TRUE(QDir().mkpath(dir.root() + "/mounted"));
             writeFile(dir.root() + "/mounted/" + kButtonFile, kOldButtons);
             writeFile(dir.root() + "/mounted/" + kNavFile, kOldNav);
             return true;
         },
         [](ConfigDir& dir) {
             // Private propagation keeps the bind mounts out of the parent's namespace; they
             // vanish with the child.
             if (::unshare(CLONE_NEWNS) != 0 ||
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                 return false;
             for (const QString& name : {kButtonFile, kNavFile}) {
                 if (::mount(QFile::encodeName(dir.root() + "/mounted/" + name).constData(),
                             QFile::encodeName(dir.path(name)).constData(), nullptr, MS_BIND,
                             nullptr) != 0)
                     return false;
             }
             return true;
         },
         [](ConfigDir& dir, const QString& name) {
             // The parent sees no mount, so it can read the mounted source and the covered file
             // separately.
             EXPECT_TRUE(holdsTheSave(dir.root() + "/mounted/" + name));
             EXPECT_FALSE(holdsTheSave(dir.path(name))) << "the file below the mount changed";
         }},
        {"another user's file in a sticky directory", Saver::Nobody,
         [&](ConfigDir& dir) {
             if (!canSetUp)
                 return false;
             dir.openToEveryone();
             // In a sticky directory only root, the directory's owner or the file's owner may
             // rename over a file, so "nobody" can create a file here but not replace root's.
             chmodPath(dir.modelDir(), 01777);
             return true;
         },
         nullptr,
         [](ConfigDir& dir, const QString& name) {
             EXPECT_EQ(statFollowed(dir.path(name)).st_uid, 0u);
             EXPECT_TRUE(holdsTheSave(dir.path(name)));
         }},
        {"the user's file in a group the user is not in", Saver::Nobody,
         [&](ConfigDir& dir) {
             if (!canSetUp)
                 return false;
             dir.openToEveryone();
             for (const QString& name : {kButtonFile, kNavFile}) {
                 // An unprivileged owner cannot give a new file a group he is not in, so a
                 // replacement could not keep group 0.
                 chownPath(dir.path(name), nobodyUser, 0);
                 chmodPath(dir.path(name), 0664);
             }
             return true;
         },
         nullptr,
         [&](ConfigDir& dir, const QString& name) {
             const struct stat info = statFollowed(dir.path(name));
             EXPECT_EQ(info.st_uid, nobodyUser);
             EXPECT_EQ(info.st_gid, 0u);
             EXPECT_TRUE(holdsTheSave(dir.path(name)));
         }},
    };
    int skipped = 0;
    for (const IdentityCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, kOldButtons);
        here.write(kNavFile, kOldNav);
        if (!row.prepare(here)) {
            std::printf("skipped, needs root and a user \"nobody\": %s\n", row.label);
            ++skipped;
            continue;
        }
        const int code = saveBothAs(row.saver, here, row.inChild);
        // Only 97 skips a row; 1 and 98 go on to the assertion, which ends the whole test.
        if (code == 97) {
            std::printf("skipped, cannot be set up here: %s\n", row.label);
            ++skipped;
            continue;
        }
        ASSERT_EQ(code, 0) << describeExit(code);
        for (const QString& name : {kButtonFile, kNavFile}) {
            SCOPED_TRACE(name.toStdString());
            row.check(here, name);
        }
        chmodPath(here.modelDir(), 0777);
        // A temporary file left behind by the save would show up here as a third name.
        EXPECT_EQ(here.entries(), (QStringList{kButtonFile, kNavFile}));
    }
    if (skipped == int(std::size(cases)))
        GTEST_SKIP() << "no case could be set up here";
}
