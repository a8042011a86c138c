// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_CONFIGFILE_P_H
#define NAVCONFIG_CONFIGFILE_P_H

// How the bytes of a configuration file are read from and written to the
// file system, by one protocol that every path keeps. Not installed; its
// rooms are in src/file/.
//
// Loads. A load reads a regular file whole under a shared lock (flock) and
// follows only trusted names (file/PathWalk_p.h). A load that had to wait
// for its lock checks that the name still leads to the file it opened, and
// starts again where it does not: the save it waited for replaced it.
//
// Saves. A save opens and locks (exclusive) the file at the name, checks
// that the name still leads to it, reads it, and chooses, from the layout
// alone and before anything is written, how the new text goes to disk:
//   - atomic replace wherever the saver may create a file in the directory
//     and the new file can be the same file to those who use it (owner the
//     saver, or any owner for root, or the group shared by a member; one
//     link; not a single-file mount; no attribute the saver cannot set);
//   - in place only where the layout forces it (the directory takes no new
//     file, a single-file mount, a second hard link, an attribute that
//     cannot be carried over), in an order that leaves any power-cut state
//     old, new, or failing to parse;
//   - a character device is written to; a missing file is created whole.
// A passing error (EIO, ENOMEM, EDQUOT, ENOSPC) on the atomic path returns
// false with the old file; it never switches to writing in place.
//
// The new file is locked before it gets any name, so that no other save or
// load can use it before this save has finished with it: every other
// navconfig process that opens it waits, and then sees the name's file. It
// gets its temporary name only once written and synced, so that a kill
// before leaves nothing; a temporary file whose lock is free is a dead
// save's, which the next save removes. A save starts again only where a name
// provably leads to another file than the one it read; a call that fails
// (an fstat, an fstatat) is an error, and the save returns false.
// Saves are therefore linearizable: a load that starts after a save
// returned true never sees an older file.
//
// The commit point is the rename (or exchange) that puts the new file at
// the name; for in place, the write of the first byte. Before it, every
// failure returns false with the old file; past it, nothing turns into
// false. A directory fsync that fails after the commit still returns true:
// the name holds the new content for every process, but its survival of a
// power cut is then not guaranteed.
//
// saveJson keeps the button group file that it replaced at the temporary
// name, locked, until the navigation file is done, so that its undo is an
// exchange of names that writes nothing.
//
// One deadline of 10 s holds for a whole construction (both files) and for
// a whole save (both files of saveJson): for locks, EINTR retries and the
// attempts that start again.
//
// A save writes only into the directory that the construction read (same
// device and inode): the paths that CJsonOpt keeps carry that identity
// behind a NUL character (taggedPath), which the layer strips before use,
// and which copies and moves of the object carry along.

#include "file/Descriptor_p.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace navconfig {

// The largest file the library reads or writes: thousands of times any real
// configuration.
constexpr qint64 kMaxFileSize = qint64(64) * 1024 * 1024;

// Bytes of room that a file's content, as read, has behind its end: the
// padding that simdjson reads past the end of what it parses.
constexpr qint64 kReadPadding = 64;

// What a load may cost at most, in bytes of memory. Its cost grows with the
// file's bytes (up to 29 a byte for the parse, measured) and with its values
// (up to 160 for each entry or button that a value becomes: every element
// of an array and every member of an object may become one, and each of
// them but the first of its array or object stands after a comma).
constexpr qint64 kLoadMemoryBudget = qint64(2) * 1024 * 1024 * 1024;
constexpr qint64 kLoadMemoryPerByte = 29;
constexpr qint64 kLoadMemoryPerValue = 160;

// Whether loading content stays within kLoadMemoryBudget, by an estimate
// that is never below the cost: every "," and "[" counts as a value, those
// inside strings too. A file that does not is neither loaded nor written.
bool fitsLoadBudget(const QByteArray& content);

// What lies at a file's path, trusted symlinks followed.
struct FileState
{
    enum Kind {
        Missing, // nothing, or a trusted symlink that leads nowhere
        NoDirectory, // the directory that would hold it does not exist
        Regular, // content holds the file's bytes
        Device, // a character or block device; not read
        Unsupported, // a FIFO, a socket or a directory
        SymlinkLoop,
        // A symlink made by neither this process's user nor root, or one
        // with a second link, on the path or at its end: whoever planted it
        // may point it anywhere, so it is never followed.
        UntrustedLink,
        // A regular file larger than kMaxFileSize (not read), or one whose
        // load would pass kLoadMemoryBudget.
        TooLarge,
        Inaccessible, // could not be opened, locked or read; error says why
    };

    Kind kind = Missing;
    int error = 0; // the errno of an Inaccessible file
    struct stat info = {};
    QByteArray content;
    // The directory that holds the file (or would), where it was found.
    bool directoryKnown = false;
    dev_t directoryDevice = 0;
    ino_t directoryInode = 0;
};

// A path as CJsonOpt keeps it: the file's path, and behind a NUL the
// identity of the directory that the load read and whether a save may
// create the file where it is missing.
QString taggedPath(const QString& path, const FileState& loaded, bool mayCreate);

// One construction's loads: one deadline for both files, and the directory
// that the first file was found in, for the second.
class LoadContext
{
public:
    LoadContext();
    explicit LoadContext(const Deadline& deadline);
    ~LoadContext();
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;

    const Deadline& deadline() const { return m_deadline; }
    // The directory at dirPath, opened for lookups as the walk opens it
    // (configDirectory's), for the loads of the files in it.
    void adoptDirectory(const QString& dirPath, FileDescriptor dir);

private:
    friend FileState readFileState(const QString& path, LoadContext& context);
    Deadline m_deadline;
    QByteArray m_dirPath;
    FileDescriptor m_dir;
    struct stat m_dirInfo = {};
};

// Reads a regular file whole under a shared lock, so that no navconfig save
// that writes in place is seen half-way. Nothing waits beyond the context's
// deadline: a lock not had by then makes the file Inaccessible.
FileState readFileState(const QString& path, LoadContext& context);
// The same, with the deadline that withDeadline put into the path, or a
// deadline of its own.
FileState readFileState(const QString& path);

// A tagged path that carries the construction's deadline to a load that
// only has the path (Qt's loader, which reads again what the fast reader
// was unsure of), so that one construction waits at most once.
QString withDeadline(const QString& tagged, const Deadline& deadline);

// One save of one file, open while the new text is made: the file read under
// an exclusive lock, which is held until the save ends.
class FileSave
{
public:
    virtual const FileState& current() const = 0;
    // Keeps bytes as a new file whose name is the path's own with the suffix
    // appended, in the directory that holds the path's name, replacing
    // whatever lies at that name without writing through it. The copy is
    // its owner's alone (mode 0600 at most).
    virtual bool keepCopy(const QByteArray& bytes, const char* suffix) = 0;

protected:
    ~FileSave() = default;
};

// The new text for the file, or nothing to refuse the save.
using Compose = std::function<std::optional<QByteArray>(FileSave& save)>;

// How a save put its text on disk.
enum class Strategy { None, Create, Atomic, InPlace, Device };

struct HeldFile;

// One save of one or more files: one deadline for all of them, and every
// file that it wrote held locked until the session ends, so that a load
// never sees the state between two of its files.
class SaveSession
{
public:
    // keepReplaced: every file that a save of the session replaces stays,
    // locked, at a temporary name until the session ends, so that
    // undoLastSave puts it back by an exchange of names, with no write that
    // a lasting error (a full or failing disk) could prevent.
    explicit SaveSession(bool keepReplaced = false);
    ~SaveSession();
    SaveSession(const SaveSession&) = delete;
    SaveSession& operator=(const SaveSession&) = delete;

    const Deadline& deadline() const { return m_deadline; }

private:
    friend bool saveFile(const QString& path, const Compose& compose, SaveSession& session);
    friend bool undoLastSave(SaveSession& session);
    friend Strategy lastStrategy(const SaveSession& session);
    Deadline m_deadline;
    bool m_keepReplaced = false;
    std::vector<std::unique_ptr<HeldFile>> m_held;
};

// Gives the file at path (as taggedPath made it, or plain) the text that
// compose makes of what the file holds, by the protocol above. compose is
// called only for a missing file, a regular file or a character device;
// everything else is refused.
bool saveFile(const QString& path, const Compose& compose, SaveSession& session);
bool saveFile(const QString& path, const Compose& compose);

// Puts back the file that the session's last successful save replaced: by
// an exchange of names where the session kept it, else by writing the
// bytes it held (read under its lock); or removes the file it created where
// the name still holds it. Nothing is composed, no copy kept. false where
// that cannot be done.
bool undoLastSave(SaveSession& session);

// How the session's last save that returned true wrote its file.
Strategy lastStrategy(const SaveSession& session);

} // namespace navconfig

#endif // NAVCONFIG_CONFIGFILE_P_H
