// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FILE_IDENTITY_P_H
#define NAVCONFIG_FILE_IDENTITY_P_H

// A file's identity to those who use it: owner, group, extended attributes
// (ACLs among them) and mode. Says whether this process can give a new file
// the old one's identity, and gives it: root carries all of it; any other
// saver carries it where it owns the file, or where it is a member of the
// file's group (the shared-group layout), in which case the new file's
// owner is the saver. An attribute that the saver may not set (security.*,
// trusted.*) cannot be carried. Not installed.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>
#include <sys/stat.h>

namespace navconfig {

// A file's extended attributes, names and values, read once per save.
using Attributes = QList<QPair<QByteArray, QByteArray>>;

// The old file's attributes; nothing where they cannot be read (a passing
// error, which fails the save), empty where the file system keeps none. One
// listing where the names fit a first guess, as nearly all do, and one read
// for each value that fits one.
std::optional<Attributes> readAttributes(int fd);

// Whether a new file made by this process (whose effective user is user)
// can carry old's identity with these attributes.
bool canCarryIdentity(const struct stat& old, const Attributes& attributes, uid_t user);

// Whether this process may give a file gid as its group.
bool isMemberOf(gid_t gid);

// Gives the new file (fd) old's identity; false where any part of it cannot
// be given, and the file is then not used. given: what the new file is once
// it has it, as the check that it does found it.
bool takeOverIdentity(int fd, const struct stat& old, const Attributes& attributes, uid_t user,
                      struct stat& given);

} // namespace navconfig

#endif // NAVCONFIG_FILE_IDENTITY_P_H
