// SPDX-License-Identifier: MIT
// What a save asks the system, counted where a call guards a promise or
// where one more would be waste: a file's attributes are listed once per
// save and each value read once (more only where a list or a value outgrows
// the first guess), each carried over with one call; every save syncs its
// new file and its directory, no more and no less; the directory is listed,
// and the size limit asked, once per file. A save that lost a call it needs,
// or grew one it does not, shows here by the call's name.
#include "Fixtures.h"
#include "Interpose.h"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using interpose::Call;

enum class Kind { Button, Nav, Both };

// What the files carry besides their bytes.
enum class Extras {
    None,
    UserAndAcl, // a user attribute and an access ACL
    LongList, // more attribute names than the first guess holds
    LongValue, // a value longer than the first guess
    SecondLink, // a second hard link: written in place
};

constexpr int kLongListCount = 24;
constexpr int kLongValueSize = 2000;

// Whether the directory's statx says whether it is append-only or
// immutable; where it does not, the save asks the flags with an ioctl.
bool statxReportsSeals(const QString& dir)
{
    struct statx info = {};
    constexpr quint64 kSeals = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return ::statx(AT_FDCWD, native(dir).constData(), 0, STATX_BASIC_STATS, &info) == 0 &&
           (info.stx_attributes_mask & kSeals) == kSeals;
}

QByteArray longName(int index)
{
    return "user.navconfig-calls-a-name-long-enough-to-fill-" + QByteArray::number(index);
}

// Gives the file its extras; false where this file system cannot.
bool addExtras(const ConfigDir& dir, const QString& name, Extras extras)
{
    const QByteArray path = native(dir.path(name));
    switch (extras) {
    case Extras::None: return true;
    case Extras::UserAndAcl:
        return ::setxattr(path.constData(), "user.navconfig-calls", "kept", 4, 0) == 0 &&
               std::system(("setfacl -m u:daemon:rw " + path + " 2>/dev/null").constData()) == 0;
    case Extras::LongList:
        for (int i = 0; i < kLongListCount; ++i) {
            if (::setxattr(path.constData(), longName(i).constData(), "v", 1, 0) != 0)
                return false;
        }
        return true;
    case Extras::LongValue: {
        const QByteArray value(kLongValueSize, 'v');
        return ::setxattr(path.constData(), "user.navconfig-calls", value.constData(),
                          size_t(value.size()), 0) == 0;
    }
    case Extras::SecondLink:
        return ::link(path.constData(), native(dir.root() + "/second-" + name).constData()) == 0;
    }
    return false;
}

// The file's attributes, names and values, in the order the system lists
// them.
std::map<QByteArray, QByteArray> attributesOf(const QString& path)
{
    std::map<QByteArray, QByteArray> out;
    const QByteArray file = native(path);
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(file.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return out;
    for (const QByteArray& name : names.left(int(size)).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t got =
            ::getxattr(file.constData(), name.constData(), value.data(), size_t(value.size()));
        out[name] = got >= 0 ? value.left(int(got)) : QByteArray("unreadable");
    }
    return out;
}

struct Row
{
    const char* label;
    Kind kind;
    Extras extras;
    // Per call: how often one save makes it.
    std::map<Call, int> calls;
};

} // namespace

TEST(SaveCalls, ASaveMakesTheCallsItNeedsOnce)
{
    const int atomicList = 2; // a listing and the 0 that ends it
    const Row rows[] = {
        {"button file, no attributes",
         Kind::Button,
         Extras::None,
         {{Call::Flistxattr, 1},
          {Call::Fgetxattr, 0},
          {Call::Fsetxattr, 0},
          {Call::Fremovexattr, 1}, // an ACL the directory's default would give
          {Call::Fsync, 2},
          {Call::Fdatasync, 0},
          {Call::Getrlimit, 1},
          {Call::Readdir, atomicList},
          {Call::Faccessat, 1}}},
        {"navigation file, no attributes",
         Kind::Nav,
         Extras::None,
         {{Call::Flistxattr, 1},
          {Call::Fgetxattr, 0},
          {Call::Fsetxattr, 0},
          {Call::Fremovexattr, 1},
          {Call::Fsync, 2},
          {Call::Getrlimit, 1},
          {Call::Readdir, atomicList},
          {Call::Faccessat, 1}}},
        // Two new files, two directory syncs at their commits and one for
        // the replaced files that the session kept until its end.
        {"saveJson, no attributes",
         Kind::Both,
         Extras::None,
         {{Call::Flistxattr, 2},
          {Call::Fgetxattr, 0},
          {Call::Fsetxattr, 0},
          {Call::Fremovexattr, 2},
          {Call::Fsync, 5},
          {Call::Getrlimit, 2},
          {Call::Readdir, 2 * atomicList},
          {Call::Lseek, 1},
          {Call::Faccessat, 1}}},
        {"button file, a user attribute and an ACL",
         Kind::Button,
         Extras::UserAndAcl,
         {{Call::Flistxattr, 1},
          {Call::Fgetxattr, 2},
          {Call::Fsetxattr, 2},
          {Call::Fremovexattr, 0},
          {Call::Fsync, 2}}},
        {"saveJson, a user attribute and an ACL",
         Kind::Both,
         Extras::UserAndAcl,
         {{Call::Flistxattr, 2},
          {Call::Fgetxattr, 4},
          {Call::Fsetxattr, 4},
          {Call::Fremovexattr, 0},
          {Call::Fsync, 5}}},
        // The first guess is too small: asked, sized, read again.
        {"button file, a long list of attributes",
         Kind::Button,
         Extras::LongList,
         {{Call::Flistxattr, 3},
          {Call::Fgetxattr, kLongListCount},
          {Call::Fsetxattr, kLongListCount},
          {Call::Fsync, 2}}},
        {"button file, a long attribute value",
         Kind::Button,
         Extras::LongValue,
         {{Call::Flistxattr, 1}, {Call::Fgetxattr, 3}, {Call::Fsetxattr, 1}, {Call::Fsync, 2}}},
        // Three data syncs (the unfinished first byte, the rest, the first
        // byte), one size limit for both texts, no listing, no new file.
        {"button file in place",
         Kind::Button,
         Extras::SecondLink,
         {{Call::Flistxattr, 1},
          {Call::Fgetxattr, 0},
          {Call::Fsetxattr, 0},
          {Call::Fremovexattr, 0},
          {Call::Fsync, 0},
          {Call::Fdatasync, 3},
          {Call::Getrlimit, 1},
          {Call::Readdir, 0},
          {Call::Faccessat, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ConfigDir dir;
        dir.write(kButtonFile, readFile(NAVCONFIG_SAMPLE_DIR "/" + kButtonFile));
        dir.write(kNavFile, readFile(NAVCONFIG_SAMPLE_DIR "/" + kNavFile));
        bool extras = true;
        for (const QString& name : {kButtonFile, kNavFile})
            extras = extras && addExtras(dir, name, row.extras);
        if (!extras) {
            std::printf("skipped, the file system takes no such attributes: %s\n", row.label);
            continue;
        }
        const auto buttonBefore = attributesOf(dir.path(kButtonFile));
        const auto navBefore = attributesOf(dir.path(kNavFile));
        CJsonOpt opt;
        opt.getButtonMap()[QStringLiteral("m_button9")] = makeNode(QStringLiteral("新 added"));
        ASSERT_FALSE(opt.getNavMap().value(-1).isEmpty());
        opt.getNavMap()[-1].first().second.name = QStringLiteral("编辑 edited");

        ASSERT_TRUE(interpose::watch(NAVCONFIG_LIBRARY_FILE));
        interpose::skipSyncs(true);
        bool saved = false;
        switch (row.kind) {
        case Kind::Button: saved = opt.saveButtonJson(opt.getButtonMap()); break;
        case Kind::Nav: saved = opt.saveNavJson(opt.getNavMap()); break;
        case Kind::Both: saved = opt.saveJson(opt.getButtonMap(), opt.getNavMap()); break;
        }
        std::map<Call, int> made;
        for (const interpose::TraceEntry& entry : interpose::trace())
            ++made[entry.call];
        interpose::reset();

        ASSERT_TRUE(saved);
        for (const auto& [call, count] : row.calls)
            EXPECT_EQ(made[call], count) << interpose::nameOf(call);
        // The directory's flags come with its statx where the file system
        // reports them; one ioctl per directory elsewhere.
        EXPECT_EQ(made[Call::Ioctl], statxReportsSeals(dir.modelDir()) ? 0 : 1);
        // And what the calls are for came over.
        EXPECT_EQ(attributesOf(dir.path(kButtonFile)), buttonBefore);
        EXPECT_EQ(attributesOf(dir.path(kNavFile)), navBefore);
        CJsonOpt reloaded;
        if (row.kind != Kind::Nav) {
            EXPECT_EQ(reloaded.getButtonMap().value("m_button9").name, QStringLiteral("新 added"));
        }
        if (row.kind != Kind::Button) {
            EXPECT_EQ(reloaded.getNavMap().value(-1).first().second.name,
                      QStringLiteral("编辑 edited"));
        }
    }
}

// The listings that a save shares keep finding what they are for: in
// saveJson the navigation file's save lists the directory that the button
// file's save listed already, and a save that keeps a ".broken" copy lists
// once for the copy's strays and the file's own. A dead save's temporary
// file of each name goes.
TEST(SaveCalls, ASharedListingStillFindsEveryStrayFile)
{
    const QString buttonStray = "." + kButtonFile + ".navconfig-dead01";
    const QString navStray = "." + kNavFile + ".navconfig-dead02";
    const QString copyStray = "." + kButtonFile + ".broken.navconfig-dead03";
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "a button file that does not parse" : "saveJson");
        ConfigDir dir;
        const QByteArray brokenBytes = "{\"m_button1\": ,, }\n";
        dir.write(kButtonFile,
                  broken ? brokenBytes : readFile(NAVCONFIG_SAMPLE_DIR "/" + kButtonFile));
        dir.write(kNavFile, readFile(NAVCONFIG_SAMPLE_DIR "/" + kNavFile));
        for (const QString& stray : {buttonStray, navStray, copyStray})
            dir.write(stray, "{}");
        CJsonOpt opt;
        opt.getButtonMap()[QStringLiteral("m_button9")] = makeNode(QStringLiteral("added"));
        if (broken) {
            ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
            EXPECT_EQ(dir.read(kButtonFile + ".broken"), brokenBytes);
            EXPECT_EQ(dir.entries(),
                      (QStringList{navStray, kButtonFile, kButtonFile + ".broken", kNavFile}));
        } else {
            ASSERT_TRUE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
            EXPECT_EQ(dir.entries(), (QStringList{copyStray, kButtonFile, kNavFile}));
        }
    }
}
