// SPDX-License-Identifier: MIT
// The path walk and its link trust: every name from the root to the file is
// either taken under the rule of trust or refused, with its own result.
#include "PathWalk_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace navconfig {

namespace {

// Symlinks followed from one name before it counts as a loop, as the kernel
// counts them.
constexpr int kMaxSymlinkHops = 40;

// A link is followed only where the user the host runs as, or root, made it:
// a link of anyone else's may lead anywhere its owner likes, and even the
// owner of the directory may be someone the host must not write for. A
// second name of a link (a hard link, where fs.protected_hardlinks is off)
// was made by someone else, who chose where it stands.
bool isTrustedLink(const struct stat& link)
{
    return (link.st_uid == ::geteuid() || link.st_uid == 0) && link.st_nlink == 1;
}

Reach reachOf(int error)
{
    if (error == ELOOP)
        return Reach::Loop;
    return error == ENOENT || error == ENOTDIR ? Reach::Missing : Reach::Failed;
}

// The whole directory path in one call where it holds no symlink at all:
// the common case, which then costs one call instead of one per name. ELOOP
// means a symlink on the way; ENOSYS, E2BIG or EINVAL a kernel without it.
int openWithoutLinks(const QByteArray& path, int flags)
{
    open_how how = {};
    how.flags = quint64(flags | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how));
}

// The target of the link that fd is open on (O_PATH, not followed), so that
// the link whose owner was checked is the link that is read.
QByteArray readLink(int fd)
{
    QByteArray target(256, Qt::Uninitialized);
    while (true) {
        const ssize_t length = ::readlinkat(fd, "", target.data(), size_t(target.size()));
        if (length < 0)
            return QByteArray();
        if (length < target.size()) {
            target.resize(int(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Follows the symlinks on a path, each one checked, all of them counted.
class LinkWalk
{
public:
    // The directory that path names, from base (or from the root for an
    // absolute path), opened one name at a time so that a link anywhere on
    // the way is checked before it is followed.
    Reach openDirectories(int base, const QByteArray& path, FileDescriptor& result)
    {
        const bool absolute = path.startsWith('/');
        FileDescriptor current(::openat(absolute ? AT_FDCWD : base, absolute ? "/" : ".",
                                        O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current.isOpen())
            return failed();
        for (const QByteArray& name : path.split('/')) {
            if (name.isEmpty() || name == ".")
                continue;
            FileDescriptor next(::openat(current.get(), name.constData(),
                                         O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!next.isOpen()) {
                if (errno != ENOTDIR)
                    return failed();
                // A link, or no directory at all.
                QByteArray target;
                const Reach opened = openLink(current.get(), name, target);
                if (opened != Reach::Reached)
                    return opened;
                const Reach followed = openDirectories(current.get(), target, next);
                if (followed != Reach::Reached)
                    return followed;
            }
            current = std::move(next);
        }
        result = std::move(current);
        return Reach::Reached;
    }

    // Opens the link at name, checks it and opens the directory it leads to;
    // name becomes the last name of its target.
    Reach followLinkToName(int dir, QByteArray& name, FileDescriptor& targetDir)
    {
        QByteArray target;
        const Reach opened = openLink(dir, name, target);
        if (opened != Reach::Reached)
            return opened;
        auto [targetPath, targetName] = splitPath(target);
        name = targetName;
        return openDirectories(dir, targetPath, targetDir);
    }

    int error() const { return m_error; }

private:
    Reach failed()
    {
        m_error = errno;
        return reachOf(errno);
    }

    Reach openLink(int dir, const QByteArray& name, QByteArray& target)
    {
        const FileDescriptor link(::openat(dir, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info = {};
        if (!link.isOpen() || ::fstat(link.get(), &info) != 0)
            return failed();
        if (!S_ISLNK(info.st_mode)) {
            errno = ENOTDIR;
            return failed();
        }
        if (!isTrustedLink(info))
            return Reach::UntrustedLink;
        if (++m_hops > kMaxSymlinkHops) {
            m_error = ELOOP;
            return Reach::Loop;
        }
        target = readLink(link.get());
        return target.isEmpty() ? failed() : Reach::Reached;
    }

    int m_hops = 0;
    int m_error = 0;
};

// A directory open for lookups only, opened again to be listed and synced
// where its user may read it; one that may only be searched stays as it is.
void makeWritable(FileDescriptor& dir)
{
    const int readable = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0)
        dir = FileDescriptor(readable);
}

Reach openHome(const QByteArray& dirPath, DirectoryUse use, FileDescriptor& home, int& error)
{
    const int flags = use == DirectoryUse::Write ? O_RDONLY : O_PATH;
    int fd = openWithoutLinks(dirPath, flags);
    if (fd < 0 && errno == EACCES && use == DirectoryUse::Write)
        fd = openWithoutLinks(dirPath, O_PATH);
    if (fd >= 0) {
        home = FileDescriptor(fd);
        return Reach::Reached;
    }
    if (errno != ELOOP && errno != ENOSYS && errno != E2BIG && errno != EINVAL && errno != EXDEV) {
        error = errno;
        return errno == ENOENT || errno == ENOTDIR ? Reach::NoDirectory : Reach::Failed;
    }
    LinkWalk walk;
    const Reach reach = walk.openDirectories(AT_FDCWD, dirPath, home);
    error = walk.error();
    if (reach == Reach::Missing)
        return Reach::NoDirectory;
    if (reach == Reach::Reached && use == DirectoryUse::Write)
        makeWritable(home);
    return reach;
}

} // namespace

std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const int slash = int(trimmed.lastIndexOf('/'));
    if (slash < 0)
        return {QByteArray("."), trimmed};
    QByteArray name = trimmed.mid(slash + 1);
    return {slash == 0 ? QByteArray("/") : trimmed.left(slash),
            name.isEmpty() ? QByteArray(".") : name};
}

void locate(const QByteArray& path, DirectoryUse use, Location& at)
{
    auto [dirPath, name] = splitPath(path);
    at.homeName = name;
    if (at.sharedHome < 0) {
        at.reach = openHome(dirPath, use, at.home, at.error);
        if (at.reach != Reach::Reached)
            return;
    }
    LinkWalk walk;
    while (true) {
        at.name = name;
        if (::fstatat(at.dir(), name.constData(), &at.info, AT_SYMLINK_NOFOLLOW) != 0) {
            at.error = errno;
            at.reach = errno == ENOENT ? Reach::Missing : Reach::Failed;
            return;
        }
        if (!S_ISLNK(at.info.st_mode)) {
            at.reach = Reach::Reached;
            return;
        }
        FileDescriptor next;
        const Reach followed = walk.followLinkToName(at.dir(), name, next);
        if (followed != Reach::Reached) {
            at.error = walk.error();
            // A link that leads into no directory: a missing file that no
            // save can create.
            at.reach = followed == Reach::Missing ? Reach::Unreachable : followed;
            return;
        }
        if (use == DirectoryUse::Write)
            makeWritable(next);
        at.linkedDir = std::move(next);
    }
}

QString configDirectory(const QString& moduleDir, bool& isModelDir, FileDescriptor* opened)
{
    QString dir = QDir::cleanPath(QDir(moduleDir).absolutePath());
    // The parent as the walk takes it: by the path's text.
    const auto parentOf = [](const QString& path) {
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        if (slash < 0 || path == QLatin1String("/"))
            return QString();
        return slash == 0 ? QStringLiteral("/") : path.left(slash);
    };
    const auto childOf = [](const QString& path, const char* step) {
        return path == QLatin1String("/") ? QLatin1Char('/') + QLatin1String(step)
                                          : path + QLatin1Char('/') + QLatin1String(step);
    };
    // Where the module's directory, the two steps up and data/model all
    // exist without a symlink anywhere on the way, the text's parents are
    // the directories' own, and every step below would be taken: one open
    // of moduleDir/../../data/model proves that, and is the directory that
    // the load reads from. Anything else (a symlink, a missing step, an
    // error) takes the walk below, step by step.
    if (opened != nullptr) {
        const QByteArray throughModule =
            QFile::encodeName(childOf(childOf(childOf(childOf(dir, ".."), ".."), "data"), "model"));
        const int fd = openWithoutLinks(throughModule, O_PATH);
        if (fd >= 0) {
            *opened = FileDescriptor(fd);
            QString top = dir;
            for (int up = 0; up < 2 && !parentOf(top).isEmpty(); ++up)
                top = parentOf(top);
            isModelDir = true;
            return childOf(childOf(top, "data"), "model");
        }
    }
    // Whether the step to path can be taken: only a directory that the
    // system says is not there stops it.
    const auto canStep = [](const QString& path) {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return errno != ENOENT && errno != ENOTDIR;
        return S_ISDIR(info.st_mode);
    };
    for (int up = 0; up < 2; ++up) {
        const QString parent = parentOf(dir);
        if (parent.isEmpty() || !canStep(parent))
            break;
        dir = parent;
    }
    // Each step on its own: a missing data/ leaves the walk where it is,
    // and model/ is looked for there.
    int taken = 0;
    for (const char* step : {"data", "model"}) {
        const QString next = childOf(dir, step);
        if (canStep(next)) {
            dir = next;
            ++taken;
        }
    }
    isModelDir = taken == 2;
    return dir;
}

} // namespace navconfig
