// SPDX-License-Identifier: MIT
#include "ConfigFile_p.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace navconfig {

namespace {

// Symlinks followed from one name before it counts as a loop, as the kernel
// counts them.
constexpr int kMaxSymlinkHops = 40;
// How long a load or a save waits for saves of other navconfig processes,
// the lock and the attempts that start again together.
constexpr qint64 kWaitMilliseconds = 10000;

// The moment a load or a save stops waiting.
class Deadline
{
public:
    Deadline() : m_end(now() + kWaitMilliseconds * 1000000) { }
    bool hasPassed() const { return now() >= m_end; }

private:
    static qint64 now()
    {
        timespec time = {};
        ::clock_gettime(CLOCK_MONOTONIC, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    qint64 m_end;
};

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the directory leads to the file: another process may
// have replaced it since the file was opened.
bool nameLeadsTo(int dir, const QByteArray& name, const struct stat& file)
{
    struct stat byName = {};
    return ::fstatat(dir, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           isSameFile(byName, file);
}

// The same for an open file.
bool nameHolds(int dir, const QByteArray& name, int fd)
{
    struct stat file = {};
    return ::fstat(fd, &file) == 0 && nameLeadsTo(dir, name, file);
}

// Opens without waiting for anything and never through a symlink: a FIFO
// or a device that would block the open fails instead of hanging the host,
// and a name swapped for a link since it was looked at is not followed.
int openAt(int dir, const char* name, int access, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::openat(dir, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The directory part and the last name of a path.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const int slash = int(trimmed.lastIndexOf('/'));
    if (slash < 0)
        return {QByteArray("."), trimmed};
    QByteArray name = trimmed.mid(slash + 1);
    return {slash == 0 ? QByteArray("/") : trimmed.left(slash),
            name.isEmpty() ? QByteArray(".") : name};
}

// The target of the link that fd is open on (O_PATH, not followed), so that
// the link whose owner was checked is the link that is read.
QByteArray readLink(int fd)
{
    QByteArray target(256, Qt::Uninitialized);
    while (true) {
        const ssize_t length = ::readlinkat(fd, "", target.data(), size_t(target.size()));
        if (length < 0)
            return QByteArray();
        if (length < target.size()) {
            target.resize(int(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A link is followed only where the user the host runs as, or root, made it:
// a link of anyone else's may lead anywhere its owner likes, and even the
// owner of the directory may be someone the host must not write for.
bool isTrustedLink(const struct stat& link)
{
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// A name in an open directory: where a path leads once its trusted symlinks
// are followed. home is the directory that holds the path's own name.
struct Location
{
    FileDescriptor home;
    QByteArray homeName;
    // The directory that holds name, where a link led out of home.
    FileDescriptor linkedDir;
    QByteArray name;
    // A link led into a directory that does not exist.
    bool unreachable = false;
    struct stat info = {}; // of what lies there, when something does

    // Without a directory of its own (a plain file that a load names by its
    // whole path), name is that path.
    int dir() const
    {
        return linkedDir.isOpen() ? linkedDir.get() : home.isOpen() ? home.get() : AT_FDCWD;
    }
};

int openDirectory(int base, const QByteArray& path)
{
    int fd = ::openat(base, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that can be searched but not listed still takes files.
    if (fd < 0 && errno == EACCES)
        fd = ::openat(base, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Follows the symlinks on a path, each one checked, all of them counted.
class LinkWalk
{
public:
    // The directory that path names, from base (or from the root for an
    // absolute path), opened one name at a time so that a link anywhere on
    // the way is checked before it is followed.
    FileState::Kind openDirectories(int base, const QByteArray& path, FileDescriptor& result)
    {
        FileDescriptor current(::openat(path.startsWith('/') ? AT_FDCWD : base,
                                        path.startsWith('/') ? "/" : ".",
                                        O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.isOpen())
            return failed();
        for (const QByteArray& name : path.split('/')) {
            if (name.isEmpty() || name == ".")
                continue;
            FileDescriptor next(::openat(current.get(), name.constData(),
                                         O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!next.isOpen()) {
                if (errno != ENOTDIR)
                    return failed();
                // A link, or no directory at all.
                const FileState::Kind followed = followLink(current.get(), name, next);
                if (followed != FileState::Regular)
                    return followed;
            }
            current = std::move(next);
        }
        result = std::move(current);
        return FileState::Regular;
    }

    // Opens the link at name, checks it and opens the directory it leads to;
    // name gives the last name of its target.
    FileState::Kind followLinkToName(int dir, QByteArray& name, FileDescriptor& targetDir)
    {
        QByteArray target;
        const FileState::Kind opened = openLink(dir, name, target);
        if (opened != FileState::Regular)
            return opened;
        auto [targetPath, targetName] = splitPath(target);
        name = targetName;
        return openDirectories(dir, targetPath, targetDir);
    }

    int error() const { return m_error; }

private:
    FileState::Kind failed()
    {
        m_error = errno;
        if (errno == ELOOP)
            return FileState::SymlinkLoop;
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Inaccessible;
    }

    FileState::Kind openLink(int dir, const QByteArray& name, QByteArray& target)
    {
        const FileDescriptor link(::openat(dir, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info = {};
        if (!link.isOpen() || ::fstat(link.get(), &info) != 0)
            return failed();
        if (!S_ISLNK(info.st_mode)) {
            errno = ENOTDIR;
            return failed();
        }
        if (!isTrustedLink(info))
            return FileState::UntrustedLink;
        if (++m_hops > kMaxSymlinkHops) {
            m_error = ELOOP;
            return FileState::SymlinkLoop;
        }
        target = readLink(link.get());
        return target.isEmpty() ? failed() : FileState::Regular;
    }

    FileState::Kind followLink(int dir, const QByteArray& name, FileDescriptor& result)
    {
        QByteArray target;
        const FileState::Kind opened = openLink(dir, name, target);
        return opened == FileState::Regular ? openDirectories(dir, target, result) : opened;
    }

    int m_hops = 0;
    int m_error = 0;
};

// Follows the path's last name through symlinks, hop by hop, each one only
// where a trusted user made it. Sets kind to Missing, NoDirectory, Regular
// (for any object that is there), SymlinkLoop, UntrustedLink or
// Inaccessible.
FileState::Kind locate(const QString& path, Location& at, int& error)
{
    auto [dirPath, name] = splitPath(QFile::encodeName(path));
    at.homeName = name;
    at.home = FileDescriptor(openDirectory(AT_FDCWD, dirPath));
    if (!at.home.isOpen()) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? FileState::NoDirectory
                                                   : FileState::Inaccessible;
    }
    LinkWalk walk;
    while (true) {
        at.name = name;
        if (::fstatat(at.dir(), name.constData(), &at.info, AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno;
            return error == ENOENT ? FileState::Missing : FileState::Inaccessible;
        }
        if (!S_ISLNK(at.info.st_mode))
            return FileState::Regular;
        FileDescriptor next;
        const FileState::Kind followed = walk.followLinkToName(at.dir(), name, next);
        if (followed == FileState::Missing) {
            // A link that leads into no directory: a missing file that no
            // save can create.
            at.unreachable = true;
            return FileState::Missing;
        }
        if (followed != FileState::Regular) {
            error = walk.error();
            return followed;
        }
        at.linkedDir = std::move(next);
    }
}

FileState::Kind kindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return FileState::Regular;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return FileState::Device;
    return FileState::Unsupported;
}

// Takes a shared or exclusive lock on an open file, waiting a bounded time
// for a navconfig save or load in another process to end. A file system that
// has no locks is used without them.
bool lockFile(int fd, int operation, const Deadline& deadline, bool& waited)
{
    waited = false;
    // Short pauses, as a save holds the lock for milliseconds and a process
    // that saves again and again takes it back at once; after the first
    // second longer ones, so that a lock held for long costs little to wait
    // for.
    timespec pause = {0, 100000};
    for (int tries = 0;; ++tries) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
        if (deadline.hasPassed()) {
            errno = ETIMEDOUT;
            return false;
        }
        waited = true;
        ::nanosleep(&pause, nullptr);
        if (tries == 5000)
            pause.tv_nsec = 1000000;
    }
}

// Reads to the end, at most kMaxFileSize + 1 bytes, so that a file that grew
// past the limit since it was looked at is seen as too large.
FileState::Kind readContent(int fd, qint64 expectedSize, QByteArray& content, int& error)
{
    // The room behind the bytes lets the fast reader parse them where they
    // lie.
    content.reserve(int(std::min(expectedSize, kMaxFileSize) + 1 + kReadPadding));
    content.resize(int(std::min(expectedSize, kMaxFileSize) + 1));
    qint64 filled = 0;
    while (true) {
        if (filled == content.size()) {
            if (filled > kMaxFileSize) {
                content.clear();
                return FileState::TooLarge;
            }
            content.resize(int(std::min(2 * filled, kMaxFileSize + 1)));
        }
        const ssize_t count =
            ::pread(fd, content.data() + filled, size_t(content.size() - filled), off_t(filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            content.clear();
            return FileState::Inaccessible;
        }
        if (count == 0)
            break;
        const bool shortRead = size_t(count) < size_t(content.size() - filled);
        filled += count;
        // A regular file gives less than asked for only at its end: once it
        // has given what fstat counted, the call that would return 0 is not
        // made.
        if (shortRead && filled >= expectedSize)
            break;
    }
    content.resize(int(filled));
    return FileState::Regular;
}

enum class Opened { Done, Changed };

// Opens, locks and reads the regular file at the location, and looks at any
// other kind of object without opening it. A save opens for writing as well,
// so that a file this process may not write is refused before anything else.
Opened openAndRead(const Location& at, bool forSave, const Deadline& deadline, FileState& state,
                   FileDescriptor& fd)
{
    state.kind = kindOf(state.info);
    if (state.kind != FileState::Regular)
        return Opened::Done;
    if (state.info.st_size > kMaxFileSize) {
        state.kind = FileState::TooLarge;
        return Opened::Done;
    }
    fd = FileDescriptor(openAt(at.dir(), at.name.constData(), forSave ? O_RDWR : O_RDONLY));
    if (!fd.isOpen()) {
        state.error = errno;
        // Swapped for a symlink or another object since it was looked at.
        if (errno == ELOOP || errno == ENOENT || errno == ENXIO)
            return Opened::Changed;
        state.kind = FileState::Inaccessible;
        return Opened::Done;
    }
    bool waited = false;
    if (!lockFile(fd.get(), forSave ? LOCK_EX : LOCK_SH, deadline, waited)) {
        state.error = errno;
        state.kind = FileState::Inaccessible;
        return Opened::Done;
    }
    // A save must write the file that the name leads to, and a load that
    // waited reads the file that the save it waited for left there. A load
    // that did not wait reads the file it opened: whole, since no save
    // writes it in place without the lock.
    if (::fstat(fd.get(), &state.info) != 0 ||
        ((forSave || waited) && !nameLeadsTo(at.dir(), at.name, state.info)))
        return Opened::Changed;
    state.kind = kindOf(state.info);
    if (state.kind != FileState::Regular)
        return Opened::Changed;
    state.kind = readContent(fd.get(), state.info.st_size, state.content, state.error);
    if (state.kind == FileState::Regular && !fitsLoadBudget(state.content)) {
        state.kind = FileState::TooLarge;
        state.content.clear();
    }
    return Opened::Done;
}

// Writes all of bytes, from the file's start where positioned (a regular
// file), else where the device takes them; written counts what reached it.
bool writeAll(int fd, const char* bytes, qint64 size, bool positioned, qint64& written)
{
    written = 0;
    while (written < size) {
        const auto count = size_t(size - written);
        const ssize_t done = positioned ? ::pwrite(fd, bytes + written, count, off_t(written))
                                        : ::write(fd, bytes + written, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += done;
    }
    return true;
}

// Makes a rename in the directory survive a power cut. The directory may be
// open only for lookups; it is opened again to be synced.
bool syncDirectory(int dir)
{
    const FileDescriptor readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.isOpen())
        // A directory that its user may search but not read cannot be synced.
        return errno == EACCES;
    // A file system without it.
    return ::fsync(readable.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// A new file in a directory, not yet visible under any name where the system
// allows: killed before it is complete, it leaves nothing behind.
class NewFile
{
public:
    NewFile(int dir, const QByteArray& nameHint, mode_t mode) : m_dir(dir), m_hint(nameHint)
    {
        m_fd = FileDescriptor(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (!m_fd.isOpen())
            makeNamed(mode);
    }
    ~NewFile()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_dir, m_name.constData(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }

    // Gives the file its temporary name, named like the file with a dot and
    // six letters and digits.
    const QByteArray& name()
    {
        if (m_name.isEmpty()) {
            const QByteArray self = selfPath();
            for (int attempt = 0; attempt < 100 && m_name.isEmpty(); ++attempt) {
                const QByteArray candidate = randomName();
                if (::linkat(AT_FDCWD, self.constData(), m_dir, candidate.constData(),
                             AT_SYMLINK_FOLLOW) == 0)
                    m_name = candidate;
                else if (errno != EEXIST)
                    break;
            }
        }
        return m_name;
    }

    // The file is now where it belongs under another name, or gone.
    void release() { m_name.clear(); }

    // Puts the unnamed file at name, where nothing may lie yet.
    bool linkAs(const QByteArray& target)
    {
        if (!m_name.isEmpty()) {
            if (::linkat(m_dir, m_name.constData(), m_dir, target.constData(), 0) != 0)
                return false;
            ::unlinkat(m_dir, m_name.constData(), 0);
            m_name.clear();
            // Linked by its temporary name, over which another user may have
            // put a file of theirs.
            return nameHolds(m_dir, target, m_fd.get());
        }
        return ::linkat(AT_FDCWD, selfPath().constData(), m_dir, target.constData(),
                        AT_SYMLINK_FOLLOW) == 0;
    }

private:
    // The file by its descriptor, through which an unnamed file is linked.
    QByteArray selfPath() const { return "/proc/self/fd/" + QByteArray::number(m_fd.get()); }

    QByteArray randomName() const
    {
        constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray name = m_hint + '.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        return name;
    }

    void makeNamed(mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = randomName();
            m_fd = FileDescriptor(
                openAt(m_dir, candidate.constData(), O_RDWR | O_CREAT | O_EXCL, mode));
            if (m_fd.isOpen()) {
                m_name = candidate;
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }

    int m_dir;
    QByteArray m_hint;
    FileDescriptor m_fd;
    QByteArray m_name;
};

// The names of a file's extended attributes, ACLs among them; empty where
// the file system keeps none.
std::optional<QList<QByteArray>> attributeNames(int fd)
{
    QByteArray names;
    while (true) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<QList<QByteArray>>(QList<QByteArray>())
                                    : std::nullopt;
        names.resize(int(size));
        const ssize_t got = ::flistxattr(fd, names.data(), size_t(size));
        if (got >= 0) {
            names.resize(int(got));
            break;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    return list;
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray& name)
{
    QByteArray value;
    while (true) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        value.resize(int(size));
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(size));
        if (got >= 0) {
            value.resize(int(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// Gives the new file exactly the old one's extended attributes: a default
// ACL of the directory that the new file inherited goes, the old file's ACL
// and user attributes come over.
bool copyAttributes(int from, int to)
{
    const auto oldNames = attributeNames(from);
    const auto newNames = attributeNames(to);
    if (!oldNames || !newNames)
        return false;
    for (const QByteArray& name : *newNames) {
        if (!oldNames->contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const QByteArray& name : *oldNames) {
        const auto value = attributeValue(from, name);
        if (!value ||
            ::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
    return true;
}

// The new file becomes the old one to everyone who uses it: owner, group,
// extended attributes and mode, in that order, since a change of owner
// clears the set-id bits and setting an ACL sets the group bits. Where any
// of them cannot be given, the file is not replaced.
bool takeOverIdentity(int fd, int oldFd, const struct stat& old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (!copyAttributes(oldFd, fd) || ::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    return ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777) &&
           now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

enum class Outcome { Done, Failed, Changed, NotPossible };

bool writeNewContent(NewFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    return writeAll(file.fd(), bytes.constData(), bytes.size(), true, written);
}

// Whether a new file renamed over the old one can be the same file to
// everyone who uses it: one name, and an owner the new file can be given.
// Anyone but root can only give a new file their own owner.
bool canBeReplaced(const struct stat& info)
{
    const uid_t user = ::geteuid();
    return info.st_nlink == 1 && (user == 0 || info.st_uid == user);
}

// The new content goes to a new file beside the old one, which takes the old
// one's place only once every byte is on disk, so the file is always either
// the old or the new content whole. The names are exchanged rather than the
// old one overwritten, so that what was replaced can be checked to be the
// file that was read, and put back where it is not.
Outcome replaceAtomically(const Location& at, int oldFd, const struct stat& old,
                          const QByteArray& bytes)
{
    NewFile file(at.dir(), at.name, 0600);
    if (!file.isOpen())
        return Outcome::NotPossible;
    if (!writeNewContent(file, bytes))
        return Outcome::Failed;
    // After the write, since a write by anyone but root clears the set-id
    // bits; the file has no name yet, so no one sees it in between.
    if (!takeOverIdentity(file.fd(), oldFd, old))
        return Outcome::NotPossible;
    // The owner and mode count as much as the bytes: all of it to disk.
    if (::fsync(file.fd()) != 0)
        return Outcome::Failed;
    const QByteArray& temporary = file.name();
    if (temporary.isEmpty())
        return Outcome::NotPossible;

    const int dir = at.dir();
    if (::renameat2(dir, temporary.constData(), dir, at.name.constData(), RENAME_EXCHANGE) == 0) {
        if (!nameLeadsTo(dir, temporary, old) || !nameHolds(dir, at.name, file.fd())) {
            // Another writer put something else at either name since the
            // read: the names go back as they were.
            if (::renameat2(dir, temporary.constData(), dir, at.name.constData(),
                            RENAME_EXCHANGE) != 0) {
                // What lies at the temporary name now is not this save's.
                file.release();
                return Outcome::Failed;
            }
            return Outcome::Changed;
        }
        // The temporary name now holds the old file, which goes before the
        // directory is synced, so that a kill leaves no second file.
        ::unlinkat(dir, temporary.constData(), 0);
        file.release();
    } else if (errno == EINVAL || errno == ENOSYS) {
        // No exchange on this file system: the check and the rename are two
        // steps.
        if (!nameLeadsTo(dir, at.name, old))
            return Outcome::Changed;
        if (::renameat(dir, temporary.constData(), dir, at.name.constData()) != 0)
            return Outcome::Failed;
        file.release();
    } else {
        // A single-file bind mount (EBUSY), a sticky directory (EPERM) or a
        // link across file systems (EXDEV) refuses the rename.
        return errno == EBUSY || errno == EPERM || errno == EXDEV || errno == EACCES
                   ? Outcome::NotPossible
                   : Outcome::Failed;
    }
    return syncDirectory(dir) ? Outcome::Done : Outcome::Failed;
}

// A missing file is created whole or not at all, and only where nothing has
// appeared at its name in the meantime.
Outcome createFile(const Location& at, const QByteArray& bytes)
{
    if (at.unreachable)
        return Outcome::Failed;
    NewFile file(at.dir(), at.name, 0666);
    if (!file.isOpen() || !writeNewContent(file, bytes) || ::fsync(file.fd()) != 0)
        return Outcome::Failed;
    if (!file.linkAs(at.name))
        return errno == EEXIST ? Outcome::Changed : Outcome::Failed;
    return syncDirectory(at.dir()) ? Outcome::Done : Outcome::Failed;
}

// Puts the old bytes back over the part of the file that a failed in-place
// write reached, and the old length.
void restoreContent(int fd, const QByteArray& old, qint64 reached)
{
    qint64 written = 0;
    writeAll(fd, old.constData(), std::min<qint64>(reached, old.size()), true, written);
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size != old.size()) {
        const int truncated = ::ftruncate(fd, off_t(old.size()));
        static_cast<void>(truncated);
    }
    ::fdatasync(fd);
}

// Overwrites the file that was read, where it lies, so that it keeps its
// owner, group, links, attributes and mount. Not atomic: a failed write puts
// the old bytes back, and the lock keeps navconfig's loads from seeing it
// half-way, but a process killed during the write leaves the file cut.
bool rewriteInPlace(int fd, const QByteArray& old, const QByteArray& bytes)
{
    // A write past the file size limit would end the host (SIGXFSZ) with
    // the file cut; such a save does not begin.
    rlimit sizeLimit = {};
    if (::getrlimit(RLIMIT_FSIZE, &sizeLimit) == 0 && sizeLimit.rlim_cur != RLIM_INFINITY &&
        rlim_t(bytes.size()) > sizeLimit.rlim_cur)
        return false;
    qint64 written = 0;
    bool done = writeAll(fd, bytes.constData(), bytes.size(), true, written);
    bool shortened = false;
    if (done && bytes.size() < old.size()) {
        done = ::ftruncate(fd, off_t(bytes.size())) == 0;
        shortened = done;
    }
    if (done)
        done = ::fdatasync(fd) == 0;
    if (!done)
        restoreContent(fd, old, shortened ? old.size() : written);
    return done;
}

// A character device keeps what it is: a host that discards saves points the
// file at /dev/null. A block device would take JSON over whatever it holds.
bool writeToDevice(const Location& at, const struct stat& seen, const QByteArray& bytes)
{
    if (!S_ISCHR(seen.st_mode))
        return false;
    const FileDescriptor fd(openAt(at.dir(), at.name.constData(), O_WRONLY));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode) ||
        info.st_rdev != seen.st_rdev)
        return false;
    qint64 written = 0;
    return writeAll(fd.get(), bytes.constData(), bytes.size(), false, written);
}

class OpenSave final : public FileSave
{
public:
    OpenSave(Location& at, FileState& state) : m_at(at), m_state(state) { }

    const FileState& current() const override { return m_state; }

    bool keepCopy(const QByteArray& bytes, const char* suffix) override
    {
        const int home = m_at.home.get();
        const QByteArray name = m_at.homeName + suffix;
        const struct stat& old = m_state.info;
        NewFile file(home, name, 0600);
        if (!file.isOpen() || !writeNewContent(file, bytes))
            return false;
        // A default ACL of the directory would open the copy to users whom
        // the file keeps out.
        if (::fremovexattr(file.fd(), "system.posix_acl_access") != 0 && errno != ENODATA &&
            errno != ENOTSUP)
            return false;
        // The copy is its owner's alone: the file's group, an ACL or a
        // directory that kept others out of it does not come along, and the
        // copy lies where others may look.
        // Best effort: a copy that keeps the saving user as its owner is
        // still private to it. (A result cast to void would not silence
        // _FORTIFY_SOURCE's warn_unused_result.)
        const int chowned = ::fchown(file.fd(), old.st_uid, old.st_gid);
        static_cast<void>(chowned);
        if (::fchmod(file.fd(), old.st_mode & 0600) != 0 || ::fsync(file.fd()) != 0)
            return false;
        const QByteArray& temporary = file.name();
        // A rename replaces whatever lies at the name, a symlink included,
        // and never writes through it; what it put there is checked to be
        // the copy, which another user may have put a file of theirs before.
        if (temporary.isEmpty() ||
            ::renameat(home, temporary.constData(), home, name.constData()) != 0)
            return false;
        file.release();
        return nameHolds(home, name, file.fd()) && syncDirectory(home);
    }

private:
    Location& m_at;
    FileState& m_state;
};

Outcome saveOnce(const QString& path, const Compose& compose, const Deadline& deadline)
{
    Location at;
    FileState state;
    state.kind = locate(path, at, state.error);
    state.info = at.info;
    FileDescriptor fd;
    if (state.kind == FileState::Regular &&
        openAndRead(at, true, deadline, state, fd) == Opened::Changed)
        return Outcome::Changed;
    if (state.kind != FileState::Missing && state.kind != FileState::Regular &&
        !(state.kind == FileState::Device && S_ISCHR(state.info.st_mode)))
        return Outcome::Failed;

    OpenSave save(at, state);
    const std::optional<QByteArray> bytes = compose(save);
    if (!bytes)
        return Outcome::Failed;
    switch (state.kind) {
    case FileState::Missing: return createFile(at, *bytes);
    case FileState::Device:
        return writeToDevice(at, state.info, *bytes) ? Outcome::Done : Outcome::Failed;
    default: break;
    }
    if (canBeReplaced(state.info)) {
        const Outcome replaced = replaceAtomically(at, fd.get(), state.info, *bytes);
        if (replaced != Outcome::NotPossible)
            return replaced;
    }
    return rewriteInPlace(fd.get(), state.content, *bytes) ? Outcome::Done : Outcome::Failed;
}

} // namespace

bool fitsLoadBudget(const QByteArray& content)
{
    const qint64 size = content.size();
    if (size > kLoadMemoryBudget / kLoadMemoryPerByte)
        return false;
    // No byte counts as more than one value: content this small fits
    // whatever it holds (every configuration a host keeps), without a look
    // at its bytes.
    if ((kLoadMemoryPerByte + kLoadMemoryPerValue) * size <= kLoadMemoryBudget)
        return true;
    // One pass, in blocks whose count fits a byte. A block of a fixed size,
    // a multiple of every vector width, is what g++ turns into byte-wide
    // vector code at -O2 as well as at -O3: at -O2 it vectorises no loop
    // that would need a remainder.
    constexpr qint64 kBlock = 240;
    const char* bytes = content.constData();
    const auto isValue = [](char c) {
        return static_cast<unsigned char>(int(c == ',') | int(c == '['));
    };
    qint64 values = 0;
    qint64 start = 0;
    for (; start + kBlock <= size; start += kBlock) {
        unsigned char inBlock = 0;
        for (qint64 i = 0; i < kBlock; ++i)
            inBlock += isValue(bytes[start + i]);
        values += inBlock;
    }
    for (; start < size; ++start)
        values += isValue(bytes[start]);
    return kLoadMemoryPerByte * size + kLoadMemoryPerValue * values <= kLoadMemoryBudget;
}

FileState readFileState(const QString& path)
{
    const Deadline deadline;
    for (bool firstAttempt = true;; firstAttempt = false) {
        FileState state;
        Location at;
        // A plain regular file, the usual case, is looked at and opened by
        // its whole path, which follows the links on the way to it as
        // opening its directory would: no directory to open and close. A
        // link at its end, anything else and a second attempt take the walk.
        const QByteArray wholePath = QFile::encodeName(path);
        struct stat plain = {};
        if (firstAttempt &&
            ::fstatat(AT_FDCWD, wholePath.constData(), &plain, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(plain.st_mode)) {
            at.name = wholePath;
            at.info = plain;
            state.kind = FileState::Regular;
        } else {
            state.kind = locate(path, at, state.error);
        }
        state.info = at.info;
        if (state.kind == FileState::NoDirectory)
            state.kind = FileState::Missing;
        if (state.kind != FileState::Regular)
            return state;
        FileDescriptor fd;
        // A save replaced the file while this load waited for it: the load
        // reads the new file. Each time, another save has ended.
        if (openAndRead(at, false, deadline, state, fd) == Opened::Done)
            return state;
        if (deadline.hasPassed()) {
            state.kind = FileState::Inaccessible;
            state.error = ETIMEDOUT;
            return state;
        }
    }
}

bool saveFile(const QString& path, const Compose& compose)
{
    const Deadline deadline;
    while (true) {
        const Outcome outcome = saveOnce(path, compose, deadline);
        if (outcome != Outcome::Changed)
            return outcome == Outcome::Done;
        if (deadline.hasPassed())
            return false;
    }
}

} // namespace navconfig
