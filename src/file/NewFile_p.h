// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FILE_NEWFILE_P_H
#define NAVCONFIG_FILE_NEWFILE_P_H

// The new file of a save: made in the directory that will hold it, locked
// (flock, exclusive) before it has any name, so that no other navconfig
// process uses it before this save is done with it, and unnamed where the
// system allows (O_TMPFILE), so that a kill before the commit leaves
// nothing behind. Where a name is needed and the unnamed file cannot be
// given one (no /proc, no hard links), it is made under a temporary name
// from the start. A temporary name is ".NAME.navconfig-XXXXXX"; a stray one
// that a killed save left is removed by a later save, only where it is
// provably a dead save's. Not installed.

#include "Descriptor_p.h"

#include <QByteArray>
#include <QList>

namespace navconfig {

class NewFile
{
public:
    // A file for name's directory dir, with mode (as the umask leaves it).
    NewFile(int dir, const QByteArray& name, mode_t mode, const Deadline& deadline);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }
    const QByteArray& temporaryName() const { return m_temporary; }

    // Writes bytes, all of them, from the start.
    bool write(const QByteArray& bytes);

    // Gives the file a temporary name, for a rename to move: only once its
    // bytes and identity are in place, so that a kill before leaves nothing
    // (an unnamed file) or a file whose lock is free (a named one).
    bool giveName();

    // Puts the file at target, where nothing may lie yet. EEXIST: something
    // does.
    bool linkAs(const QByteArray& target);

    // The file has left its temporary name (renamed, or exchanged with the
    // old file, which then goes): nothing to remove at the end.
    void releaseName() { m_temporary.clear(); }

    // The locked descriptor, to be held until the save ends.
    FileDescriptor takeDescriptor() { return std::move(m_fd); }

private:
    bool makeNamed(mode_t mode);

    int m_dir;
    QByteArray m_name;
    const Deadline& m_deadline;
    FileDescriptor m_fd;
    QByteArray m_temporary;
};

// Removes the temporary files of the names' earlier saves that a kill left
// in dir: only those of this library's pattern, owned by user (this
// process's effective user), with one link, that no live save holds (a live
// save holds its new file locked from before it has a name, or, where it
// made the file under a name, gives it up when it finds, once locked, that
// the name no longer leads to it). dir is listed through its own
// descriptor, from where an earlier listing left it unless rewind says to
// start from the top; one that is open only for lookups is not listed.
void removeStrayFiles(int dir, const QList<QByteArray>& names, uid_t user, bool rewind);

} // namespace navconfig

#endif // NAVCONFIG_FILE_NEWFILE_P_H
