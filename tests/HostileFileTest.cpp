// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kValidButtons = R"({"b": {"name": "kept"}, "separator": "s"})";
const QByteArray kValidNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";

std::string kindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return "regular file of " + std::to_string(info.st_size) + " bytes";
    if (S_ISFIFO(info.st_mode))
        return "FIFO";
    if (S_ISSOCK(info.st_mode))
        return "socket";
    if (S_ISDIR(info.st_mode))
        return "directory";
    if (S_ISCHR(info.st_mode))
        return "character device " + std::to_string(info.st_rdev);
    return "other";
}

// What lies at a path: the link and where it leads, the kind of file, and for
// a small regular file a digest of its bytes. Equal before and after a save
// that must leave the object as it was.
std::string describeObject(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        return "nothing";
    std::string out;
    if (S_ISLNK(info.st_mode)) {
        char target[4096] = {};
        const ssize_t length = ::readlink(native.constData(), target, sizeof target - 1);
        out = "link to " + std::string(target, size_t(std::max<ssize_t>(length, 0))) + ", ";
        if (::stat(native.constData(), &info) != 0)
            return out + "leading nowhere: " + std::strerror(errno);
    }
    out += kindOf(info);
    if (S_ISREG(info.st_mode) && info.st_size < 1024 * 1024)
        out += ", " + QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1)
                          .toHex()
                          .toStdString();
    return out;
}

void makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

void makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

// A "configure" that parses from 1.2 MB but that Qt would write as nearly
// 3 GB: 400,000 empty arrays, 900 levels deep.
QByteArray navigationFileWithAHugeConfigure()
{
    QByteArray wide = "[";
    for (int i = 0; i < 400000; ++i)
        wide += "[],";
    wide.chop(1);
    wide += "]";
    return "{\"configure\": {\"a\": " + QByteArray(900, '[') + wide + QByteArray(900, ']') +
           "}, \"items\": []}";
}

struct FileCase
{
    const char* label;
    const QString& file;
    std::function<void(ConfigDir&, const QString& path)> make;
    bool saved;
    int recordsAtLoad;
    int recordsAtSave;
};

// Bits of what the child saw: the save's result, whether construction loaded
// nothing of the file, the records of construction and of the save.
int loadAndSave(bool buttons)
{
    CJsonOpt opt;
    const bool loadedNothing =
        buttons ? opt.getButtonMap().keys() == QStringList{"m_button1"} : opt.getNavMap().isEmpty();
    const int recordsAtLoad = int(testhost::records().size());
    testhost::clearRecords();
    opt.getNavMap()[-1].append(qMakePair(7, makeNode("added")));
    const bool saved =
        buttons ? opt.saveButtonJson(opt.getButtonMap()) : opt.saveNavJson(opt.getNavMap());
    const int recordsAtSave = int(testhost::records().size());
    return (saved ? 1 : 0) | (loadedNothing ? 2 : 0) | std::min(recordsAtLoad, 3) << 2 |
           std::min(recordsAtSave, 3) << 4;
}

} // namespace

using HostileFile = ConfigTest;

// Whatever lies at either path, construction and a save answer at once:
// what is not a regular file within the size limit loads nothing and is
// reported as an unreadable file is; a save refuses what it cannot write
// without turning it into something else. A device is written, never
// replaced.
TEST_F(HostileFile, HostileFilesAndFileObjectsNeitherHangNorChange)
{
    const auto fifo = [](ConfigDir&, const QString& path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    };
    const auto socket = [](ConfigDir&, const QString& path) { makeSocket(path); };
    const auto linkTo = [](const char* target) {
        return
            [target](ConfigDir&, const QString& path) { ASSERT_TRUE(QFile::link(target, path)); };
    };
    const auto loop = [](ConfigDir& dir, const QString& path) {
        ASSERT_TRUE(QFile::link(path + ".other", path));
        ASSERT_TRUE(QFile::link(path, path + ".other"));
        Q_UNUSED(dir);
    };
    const auto tooLarge = [](ConfigDir&, const QString& path) {
        makeSparseFile(path, qint64(600) * 1024 * 1024);
    };
    const FileCase cases[] = {
        {"a FIFO as the button group file", kButtonFile, fifo, false, 1, 0},
        {"a FIFO as the navigation file", kNavFile, fifo, false, 1, 0},
        {"a socket as the button group file", kButtonFile, socket, false, 1, 0},
        {"a socket as the navigation file", kNavFile, socket, false, 1, 0},
        {"a link to /dev/null as the button group file", kButtonFile, linkTo("/dev/null"), true, 1,
         0},
        {"a link to /dev/null as the navigation file", kNavFile, linkTo("/dev/null"), false, 1, 0},
        {"a link to /dev/full as the button group file", kButtonFile, linkTo("/dev/full"), false, 1,
         0},
        {"a symlink loop as the button group file", kButtonFile, loop, false, 1, 0},
        {"a symlink loop as the navigation file", kNavFile, loop, false, 1, 0},
        {"a dangling link as the navigation file", kNavFile, linkTo("missing/nav.json"), false, 1,
         1},
        {"a 600 MB button group file", kButtonFile, tooLarge, false, 1, 0},
        {"a 600 MB navigation file", kNavFile, tooLarge, false, 1, 0},
        {"a configure that Qt would write as 3 GB", kNavFile,
         [](ConfigDir& dir, const QString&) {
             dir.write(kNavFile, navigationFileWithAHugeConfigure());
         },
         false, 0, 0},
    };
    for (const FileCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        const bool buttons = &row.file == &kButtonFile;
        here.write(buttons ? kNavFile : kButtonFile, buttons ? kValidNav : kValidButtons);
        row.make(here, here.path(row.file));
        const std::string before = describeObject(here.path(row.file));
        const QStringList entriesBefore = here.entries();

        const int code = runInChildWithin(20, [&]() { return loadAndSave(buttons); });
        ASSERT_TRUE(code >= 0 && code < 64) << describeExit(code);
        EXPECT_EQ(code & 1, row.saved ? 1 : 0) << "the save's result";
        EXPECT_TRUE(code & 2) << "construction loaded something of the file";
        EXPECT_EQ(code >> 2 & 3, row.recordsAtLoad) << "records at construction";
        EXPECT_EQ(code >> 4 & 3, row.recordsAtSave) << "records of the save";
        EXPECT_EQ(describeObject(here.path(row.file)), before);
        EXPECT_EQ(here.entries(), entriesBefore);
        EXPECT_EQ(here.read(buttons ? kNavFile : kButtonFile), buttons ? kValidNav : kValidButtons);
    }
}

// A button group file that does not parse loads nothing, and the save that
// follows replaces it with the maps it is given, but keeps its bytes beside
// it first: the newest such content replaces an older one, with the file's
// own mode.
TEST_F(HostileFile, AButtonGroupFileThatDoesNotParseIsKeptBeforeASaveReplacesIt)
{
    const QString broken = kButtonFile + ".broken";
    const QByteArray typo = "{\n    \"m_button7\": {\"name\": \"mine\", \"used\": 1,}\n}\n";
    dir.write(kButtonFile, typo);
    ::chmod(QFile::encodeName(dir.path(kButtonFile)).constData(), 0600);
    {
        CJsonOpt opt;
        ASSERT_EQ(opt.getButtonMap().keys(), QStringList{"m_button1"});
        ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
    }
    EXPECT_EQ(dir.read(broken), typo);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path(broken)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(QJsonDocument::fromJson(dir.read(kButtonFile)).isNull());

    // A file that parses is replaced without a copy; a later typo replaces
    // the older copy.
    const QByteArray secondTypo = "{\"m_button8\": {\"name\": \"mine too\"}";
    {
        CJsonOpt opt;
        ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
        EXPECT_EQ(dir.read(broken), typo);
        dir.write(kButtonFile, secondTypo);
        ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
    }
    EXPECT_EQ(dir.read(broken), secondTypo);

    // Blank content holds nothing to keep.
    ASSERT_TRUE(QFile::remove(dir.path(broken)));
    dir.write(kButtonFile, " \n");
    CJsonOpt opt;
    ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
    EXPECT_FALSE(dir.exists(broken));
}

// Where the copy cannot be kept, the broken file is not replaced either.
TEST_F(HostileFile, ABrokenButtonGroupFileIsNotReplacedWhereItCannotBeKept)
{
    const QByteArray typo = "{\"m_button7\": {\"name\": \"mine\",}}";
    dir.write(kButtonFile, typo);
    dir.write(kNavFile, kValidNav);
    dir.openToEveryone();
    ::chmod(QFile::encodeName(dir.modelDir()).constData(), 0555);
    const int code = runUnprivileged([]() {
        CJsonOpt opt;
        const bool buttons = opt.saveButtonJson(opt.getButtonMap());
        const bool both = opt.saveJson(opt.getButtonMap(), opt.getNavMap());
        return (buttons ? 1 : 0) | (both ? 2 : 0);
    });
    ::chmod(QFile::encodeName(dir.modelDir()).constData(), 0777);
    if (code == -2)
        GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
    EXPECT_EQ(code, 0) << "bits of the saves that reported success";
    EXPECT_EQ(dir.read(kButtonFile), typo);
    EXPECT_EQ(dir.read(kNavFile), kValidNav);
}

// A load that fails for a passing reason (no free file descriptor) loads
// nothing, and the object cannot tell. Its next save keeps what each file
// held beside it before replacing it, whether it saves its own maps or
// others (a host may save a copy of what the failed load gave, edited):
// the object loaded nothing of either file, and the maps do not carry what
// the files held.
TEST_F(HostileFile, ASaveAfterALoadThatFailedKeepsWhatTheFilesHeld)
{
#ifdef NAVCONFIG_LEAK_CHECKED
    // The sanitizers' check of a vptr in simdjson needs a descriptor of its
    // own while the loads run without any; it reports an invalid vptr and
    // ends the child before the save.
    GTEST_SKIP() << "not under the sanitizers: their runtime needs free file descriptors";
#endif
    const QByteArray buttons =
        R"({"m_button1": {"name": "a"}, "m_button2": {"name": "b"}, "separator": ""})";
    const QByteArray nav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";
    for (const bool ownMaps : {true, false}) {
        SCOPED_TRACE(ownMaps ? "the object's own maps" : "other maps");
        ConfigDir here;
        here.write(kButtonFile, buttons);
        here.write(kNavFile, nav);
        const int code = runInChildWithin(20, [&]() {
            rlimit limit = {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const rlimit unlimited = limit;
            const int lowest = ::dup(0);
            ::close(lowest);
            limit.rlim_cur = rlim_t(lowest);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            CJsonOpt opt;
            ::setrlimit(RLIMIT_NOFILE, &unlimited);
            if (!opt.getNavMap().isEmpty() || opt.getButtonMap().size() != 1)
                return 2;
            const ButtonMap otherButtons{{"x", makeNode("x")}};
            const NavMap otherNav;
            const bool saved = ownMaps ? opt.saveJson(opt.getButtonMap(), opt.getNavMap())
                                       : opt.saveJson(otherButtons, otherNav);
            return saved ? 0 : 1;
        });
        ASSERT_EQ(code, 0) << describeExit(code);
        EXPECT_FALSE(here.read(kButtonFile).contains("m_button2")) << "the save was written";
        EXPECT_EQ(here.read(kButtonFile + ".broken"), buttons);
        EXPECT_EQ(here.read(kNavFile + ".broken"), nav);
        EXPECT_EQ(here.entries(), (QStringList{kButtonFile, kButtonFile + ".broken", kNavFile,
                                               kNavFile + ".broken"}));
    }
}
