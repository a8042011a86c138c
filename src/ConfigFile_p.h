// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_CONFIGFILE_P_H
#define NAVCONFIG_CONFIGFILE_P_H

// How the bytes of a configuration file are read from and written to the
// file system: never blocking on what is not a regular file, never reading or
// writing more than kMaxFileSize, and keeping the file the same file for
// everyone who uses it. Not installed.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace navconfig {

// The largest file the library reads or writes. Hundreds of times any real
// configuration, and far enough below Qt's 2 GiB limits that no QByteArray
// or QString built from such a file can reach them.
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

// What lies at a file's path, symlinks followed.
struct FileState
{
    enum Kind {
        Missing, // nothing, or a symlink that leads nowhere
        Regular, // content holds the file's bytes
        Device, // a character or block device; not read
        Unsupported, // a FIFO, a socket or a directory
        SymlinkLoop,
        TooLarge, // a regular file larger than kMaxFileSize; not read
        Inaccessible, // anything else that refuses to be looked at or read
    };

    Kind kind = Missing;
    struct stat info = {};
    QByteArray content;
};

// Looks at the file and reads a regular one whole, without blocking.
FileState readFileState(const QString& path);

// Whether the directory that would hold a missing file exists.
bool parentDirectoryExists(const QString& path);

// Whether this process may write the file, by its effective ids.
bool isWritable(const QString& path);

// Text mode gives the text the platform's line breaks; on Linux both modes
// write the bytes as they are.
enum class FileMode { Text, Binary };

// Gives the file at path the content bytes; current is what readFileState
// found there. A regular file of one link that can keep its owner and group
// is replaced atomically; other regular files, those whose rename is
// refused, and devices are written in place. A missing file is created. The
// rest is refused.
bool writeFileContent(const QString& path, const FileState& current, const QByteArray& bytes,
                      FileMode mode);

// Replaces or creates the file at path with bytes, atomically, with the
// permission bits given.
bool writeNewFile(const QString& path, const QByteArray& bytes, mode_t permissions);

} // namespace navconfig

#endif // NAVCONFIG_CONFIGFILE_P_H
