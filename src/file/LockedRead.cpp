// SPDX-License-Identifier: MIT
// Reading under a lock, and the loads: a file is read only through a name
// that the walk trusted and only while it is locked, and a load that waited
// for a save reads what that save left.
#include "LockedRead_p.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace navconfig {

namespace {

// Reads to the end, at most kMaxFileSize + 1 bytes, so that a file that grew
// past the limit since it was looked at is seen as too large.
FileState::Kind readContent(int fd, qint64 expectedSize, const Deadline& deadline,
                            QByteArray& content, int& error)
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
        if (count < 0 && errno == EINTR && !deadline.hasPassed())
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

} // namespace

FileState::Kind kindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return FileState::Regular;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return FileState::Device;
    return FileState::Unsupported;
}

FileState::Kind kindOf(Reach reach)
{
    switch (reach) {
    case Reach::Missing:
    case Reach::Unreachable: return FileState::Missing;
    case Reach::NoDirectory: return FileState::NoDirectory;
    case Reach::UntrustedLink: return FileState::UntrustedLink;
    case Reach::Loop: return FileState::SymlinkLoop;
    case Reach::Reached:
    case Reach::Failed: break;
    }
    return FileState::Inaccessible;
}

PathTag parseTag(const QString& tagged)
{
    PathTag tag;
    const int nul = int(tagged.indexOf(QChar(0)));
    tag.path = QFile::encodeName(nul < 0 ? tagged : tagged.left(nul));
    if (nul < 0)
        return tag;
    const QStringList parts = tagged.mid(nul + 1).split(QLatin1Char(':'));
    if (parts.size() >= 2 && !parts[0].isEmpty()) {
        tag.known = true;
        tag.device = dev_t(parts[0].toULongLong());
        tag.inode = ino_t(parts[1].toULongLong());
    }
    tag.mayCreate = !parts.contains(QLatin1String("n"));
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1Char('t')))
            tag.deadline = part.mid(1).toLongLong();
    }
    return tag;
}

QString taggedPath(const QString& path, const FileState& loaded, bool mayCreate)
{
    const PathTag plain = parseTag(path);
    QString tagged = QFile::decodeName(plain.path) + QChar(0);
    if (loaded.directoryKnown)
        tagged += QString::number(quint64(loaded.directoryDevice)) + QLatin1Char(':') +
                  QString::number(quint64(loaded.directoryInode));
    else
        tagged += QLatin1Char(':');
    if (!mayCreate)
        tagged += QLatin1String(":n");
    return tagged;
}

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
    fd = FileDescriptor(
        openAt(at.dir(), at.name.constData(), forSave ? O_RDWR : O_RDONLY, deadline));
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
    // writes it in place without the lock, and as it stood when the load
    // began. It takes the walk's look at the name for its size, which only
    // tells the read how much to ask for first; an object that took the
    // regular file's place since then (a FIFO or a directory: no one but
    // root can make a device) fails the read, and the load starts again.
    // Only a proven replacement starts again: a failing call is an error
    // that may last, and the deadline is no reason to spin on it.
    const bool checked = forSave || waited;
    if (checked) {
        if (::fstat(fd.get(), &state.info) != 0) {
            state.error = errno;
            state.kind = FileState::Inaccessible;
            return Opened::Done;
        }
        switch (checkName(at.dir(), at.name.constData(), state.info)) {
        case NameCheck::Leads: break;
        case NameCheck::Elsewhere: return Opened::Changed;
        case NameCheck::Unknown:
            state.error = errno;
            state.kind = FileState::Inaccessible;
            return Opened::Done;
        }
        state.kind = kindOf(state.info);
        if (state.kind != FileState::Regular)
            return Opened::Changed;
    }
    state.kind = readContent(fd.get(), state.info.st_size, deadline, state.content, state.error);
    if (!checked && state.kind == FileState::Inaccessible &&
        (state.error == ESPIPE || state.error == EISDIR))
        return Opened::Changed;
    if (state.kind == FileState::Regular && !fitsLoadBudget(state.content)) {
        state.kind = FileState::TooLarge;
        state.content.clear();
    }
    return Opened::Done;
}

LoadContext::LoadContext() = default;
LoadContext::LoadContext(const Deadline& deadline) : m_deadline(deadline) { }
LoadContext::~LoadContext() = default;

void LoadContext::adoptDirectory(const QString& dirPath, FileDescriptor dir)
{
    m_dirPath = QFile::encodeName(dirPath);
    m_dir = std::move(dir);
    if (::fstat(m_dir.get(), &m_dirInfo) != 0)
        m_dirInfo = {};
}

FileState readFileState(const QString& path, LoadContext& context)
{
    const PathTag tag = parseTag(path);
    const QByteArray dirPath = splitPath(tag.path).first;
    while (true) {
        FileState state;
        Location at;
        if (context.m_dir.isOpen() && context.m_dirPath == dirPath)
            at.sharedHome = context.m_dir.get();
        locate(tag.path, DirectoryUse::Lookup, at);
        if (at.home.isOpen()) {
            // The next file of the construction lies in the same directory.
            context.m_dirPath = dirPath;
            context.m_dir = std::move(at.home);
            at.sharedHome = context.m_dir.get();
            if (::fstat(at.sharedHome, &context.m_dirInfo) != 0)
                context.m_dirInfo = {};
        }
        if (at.reach == Reach::Missing || at.reach == Reach::Reached) {
            struct stat dir = {};
            const bool known = at.linkedDir.isOpen() ? ::fstat(at.linkedDir.get(), &dir) == 0
                                                     : (dir = context.m_dirInfo).st_ino != 0;
            state.directoryKnown = known;
            state.directoryDevice = dir.st_dev;
            state.directoryInode = dir.st_ino;
        }
        if (at.reach != Reach::Reached) {
            state.kind = kindOf(at.reach);
            state.error = at.error;
            if (state.kind == FileState::NoDirectory)
                state.kind = FileState::Missing;
            return state;
        }
        state.info = at.info;
        FileDescriptor fd;
        // A save replaced the file while this load waited for it: the load
        // reads the new file. Each time, another save has ended.
        if (openAndRead(at, false, context.deadline(), state, fd) == Opened::Done)
            return state;
        if (context.deadline().hasPassed()) {
            state.kind = FileState::Inaccessible;
            state.error = ETIMEDOUT;
            return state;
        }
    }
}

QString withDeadline(const QString& tagged, const Deadline& deadline)
{
    return tagged + QLatin1String(":t") + QString::number(deadline.end());
}

FileState readFileState(const QString& path)
{
    const PathTag tag = parseTag(path);
    LoadContext context(tag.deadline != 0 ? Deadline(tag.deadline) : Deadline());
    return readFileState(path, context);
}

} // namespace navconfig
