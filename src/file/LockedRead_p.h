// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FILE_LOCKEDREAD_P_H
#define NAVCONFIG_FILE_LOCKEDREAD_P_H

// Reading under a lock: a file is read whole while a lock keeps navconfig's
// saves from changing it, and only once the name is known to lead to the
// file that is locked. A load takes a shared lock, a save an exclusive one.
// Not installed.

#include "../ConfigFile_p.h"
#include "PathWalk_p.h"

namespace navconfig {

// A path as taggedPath made it, taken apart.
struct PathTag
{
    QByteArray path;
    bool known = false; // whether the directory's identity is given
    dev_t device = 0;
    ino_t inode = 0;
    bool mayCreate = true;
    // The construction's deadline, where a load is part of one; 0: none.
    qint64 deadline = 0;
};
PathTag parseTag(const QString& tagged);

FileState::Kind kindOf(const struct stat& info);

// The kind of a location that was not reached.
FileState::Kind kindOf(Reach reach);

enum class Opened { Done, Changed };

// Opens, locks and reads the regular file at the location, and looks at any
// other kind of object without opening it. A save opens for writing as well,
// so that a file this process may not write is refused before anything else;
// it always checks that the name leads to the file it locked, a load only
// where it had to wait. Changed: another process replaced the file.
Opened openAndRead(const Location& at, bool forSave, const Deadline& deadline, FileState& state,
                   FileDescriptor& fd);

} // namespace navconfig

#endif // NAVCONFIG_FILE_LOCKEDREAD_P_H
