// SPDX-License-Identifier: MIT
// What the file layer does with each fault that it handles in a way of its
// own, made by failing that very call (Interpose.h): an interrupted open,
// read, lock or write is made again and the save ends with the right
// bytes; a lock that the kernel has no records for, a directory or a file
// that cannot be asked about, and a sync that fails before the commit give
// a clear false with the old file whole; a sync that fails after the commit
// leaves true; a file system without an exchange of names gets the rename
// that the layer falls back to, after its check, and saveJson still keeps
// its word. The enumeration of every call (FaultEnumerationTest.cpp) holds
// each fault to "old or new"; these hold each to its one outcome.
#include "Fixtures.h"
#include "Interpose.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using interpose::Call;
using interpose::Fault;
using interpose::FdKind;

// The layout of the button file that a case saves.
enum class Layout {
    Replaced, // a file of its own: replaced atomically
    InPlace, // a second hard link: rewritten in place
    Missing, // created
    Broken, // does not parse: kept as ".broken", then replaced
    Device, // a link to /dev/null
};

const char* const kAttribute = "user.navconfig-fault";

QByteArray sample(const QString& name)
{
    return readFile(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name);
}

// A fresh installation with the button file in the layout, a mode and an
// attribute of its own on it.
void lay(const ConfigDir& dir, Layout layout)
{
    dir.write(kNavFile, sample(kNavFile));
    const QByteArray path = native(dir.path(kButtonFile));
    switch (layout) {
    case Layout::Missing: return;
    case Layout::Device: ASSERT_EQ(::symlink("/dev/null", path.constData()), 0); return;
    case Layout::Broken: dir.write(kButtonFile, "{\"m_button1\": ,, }\n"); break;
    case Layout::Replaced:
    case Layout::InPlace: dir.write(kButtonFile, sample(kButtonFile)); break;
    }
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    ::setxattr(path.constData(), kAttribute, "kept", 4, 0);
    if (layout == Layout::InPlace) {
        ASSERT_EQ(::link(path.constData(), native(dir.root() + "/second").constData()), 0);
    }
}

// The host's edit: one button more.
void edit(CJsonOpt& opt)
{
    opt.getButtonMap()[QStringLiteral("m_button9")] = makeNode(QStringLiteral("新按钮 added"));
}

// What a save of the layout writes without a fault.
QByteArray faultFreeBytes(Layout layout)
{
    ConfigDir dir;
    lay(dir, layout);
    CJsonOpt opt;
    edit(opt);
    EXPECT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
    return dir.read(kButtonFile);
}

struct Watched
{
    bool saved = false;
    int fired = 0;
    std::vector<interpose::TraceEntry> trace;
};

// Runs save with the faults injected into the library's calls.
Watched watchSave(const std::vector<Fault>& faults, const std::function<bool()>& save)
{
    Watched out;
    EXPECT_TRUE(interpose::watch(NAVCONFIG_LIBRARY_FILE));
    interpose::skipSyncs(true);
    for (const Fault& fault : faults)
        interpose::inject(fault);
    out.saved = save();
    out.fired = interpose::firedFaults();
    out.trace = interpose::trace();
    interpose::reset();
    return out;
}

// Whether the call that a fault failed was made again, and passed.
bool madeAgain(const std::vector<interpose::TraceEntry>& trace, Call call)
{
    bool failed = false;
    for (const interpose::TraceEntry& entry : trace) {
        if (entry.call != call)
            continue;
        if (entry.injected)
            failed = true;
        else if (failed && entry.result >= 0)
            return true;
    }
    return false;
}

Fault once(Call call, std::optional<FdKind> fd, int nth, int error)
{
    return Fault{call, fd, nth, 1, error, interpose::Action::Fail};
}

Fault always(Call call, std::optional<FdKind> fd, int error)
{
    return Fault{call, fd, 1, 0, error, interpose::Action::Fail};
}

struct Row
{
    const char* label;
    Layout layout;
    std::vector<Fault> faults;
    bool saved; // the save's result, and whether the new text stands
    std::optional<Call> retried; // a call that must be made again
    bool inPlace = false; // the file must keep its inode: written where it lies
};

class FileLayerFaults : public ::testing::Test
{
protected:
    ~FileLayerFaults() override { interpose::reset(); }

    // Runs each row's save of the button file and holds it to its outcome:
    // true with the fault-free save's bytes, or false with the old file
    // whole (bytes, inode, mode, attribute); nothing else in the directory
    // but a kept copy of a file that did not parse.
    void check(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            const QByteArray expected = faultFreeBytes(row.layout);
            ConfigDir dir;
            lay(dir, row.layout);
            const struct stat before = statOf(dir.path(kButtonFile));
            const QByteArray old =
                row.layout == Layout::Device ? QByteArray() : dir.read(kButtonFile);
            CJsonOpt opt;
            edit(opt);

            const Watched run =
                watchSave(row.faults, [&]() { return opt.saveButtonJson(opt.getButtonMap()); });

            EXPECT_GE(run.fired, 1) << "the fault did not fire: the save makes other calls";
            EXPECT_EQ(run.saved, row.saved);
            if (row.retried) {
                EXPECT_TRUE(madeAgain(run.trace, *row.retried))
                    << interpose::nameOf(*row.retried) << " was not made again";
            }
            QStringList entries{kButtonFile, kNavFile};
            if (row.layout == Layout::Broken && row.saved) {
                EXPECT_TRUE(dir.exists(kButtonFile + ".broken"));
            }
            if (row.layout == Layout::Broken && dir.exists(kButtonFile + ".broken")) {
                entries << kButtonFile + ".broken";
                EXPECT_EQ(dir.read(kButtonFile + ".broken"), old);
            }
            if (row.layout == Layout::Missing && !row.saved)
                entries.removeAll(kButtonFile);
            entries.sort();
            EXPECT_EQ(dir.entries(), entries);
            if (row.layout == Layout::Device) {
                EXPECT_TRUE(S_ISLNK(statOf(dir.path(kButtonFile)).st_mode));
                continue;
            }
            const struct stat after = statOf(dir.path(kButtonFile));
            if (row.saved) {
                EXPECT_EQ(dir.read(kButtonFile), expected);
            } else {
                EXPECT_EQ(dir.read(kButtonFile), old);
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            if (row.layout == Layout::Missing)
                continue;
            EXPECT_EQ(after.st_mode, before.st_mode);
            if (row.layout == Layout::InPlace || row.inPlace) {
                EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
            }
            char value[8] = {};
            const bool attributes = ::getxattr(native(dir.path(kButtonFile)).constData(),
                                               kAttribute, value, sizeof value) == 4 ||
                                    errno != ENOTSUP;
            if (attributes) {
                EXPECT_EQ(QByteArray(value), "kept");
            }
        }
    }
};

} // namespace

// A call that a signal interrupted is made again, within the deadline, and
// a write that moved part of the bytes goes on with the rest: the save
// ends true with every byte.
TEST_F(FileLayerFaults, AnInterruptedCallIsMadeAgain)
{
    const std::vector<Row> rows = {
        {"EINTR from the open of the file",
         Layout::Replaced,
         {once(Call::Openat, FdKind::Directory, 1, EINTR)},
         true,
         Call::Openat},
        {"EINTR from the read of the old file",
         Layout::Replaced,
         {once(Call::Pread, FdKind::Regular, 1, EINTR)},
         true,
         Call::Pread},
        {"EINTR from the lock of the old file",
         Layout::Replaced,
         {once(Call::Flock, FdKind::Regular, 1, EINTR)},
         true,
         Call::Flock},
        {"EINTR from the write of the new file",
         Layout::Replaced,
         {once(Call::Pwrite, FdKind::Regular, 1, EINTR)},
         true,
         Call::Pwrite},
        {"a short write of the new file",
         Layout::Replaced,
         {Fault{Call::Pwrite, FdKind::Regular, 1, 1, 0, interpose::Action::Short}},
         true,
         Call::Pwrite},
        {"EINTR from the write of a created file",
         Layout::Missing,
         {once(Call::Pwrite, FdKind::Regular, 1, EINTR)},
         true,
         Call::Pwrite},
        {"EINTR from each write in place",
         Layout::InPlace,
         {once(Call::Pwrite, FdKind::Regular, 1, EINTR),
          once(Call::Pwrite, FdKind::Regular, 3, EINTR),
          once(Call::Pwrite, FdKind::Regular, 5, EINTR)},
         true,
         Call::Pwrite},
        {"a short write in place",
         Layout::InPlace,
         {Fault{Call::Pwrite, FdKind::Regular, 2, 1, 0, interpose::Action::Short}},
         true,
         Call::Pwrite},
        {"EINTR from the write to a device",
         Layout::Device,
         {once(Call::Write, std::nullopt, 1, EINTR)},
         true,
         Call::Write},
    };
    check(rows);
}

// Faults that leave the save no way to keep its word before the commit: a
// clear false, the old file whole, nothing left behind, and no switch to
// writing in place.
TEST_F(FileLayerFaults, AFaultBeforeTheCommitGivesAClearFalse)
{
    const std::vector<Row> rows = {
        // A kernel out of lock records: a save that went on unlocked could
        // undo another save that returned true.
        {"ENOLCK from the lock of the old file",
         Layout::Replaced,
         {once(Call::Flock, FdKind::Regular, 1, ENOLCK)},
         false,
         {}},
        {"ENOLCK from every lock",
         Layout::Replaced,
         {always(Call::Flock, std::nullopt, ENOLCK)},
         false,
         {}},
        {"ENOLCK from every lock, in place",
         Layout::InPlace,
         {always(Call::Flock, std::nullopt, ENOLCK)},
         false,
         {}},
        {"ENOLCK from every lock, a created file",
         Layout::Missing,
         {always(Call::Flock, std::nullopt, ENOLCK)},
         false,
         {}},
        // Whether the directory takes a new file, not answered.
        {"EIO from faccessat",
         Layout::Replaced,
         {once(Call::Faccessat, FdKind::Directory, 1, EIO)},
         false,
         {}},
        {"ENOMEM from faccessat",
         Layout::Replaced,
         {once(Call::Faccessat, FdKind::Directory, 1, ENOMEM)},
         false,
         {}},
        // The directory's identity, owner and mode.
        {"EIO from the directory's statx",
         Layout::Replaced,
         {once(Call::Statx, FdKind::Directory, 1, EIO)},
         false,
         {}},
        {"EIO from the directory's statx, a created file",
         Layout::Missing,
         {once(Call::Statx, FdKind::Directory, 1, EIO)},
         false,
         {}},
        // The old file once locked, the new file before it takes the old
        // one's identity, and the new file's check that it took it.
        {"EIO from the fstat of the locked old file",
         Layout::Replaced,
         {once(Call::Fstat, FdKind::Regular, 1, EIO)},
         false,
         {}},
        {"EIO from the fstat of the new file",
         Layout::Replaced,
         {once(Call::Fstat, FdKind::Regular, 2, EIO)},
         false,
         {}},
        {"EIO from the fstat that checks the new file's identity",
         Layout::Replaced,
         {once(Call::Fstat, FdKind::Regular, 3, EIO)},
         false,
         {}},
        {"EIO from the fstat of the locked old file, in place",
         Layout::InPlace,
         {once(Call::Fstat, FdKind::Regular, 1, EIO)},
         false,
         {}},
        {"EIO from the fstat of a device",
         Layout::Device,
         // The first is the link's, on the way.
         {once(Call::Fstat, FdKind::Other, 2, EIO)},
         false,
         {}},
    };
    check(rows);
}

// Faults that the layer answers with a documented fallback, which keeps the
// save's word: a file system without locks is used without them; a
// directory that the saver may not write in (or that is read-only) has its
// file written in place; a file whose mount cannot be asked is taken for
// no mount of its own.
TEST_F(FileLayerFaults, AFaultWithAFallbackKeepsTheSave)
{
    const std::vector<Row> rows = {
        {"EOPNOTSUPP from every lock",
         Layout::Replaced,
         {always(Call::Flock, std::nullopt, EOPNOTSUPP)},
         true,
         {}},
        {"EACCES from faccessat: written in place",
         Layout::Replaced,
         {once(Call::Faccessat, FdKind::Directory, 1, EACCES)},
         true,
         {},
         true},
        {"EROFS from faccessat: written in place",
         Layout::Replaced,
         {once(Call::Faccessat, FdKind::Directory, 1, EROFS)},
         true,
         {},
         true},
        {"EIO from the file's statx",
         Layout::Replaced,
         {once(Call::Statx, FdKind::Regular, 1, EIO)},
         true,
         {}},
    };
    check(rows);
}

// Each sync of a save, failed on its own: a sync before the commit point
// fails the save with the old file; one after it leaves true, the name
// holding the new file.
TEST_F(FileLayerFaults, EachSyncOfASaveFailsOnlyBeforeTheCommit)
{
    const std::vector<Row> rows = {
        {"the new file's fsync",
         Layout::Replaced,
         {once(Call::Fsync, FdKind::Regular, 1, EIO)},
         false,
         {}},
        {"the directory's fsync after the exchange",
         Layout::Replaced,
         {once(Call::Fsync, FdKind::Directory, 1, EIO)},
         true,
         {}},
        {"the created file's fsync",
         Layout::Missing,
         {once(Call::Fsync, FdKind::Regular, 1, EIO)},
         false,
         {}},
        {"the directory's fsync after the link",
         Layout::Missing,
         {once(Call::Fsync, FdKind::Directory, 1, EIO)},
         true,
         {}},
        {"the copy's fsync",
         Layout::Broken,
         {once(Call::Fsync, FdKind::Regular, 1, EIO)},
         false,
         {}},
        // The copy stands, synced or not; the file is not replaced.
        {"the directory's fsync after the copy",
         Layout::Broken,
         {once(Call::Fsync, FdKind::Directory, 1, EIO)},
         false,
         {}},
        {"the new file's fsync after the copy",
         Layout::Broken,
         {once(Call::Fsync, FdKind::Regular, 2, EIO)},
         false,
         {}},
        {"the directory's fsync after the copy and the exchange",
         Layout::Broken,
         {once(Call::Fsync, FdKind::Directory, 2, EIO)},
         true,
         {}},
        // In place: the unfinished first byte, the rest, the first byte.
        {"the sync of the unfinished first byte",
         Layout::InPlace,
         {once(Call::Fdatasync, FdKind::Regular, 1, EIO)},
         false,
         {}},
        {"the sync of the rest",
         Layout::InPlace,
         {once(Call::Fdatasync, FdKind::Regular, 2, EIO)},
         false,
         {}},
        {"the sync of the first byte",
         Layout::InPlace,
         {once(Call::Fdatasync, FdKind::Regular, 3, EIO)},
         true,
         {}},
    };
    check(rows);
}

// saveJson's five syncs, each failed on its own: the button file's new file
// and the navigation file's fail it with both files as they were (the
// button file's undo is an exchange of names); the directory's, after
// either commit or at the end, leave both files new and true.
TEST_F(FileLayerFaults, EachSyncOfSaveJsonKeepsBothFilesAgreeing)
{
    struct Case
    {
        const char* label;
        Fault fault;
        bool saved;
    } const cases[] = {
        {"the button file's new file", once(Call::Fsync, FdKind::Regular, 1, EIO), false},
        {"the directory after the button file", once(Call::Fsync, FdKind::Directory, 1, EIO), true},
        {"the navigation file's new file", once(Call::Fsync, FdKind::Regular, 2, EIO), false},
        {"the directory after the navigation file", once(Call::Fsync, FdKind::Directory, 2, EIO),
         true},
        {"the directory at the session's end", once(Call::Fsync, FdKind::Directory, 3, EIO), true},
    };
    QByteArray newButton, newNav;
    {
        ConfigDir dir;
        lay(dir, Layout::Replaced);
        CJsonOpt opt;
        edit(opt);
        ASSERT_TRUE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
        newButton = dir.read(kButtonFile);
        newNav = dir.read(kNavFile);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigDir dir;
        lay(dir, Layout::Replaced);
        const QByteArray oldButton = dir.read(kButtonFile);
        const QByteArray oldNav = dir.read(kNavFile);
        const struct stat before = statOf(dir.path(kButtonFile));
        CJsonOpt opt;
        edit(opt);
        const Watched run = watchSave(
            {c.fault}, [&]() { return opt.saveJson(opt.getButtonMap(), opt.getNavMap()); });
        EXPECT_EQ(run.fired, 1);
        EXPECT_EQ(run.saved, c.saved);
        EXPECT_EQ(dir.read(kButtonFile), c.saved ? newButton : oldButton);
        EXPECT_EQ(dir.read(kNavFile), c.saved ? newNav : oldNav);
        if (!c.saved) {
            EXPECT_EQ(statOf(dir.path(kButtonFile)).st_ino, before.st_ino);
        }
        EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
    }
}

// A file system without RENAME_EXCHANGE (EINVAL): the save checks that the
// name still leads to the file it read, under that file's lock, and then
// renames the new file over it; saveJson's undo, with no replaced file kept
// at a name, writes the button file's old bytes back in a new file of the
// old one's identity.
TEST_F(FileLayerFaults, WithoutAnExchangeTheSaveRenamesAfterItsCheck)
{
    check({{"EINVAL from every renameat2",
            Layout::Replaced,
            {always(Call::Renameat2, std::nullopt, EINVAL)},
            true,
            {}}});

    SCOPED_TRACE("a file put at the name before the rename");
    {
        // The navigation save keeps the current file's "configure": a save
        // that started again composes from the file that took the name.
        ConfigDir dir;
        lay(dir, Layout::Replaced);
        const QString path = dir.path(kNavFile);
        const QByteArray theirs = R"({"configure": {"theirs": 1}, "items": [{"name": "T"}]})";
        CJsonOpt opt;
        interpose::beforeNextRename([&]() {
            writeFile(path + ".theirs", theirs);
            ::rename(native(path + ".theirs").constData(), native(path).constData());
        });
        const Watched run = watchSave({always(Call::Renameat2, std::nullopt, EINVAL)},
                                      [&]() { return opt.saveNavJson(opt.getNavMap()); });
        EXPECT_TRUE(run.saved);
        const QJsonObject saved = QJsonDocument::fromJson(dir.read(kNavFile)).object();
        EXPECT_EQ(saved.value("configure").toObject(), QJsonObject({{"theirs", 1}}));
        EXPECT_FALSE(saved.value("items").toArray().isEmpty());
        EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
    }

    SCOPED_TRACE("saveJson false: the button file's old bytes and identity back");
    {
        ConfigDir dir;
        lay(dir, Layout::Replaced);
        const QByteArray oldButton = dir.read(kButtonFile);
        const struct stat before = statOf(dir.path(kButtonFile));
        CJsonOpt opt;
        edit(opt);
        // The navigation file no longer parses: its save refuses.
        dir.write(kNavFile, "{\"items\": [");
        const Watched run = watchSave({always(Call::Renameat2, std::nullopt, EINVAL)}, [&]() {
            return opt.saveJson(opt.getButtonMap(), opt.getNavMap());
        });
        EXPECT_FALSE(run.saved);
        EXPECT_EQ(dir.read(kButtonFile), oldButton);
        EXPECT_EQ(dir.read(kNavFile), "{\"items\": [");
        const struct stat after = statOf(dir.path(kButtonFile));
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        char value[8] = {};
        if (::getxattr(native(dir.path(kButtonFile)).constData(), kAttribute, value,
                       sizeof value) >= 0 ||
            errno != ENOTSUP) {
            EXPECT_EQ(QByteArray(value), "kept");
        }
        EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
    }
}

// A missing file where the unnamed new file cannot be linked (no /proc, no
// linkat through the descriptor) is made under a temporary name and moved
// by a rename that refuses to replace; where that rename is unknown too
// (EINVAL), a link refuses to replace instead.
TEST_F(FileLayerFaults, ACreatedFileFallsBackToALinkThatRefusesToReplace)
{
    check({{"no link of the unnamed file, no RENAME_NOREPLACE",
            Layout::Missing,
            {Fault{Call::Linkat, std::nullopt, 1, 2, ENOENT, interpose::Action::Fail},
             always(Call::Renameat2, std::nullopt, EINVAL)},
            true,
            {}}});
}
