// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

// The host runs as root, and the configuration directory may be one that
// another user can write to: here that user is "nobody". Whatever such a
// user leaves at the names a load reads or a save writes, root must neither
// read nor write a file of root's through it, nor make one where it says.

namespace {

const QByteArray kButtons = R"({"b": {"name": "kept"}, "separator": "s"})";
const QByteArray kNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";
// What a link leads to: valid content that a load through a link it must not
// follow would give, in a file that only root may read.
const QByteArray kTargetButtons = R"({"fromTarget": {"name": "target"}, "separator": "t"})";
const QByteArray kTargetNav = R"({"configure": {"t": 1}, "items": [{"name": "fromTarget"}]})";
const QByteArray kTypo = "{\n    \"m_button7\": {\"name\": \"mine\", \"used\": 1,}\n}\n";
const QString kBrokenFile = kButtonFile + QStringLiteral(".broken");

std::string octal(unsigned value)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04o", value);
    return text;
}

// What lies at a path, the link itself where follow is false: the kind,
// owner, group, mode and inode, where a link leads, and a regular file's
// bytes, so that two descriptions are equal only where nothing changed.
std::string describeObject(const QString& path, bool follow)
{
    struct stat info = {};
    if ((follow ? ::stat(native(path).constData(), &info)
                : ::lstat(native(path).constData(), &info)) != 0)
        return std::string("nothing (") + std::strerror(errno) + ")";
    std::string out = "owner " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) +
                      ", mode " + octal(info.st_mode & 07777) + ", inode " +
                      std::to_string(info.st_ino) + ", ";
    if (S_ISLNK(info.st_mode)) {
        char target[4096] = {};
        const ssize_t length = ::readlink(native(path).constData(), target, sizeof target - 1);
        return out + "symlink to " + std::string(target, size_t(std::max<ssize_t>(length, 0)));
    }
    if (S_ISDIR(info.st_mode))
        return out + "directory";
    if (S_ISFIFO(info.st_mode))
        return out + "FIFO";
    if (S_ISBLK(info.st_mode))
        return out + "block device " + std::to_string(info.st_rdev);
    if (S_ISCHR(info.st_mode))
        return out + "character device " + std::to_string(info.st_rdev);
    if (!S_ISREG(info.st_mode))
        return out + "other";
    const QByteArray bytes = readFile(path);
    return out + "regular file of " + std::to_string(info.st_size) + " bytes: " +
           (bytes.size() < 4096
                ? bytes.toStdString()
                : QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString());
}

struct stat lstatOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(native(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// Every name in a directory, dangling links included, for a comparison
// that shows a stray or a new file.
std::string namesIn(const QString& directory)
{
    return QDir(directory)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(", ")
        .toStdString();
}

// Whether the file at path holds what a child saved: whole, and with the
// button or the entry that the child added.
bool holdsTheSave(const QString& path)
{
    const QByteArray bytes = readFile(path);
    return !QJsonDocument::fromJson(bytes).isNull() &&
           (bytes.contains("\"new\"") || bytes.contains("\"added\""));
}

const passwd* nobody()
{
    return ::getpwnam("nobody");
}

// Runs body as "nobody", the user who can write the configuration directory,
// in a child with a time limit. 98: cannot become "nobody".
int asNobody(const std::function<int()>& body)
{
    const passwd* user = nobody();
    return runInChildWithin(20, [&]() {
        if (!user || ::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
            ::setuid(user->pw_uid) != 0)
            return 98;
        return body();
    });
}

// 0 where the call succeeded, else its errno.
int errnoOf(int result)
{
    return result == 0 ? 0 : errno;
}

enum class Save { One, Both };

// What the host saw, as bits of the child's exit code.
enum HostBits { Saved = 1, LoadedTheTarget = 2, LoadedNothing = 4 };

bool navHolds(const NavMap& nav, const QString& name)
{
    for (const auto& list : nav) {
        for (const auto& entry : list) {
            if (entry.second.name == name)
                return true;
        }
    }
    return false;
}

// Constructs and saves as the host would, in a child that a hang cannot
// keep: the maps it loaded, with one button and one entry added, through
// the file's own save or through saveJson.
int loadAndSave(bool buttons, Save how)
{
    return runInChildWithin(20, [&]() {
        CJsonOpt opt;
        const bool fromTarget = buttons ? opt.getButtonMap().contains("fromTarget")
                                        : navHolds(opt.getNavMap(), "fromTarget");
        const bool nothing = buttons ? opt.getButtonMap().keys() == QStringList{"m_button1"}
                                     : opt.getNavMap().isEmpty();
        ButtonMap buttonMap = opt.getButtonMap();
        buttonMap.insert("new", makeNode("N"));
        NavMap navMap = opt.getNavMap();
        navMap[-1].append(qMakePair(9999, makeNode("added")));
        const bool saved = how == Save::Both ? opt.saveJson(buttonMap, navMap)
                           : buttons         ? opt.saveButtonJson(buttonMap)
                                             : opt.saveNavJson(navMap);
        return (saved ? Saved : 0) | (fromTarget ? LoadedTheTarget : 0) |
               (nothing ? LoadedNothing : 0);
    });
}

const char* saveName(bool buttons, Save how)
{
    return how == Save::Both ? "saveJson" : buttons ? "saveButtonJson" : "saveNavJson";
}

// The file that a save must leave alone, or the one that saveJson writes
// beside the linked one: a refused button group file stops saveJson before
// the navigation file; a refused navigation file has the button group file
// written again from the object's own buttons, which lack the added one.
void checkTheOtherFile(ConfigDir& dir, bool linkedButtons, Save how, bool followed,
                       const QByteArray& before)
{
    const QString other = linkedButtons ? kNavFile : kButtonFile;
    SCOPED_TRACE("the other file, " + other.toStdString());
    if (how == Save::One || (!followed && linkedButtons)) {
        EXPECT_EQ(dir.read(other).toStdString(), before.toStdString());
    } else if (followed) {
        EXPECT_TRUE(holdsTheSave(dir.path(other)));
    } else {
        const QByteArray now = dir.read(other);
        EXPECT_FALSE(QJsonDocument::fromJson(now).isNull()) << now.toStdString();
        EXPECT_FALSE(now.contains("\"new\"")) << now.toStdString();
    }
}

// Adds a button and an entry to the object's maps, then saves the button
// group file, the navigation file or both, through the library.
bool saveWithAnEdit(CJsonOpt& opt, bool buttons, bool nav)
{
    ButtonMap buttonMap = opt.getButtonMap();
    buttonMap.insert("new", makeNode("N"));
    NavMap navMap = opt.getNavMap();
    navMap[-1].append(qMakePair(9999, makeNode("added")));
    return buttons && nav ? opt.saveJson(buttonMap, navMap)
           : buttons      ? opt.saveButtonJson(buttonMap)
                          : opt.saveNavJson(navMap);
}

} // namespace

class LinkAttack : public ::testing::Test
{
protected:
    ConfigDir dir;
};

// A symlink at either file is followed, by the load and by the save, only
// where root (the host's own user) made it: a link of anyone else's could
// lead root to read or replace any file of root's, or to create one wherever
// it points, even in a directory that the link's owner owns. A link that is
// not followed loads nothing, as a missing file does, and its save writes
// nothing.
TEST_F(LinkAttack, ALinkIsFollowedOnlyWhereItsOwnerIsTrusted)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const uid_t nobodyUser = nobody()->pw_uid;
    const gid_t nobodyGroup = nobody()->pw_gid;

    struct LinkCase
    {
        const char* label;
        bool madeByNobody; // else by root
        bool directoryOfNobody; // data/model is nobody's, else root's with mode 0777
        bool dangling;
        bool followed;
    };
    const LinkCase cases[] = {
        {"a link of root's to a file in another directory", false, false, false, true},
        {"a link of nobody's, in root's world-writable directory, to a root-only file", true, false,
         false, false},
        {"a dangling link of nobody's in root's world-writable directory", true, false, true,
         false},
        {"a link of nobody's in a directory that nobody owns", true, true, false, false},
    };
    for (const LinkCase& row : cases) {
        for (const bool buttons : {true, false}) {
            for (const Save how : {Save::One, Save::Both}) {
                const std::string label = std::string(row.label) + ", as the " +
                                          (buttons ? "button group" : "navigation") + " file, " +
                                          saveName(buttons, how);
                SCOPED_TRACE(label);
                ConfigDir here;
                QTemporaryDir elsewhere;
                ASSERT_TRUE(elsewhere.isValid());
                const QString linked = buttons ? kButtonFile : kNavFile;
                const QString other = buttons ? kNavFile : kButtonFile;
                const QString target =
                    elsewhere.path() + (row.dangling ? "/absent.json" : "/root-only.json");
                if (!row.dangling) {
                    writeFile(target, buttons ? kTargetButtons : kTargetNav);
                    ASSERT_EQ(::chmod(native(target).constData(), 0600), 0);
                }
                here.write(other, buttons ? kNav : kButtons);
                here.openToEveryone();
                if (row.directoryOfNobody) {
                    ASSERT_EQ(::chown(native(here.modelDir()).constData(), nobodyUser, nobodyGroup),
                              0);
                    ASSERT_EQ(::chmod(native(here.modelDir()).constData(), 0755), 0);
                }
                const QString link = here.path(linked);
                const auto makeLink = [&]() {
                    return errnoOf(::symlink(native(target).constData(), native(link).constData()));
                };
                ASSERT_EQ(row.madeByNobody ? asNobody(makeLink) : makeLink(), 0)
                    << "the link could not be made";
                ASSERT_EQ(lstatOf(link).st_uid, row.madeByNobody ? nobodyUser : 0u);

                const std::string linkBefore = describeObject(link, false);
                const std::string targetBefore = describeObject(target, true);
                const QByteArray otherBefore = here.read(other);
                const std::string namesBefore = namesIn(here.modelDir());

                const int code = loadAndSave(buttons, how);
                ASSERT_TRUE(code >= 0 && code < 8) << describeExit(code);
                EXPECT_EQ((code & Saved) != 0, row.followed) << "the save's result";
                if (!row.dangling) {
                    EXPECT_EQ((code & LoadedTheTarget) != 0, row.followed)
                        << "whether the load gave the target's content";
                }
                EXPECT_EQ((code & LoadedNothing) != 0, !row.followed)
                    << "whether the load gave nothing of the file";

                EXPECT_EQ(describeObject(link, false), linkBefore) << "the link changed";
                if (row.followed) {
                    EXPECT_TRUE(holdsTheSave(target)) << describeObject(target, true);
                    const struct stat info = lstatOf(target);
                    EXPECT_EQ(info.st_uid, 0u);
                    EXPECT_EQ(info.st_gid, 0u);
                    EXPECT_EQ(octal(info.st_mode & 07777), "0600");
                } else {
                    EXPECT_EQ(describeObject(target, true), targetBefore)
                        << "the link's target changed";
                }
                checkTheOtherFile(here, buttons, how, row.followed, otherBefore);
                EXPECT_EQ(namesIn(here.modelDir()), namesBefore);
            }
        }
    }
}

// Before a save replaces a button group file that does not parse, its bytes
// go to ButtonGroupWidget.json.broken as a new file renamed into place.
// Whatever another user left at that name (a link, a FIFO, a second name of
// another file) is replaced, never written through; a directory there makes
// the save refuse. And the copy is never more readable than the file was.
TEST_F(LinkAttack, TheBrokenCopyIsANewFileWhateverLiesAtItsName)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    const gid_t nobodyGroup = nobody()->pw_gid;

    struct BrokenCase
    {
        const char* label;
        // Sets up the model directory and what lies at the copy's name;
        // secret is a root-only file in another directory. False skips.
        std::function<bool(ConfigDir&, const QString& secret)> prepare;
        bool saved;
        std::function<void(ConfigDir&)> check;
    };
    // The copy as a regular file of its own that holds the unparsable bytes,
    // readable by no one whom the file did not let read it.
    const auto isTheCopy = [](ConfigDir& here) {
        EXPECT_TRUE(holdsTheSave(here.path(kButtonFile))) << here.read(kButtonFile).toStdString();
        const struct stat info = lstatOf(here.path(kBrokenFile));
        ASSERT_TRUE(S_ISREG(info.st_mode))
            << "the copy is not a regular file: " << describeObject(here.path(kBrokenFile), false);
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(here.read(kBrokenFile).toStdString(), kTypo.toStdString());
        EXPECT_EQ(octal(info.st_mode & 077), "0000") << "the copy is open to others";
    };
    // Nobody makes a link at the copy's name, to the secret or to a name.
    const auto nobodysLink = [](const QString& fixedTarget) {
        return [fixedTarget](ConfigDir& here, const QString& secret) {
            const QString target = fixedTarget.isEmpty() ? secret : fixedTarget;
            return asNobody([&]() {
                       return errnoOf(::symlink(native(target).constData(),
                                                native(here.path(kBrokenFile)).constData()));
                   }) == 0;
        };
    };
    const BrokenCase cases[] = {
        {"a link of nobody's to a root-only file", nobodysLink(QString()), true, isTheCopy},
        {"a link of nobody's to the button group file itself", nobodysLink(kButtonFile), true,
         isTheCopy},
        // Made by root: protected_hardlinks keeps "nobody" from linking
        // root's files, but a name made earlier, or on a system without that
        // protection, is there all the same.
        {"a second name of a root-only file in another directory",
         [](ConfigDir& here, const QString& secret) {
             return ::link(native(secret).constData(),
                           native(here.path(kBrokenFile)).constData()) == 0;
         },
         true, isTheCopy},
        {"a FIFO of nobody's",
         [](ConfigDir& here, const QString&) {
             return asNobody([&]() {
                        return errnoOf(::mkfifo(native(here.path(kBrokenFile)).constData(), 0666));
                    }) == 0;
         },
         true, isTheCopy},
        {"a directory of nobody's",
         [](ConfigDir& here, const QString&) {
             return asNobody([&]() {
                        return errnoOf(::mkdir(native(here.path(kBrokenFile)).constData(), 0777));
                    }) == 0;
         },
         false,
         [](ConfigDir& here) {
             EXPECT_TRUE(S_ISDIR(lstatOf(here.path(kBrokenFile)).st_mode));
             EXPECT_EQ(here.read(kButtonFile).toStdString(), kTypo.toStdString());
         }},
        // New files in a setgid directory take its group: a copy made with
        // the file's mode would let nobody's group read what the file kept
        // from it.
        {"a setgid directory of nobody's group, the file root's and of mode 0640",
         [nobodyGroup](ConfigDir& here, const QString&) {
             return ::chown(native(here.modelDir()).constData(), 0, nobodyGroup) == 0 &&
                    ::chmod(native(here.modelDir()).constData(), 02777) == 0 &&
                    ::chown(native(here.path(kButtonFile)).constData(), 0, 0) == 0 &&
                    ::chmod(native(here.path(kButtonFile)).constData(), 0640) == 0;
         },
         true,
         [nobodyGroup](ConfigDir& here) {
             const QString copy = here.path(kBrokenFile);
             const struct stat info = lstatOf(copy);
             ASSERT_TRUE(S_ISREG(info.st_mode)) << describeObject(copy, false);
             EXPECT_EQ(here.read(kBrokenFile).toStdString(), kTypo.toStdString());
             EXPECT_FALSE(info.st_gid == nobodyGroup && (info.st_mode & S_IRGRP) != 0)
                 << "the copy is readable by nobody's group: " << describeObject(copy, false);
             EXPECT_EQ(info.st_mode & S_IROTH, 0u);
             const int refused = asNobody([&]() {
                 const int fd = ::open(native(copy).constData(), O_RDONLY | O_CLOEXEC);
                 return fd < 0 ? errno : 0;
             });
             EXPECT_EQ(refused, EACCES) << "nobody's attempt to read the copy: "
                                        << (refused == 0 ? "it opened" : std::strerror(refused));
             EXPECT_TRUE(holdsTheSave(here.path(kButtonFile)));
         }},
    };
    for (const BrokenCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        const QString secret = elsewhere.path() + "/root-only.json";
        writeFile(secret, kTargetButtons);
        ASSERT_EQ(::chmod(native(secret).constData(), 0600), 0);
        here.write(kButtonFile, kTypo);
        here.write(kNavFile, kNav);
        here.openToEveryone();
        ASSERT_EQ(::chmod(native(here.path(kButtonFile)).constData(), 0600), 0);
        if (!row.prepare(here, secret)) {
            std::printf("skipped, cannot be set up here: %s\n", row.label);
            continue;
        }
        const std::string secretBefore = describeObject(secret, true);
        const std::string buttonsBefore = describeObject(here.path(kButtonFile), true);

        const int code = runInChildWithin(20, [&]() {
            CJsonOpt opt;
            ButtonMap buttonMap = opt.getButtonMap();
            buttonMap.insert("new", makeNode("N"));
            return opt.saveButtonJson(buttonMap) ? 1 : 0;
        });
        ASSERT_TRUE(code == 0 || code == 1) << describeExit(code);
        EXPECT_EQ(code == 1, row.saved) << "the save's result";
        if (!row.saved) {
            EXPECT_EQ(describeObject(here.path(kButtonFile), true), buttonsBefore);
        }
        EXPECT_EQ(describeObject(secret, true), secretBefore) << "the root-only file changed";
        row.check(here);
        EXPECT_EQ(here.read(kNavFile).toStdString(), kNav.toStdString());
        EXPECT_EQ(namesIn(here.modelDir()),
                  "ButtonGroupWidget.json, ButtonGroupWidget.json.broken, "
                  "NavigationWidget.json");
    }
}

namespace {

// A tool's standard output, or nothing where it cannot run or fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// A loop block device over an image file, detached however the test ends.
class LoopDevice
{
public:
    explicit LoopDevice(const QString& image)
    {
        if (const auto output = runTool("losetup", {"-f", "--show", image}))
            m_device = QString::fromLocal8Bit(*output).trimmed();
    }
    ~LoopDevice() { detach(); }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const QString& device() const { return m_device; }
    void detach()
    {
        if (!m_device.isEmpty())
            runTool("losetup", {"-d", m_device});
        m_device.clear();
    }

private:
    QString m_device;
};

QByteArray readDevice(const QString& path, qint64 size)
{
    QByteArray bytes(int(size), '\0');
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    qint64 filled = 0;
    while (filled < size) {
        const ssize_t count = ::pread(fd, bytes.data() + filled, size_t(size - filled), filled);
        if (count <= 0)
            break;
        filled += count;
    }
    ::close(fd);
    bytes.resize(int(filled));
    return bytes;
}

bool writeDevice(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::pwrite(fd, bytes.constData() + written, size_t(bytes.size() - written), written);
        if (count <= 0)
            break;
        written += count;
    }
    const bool done = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

} // namespace

// A block device is a disk: a link from either file to one, even root's
// own, must not have a save write the configuration over its first bytes.
// A character device such as /dev/null still takes the button group file.
TEST_F(LinkAttack, ABlockDeviceBehindALinkIsNeverWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to attach a loop device";
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString image = images.path() + "/disk.img";
    QByteArray pattern;
    while (pattern.size() < 1024 * 1024)
        pattern += "navconfig loop device pattern " + QByteArray::number(pattern.size()) + "\n";
    pattern.truncate(1024 * 1024);
    writeFile(image, pattern);
    LoopDevice loop(image);
    if (loop.device().isEmpty())
        GTEST_SKIP() << "losetup cannot attach a loop device here";

    struct DeviceCase
    {
        const char* label;
        bool buttons;
        Save how;
        QString device;
        bool saved;
    };
    const DeviceCase cases[] = {
        {"the button group file, a link to a loop device", true, Save::One, loop.device(), false},
        {"the navigation file, a link to a loop device", false, Save::One, loop.device(), false},
        {"the button group file, a link to a loop device, saveJson", true, Save::Both,
         loop.device(), false},
        {"the navigation file, a link to a loop device, saveJson", false, Save::Both, loop.device(),
         false},
        {"the button group file, a link to /dev/null", true, Save::One, "/dev/null", true},
    };
    for (const DeviceCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        const QString linked = row.buttons ? kButtonFile : kNavFile;
        const QString other = row.buttons ? kNavFile : kButtonFile;
        here.write(other, row.buttons ? kNav : kButtons);
        ASSERT_EQ(::symlink(native(row.device).constData(), native(here.path(linked)).constData()),
                  0);
        const std::string linkBefore = describeObject(here.path(linked), false);
        const std::string deviceBefore = describeObject(row.device, true);
        const QByteArray otherBefore = here.read(other);
        // Each row starts from the pattern, whatever a row before it wrote.
        ASSERT_TRUE(writeDevice(loop.device(), pattern));

        const int code = loadAndSave(row.buttons, row.how);
        ASSERT_TRUE(code >= 0 && code < 8) << describeExit(code);
        EXPECT_EQ((code & Saved) != 0, row.saved) << "the save's result";
        EXPECT_TRUE(code & LoadedNothing) << "the load read the device";
        EXPECT_EQ(describeObject(here.path(linked), false), linkBefore);
        EXPECT_EQ(describeObject(row.device, true), deviceBefore);
        EXPECT_EQ(readDevice(loop.device(), pattern.size()), pattern)
            << "the device's bytes changed";
        checkTheOtherFile(here, row.buttons, row.how, row.saved, otherBefore);
    }
    loop.detach();
    EXPECT_EQ(readFile(image), pattern) << "the image's bytes changed";
}

namespace {

QByteArray attributeOf(const QString& path, const char* name)
{
    char value[256] = {};
    const ssize_t length = ::getxattr(native(path).constData(), name, value, sizeof value);
    return length < 0 ? QByteArray("<none: ") + QByteArray(std::strerror(errno)) + ">"
                      : QByteArray(value, int(length));
}

// 0 where "nobody" can open the file to write, else the errno of the open.
int nobodyCannotWrite(const QString& path)
{
    return asNobody([&]() {
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    });
}

} // namespace

// A file that an administrator opened to another user with an access
// control list, or marked with an extended attribute, keeps both through a
// save: the user can still write it, and the group bits that the list's
// mask shows stay as they were.
TEST_F(LinkAttack, ASaveKeepsAccessControlListsAndExtendedAttributes)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root and a user \"nobody\"";
    struct AclCase
    {
        const char* label;
        bool buttons;
        bool nav;
    };
    const AclCase cases[] = {
        {"saveButtonJson", true, false},
        {"saveNavJson", false, true},
        {"saveJson", true, true},
    };
    for (const AclCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, kButtons);
        here.write(kNavFile, kNav);
        const QString top = QFileInfo(here.root()).path();
        for (const QString& d : {top, here.root(), here.root() + "/data", here.modelDir()})
            ASSERT_EQ(::chmod(native(d).constData(), 0755), 0);
        for (const QString& name : {kButtonFile, kNavFile}) {
            const QString path = here.path(name);
            ASSERT_EQ(::chmod(native(path).constData(), 0640), 0);
            if (!runTool("setfacl", {"-m", "u:nobody:rw", path}))
                GTEST_SKIP() << "setfacl cannot give the temporary directory's files an ACL";
            if (::setxattr(native(path).constData(), "user.navconfig", "kept", 4, 0) != 0)
                GTEST_SKIP() << "the temporary directory's file system takes no user xattrs: "
                             << std::strerror(errno);
        }
        struct Before
        {
            QByteArray acl;
            std::string mode;
            QByteArray bytes;
        };
        std::map<QString, Before> before;
        for (const QString& name : {kButtonFile, kNavFile}) {
            const QString path = here.path(name);
            before[name] = {runTool("getfacl", {"-p", path}).value_or("<getfacl failed>"),
                            octal(lstatOf(path).st_mode & 07777), here.read(name)};
            ASSERT_TRUE(before[name].acl.contains("user:nobody:rw-")) << before[name].acl.data();
            const int refused = nobodyCannotWrite(path);
            ASSERT_EQ(refused, 0) << "the ACL does not let nobody write the file: "
                                  << std::strerror(refused);
        }

        const int code = runInChildWithin(20, [&]() {
            CJsonOpt opt;
            const bool saved = saveWithAnEdit(opt, row.buttons, row.nav);
            return saved ? 0 : 1;
        });
        ASSERT_EQ(code, 0) << describeExit(code);
        for (const QString& name : {kButtonFile, kNavFile}) {
            SCOPED_TRACE(name.toStdString());
            const QString path = here.path(name);
            if (!(name == kButtonFile ? row.buttons : row.nav)) {
                EXPECT_EQ(here.read(name).toStdString(), before[name].bytes.toStdString());
                continue;
            }
            EXPECT_TRUE(holdsTheSave(path));
            const QByteArray acl = runTool("getfacl", {"-p", path}).value_or("<getfacl failed>");
            EXPECT_EQ(acl.toStdString(), before[name].acl.toStdString());
            EXPECT_TRUE(acl.contains("user:nobody:rw-"));
            EXPECT_TRUE(acl.contains("mask::rw-"));
            EXPECT_EQ(octal(lstatOf(path).st_mode & 07777), before[name].mode);
            EXPECT_EQ(attributeOf(path, "user.navconfig").toStdString(), "kept");
            const int refused = nobodyCannotWrite(path);
            EXPECT_EQ(refused, 0) << "nobody cannot open the file to write any more: "
                                  << std::strerror(refused);
        }
    }
}

// A module directory given as a relative path is taken from the working
// directory at construction: a host that changes its working directory
// afterwards still saves the files it loaded, not whatever lies at the same
// relative path from the new one.
TEST_F(LinkAttack, ARelativeModuleDirectoryKeepsTheFilesOfConstruction)
{
    struct RelativeCase
    {
        const char* label;
        bool decoy; // the new working directory holds files of its own
        bool buttons;
        bool nav;
    };
    const RelativeCase cases[] = {
        {"a new working directory without the files, saveButtonJson", false, true, false},
        {"a new working directory without the files, saveNavJson", false, false, true},
        {"a new working directory without the files, saveJson", false, true, true},
        {"a new working directory with files of its own, saveButtonJson", true, true, false},
        {"a new working directory with files of its own, saveNavJson", true, false, true},
        {"a new working directory with files of its own, saveJson", true, true, true},
    };
    const QByteArray decoyButtons = R"({"decoy": {"name": "decoy"}, "separator": "d"})";
    const QByteArray decoyNav = R"({"configure": {"d": 1}, "items": [{"name": "decoy"}]})";
    for (const RelativeCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, kButtons);
        here.write(kNavFile, kNav);
        QTemporaryDir later;
        ASSERT_TRUE(later.isValid());
        const QString decoyModel = later.path() + "/D/data/model";
        if (row.decoy) {
            ASSERT_TRUE(QDir(later.path()).mkpath("D/a/b"));
            ASSERT_TRUE(QDir(later.path()).mkpath("D/data/model"));
            writeFile(decoyModel + "/" + kButtonFile, decoyButtons);
            writeFile(decoyModel + "/" + kNavFile, decoyNav);
        }
        const QString top = QFileInfo(here.root()).path();

        const int code = runInChildWithin(20, [&]() {
            if (::chdir(native(top).constData()) != 0)
                return 97;
            testhost::setModuleDir("D/a/b");
            CJsonOpt opt;
            const bool loaded =
                opt.getButtonMap().contains("b") && navHolds(opt.getNavMap(), "kept");
            if (::chdir(native(later.path()).constData()) != 0)
                return 97;
            const bool saved = saveWithAnEdit(opt, row.buttons, row.nav);
            return (saved ? 1 : 0) | (loaded ? 2 : 0);
        });
        ASSERT_TRUE(code >= 0 && code < 4) << describeExit(code);
        EXPECT_TRUE(code & 2) << "the load from the relative directory";
        EXPECT_TRUE(code & 1) << "the save's result";
        EXPECT_EQ(holdsTheSave(here.path(kButtonFile)), row.buttons);
        EXPECT_EQ(holdsTheSave(here.path(kNavFile)), row.nav);
        if (row.decoy) {
            EXPECT_EQ(readFile(decoyModel + "/" + kButtonFile).toStdString(),
                      decoyButtons.toStdString());
            EXPECT_EQ(readFile(decoyModel + "/" + kNavFile).toStdString(), decoyNav.toStdString());
            EXPECT_EQ(namesIn(decoyModel), "ButtonGroupWidget.json, NavigationWidget.json");
        } else {
            EXPECT_FALSE(QFileInfo::exists(later.path() + "/D")) << "a save made files there";
        }
        EXPECT_EQ(namesIn(here.modelDir()), "ButtonGroupWidget.json, NavigationWidget.json");
    }
}
