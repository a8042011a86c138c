// SPDX-License-Identifier: MIT
// The new file: locked before it is named, unnamed where it can be, and the
// removal of what killed saves left.
#include "NewFile_p.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace navconfig {

namespace {

constexpr char kTemporaryTag[] = ".navconfig-";
constexpr int kRandomLetters = 6;

QByteArray temporaryPrefix(const QByteArray& name)
{
    return '.' + name + kTemporaryTag;
}

QByteArray randomName(const QByteArray& name)
{
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray result = temporaryPrefix(name);
    for (int i = 0; i < kRandomLetters; ++i)
        result += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return result;
}

bool lockNew(int fd)
{
    // Nobody else can hold a lock on a file that only this process knows;
    // a file system without locks has nothing to keep out. ENOLCK (no lock
    // records left) is a passing error: the file would get a name unlocked.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == EOPNOTSUPP || errno == EINVAL;
}

// Links the open file at target: through the descriptor itself where the
// process may (AT_EMPTY_PATH), else through /proc.
bool linkDescriptor(int fd, int dir, const char* target)
{
    if (::linkat(fd, "", dir, target, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), dir, target, AT_SYMLINK_FOLLOW) == 0;
}

// Removes the temporary file at name where it is provably a dead save's.
void removeIfStray(int dir, const QByteArray& name, uid_t user)
{
    const FileDescriptor fd(
        ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != user || info.st_nlink != 1)
        return;
    // A live save holds its file locked from before it has a name (a named
    // one checks, once locked, that its name still leads to it).
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !nameLeadsTo(dir, name.constData(), info))
        return;
    ::unlinkat(dir, name.constData(), 0);
}

} // namespace

NewFile::NewFile(int dir, const QByteArray& name, mode_t mode, const Deadline& deadline)
    : m_dir(dir), m_name(name), m_deadline(deadline)
{
    m_fd = FileDescriptor(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (m_fd.isOpen() && lockNew(m_fd.get()))
        return;
    m_fd.reset();
    if (!makeNamed(mode))
        m_fd.reset();
}

NewFile::~NewFile()
{
    // Only while the name still holds this file: another process may have
    // put a file of its own there.
    if (!m_temporary.isEmpty() && m_fd.isOpen() &&
        checkName(m_dir, m_temporary.constData(), m_fd.get()) == NameCheck::Leads)
        ::unlinkat(m_dir, m_temporary.constData(), 0);
}

bool NewFile::write(const QByteArray& bytes)
{
    qint64 written = 0;
    return writeAll(m_fd.get(), bytes.constData(), bytes.size(), 0, m_deadline, written);
}

bool NewFile::giveName()
{
    // A file made under a name has one from the start.
    if (!m_temporary.isEmpty())
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = randomName(m_name);
        if (linkDescriptor(m_fd.get(), m_dir, candidate.constData())) {
            m_temporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool NewFile::makeNamed(mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = randomName(m_name);
        m_fd = FileDescriptor(
            openAt(m_dir, candidate.constData(), O_RDWR | O_CREAT | O_EXCL, m_deadline, mode));
        if (!m_fd.isOpen()) {
            if (errno != EEXIST)
                return false;
            continue;
        }
        // Between the open and the lock, another save's removal of strays
        // may have taken the file for a dead save's: it holds it locked, or
        // has removed its name. Either way this file is given up for a new
        // one, so that a stray whose lock is free is always a dead save's.
        if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                continue;
            if (errno != EOPNOTSUPP && errno != EINVAL) {
                // The file goes while its name still leads to it, so that
                // a failing lock leaves nothing for a later save to find.
                const int error = errno;
                if (checkName(m_dir, candidate.constData(), m_fd.get()) == NameCheck::Leads)
                    ::unlinkat(m_dir, candidate.constData(), 0);
                errno = error;
                return false;
            }
        }
        switch (checkName(m_dir, candidate.constData(), m_fd.get())) {
        case NameCheck::Leads: m_temporary = candidate; return true;
        case NameCheck::Elsewhere: continue;
        case NameCheck::Unknown: return false;
        }
    }
    m_fd.reset();
    return false;
}

bool NewFile::linkAs(const QByteArray& target)
{
    if (m_temporary.isEmpty()) {
        if (linkDescriptor(m_fd.get(), m_dir, target.constData()))
            return true;
        if (errno == EEXIST)
            return false;
        // No /proc or no hard links here: the file is written again under
        // a temporary name, which a rename that refuses to replace moves.
        FileDescriptor unnamed = std::move(m_fd);
        struct stat info = {};
        if (::fstat(unnamed.get(), &info) != 0 || !makeNamed(info.st_mode & 07777))
            return false;
        QByteArray bytes(int(info.st_size), Qt::Uninitialized);
        qint64 written = 0;
        if (::pread(unnamed.get(), bytes.data(), size_t(bytes.size()), 0) != info.st_size ||
            !writeAll(m_fd.get(), bytes.constData(), bytes.size(), 0, m_deadline, written) ||
            ::fsync(m_fd.get()) != 0)
            return false;
    }
    if (::renameat2(m_dir, m_temporary.constData(), m_dir, target.constData(), RENAME_NOREPLACE) ==
        0) {
        m_temporary.clear();
        return true;
    }
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE: a link refuses to replace.
    if (::linkat(m_dir, m_temporary.constData(), m_dir, target.constData(), 0) != 0)
        return false;
    ::unlinkat(m_dir, m_temporary.constData(), 0);
    m_temporary.clear();
    return nameLeadsTo(m_dir, target.constData(), m_fd.get());
}

void removeStrayFiles(int dir, const QList<QByteArray>& names, uid_t user, bool rewind)
{
    // The directory's own descriptor, read with getdents64: a second
    // descriptor and a DIR stream would cost an open, its checks and a close
    // on every save, for a listing that nearly always finds nothing.
    if (rewind && ::lseek(dir, 0, SEEK_SET) != 0)
        return;
    QList<QByteArray> prefixes;
    for (const QByteArray& name : names)
        prefixes.append(temporaryPrefix(name));
    alignas(dirent64) char buffer[8192];
    while (true) {
        const ssize_t size = ::getdents64(dir, buffer, sizeof buffer);
        if (size <= 0)
            return;
        for (ssize_t at = 0; at < size;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            const char* entryName = buffer + at + offsetof(dirent64, d_name);
            at += entry.d_reclen;
            if (entry.d_reclen == 0)
                return;
            const QByteArray candidate(entryName);
            const bool ours =
                std::any_of(prefixes.begin(), prefixes.end(), [&](const QByteArray& prefix) {
                    return candidate.startsWith(prefix) &&
                           candidate.size() == prefix.size() + kRandomLetters;
                });
            if (ours)
                removeIfStray(dir, candidate, user);
        }
    }
}

} // namespace navconfig
