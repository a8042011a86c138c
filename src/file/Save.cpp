// SPDX-License-Identifier: MIT
// The saves: the strategy chosen from the layout before anything is
// written, the atomic replace, the ordered write in place, the creation of
// a missing file, the ".broken" copy, the commit and its undo. Before the
// commit point every failure leaves the old file and returns false; past it
// nothing does.
#include "Identity_p.h"
#include "LockedRead_p.h"
#include "NewFile_p.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace navconfig {

namespace {

// What a save asks of a directory that holds a file, once: its identity,
// owner, mode, mount and seal flags in one statx, and whether the saver may
// create files in it. A later save of the same session into the same
// directory takes it as it is.
struct DirectoryLayout
{
    bool asked = false;
    bool known = false; // the statx answered
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    quint64 mount = 0; // 0 where the system does not say
    bool sealsKnown = false; // whether the statx reports append-only and immutable
    bool sealed = false;
    // Whether the saver may create files in it and it is not sealed; asked
    // with the first file that needs it.
    std::optional<bool> writable;
    // Whether a listing of its descriptor has moved the descriptor's offset.
    bool listed = false;
};

bool askLayout(int dir, DirectoryLayout& layout)
{
    if (layout.asked)
        return layout.known;
    layout.asked = true;
    struct statx info = {};
    if (::statx(dir, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0)
        return false;
    constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO;
    if ((info.stx_mask & kNeeded) != kNeeded)
        return false;
    layout.known = true;
    layout.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    layout.inode = ino_t(info.stx_ino);
    layout.mode = info.stx_mode;
    layout.owner = info.stx_uid;
    layout.mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    constexpr quint64 kSeals = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    layout.sealsKnown = (info.stx_attributes_mask & kSeals) == kSeals;
    layout.sealed = (info.stx_attributes & kSeals) != 0;
    return true;
}

} // namespace

// A file that a save wrote, held until the session ends: its directories,
// the old file and the new one, both locked, and what the undo needs.
struct HeldFile
{
    Location at;
    // The directory part of the path, which a later save of the session
    // into the same directory finds it by.
    QByteArray dirPath;
    uid_t user = 0; // the saver's effective user
    // Of the directory that holds the path's name, and of the one a link
    // led to (where one did).
    DirectoryLayout home;
    DirectoryLayout linked;
    FileDescriptor old;
    FileDescriptor now;
    Strategy strategy = Strategy::None;
    struct stat previousInfo = {};
    struct stat nowInfo = {}; // of now, where the save knows it
    QByteArray previous;
    QByteArray written;
    Attributes attributes;
    // Where the session keeps the replaced file (locked, in old) until it
    // ends: its temporary name.
    QByteArray replacedName;
    // The stray files of the file's name are gone: the copy's listing took
    // them along.
    bool straysRemoved = false;

    // Of the directory that holds the file.
    DirectoryLayout& dirLayout() { return at.linkedDir.isOpen() ? linked : home; }
    const DirectoryLayout& dirLayout() const { return at.linkedDir.isOpen() ? linked : home; }
};

namespace {

// Removes the stray files of names in the directory that layout describes.
void removeStrays(int dir, DirectoryLayout& layout, const QList<QByteArray>& names, uid_t user)
{
    removeStrayFiles(dir, names, user, layout.listed);
    layout.listed = true;
}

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
std::optional<bool> directoryTakesNewFile(int dir, DirectoryLayout& layout, const struct stat& file,
                                          uid_t user)
{
    if (!layout.writable) {
        if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            if (errno != EACCES && errno != EROFS && errno != EPERM)
                return std::nullopt;
            layout.writable = false;
        } else if (layout.sealsKnown) {
            layout.writable = !layout.sealed;
        } else {
            // A file system whose statx does not say: asked as the flags.
            int flags = 0;
            layout.writable = !(::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 &&
                                (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)));
        }
    }
    if (!*layout.writable)
        return false;
    if ((layout.mode & S_ISVTX) && user != 0 && file.st_uid != user && layout.owner != user)
        return false;
    return true;
}

// The mount that an open file lies on, or 0 where the system does not say.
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
    // The one listing of the file's attributes in the save: the identity
    // that the new file is given comes from it.
    const auto attributes = readAttributes(held.old.get());
    if (!attributes)
        return std::nullopt;
    held.attributes = *attributes;
    DirectoryLayout& layout = held.dirLayout();
    if (!askLayout(held.at.dir(), layout))
        return std::nullopt;
    const auto takesNew = directoryTakesNewFile(held.at.dir(), layout, file, held.user);
    if (!takesNew)
        return std::nullopt;
    const quint64 fileMount = mountOf(held.old.get());
    const bool ownMount = fileMount != 0 && layout.mount != 0 && fileMount != layout.mount;
    if (!*takesNew || file.st_nlink != 1 || ownMount ||
        !canCarryIdentity(file, *attributes, held.user))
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
    struct stat placed = {};
    if (!file.isOpen() || !file.write(bytes) ||
        // After the write, since a write by anyone but root clears the
        // set-id bits.
        !takeOverIdentity(file.fd(), old, held.attributes, held.user, placed) ||
        ::fsync(file.fd()) != 0 ||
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
        const NameCheck atName = checkName(dir, name, placed);
        if (replaced == NameCheck::Elsewhere || atName == NameCheck::Elsewhere) {
            if (::renameat2(dir, temporary.constData(), dir, name, RENAME_EXCHANGE) == 0)
                return checkName(dir, name, placed) == NameCheck::Leads ? Outcome::Failed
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
    held.nowInfo = placed;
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

// One write of a sequence whose size limit the caller has checked.
bool writeAt(int fd, const char* bytes, qint64 size, qint64 offset, const Deadline& deadline)
{
    qint64 written = 0;
    return writeAll(fd, bytes, size, offset, deadline, written, SizeLimit::Checked);
}

// Writes to over from in the file, in an order that leaves every state a
// power cut can make either from, to, or failing to parse: the first byte
// made one that no JSON starts with, and synced; the rest written and
// synced; the first byte last. Where a step fails, from goes back the same
// way; where that fails too, the file keeps its unparseable first byte.
// size: the file's size as it stands, from under the save's lock, which no
// navconfig save changes meanwhile; the file is cut only where a text
// leaves it longer. The caller has checked the size limit for both texts.
bool writeOrdered(int fd, const QByteArray& from, const QByteArray& to, qint64 size,
                  const Deadline& deadline)
{
    const auto rest = [&](const QByteArray& text) {
        if (text.size() > 1) {
            if (!writeAt(fd, text.constData() + 1, text.size() - 1, 1, deadline))
                return false;
            size = std::max(size, qint64(text.size()));
        }
        if (size > text.size()) {
            if (::ftruncate(fd, off_t(text.size())) != 0)
                return false;
            size = text.size();
        }
        return ::fdatasync(fd) == 0;
    };
    const auto restore = [&] {
        if (rest(from) && (from.isEmpty() || writeAt(fd, from.constData(), 1, 0, deadline)))
            ::fdatasync(fd);
    };
    if (!writeAt(fd, &kUnfinished, 1, 0, deadline) || ::fdatasync(fd) != 0) {
        restore();
        return false;
    }
    size = std::max(size, qint64(1));
    if (!rest(to) || (!to.isEmpty() && !writeAt(fd, to.constData(), 1, 0, deadline))) {
        restore();
        return false;
    }
    // Past the commit point: every process reads the new text.
    ::fdatasync(fd);
    return true;
}

// Whether both texts of an in-place write fit the size limit: the write and
// the restore that may follow it.
bool fitsBothTexts(const QByteArray& from, const QByteArray& to)
{
    return fitsSizeLimit(std::max(from.size(), to.size()) + 1);
}

// Where the layout forces it, the file is overwritten where it lies, so
// that it keeps its owner, group, links, attributes and mount. It needs room
// for the new text and for putting the old one back (a copy-on-write file
// system writes elsewhere first), and a size limit that lets it write both.
Outcome rewriteInPlace(HeldFile& held, const QByteArray& bytes, const Deadline& deadline)
{
    const int fd = held.old.get();
    if (!fitsBothTexts(held.previous, bytes))
        return Outcome::Failed;
    struct statvfs space = {};
    if (::fstatvfs(fd, &space) != 0)
        return Outcome::Failed;
    const quint64 blocks = held.user == 0 ? space.f_bfree : space.f_bavail;
    if (blocks * space.f_frsize < quint64(bytes.size() + held.previous.size()) + kSpareBytes)
        return Outcome::Failed;
    const qint64 size = std::max(qint64(held.previousInfo.st_size), qint64(held.previous.size()));
    if (!writeOrdered(fd, held.previous, bytes, size, deadline))
        return Outcome::Failed;
    held.now = std::move(held.old);
    held.nowInfo = held.previousInfo;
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
    // strategy: how the file itself will be written, once composed.
    OpenSave(HeldFile& held, FileState& state, Strategy strategy, const Deadline& deadline)
        : m_held(held), m_state(state), m_strategy(strategy), m_deadline(deadline)
    { }

    const FileState& current() const override { return m_state; }

    bool keepCopy(const QByteArray& bytes, const char* suffix) override
    {
        const int home = m_held.at.homeDir();
        const QByteArray name = m_held.at.homeName + suffix;
        const struct stat& old = m_state.info;
        // One listing for the copy's strays and, where the file lies in the
        // same directory and is to get a new file too, for the file's own.
        QList<QByteArray> names{name};
        const bool fileHere = !m_held.at.linkedDir.isOpen() &&
                              (m_strategy == Strategy::Atomic || m_strategy == Strategy::Create);
        if (fileHere)
            names.append(m_held.at.name);
        removeStrays(home, m_held.home, names, m_held.user);
        m_held.straysRemoved = fileHere;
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
    Strategy m_strategy;
    const Deadline& m_deadline;
};

// The file that an earlier save of the session wrote into the directory
// at dirPath, whose descriptor (opened by its trusted walk) a later save
// takes, or nothing.
const HeldFile* earlierIn(const std::vector<std::unique_ptr<HeldFile>>& earlier,
                          const QByteArray& dirPath)
{
    for (const auto& held : earlier) {
        if (held->dirPath == dirPath && held->at.homeDir() >= 0)
            return held.get();
    }
    return nullptr;
}

Outcome saveOnce(const PathTag& tag, const Compose& compose, const Deadline& deadline,
                 bool keepReplaced, const std::vector<std::unique_ptr<HeldFile>>& earlier,
                 std::unique_ptr<HeldFile>& result)
{
    auto held = std::make_unique<HeldFile>();
    Location& at = held->at;
    held->dirPath = splitPath(tag.path).first;
    // A second file of the session in the same directory: the directory the
    // first one's walk opened, and what was asked of it, serve again.
    if (const HeldFile* before = earlierIn(earlier, held->dirPath)) {
        at.sharedHome = before->at.homeDir();
        held->user = before->user;
        held->home = before->home;
    } else {
        held->user = ::geteuid();
    }
    locate(tag.path, DirectoryUse::Write, at);
    if (at.reach != Reach::Reached && at.reach != Reach::Missing && at.reach != Reach::Unreachable)
        return Outcome::Failed;
    // Only into the directory that the load read.
    if (tag.known) {
        const DirectoryLayout& dir = held->dirLayout();
        if (!askLayout(at.dir(), held->dirLayout()) || dir.device != tag.device ||
            dir.inode != tag.inode)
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

    OpenSave save(*held, state, strategy, deadline);
    const std::optional<QByteArray> bytes = compose(save);
    // A link into no directory, or a file outside data/model, is not
    // created.
    if (!bytes ||
        (strategy == Strategy::Create && (!tag.mayCreate || at.reach == Reach::Unreachable)))
        return Outcome::Failed;
    held->previousInfo = state.info;
    held->previous = state.content;
    held->written = *bytes;
    if ((strategy == Strategy::Create || strategy == Strategy::Atomic) && !held->straysRemoved)
        removeStrays(at.dir(), held->dirLayout(), {at.name}, held->user);
    Outcome outcome = Outcome::Failed;
    switch (strategy) {
    case Strategy::Create: outcome = createFile(*held, *bytes, deadline); break;
    case Strategy::Atomic:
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
    // locked, and only where their names still lead to them; then each
    // directory that lost one is synced, once.
    std::vector<const HeldFile*> unlinked;
    for (const auto& held : m_held) {
        if (held->replacedName.isEmpty() || !held->old.isOpen())
            continue;
        const int dir = held->at.dir();
        if (checkName(dir, held->replacedName.constData(), held->previousInfo) ==
                NameCheck::Leads &&
            ::unlinkat(dir, held->replacedName.constData(), 0) == 0)
            unlinked.push_back(held.get());
    }
    for (auto it = unlinked.begin(); it != unlinked.end(); ++it) {
        const DirectoryLayout& dir = (*it)->dirLayout();
        const bool synced =
            dir.known && std::any_of(unlinked.begin(), it, [&](const HeldFile* other) {
                const DirectoryLayout& was = other->dirLayout();
                return was.known && was.device == dir.device && was.inode == dir.inode;
            });
        if (!synced)
            syncDirectory((*it)->at.dir());
    }
}

bool saveFile(const QString& path, const Compose& compose, SaveSession& session)
{
    const PathTag tag = parseTag(path);
    while (true) {
        std::unique_ptr<HeldFile> held;
        const Outcome outcome = saveOnce(tag, compose, session.deadline(), session.m_keepReplaced,
                                         session.m_held, held);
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
    const bool nowKnown = held.nowInfo.st_ino != 0;
    const NameCheck holds =
        nowKnown ? checkName(dir, name, held.nowInfo) : checkName(dir, name, held.now.get());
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
        return fitsBothTexts(held.written, held.previous) &&
               writeOrdered(held.now.get(), held.written, held.previous, held.written.size(),
                            session.deadline());
    case Strategy::Atomic: {
        if (byExchange) {
            // The old file is still whole at its temporary name: the names
            // go back, no byte written.
            const char* replaced = held.replacedName.constData();
            if (::renameat2(dir, replaced, dir, name, RENAME_EXCHANGE) != 0)
                return false;
            if (checkName(dir, name, held.previousInfo) == NameCheck::Elsewhere) {
                // Not what this save replaced: the exchange goes back too.
                ::renameat2(dir, replaced, dir, name, RENAME_EXCHANGE);
                return false;
            }
            // The new file goes (where it cannot, the next save removes it).
            if (checkName(dir, replaced, held.nowInfo) == NameCheck::Leads)
                ::unlinkat(dir, replaced, 0);
            held.replacedName.clear();
            std::swap(held.old, held.now);
            std::swap(held.previousInfo, held.nowInfo);
            syncDirectory(dir);
            return true;
        }
        NewFile file(dir, held.at.name, 0600, session.deadline());
        struct stat restored = {};
        if (!file.isOpen() || !file.write(held.previous) ||
            !takeOverIdentity(file.fd(), held.previousInfo, held.attributes, held.user, restored) ||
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
