// SPDX-License-Identifier: MIT
// Owner, group, attributes and mode: what a new file must carry to be the
// old one to everyone who uses it, and whether this process can give it.
#include "Identity_p.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace navconfig {

namespace {

// A first guess at the room a list of names or a value takes: a few user
// attributes and an ACL of a dozen entries fit, so that a file without
// attributes, or with the usual few, costs one call per list and value.
constexpr int kFirstGuess = 1024;

// Reads a list or a value by read(buffer, size): into a first guess, and
// where that is too small (ERANGE), into the room that read(nullptr, 0)
// says it takes, again until it fits (it may grow in the meantime). error:
// the errno of a read that failed otherwise.
template<typename Read> std::optional<QByteArray> readGrowing(const Read& read, int& error)
{
    QByteArray bytes(kFirstGuess, Qt::Uninitialized);
    while (true) {
        const ssize_t got = read(bytes.data(), size_t(bytes.size()));
        if (got >= 0) {
            bytes.resize(int(got));
            return bytes;
        }
        error = errno;
        if (error != ERANGE)
            return std::nullopt;
        const ssize_t size = read(nullptr, 0);
        error = errno;
        if (size < 0)
            return std::nullopt;
        // Never an empty buffer: a call with none would only ask the size.
        bytes.resize(int(std::max<ssize_t>(size, 1)));
    }
}

// The names of a file's extended attributes; empty where the file system
// keeps none.
std::optional<QList<QByteArray>> attributeNames(int fd)
{
    int error = 0;
    const auto names = readGrowing(
        [fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); }, error);
    if (!names)
        return error == ENOTSUP ? std::optional<QList<QByteArray>>(QList<QByteArray>())
                                : std::nullopt;
    QList<QByteArray> list = names->split('\0');
    list.removeAll(QByteArray());
    return list;
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray& name)
{
    int error = 0;
    return readGrowing(
        [fd, &name](char* buffer, size_t size) {
            return ::fgetxattr(fd, name.constData(), buffer, size);
        },
        error);
}

} // namespace

std::optional<Attributes> readAttributes(int fd)
{
    const auto names = attributeNames(fd);
    if (!names)
        return std::nullopt;
    Attributes attributes;
    for (const QByteArray& name : *names) {
        const auto value = attributeValue(fd, name);
        if (!value)
            return std::nullopt;
        attributes.append(qMakePair(name, *value));
    }
    return attributes;
}

bool isMemberOf(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == gid)
            return true;
    }
    return false;
}

bool canCarryIdentity(const struct stat& old, const Attributes& attributes, uid_t user)
{
    if (user == 0)
        return true;
    // Another owner's file becomes the saver's, which is what a member of a
    // shared group is trusted with; a set-user-id bit would then run as the
    // saver, so that file is not replaced.
    const bool owner = old.st_uid == user;
    if (!owner && (old.st_mode & S_ISUID))
        return false;
    if (!isMemberOf(old.st_gid))
        return false;
    for (const auto& attribute : attributes) {
        if (attribute.first.startsWith("security.") || attribute.first.startsWith("trusted."))
            return false;
    }
    return true;
}

bool takeOverIdentity(int fd, const struct stat& old, const Attributes& attributes, uid_t user,
                      struct stat& given)
{
    const bool root = user == 0;
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    // Owner first, since a change of owner clears the set-id bits; then the
    // attributes, since setting an ACL sets the group bits; then the mode.
    const uid_t owner = root ? old.st_uid : uid_t(-1);
    if ((root && now.st_uid != old.st_uid) || now.st_gid != old.st_gid) {
        if (::fchown(fd, owner, old.st_gid) != 0)
            return false;
    }
    // An access ACL that the new file inherited from the directory's default
    // ACL goes, where the old file had none; the old file's ACL and
    // attributes come over.
    bool hadAcl = false;
    for (const auto& attribute : attributes)
        hadAcl = hadAcl || attribute.first == "system.posix_acl_access";
    if (!hadAcl && ::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA &&
        errno != ENOTSUP)
        return false;
    for (const auto& attribute : attributes) {
        if (::fsetxattr(fd, attribute.first.constData(), attribute.second.constData(),
                        size_t(attribute.second.size()), 0) != 0)
            return false;
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &given) != 0)
        return false;
    return (given.st_mode & 07777) == (old.st_mode & 07777) && given.st_gid == old.st_gid &&
           given.st_uid == (root ? old.st_uid : user);
}

} // namespace navconfig
