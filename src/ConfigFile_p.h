// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_CONFIGFILE_P_H
#define NAVCONFIG_CONFIGFILE_P_H

// How the bytes of a configuration file are read from and written to the
// file system. Whoever else can write the directory that holds a file may
// try to steer a save elsewhere, and another process may swap the file
// between two calls: every step works on descriptors, follows a symlink only
// where its owner is trusted, writes only the file that it read, and never
// blocks on what is not a regular file. Not installed.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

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
        // A symlink made by neither this process's user nor root, on the
        // path or at its end: whoever planted it may point it anywhere, so
        // it is never followed.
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
};

// Reads a regular file whole under a shared lock, so that no navconfig save
// that writes in place is seen half-way. Nothing waits for long: a lock not
// had within 10 s makes the file Inaccessible.
FileState readFileState(const QString& path);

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

// Gives the file at path the text that compose makes of what the file holds.
// compose is called only for a missing file, a regular file or a character
// device; everything else is refused. A regular file that can stay the same
// file to everyone who uses it is replaced atomically; other regular files,
// and those whose rename is refused, are written in place; a character
// device is written to; a missing file is created. Where another writer
// replaces the file before this save's own replace, the save starts again,
// for at most 10 s in all.
bool saveFile(const QString& path, const Compose& compose);

} // namespace navconfig

#endif // NAVCONFIG_CONFIGFILE_P_H
