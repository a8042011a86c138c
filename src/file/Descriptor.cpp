// SPDX-License-Identifier: MIT
// Descriptors, the deadline, and the calls that wait or write: each one
// bounded by the deadline and by the file size limit, so that no step of a
// load or a save waits for ever or ends the host.
#include "Descriptor_p.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace navconfig {

namespace {

qint64 now()
{
    timespec time = {};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

bool fitsSizeLimit(qint64 end)
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return rlim_t(end) <= limit.rlim_cur;
}

Deadline::Deadline() : m_end(now() + kWaitMilliseconds * 1000000) { }

bool Deadline::hasPassed() const
{
    return now() >= m_end;
}

void FileDescriptor::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int openAt(int dir, const char* name, int access, const Deadline& deadline, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(dir, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR && !deadline.hasPassed());
    return fd;
}

bool nameLeadsTo(int dir, const char* name, const struct stat& file)
{
    struct stat byName = {};
    return ::fstatat(dir, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile(byName, file);
}

bool nameLeadsTo(int dir, const char* name, int fd)
{
    struct stat file = {};
    return ::fstat(fd, &file) == 0 && nameLeadsTo(dir, name, file);
}

NameCheck checkName(int dir, const char* name, const struct stat& file)
{
    struct stat byName = {};
    if (::fstatat(dir, name, &byName, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameCheck::Elsewhere : NameCheck::Unknown;
    return isSameFile(byName, file) ? NameCheck::Leads : NameCheck::Elsewhere;
}

NameCheck checkName(int dir, const char* name, int fd)
{
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return NameCheck::Unknown;
    return checkName(dir, name, file);
}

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
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno == EOPNOTSUPP || errno == EINVAL ||
                   (errno == ENOLCK && !(operation & LOCK_EX));
        if (deadline.hasPassed()) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno == EINTR)
            continue;
        waited = true;
        ::nanosleep(&pause, nullptr);
        if (tries == 5000)
            pause.tv_nsec = 1000000;
    }
}

bool writeAll(int fd, const char* bytes, qint64 size, qint64 offset, const Deadline& deadline,
              qint64& written, SizeLimit limit)
{
    written = 0;
    if (offset >= 0 && limit == SizeLimit::Check && !fitsSizeLimit(offset + size)) {
        errno = EFBIG;
        return false;
    }
    while (written < size) {
        const auto count = size_t(size - written);
        const ssize_t done = offset >= 0
                                 ? ::pwrite(fd, bytes + written, count, off_t(offset + written))
                                 : ::write(fd, bytes + written, count);
        if (done < 0 && errno == EINTR && !deadline.hasPassed())
            continue;
        if (done <= 0)
            return false;
        written += done;
    }
    return true;
}

bool syncDirectory(int dir)
{
    // EINVAL: a file system that has nothing to sync; EBADF: a directory
    // open for lookups only.
    return ::fsync(dir) == 0 || errno == EINVAL || errno == EROFS || errno == EBADF;
}

} // namespace navconfig
