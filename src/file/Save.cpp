// SPDX-License-Identifier: MIT
// The saves: the strategy chosen from the layout before anything is
// written, the atomic replace, the ordered write in place, the creation of
// a missing file, the ".broken" copy, the commit and its undo. Before the
// commit point every failure leaves the old file and returns false; past it
// nothing does.
#include "Identity_p.h"
#include "LockedRead_p.h"
#include "NewFile_p.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace navconfig {

// A file that a save wrote, held until the session ends: its directories,
// the old file and the new one, both locked, and what the undo needs.
struct HeldFile
{
    Location at;
    FileDescriptor old;
    FileDescriptor now;
    Strategy strategy = Strategy::None;
    struct stat previousInfo = {};
    QByteArray previous;
    QByteArray written;
    Attributes attributes;
    // Where the session keeps the replaced file (locked, in old) until it
    // ends: its temporary name.
    QByteArray replacedName;
};

namespace {

enum class Outcome { Done, Failed, Changed };

// The first byte of a file that an in-place write has begun: no JSON starts
// with it, so that until the write ends the file fails to parse.
constexpr char kUnfinished = '\0';

// Room beyond the two texts that an in-place write asks for: the blocks a
// file system may need for its own bookkeeping of the rewrite.
constexpr quint64 kSpareBytes = quint64(2) * 4096;

// Whether the directory takes a new file that replaces the old one: this
// user may create files in it, it is not append-only or immutable, and its
// sticky bit (if any) lets this user replace the file. nullopt: the
// question failed (a passing error).
std::optional<bool> directoryTakesNewFile(int dir, const struct stat& file)
{
    if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? std::optional<bool>(false)
                                                                   : std::nullopt;
    int flags = 0;
    if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)))
        return false;
    struct stat info = {};
    if (::fstat(dir, &info) != 0)
        return std::nullopt;
    const uid_t user = ::geteuid();
    if ((info.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && info.st_uid != user)
        return false;
    return true;
}

// The mount that an open file or directory lies on, or 0 where the system
// does not say.
quint64 mountOf(int fd)
{
    struct statx info = {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &info) == 0 &&
        (info.stx_mask & STATX_MNT_ID))
        return info.stx_mnt_id;
    return 0;
}

// How a regular file gets its new text: from its layout alone.
std::optional<Strategy> chooseStrategy(HeldFile& held, const struct stat& file)
{
    const auto attributes = readAttributes(held.old.get());
    if (!attributes)
        return std::nullopt;
    held.attributes = *attributes;
    const auto takesNew = directoryTakesNewFile(held.at.dir(), file);
    if (!takesNew)
        return std::nullopt;
    const quint64 fileMount = mountOf(held.old.get());
    const quint64 dirMount = mountOf(held.at.dir());
    const bool ownMount = fileMount != 0 && dirMount != 0 && fileMount != dirMount;
    if (!*takesNew || file.st_nlink != 1 || ownMount || !canCarryIdentity(file, *attributes))
        return Strategy::InPlace;
    return Strategy::Atomic;
}

// The new file takes the old one's place: written, given the old one's
// identity and synced under no name, then exchanged with the old one, so
// that the name holds either file whole. The exchange (not a rename over
// the old file) lets the save check that what it replaced is what it read.
Outcome replaceAtomically(HeldFile& held, const struct stat& old, const QByteArray& bytes,
                          const Deadline& deadline, bool keepReplaced)
{
    const int dir = held.at.dir();
    const char* name = held.at.name.constData();
    NewFile file(dir, held.at.name, 0600, deadline);
    if (!file.isOpen() || !file.write(bytes) ||
        // After the write, since a write by anyone but root clears the
        // set-id bits.
        !takeOverIdentity(file.fd(), old, held.attributes) || ::fsync(file.fd()) != 0 ||
        // A name only now, so that a kill before leaves nothing behind.
        !file.giveName())
        return Outcome::Failed;
    const QByteArray temporary = file.temporaryName();
    if (::renameat2(dir, temporary.constData(), dir, name, RENAME_EXCHANGE) == 0) {
        // The commit point. What was replaced must be what was read, and
        // what took its place this save's file: another process than a
        // navconfig save (which waits for the lock) may have swapped either
        // name. The names then go back as they were. Only a proven swap
        // counts: where the system does not say, the exchange stands.
        const NameCheck replaced = checkName(dir, temporary.constData(), old);
        const NameCheck placed = checkName(dir, name, file.fd());
        if (replaced == NameCheck::Elsewhere || placed == NameCheck::Elsewhere) {
            if (::renameat2(dir, temporary.constData(), dir, name, RENAME_EXCHANGE) == 0)
                return checkName(dir, name, file.fd()) == NameCheck::Leads ? Outcome::Failed
                                                                           : Outcome::Changed;
            // The name holds the new file; what lies at the temporary name
            // is not this save's to remove.
        } else if (keepReplaced) {
            // The old file stays, locked, at the temporary name until the
            // session ends, so that an undo is an exchange, not a write
            // (the exchange put it there, whether or not the system says
            // so now).
            held.replacedName = temporary;
        } else if (replaced == NameCheck::Leads) {
            // The old file goes before the directory is synced, so that a
            // kill leaves no second file. Where it cannot go, the next save
            // removes it.
            ::unlinkat(dir, temporary.constData(), 0);
        }
        file.releaseName();
    } else if (errno == EINVAL || errno == ENOSYS) {
        // No exchange on this file system: the check and the rename are two
        // steps, both under the old file's lock.
        switch (checkName(dir, name, old)) {
        case NameCheck::Leads: break;
        case NameCheck::Elsewhere: return Outcome::Changed;
        case NameCheck::Unknown: return Outcome::Failed;
        }
        if (::renameat(dir, temporary.constData(), dir, name) != 0)
            return Outcome::Failed;
        file.releaseName();
    } else {
        return Outcome::Failed;
    }
    held.now = file.takeDescriptor();
    // Past the commit point: a failing sync of the directory leaves the new
    // file at the name for every process, only its survival of a power cut
    // in doubt.
    syncDirectory(dir);
    return Outcome::Done;
}

// A missing file is created whole or not at all, and only where nothing has
// appeared at its name in the meantime.
Outcome createFile(HeldFile& held, const QByteArray& bytes, const Deadline& deadline)
{
    NewFile file(held.at.dir(), held.at.name, 0666, deadline);
    if (!file.isOpen() || !file.write(bytes) || ::fsync(file.fd()) != 0)
        return Outcome::Failed;
    if (!file.linkAs(held.at.name))
        return errno == EEXIST ? Outcome::Changed : Outcome::Failed;
    held.now = file.takeDescriptor();
    syncDirectory(held.at.dir());
    return Outcome::Done;
}

bool writeAt(int fd, const char* bytes, qint64 size, qint64 offset, const Deadline& deadline)
{
    qint64 written = 0;
    return writeAll(fd, bytes, size, offset, deadline, written);
}

// Writes to over from in the file, in an order that leaves every state a
// power cut can make either from, to, or failing to parse: the first byte
// made one that no JSON starts with, and synced; the rest written and
// synced; the first byte last. Where a step fails, from goes back the same
// way; where that fails too, the file keeps its unparseable first byte.
bool writeOrdered(int fd, const QByteArray& from, const QByteArray& to, const Deadline& deadline)
{
    const auto rest = [&](const QByteArray& text) {
        if (text.size() > 1 && !writeAt(fd, text.constData() + 1, text.size() - 1, 1, deadline))
            return false;
        struct stat info = {};
        if (::fstat(fd, &info) != 0)
            return false;
        return (info.st_size == text.size() || ::ftruncate(fd, off_t(text.size())) == 0) &&
               ::fdatasync(fd) == 0;
    };
    const auto restore = [&] {
        if (rest(from) && (from.isEmpty() || writeAt(fd, from.constData(), 1, 0, deadline)))
            ::fdatasync(fd);
    };
    if (!writeAt(fd, &kUnfinished, 1, 0, deadline) || ::fdatasync(fd) != 0) {
        restore();
        return false;
    }
    if (!rest(to) || (!to.isEmpty() && !writeAt(fd, to.constData(), 1, 0, deadline))) {
        restore();
        return false;
    }
    // Past the commit point: every process reads the new text.
    ::fdatasync(fd);
    return true;
}

// Where the layout forces it, the file is overwritten where it lies, so
// that it keeps its owner, group, links, attributes and mount. It needs room
// for the new text and for putting the old one back (a copy-on-write file
// system writes elsewhere first), and a size limit that lets it write both.
Outcome rewriteInPlace(HeldFile& held, const QByteArray& bytes, const Deadline& deadline)
{
    const int fd = held.old.get();
    if (!fitsSizeLimit(std::max(bytes.size(), held.previous.size()) + 1))
        return Outcome::Failed;
    struct statvfs space = {};
    if (::fstatvfs(fd, &space) != 0)
        return Outcome::Failed;
    const quint64 blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    if (blocks * space.f_frsize < quint64(bytes.size() + held.previous.size()) + kSpareBytes)
        return Outcome::Failed;
    if (!writeOrdered(fd, held.previous, bytes, deadline))
        return Outcome::Failed;
    held.now = std::move(held.old);
    return Outcome::Done;
}

// A character device keeps what it is: a host that discards saves points the
// file at /dev/null. A block device would take JSON over whatever it holds.
Outcome writeToDevice(const Location& at, const struct stat& seen, const QByteArray& bytes,
                      const Deadline& deadline)
{
    const FileDescriptor fd(openAt(at.dir(), at.name.constData(), O_WRONLY, deadline));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode) ||
        info.st_rdev != seen.st_rdev)
        return Outcome::Failed;
    qint64 written = 0;
    return writeAll(fd.get(), bytes.constData(), bytes.size(), -1, deadline, written)
               ? Outcome::Done
               : Outcome::Failed;
}

class OpenSave final : public FileSave
{
public:
    OpenSave(HeldFile& held, FileState& state, const Deadline& deadline)
        : m_held(held), m_state(state), m_deadline(deadline)
    { }

    const FileState& current() const override { return m_state; }

    bool keepCopy(const QByteArray& bytes, const char* suffix) override
    {
        const int home = m_held.at.homeDir();
        const QByteArray name = m_held.at.homeName + suffix;
        const struct stat& old = m_state.info;
        removeStrayFiles(home, name);
        NewFile file(home, name, 0600, m_deadline);
        if (!file.isOpen() || !file.write(bytes))
            return false;
        // A default ACL of the directory would open the copy to users whom
        // the file keeps out.
        if (::fremovexattr(file.fd(), "system.posix_acl_access") != 0 && errno != ENODATA &&
            errno != ENOTSUP)
            return false;
        // The copy is its owner's alone: the file's group, an ACL or a
        // directory that kept others out of it does not come along, and the
        // copy lies where others may look. Best effort: a copy that keeps
        // the saving user as its owner is still private to it. (A result
        // cast to void would not silence _FORTIFY_SOURCE's
        // warn_unused_result.)
        const int chowned = ::fchown(file.fd(), old.st_uid, old.st_gid);
        static_cast<void>(chowned);
        if (::fchmod(file.fd(), old.st_mode & 0600) != 0 || ::fsync(file.fd()) != 0 ||
            !file.giveName())
            return false;
        // A rename replaces whatever lies at the name, a symlink included,
        // and never writes through it; what it put there is checked to be
        // the copy, which another user may have replaced since. The copy is
        // made before the file's own commit, so its sync counts.
        if (::renameat(home, file.temporaryName().constData(), home, name.constData()) != 0)
            return false;
        file.releaseName();
        return nameLeadsTo(home, name.constData(), file.fd()) && syncDirectory(home);
    }

private:
    HeldFile& m_held;
    FileState& m_state;
    const Deadline& m_deadline;
};

Outcome saveOnce(const PathTag& tag, const Compose& compose, const Deadline& deadline,
                 bool keepReplaced, std::unique_ptr<HeldFile>& result)
{
    auto held = std::make_unique<HeldFile>();
    Location& at = held->at;
    locate(tag.path, DirectoryUse::Write, at);
    if (at.reach != Reach::Reached && at.reach != Reach::Missing && at.reach != Reach::Unreachable)
        return Outcome::Failed;
    // Only into the directory that the load read.
    if (tag.known) {
        struct stat dir = {};
        if (::fstat(at.dir(), &dir) != 0 || dir.st_dev != tag.device || dir.st_ino != tag.inode)
            return Outcome::Failed;
    }
    FileState state;
    state.kind = FileState::Missing;
    if (at.reach == Reach::Reached) {
        state.info = at.info;
        if (openAndRead(at, true, deadline, state, held->old) == Opened::Changed)
            return Outcome::Changed;
    }
    Strategy strategy = Strategy::None;
    switch (state.kind) {
    case FileState::Missing: strategy = Strategy::Create; break;
    case FileState::Device:
        if (!S_ISCHR(state.info.st_mode))
            return Outcome::Failed;
        strategy = Strategy::Device;
        break;
    case FileState::Regular: {
        const auto chosen = chooseStrategy(*held, state.info);
        if (!chosen)
            return Outcome::Failed;
        strategy = *chosen;
        break;
    }
    default: return Outcome::Failed;
    }

    OpenSave save(*held, state, deadline);
    const std::optional<QByteArray> bytes = compose(save);
    // A link into no directory, or a file outside data/model, is not
    // created.
    if (!bytes ||
        (strategy == Strategy::Create && (!tag.mayCreate || at.reach == Reach::Unreachable)))
        return Outcome::Failed;
    held->previousInfo = state.info;
    held->previous = state.content;
    held->written = *bytes;
    Outcome outcome = Outcome::Failed;
    switch (strategy) {
    case Strategy::Create:
        removeStrayFiles(at.dir(), at.name);
        outcome = createFile(*held, *bytes, deadline);
        break;
    case Strategy::Atomic:
        removeStrayFiles(at.dir(), at.name);
        outcome = replaceAtomically(*held, state.info, *bytes, deadline, keepReplaced);
        break;
    case Strategy::InPlace: outcome = rewriteInPlace(*held, *bytes, deadline); break;
    case Strategy::Device: outcome = writeToDevice(at, state.info, *bytes, deadline); break;
    case Strategy::None: break;
    }
    held->strategy = strategy;
    if (outcome == Outcome::Done)
        result = std::move(held);
    return outcome;
}

} // namespace

SaveSession::SaveSession(bool keepReplaced) : m_keepReplaced(keepReplaced) { }

SaveSession::~SaveSession()
{
    // The replaced files that the session kept for an undo go, while still
    // locked, and only where their names still lead to them.
    for (const auto& held : m_held) {
        if (held->replacedName.isEmpty() || !held->old.isOpen())
            continue;
        const int dir = held->at.dir();
        if (checkName(dir, held->replacedName.constData(), held->old.get()) == NameCheck::Leads &&
            ::unlinkat(dir, held->replacedName.constData(), 0) == 0)
            syncDirectory(dir);
    }
}

bool saveFile(const QString& path, const Compose& compose, SaveSession& session)
{
    const PathTag tag = parseTag(path);
    while (true) {
        std::unique_ptr<HeldFile> held;
        const Outcome outcome =
            saveOnce(tag, compose, session.deadline(), session.m_keepReplaced, held);
        if (outcome == Outcome::Done) {
            session.m_held.push_back(std::move(held));
            return true;
        }
        if (outcome == Outcome::Failed || session.deadline().hasPassed())
            return false;
    }
}

bool saveFile(const QString& path, const Compose& compose)
{
    SaveSession session;
    return saveFile(path, compose, session);
}

Strategy lastStrategy(const SaveSession& session)
{
    return session.m_held.empty() ? Strategy::None : session.m_held.back()->strategy;
}

bool undoLastSave(SaveSession& session)
{
    if (session.m_held.empty())
        return false;
    HeldFile& held = *session.m_held.back();
    const int dir = held.at.dir();
    const char* name = held.at.name.constData();
    // The name still holds this save's file, which no navconfig process has
    // used since: it is locked. Where the system does not say, only the
    // exchange and the write through the held descriptor go ahead: neither
    // can harm another file.
    if (!held.now.isOpen())
        return false;
    const NameCheck holds = checkName(dir, name, held.now.get());
    const bool byExchange = held.strategy == Strategy::Atomic && !held.replacedName.isEmpty();
    if (holds == NameCheck::Elsewhere ||
        (holds == NameCheck::Unknown && !byExchange && held.strategy != Strategy::InPlace))
        return false;
    switch (held.strategy) {
    case Strategy::Create:
        if (::unlinkat(dir, name, 0) != 0)
            return false;
        syncDirectory(dir);
        return true;
    case Strategy::InPlace:
        return writeOrdered(held.now.get(), held.written, held.previous, session.deadline());
    case Strategy::Atomic: {
        if (byExchange) {
            // The old file is still whole at its temporary name: the names
            // go back, no byte written.
            const char* replaced = held.replacedName.constData();
            if (::renameat2(dir, replaced, dir, name, RENAME_EXCHANGE) != 0)
                return false;
            if (checkName(dir, name, held.old.get()) == NameCheck::Elsewhere) {
                // Not what this save replaced: the exchange goes back too.
                ::renameat2(dir, replaced, dir, name, RENAME_EXCHANGE);
                return false;
            }
            // The new file goes (where it cannot, the next save removes it).
            if (checkName(dir, replaced, held.now.get()) == NameCheck::Leads)
                ::unlinkat(dir, replaced, 0);
            held.replacedName.clear();
            std::swap(held.old, held.now);
            syncDirectory(dir);
            return true;
        }
        NewFile file(dir, held.at.name, 0600, session.deadline());
        if (!file.isOpen() || !file.write(held.previous) ||
            !takeOverIdentity(file.fd(), held.previousInfo, held.attributes) ||
            ::fsync(file.fd()) != 0 || !file.giveName())
            return false;
        if (::renameat(dir, file.temporaryName().constData(), dir, name) != 0)
            return false;
        file.releaseName();
        held.old = file.takeDescriptor();
        syncDirectory(dir);
        return true;
    }
    case Strategy::Device:
    case Strategy::None: break;
    }
    return false;
}

} // namespace navconfig
