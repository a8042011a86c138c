// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FILE_DESCRIPTOR_P_H
#define NAVCONFIG_FILE_DESCRIPTOR_P_H

// Descriptors and the one deadline of a construction or a save. Every call
// here that may wait or be interrupted stops at the deadline: EINTR is
// retried only until then, a lock is waited for only until then. Every write
// of a regular file checks RLIMIT_FSIZE before it is made, so that the host
// never gets SIGXFSZ from a save. Not installed.

#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

namespace navconfig {

// How long a construction, or a save, waits in all for saves of other
// navconfig processes: for locks and for the attempts that start again.
constexpr qint64 kWaitMilliseconds = 10000;

// The moment a construction or a save stops waiting: made once, at its
// start, and handed to every step of it.
class Deadline
{
public:
    Deadline();
    // The deadline that ends at end (CLOCK_MONOTONIC, in nanoseconds).
    explicit Deadline(qint64 end) : m_end(end) { }
    bool hasPassed() const;
    qint64 end() const { return m_end; }

private:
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
    void reset();

private:
    int m_fd = -1;
};

inline bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens without waiting for anything and never through a symlink: a FIFO
// or a device that would block the open fails instead of hanging the host,
// and a name swapped for a link since it was looked at is not followed.
int openAt(int dir, const char* name, int access, const Deadline& deadline, mode_t mode = 0);

// Whether the name in the directory leads to the open file: another process
// may have replaced it since the file was opened.
bool nameLeadsTo(int dir, const char* name, int fd);
bool nameLeadsTo(int dir, const char* name, const struct stat& file);

// The same question where a failing call must not count as an answer:
// Elsewhere only where the name provably leads to another file or to
// nothing; Unknown where the system did not say.
enum class NameCheck { Leads, Elsewhere, Unknown };
NameCheck checkName(int dir, const char* name, const struct stat& file);
NameCheck checkName(int dir, const char* name, int fd);

// Takes a shared or exclusive lock, waiting until the deadline for a
// navconfig save or load in another process to end; waited says whether it
// had to. A file system that has no locks (EOPNOTSUPP, EINVAL) is used
// without them. ENOLCK, a kernel out of lock records, is a passing error: a
// save's exclusive lock fails with it, since a save that wrote unlocked
// could undo another's; a load reads without its shared lock.
bool lockFile(int fd, int operation, const Deadline& deadline, bool& waited);

// Whether a write still has RLIMIT_FSIZE to ask, or is one of a sequence of
// writes that its caller checked as a whole (fitsSizeLimit, for the largest
// end it reaches) before the first of them.
enum class SizeLimit { Check, Checked };

// Writes all of bytes at offset onwards (a regular file), or where a device
// takes them (offset < 0); written counts what reached it. A regular file's
// write that would pass RLIMIT_FSIZE is not begun (EFBIG).
bool writeAll(int fd, const char* bytes, qint64 size, qint64 offset, const Deadline& deadline,
              qint64& written, SizeLimit limit = SizeLimit::Check);

// Whether a regular file may grow to end bytes under RLIMIT_FSIZE, which
// would otherwise end the host with SIGXFSZ part-way through a write.
bool fitsSizeLimit(qint64 end);

// Makes what was renamed or linked in the open directory survive a power
// cut. A directory open only for lookups (O_PATH: one its user may search
// but not list) cannot be synced; that counts as done, as on a file system
// that has nothing to sync.
bool syncDirectory(int dir);

} // namespace navconfig

#endif // NAVCONFIG_FILE_DESCRIPTOR_P_H
