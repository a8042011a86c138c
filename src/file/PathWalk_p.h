// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FILE_PATHWALK_P_H
#define NAVCONFIG_FILE_PATHWALK_P_H

// Where a path leads, every name on it trusted or refused. The directory
// part is opened one name at a time from the root (or in one call that
// refuses every symlink, where the path holds none); a symlink, on the way
// or at the end, is followed only where the host's own user or root made it
// and where it has exactly one link (a hard link to root's symlink carries
// root's owner but was placed by whoever made the link). Nothing is opened
// through a name that was not checked. The walk that finds data/model for a
// construction lives here too: only "no such directory" moves it. Not
// installed.

#include "Descriptor_p.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace navconfig {

// What the walk found; not a verdict on the file itself.
enum class Reach {
    Reached, // info tells what lies at the name (which may be anything)
    Missing, // nothing at the name, in a directory that exists
    Unreachable, // a trusted symlink led into a directory that does not exist
    NoDirectory, // the directory that would hold the name does not exist
    UntrustedLink, // a symlink that the walk must not follow
    Loop, // more symlinks than the kernel follows
    Failed, // a step failed for another reason; error says which
};

// A name in an open directory: where a path leads once its trusted symlinks
// are followed. home is the directory that holds the path's own name.
struct Location
{
    FileDescriptor home;
    // Where open, the home directory as an earlier walk left it.
    int sharedHome = -1;
    QByteArray homeName;
    // The directory that holds name, where a link led out of home.
    FileDescriptor linkedDir;
    QByteArray name;
    Reach reach = Reach::Failed;
    int error = 0;
    struct stat info = {}; // of what lies at name, when Reached

    int homeDir() const { return sharedHome >= 0 ? sharedHome : home.get(); }
    int dir() const { return linkedDir.isOpen() ? linkedDir.get() : homeDir(); }
};

// How the directories are opened: for a load, only to look names up; for a
// save, also to be listed and synced where the user may read them.
enum class DirectoryUse { Lookup, Write };

// The directory part and the last name of a path.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path);

// Finds what lies at path. Where sharedHome is set (a second file in the
// same directory), it is used as it is.
void locate(const QByteArray& path, DirectoryUse use, Location& at);

// The directory that a construction reads from: data/model two levels
// above moduleDir, as far as those steps can be taken. Only a step that the
// system says does not exist (ENOENT, ENOTDIR, or no directory there) is not
// taken; a step that fails otherwise (EIO) is taken all the same, so that a
// passing error does not move the files elsewhere. isModelDir tells whether
// all of data/model was found. Where opened is given, it receives data/model
// opened for lookups as locate opens a home directory, where the whole way
// holds no symlink (it is left closed otherwise).
QString configDirectory(const QString& moduleDir, bool& isModelDir,
                        FileDescriptor* opened = nullptr);

} // namespace navconfig

#endif // NAVCONFIG_FILE_PATHWALK_P_H
