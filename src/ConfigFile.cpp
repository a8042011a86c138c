// SPDX-License-Identifier: MIT
#include "ConfigFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace navconfig {

namespace {

bool isDevice(const struct stat& info)
{
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens without waiting for anything: a FIFO or a device that would block
// the open or a read makes the call fail instead of hanging the host.
int openNonBlocking(const QByteArray& path, int access)
{
    int fd;
    do {
        fd = ::open(path.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads to the end, at most kMaxFileSize + 1 bytes, so that a file that grew
// past the limit since it was looked at is seen as too large.
FileState::Kind readContent(int fd, qint64 expectedSize, QByteArray& content)
{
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
        const ssize_t count = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            content.clear();
            return FileState::Inaccessible;
        }
        if (count == 0)
            break;
        filled += count;
    }
    content.resize(int(filled));
    return FileState::Regular;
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

// Whether a new file renamed over the old one is the same file to everyone
// who uses it: one name, and an owner and group the new file can be given.
// Anyone but root can only give a new file their own owner.
bool canBeReplaced(const struct stat& info)
{
    const uid_t user = ::geteuid();
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && (user == 0 || info.st_uid == user);
}

enum class Replacement { Done, Failed, NotPossible };

// The new file starts as its owner's, in its owner's group; the old file's
// owner, group and mode bits go over before any byte is written. A group the
// user is no member of cannot be given, and then the file is not replaced.
bool takeOverIdentity(int fd, const struct stat& old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After fchown, since a change of owner clears the set-id bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// The new content goes to a temporary file beside the old one, which is
// renamed over it only once every byte is written, so the file is always
// either the old or the new content whole. QSaveFile writes through a
// symlink. old is the file being replaced, or null for a new file.
Replacement replaceAtomically(const QString& path, const QByteArray& bytes,
                              QIODevice::OpenMode extraMode, const struct stat* old)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return Replacement::NotPossible;
    if (old && !takeOverIdentity(file.handle(), *old)) {
        file.cancelWriting();
        return Replacement::NotPossible;
    }
    // commit() alone reports success after a short write (file size limit)
    // or a failed flush (full disk) and would put the cut file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return Replacement::Failed;
    }
    if (file.commit())
        return Replacement::Done;
    // A single-file bind mount (EBUSY), a sticky directory (EPERM) or a
    // link across file systems (EXDEV) refuses the rename; QSaveFile has
    // removed its temporary file by then.
    return file.error() == QFileDevice::RenameError ? Replacement::NotPossible
                                                    : Replacement::Failed;
}

// Puts the old bytes back over the part of the file that a failed in-place
// write reached, and the old length.
void restoreContent(int fd, const QByteArray& old, qint64 reached)
{
    qint64 written = 0;
    writeAll(fd, old.constData(), std::min<qint64>(reached, old.size()), true, written);
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size != old.size())
        static_cast<void>(::ftruncate(fd, off_t(old.size())));
    ::fdatasync(fd);
}

// Overwrites the file where it lies, so that it keeps its owner, group,
// links and mount. Not atomic: a failed write puts the old bytes back, but a
// process killed during the write leaves the file cut.
bool rewriteInPlace(const QString& path, const FileState& current, const QByteArray& bytes)
{
    const FileDescriptor fd(openNonBlocking(QFile::encodeName(path), O_WRONLY));
    struct stat info = {};
    // A file other than the one whose bytes were read could not be put back.
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !isSameFile(info, current.info))
        return false;

    const QByteArray& old = current.content;
    qint64 written = 0;
    bool done = writeAll(fd.get(), bytes.constData(), bytes.size(), true, written);
    bool shortened = false;
    if (done && bytes.size() < old.size()) {
        done = ::ftruncate(fd.get(), off_t(bytes.size())) == 0;
        shortened = done;
    }
    if (done)
        done = ::fdatasync(fd.get()) == 0;
    if (!done)
        restoreContent(fd.get(), old, shortened ? old.size() : written);
    return done;
}

// A device keeps what it is: a host that discards saves points the file at
// /dev/null.
bool writeToDevice(const QString& path, const QByteArray& bytes)
{
    const FileDescriptor fd(openNonBlocking(QFile::encodeName(path), O_WRONLY));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !isDevice(info))
        return false;
    qint64 written = 0;
    return writeAll(fd.get(), bytes.constData(), bytes.size(), false, written);
}

} // namespace

FileState readFileState(const QString& path)
{
    FileState state;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &state.info) != 0) {
        state.kind = errno == ENOENT  ? FileState::Missing
                     : errno == ELOOP ? FileState::SymlinkLoop
                                      : FileState::Inaccessible;
        return state;
    }
    // What is not a regular file is never opened: opening a device can have
    // effects of its own, and a FIFO would wait for a writer.
    if (isDevice(state.info)) {
        state.kind = FileState::Device;
        return state;
    }
    if (!S_ISREG(state.info.st_mode)) {
        state.kind = FileState::Unsupported;
        return state;
    }
    if (state.info.st_size > kMaxFileSize) {
        state.kind = FileState::TooLarge;
        return state;
    }
    const FileDescriptor fd(openNonBlocking(native, O_RDONLY));
    if (!fd.isOpen() || ::fstat(fd.get(), &state.info) != 0) {
        state.kind = FileState::Inaccessible;
        return state;
    }
    if (!S_ISREG(state.info.st_mode)) {
        state.kind = FileState::Unsupported;
        return state;
    }
    state.kind = readContent(fd.get(), state.info.st_size, state.content);
    return state;
}

bool parentDirectoryExists(const QString& path)
{
    return QFileInfo(path).absoluteDir().exists();
}

bool isWritable(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool writeFileContent(const QString& path, const FileState& current, const QByteArray& bytes,
                      FileMode mode)
{
    const QIODevice::OpenMode extraMode =
        mode == FileMode::Text ? QIODevice::OpenMode(QIODevice::Text) : QIODevice::OpenMode();
    switch (current.kind) {
    case FileState::Missing:
        return replaceAtomically(path, bytes, extraMode, nullptr) == Replacement::Done;
    case FileState::Regular:
        if (canBeReplaced(current.info)) {
            const Replacement replaced = replaceAtomically(path, bytes, extraMode, &current.info);
            if (replaced != Replacement::NotPossible)
                return replaced == Replacement::Done;
        }
        return rewriteInPlace(path, current, bytes);
    case FileState::Device: return writeToDevice(path, bytes);
    case FileState::Unsupported:
    case FileState::SymlinkLoop:
    case FileState::TooLarge:
    case FileState::Inaccessible: return false;
    }
    return false;
}

bool writeNewFile(const QString& path, const QByteArray& bytes, mode_t permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), permissions) != 0 ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace navconfig
