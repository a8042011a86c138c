// SPDX-License-Identifier: MIT
// How the bytes reach the disk, tested on the private unit itself: what an
// in-place and an atomic save leave, which bits survive, what a failed sync
// leaves, and what a save does when the file changes under it.
#include "ConfigFile_p.h"
#include "Fixtures.h"
#include "Interpose.h"
#include "TextMeasure_p.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat lstatOf(const QString& path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool saveText(const QString& path, const QByteArray& bytes)
{
    return navconfig::saveFile(path, [&](navconfig::FileSave&) { return bytes; });
}

// Puts another file at path the way another writer's atomic save does.
void replaceWithNewFile(const QString& path, const QByteArray& bytes)
{
    writeFile(path + ".theirs", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".theirs").constData(),
                       QFile::encodeName(path).constData()),
              0);
}

class ConfigFileTest : public ::testing::Test
{
protected:
    ~ConfigFileTest() override { interpose::reset(); }

    QString file() const { return dir.path(kButtonFile); }
    QString otherName() const { return dir.root() + "/second-name.json"; }

    // A second name makes every save write in place.
    void addSecondName() const
    {
        ASSERT_EQ(::link(QFile::encodeName(file()).constData(),
                         QFile::encodeName(otherName()).constData()),
                  0);
    }

    ConfigDir dir;
};

} // namespace

TEST_F(ConfigFileTest, EverySaveLeavesExactlyTheNewBytes)
{
    const struct
    {
        const char* label;
        QByteArray old;
        QByteArray text;
    } cases[] = {
        {"shorter than the old file", "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4}\n", "{}\n"},
        {"longer than the old file", "{}\n", "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4}\n"},
        {"as long as the old file", "{\"a\": 1}\n", "{\"b\": 2}\n"},
        {"over an empty file", "", "{\"a\": 1}\n"},
        {"an empty text", "{\"a\": 1}\n", ""},
        {"over a large file", QByteArray(300000, ' ') + "{}", "{\"small\": true}\n"},
    };
    for (const bool inPlace : {false, true}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.label) + (inPlace ? ", in place" : ", replaced"));
            ConfigDir here;
            const QString path = here.path(kButtonFile);
            writeFile(path, row.old);
            const QString other = here.root() + "/second-name.json";
            if (inPlace) {
                ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                 QFile::encodeName(other).constData()),
                          0);
            }
            const ino_t before = lstatOf(path).st_ino;

            ASSERT_TRUE(saveText(path, row.text));
            EXPECT_EQ(readFile(path), row.text);
            EXPECT_EQ(lstatOf(path).st_ino == before, inPlace) << "replaced or not";
            if (inPlace) {
                EXPECT_EQ(readFile(other), row.text) << "the second name sees the new bytes";
            }
            EXPECT_EQ(here.entries(), QStringList{kButtonFile}) << "nothing left beside it";
        }
    }
}

// A replaced file takes the old one's mode whole: a change of owner clears
// the set-id bits, so they are set again last.
TEST_F(ConfigFileTest, SetIdAndStickyBitsSurviveAReplace)
{
    for (const mode_t mode : {04755, 02755, 06750, 01644, 0640, 0600}) {
        SCOPED_TRACE("mode 0" + QString::number(mode, 8).toStdString());
        writeFile(file(), "{}\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), mode), 0);
        const ino_t before = lstatOf(file()).st_ino;
        ASSERT_TRUE(saveText(file(), "{\"new\": 1}\n"));
        EXPECT_NE(lstatOf(file()).st_ino, before) << "the file was not replaced";
        EXPECT_EQ(lstatOf(file()).st_mode & 07777, mode);
    }
}

// The new bytes count as written only once they are on disk: a sync that
// fails leaves the old file, whichever way the save writes.
TEST_F(ConfigFileTest, AFailedSyncLeavesTheOldFile)
{
    const QByteArray old = "{\"old\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}\n";
    for (const bool inPlace : {false, true}) {
        for (const QByteArray& text : {QByteArray("{}\n"), QByteArray(5000, ' ') + "{}"}) {
            SCOPED_TRACE(std::string(inPlace ? "in place" : "replaced") + ", " +
                         std::to_string(text.size()) + " bytes");
            ConfigDir here;
            const QString path = here.path(kButtonFile);
            writeFile(path, old);
            if (inPlace) {
                ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                 QFile::encodeName(here.root() + "/second-name.json").constData()),
                          0);
            }
            interpose::failSyncs(1);
            EXPECT_FALSE(saveText(path, text));
            interpose::reset();
            EXPECT_EQ(readFile(path), old);
            EXPECT_EQ(here.entries(), QStringList{kButtonFile});
        }
    }
}

// Two writers that replace the same file: the one that finds its file gone,
// when it has the lock or when it puts the new file in place, reads again
// and builds its text anew, rather than write a file that no name leads to.
TEST_F(ConfigFileTest, AFileReplacedByAnotherWriterIsReadAgain)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "replaced while the lock was awaited, in place"
                             : "replaced before the rename");
        ConfigDir here;
        const QString path = here.path(kButtonFile);
        writeFile(path, "{\"first\": 1}\n");
        if (inPlace) {
            // Two more names, so that the file read still has two once it
            // is replaced.
            for (const char* name : {"/second-name.json", "/third-name.json"})
                ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                 QFile::encodeName(here.root() + name).constData()),
                          0);
            interpose::afterNextLock([&]() { replaceWithNewFile(path, "{\"theirs\": 1}\n"); });
        } else {
            interpose::beforeNextRename([&]() { replaceWithNewFile(path, "{\"theirs\": 1}\n"); });
        }
        QList<QByteArray> seen;
        const bool saved = navconfig::saveFile(path, [&](navconfig::FileSave& save) {
            seen.append(save.current().content);
            return QByteArray("{\"ours\": 1}\n");
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(seen.last(), "{\"theirs\": 1}\n");
        EXPECT_EQ(readFile(path), "{\"ours\": 1}\n");
        if (inPlace) {
            EXPECT_EQ(readFile(here.root() + "/second-name.json"), "{\"first\": 1}\n")
                << "the file that no longer has the name was written";
        }
        EXPECT_EQ(here.entries(), QStringList{kButtonFile});
    }
}

// The file that a save writes is the file that it read. Another user who
// can write the directory swaps the file for a link to a file of root's
// between the read and the write: the save reads again, finds a link that it
// does not follow, and writes nothing anywhere.
TEST_F(ConfigFileTest, AFileSwappedForAnotherUsersLinkIsNeverWritten)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root and a user \"nobody\" to own the planted link";
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.path() + "/secret.json";
    const QByteArray secretBytes = "{\"root only\": 1}\n";

    const auto plantLink = [&]() {
        const QByteArray link = QFile::encodeName(file());
        ASSERT_EQ(::unlink(link.constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    };
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "swapped after the lock, in place" : "swapped before the rename");
        writeFile(secret, secretBytes);
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        ::unlink(QFile::encodeName(otherName()).constData());
        ::unlink(QFile::encodeName(file()).constData());
        writeFile(file(), "{\"old\": 1}\n");
        if (inPlace) {
            addSecondName();
            interpose::afterNextLock(plantLink);
        } else {
            interpose::beforeNextRename(plantLink);
        }
        EXPECT_FALSE(saveText(file(), "{\"new\": 1}\n"));
        interpose::reset();
        EXPECT_EQ(readFile(secret), secretBytes);
        EXPECT_EQ(lstatOf(secret).st_mode & 07777, 0600u);
        EXPECT_EQ(lstatOf(secret).st_uid, 0u);
        EXPECT_TRUE(S_ISLNK(lstatOf(file()).st_mode)) << "the link was replaced";
        if (inPlace) {
            EXPECT_EQ(readFile(otherName()), "{\"old\": 1}\n") << "the file that was read changed";
        }
        EXPECT_EQ(dir.entries(), QStringList{kButtonFile});
    }
}

// The navigation save refuses a text past the size limit before building it,
// however far below the writer's own limits the text would be.
TEST_F(ConfigFileTest, ANavigationTextJustPastTheLimitIsRefused)
{
    dir.write(kButtonFile, R"({"b": {}, "separator": ""})");
    const QByteArray oldNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";
    dir.write(kNavFile, oldNav);
    // Two entries with the same id per level double the text at every level.
    NavMap nav;
    qint64 size = 0;
    for (int level = 0; size <= navconfig::kMaxFileSize; ++level) {
        const ST_NODE node = makeNode(QStringLiteral("level %1").arg(level));
        nav[level - 1] = {qMakePair(level, node), qMakePair(level, node)};
        size = navconfig::navigationFileSizeBound(QJsonObject(), navconfig::measureTree(nav));
    }
    ASSERT_LT(size, 2 * navconfig::kMaxFileSize + 4096);
    CJsonOpt opt;
    EXPECT_FALSE(opt.saveNavJson(nav));
    EXPECT_EQ(dir.read(kNavFile), oldNav);
}

// The estimate of what a load costs counts bytes and the commas and
// brackets that may each become an entry or a button, and says no exactly
// where the estimate passes the budget.
TEST_F(ConfigFileTest, TheLoadBudgetCountsBytesAndValues)
{
    using navconfig::kLoadMemoryBudget;
    using navconfig::kLoadMemoryPerByte;
    using navconfig::kLoadMemoryPerValue;
    // n values written as "1," cost (2 * perByte + perValue) each.
    const qint64 perEntry = 2 * kLoadMemoryPerByte + kLoadMemoryPerValue;
    const int fitting = int(kLoadMemoryBudget / perEntry);
    QByteArray entries;
    entries.reserve(2 * fitting + 2);
    for (int i = 0; i < fitting; ++i)
        entries += "1,";
    EXPECT_TRUE(navconfig::fitsLoadBudget(entries));
    entries += "1,";
    EXPECT_FALSE(navconfig::fitsLoadBudget(entries));
    // White space costs only its bytes.
    EXPECT_TRUE(
        navconfig::fitsLoadBudget(QByteArray(int(kLoadMemoryBudget / kLoadMemoryPerByte), ' ')));
    EXPECT_FALSE(navconfig::fitsLoadBudget(
        QByteArray(int(kLoadMemoryBudget / kLoadMemoryPerByte) + 1, ' ')));
    // Up to the size at which every byte could be a value, content fits
    // without being looked at; one byte more and it is counted, a block and
    // a remainder of commas alike.
    const int everyByte = int(kLoadMemoryBudget / (kLoadMemoryPerByte + kLoadMemoryPerValue));
    EXPECT_TRUE(navconfig::fitsLoadBudget(QByteArray(everyByte, ',')));
    EXPECT_FALSE(navconfig::fitsLoadBudget(QByteArray(everyByte + 1, ',')));
    EXPECT_FALSE(navconfig::fitsLoadBudget(QByteArray(everyByte + 1, '[')));
    EXPECT_TRUE(navconfig::fitsLoadBudget(QByteArray(everyByte + 1, 'x')));
}

// A navigation file whose load would pass the budget loads nothing, as a
// missing file, and a save leaves it as it is.
TEST_F(ConfigFileTest, AFileThatWouldPassTheMemoryBudgetIsNeitherLoadedNorReplaced)
{
    const qint64 perEntry = 2 + navconfig::kLoadMemoryPerValue / navconfig::kLoadMemoryPerByte;
    QByteArray nav = "{\"configure\": {}, \"items\": [";
    const qint64 entries =
        navconfig::kLoadMemoryBudget / navconfig::kLoadMemoryPerByte / perEntry + 1000;
    nav.reserve(int(2 * entries + 64));
    for (qint64 i = 0; i < entries; ++i)
        nav += "1,";
    nav += "1]}";
    dir.write(kNavFile, nav);
    dir.write(kButtonFile, R"({"b": {}, "separator": ""})");
    ASSERT_LT(nav.size(), navconfig::kMaxFileSize) << "refused by the size limit alone";
    CJsonOpt opt;
    EXPECT_TRUE(opt.getNavMap().isEmpty());
    EXPECT_EQ(testhost::records().size(), 1u) << "reported as a missing file is";
    opt.getNavMap()[-1].append(qMakePair(0, makeNode("new")));
    EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_EQ(dir.read(kNavFile), nav);
}

namespace {

// A directory of root's that everyone may write, as data/model may be, with
// a root-only file elsewhere that no save may touch.
struct SharedDirectory
{
    SharedDirectory(const ConfigDir& dir) : model(dir.modelDir())
    {
        ::chmod(QFile::encodeName(model).constData(), 0777);
        writeFile(secret(), "{\"root only\": 1}\n");
        ::chmod(QFile::encodeName(secret()).constData(), 0600);
        writeFile(trusted(), "{\"trusted\": 1}\n");
    }
    QString secret() const { return elsewhere.path() + "/secret.json"; }
    QString trusted() const { return elsewhere.path() + "/trusted.json"; }

    QString model;
    QTemporaryDir elsewhere;
};

// Makes path a link to target that "nobody" owns.
void plantLink(const QString& target, const QString& path)
{
    const passwd* nobody = ::getpwnam("nobody");
    const QByteArray link = QFile::encodeName(path);
    ::unlink(link.constData());
    ::rmdir(link.constData());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), nobody->pw_uid, nobody->pw_gid), 0);
}

} // namespace

// Every link on the way to the file is checked before it is followed, and
// the link that is read is the link that was checked: another user who can
// write the directory swaps a link of root's, or a directory that root's
// link leads through, for a link of theirs, and nothing of root's is
// written.
TEST_F(ConfigFileTest, EveryLinkOnTheWayIsCheckedAsItIsFollowed)
{
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        GTEST_SKIP() << "needs root and a user \"nobody\" to own the planted links";
    const QByteArray text = "{\"new\": 1}\n";
    {
        SCOPED_TRACE("a directory on the way of root's link swapped for a link");
        SharedDirectory shared(dir);
        ASSERT_TRUE(QDir().mkpath(dir.modelDir() + "/profiles"));
        writeFile(dir.modelDir() + "/profiles/buttons.json", "{}\n");
        ASSERT_EQ(::symlink("profiles/buttons.json", QFile::encodeName(file()).constData()), 0);
        ASSERT_TRUE(saveText(file(), text)) << "root's link is followed";
        EXPECT_EQ(readFile(dir.modelDir() + "/profiles/buttons.json"), text);

        ASSERT_TRUE(QFile::rename(dir.modelDir() + "/profiles/buttons.json",
                                  dir.modelDir() + "/profiles/secret.json"));
        QDir(dir.modelDir() + "/profiles").removeRecursively();
        const QString secretDir = QFileInfo(shared.secret()).path();
        ASSERT_TRUE(QFile::rename(shared.secret(), secretDir + "/buttons.json"));
        plantLink(secretDir, dir.modelDir() + "/profiles");
        EXPECT_FALSE(saveText(file(), "{\"steered\": 1}\n"));
        EXPECT_EQ(readFile(secretDir + "/buttons.json"), "{\"root only\": 1}\n");
    }
    {
        SCOPED_TRACE("root's link swapped for another user's between its check and its read");
        ConfigDir here;
        SharedDirectory shared(here);
        const QString path = here.path(kButtonFile);
        ASSERT_EQ(::symlink(QFile::encodeName(shared.trusted()).constData(),
                            QFile::encodeName(path).constData()),
                  0);
        interpose::beforeNextReadLink([&]() { plantLink(shared.secret(), path); });
        saveText(path, text);
        interpose::reset();
        EXPECT_EQ(readFile(shared.secret()), "{\"root only\": 1}\n");
        EXPECT_EQ(lstatOf(shared.secret()).st_mode & 07777, 0600u);
    }
}

// A save reports success only where its own file stands at the name once
// the names are exchanged: another user who renames a file of theirs over
// the temporary name in between has the save start again.
TEST_F(ConfigFileTest, AFileRenamedOverTheTemporaryNameIsNotTakenForTheSave)
{
    writeFile(file(), "{\"old\": 1}\n");
    interpose::beforeNextRename([&]() {
        for (const QString& name : dir.entries()) {
            if (name != kButtonFile && name.contains(kButtonFile))
                replaceWithNewFile(dir.path(name), "{\"attacker\": 1}\n");
        }
    });
    EXPECT_TRUE(saveText(file(), "{\"ours\": 1}\n"));
    EXPECT_EQ(readFile(file()), "{\"ours\": 1}\n");
}

// The copy of a file that does not parse is readable by no one whom the
// file keeps out, whatever default ACL the directory hands down.
TEST_F(ConfigFileTest, TheKeptCopyTakesNoAccessFromTheDirectory)
{
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        GTEST_SKIP() << "needs root and a user \"nobody\" to be kept out";
    const QByteArray model = QFile::encodeName(dir.modelDir());
    if (std::system(
            ("setfacl -m u:nobody:rwx -d -m u:nobody:rwx " + model + " 2>/dev/null").constData()) !=
        0)
        GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    ::chmod(QFile::encodeName(QFileInfo(dir.root()).path()).constData(), 0755);
    ::chmod(QFile::encodeName(dir.root()).constData(), 0755);
    ::chmod(QFile::encodeName(dir.root() + "/data").constData(), 0755);
    writeFile(file(), "{\"broken\": ");
    ::chmod(QFile::encodeName(file()).constData(), 0640);
    const bool saved = navconfig::saveFile(file(), [](navconfig::FileSave& save) {
        return save.keepCopy(save.current().content, ".broken") ? std::optional<QByteArray>("{}\n")
                                                                : std::nullopt;
    });
    ASSERT_TRUE(saved);
    const QString copy = file() + ".broken";
    EXPECT_EQ(readFile(copy), "{\"broken\": ");
    const int code = runUnprivileged([&]() {
        const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
        return fd >= 0 ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "nobody can read the copy";
    EXPECT_EQ(lstatOf(copy).st_mode & 077, 0u) << "the copy is open to its group or others";
}

// No write that the file size limit would stop begins, on any path: the
// limit's signal would end the host part-way through a save. Before, only
// the in-place write checked it: an atomic save, a created file or the
// ".broken" copy ended the host with SIGXFSZ.
TEST_F(ConfigFileTest, NoWritePastTheFileSizeLimitBegins)
{
    const QByteArray old = "{\"old\": 1}\n";
    const QByteArray big = QByteArray(4096, ' ') + "{}";
    struct Row
    {
        const char* label;
        std::function<void(ConfigDir&)> prepare;
        std::function<bool(const QString&)> save;
    } const rows[] = {
        {"in place",
         [&](ConfigDir& here) {
             writeFile(here.path(kButtonFile), old);
             ASSERT_EQ(::link(QFile::encodeName(here.path(kButtonFile)).constData(),
                              QFile::encodeName(here.root() + "/second").constData()),
                       0);
         },
         [&](const QString& path) { return saveText(path, big); }},
        {"atomic", [&](ConfigDir& here) { writeFile(here.path(kButtonFile), old); },
         [&](const QString& path) { return saveText(path, big); }},
        {"created", [](ConfigDir&) {}, [&](const QString& path) { return saveText(path, big); }},
        {"the .broken copy", [&](ConfigDir& here) { writeFile(here.path(kButtonFile), old); },
         [&](const QString& path) {
             return navconfig::saveFile(path, [&](navconfig::FileSave& save) {
                 return save.keepCopy(big, ".broken") ? std::optional<QByteArray>("{}")
                                                      : std::nullopt;
             });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        row.prepare(here);
        const QStringList before = here.entries();
        const QString path = here.path(kButtonFile);
        const int code = runInChildWithin(20, [&]() {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit = {1024, 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 97;
            return row.save(path) ? 1 : 0;
        });
        EXPECT_EQ(code, 0) << describeExit(code);
        EXPECT_EQ(here.entries(), before);
        if (before.contains(kButtonFile)) {
            EXPECT_EQ(readFile(path), old);
        }
    }
}

// The new file is locked before it has any name: at the moment of the
// exchange, its temporary name leads to a file that no one else can lock.
// Before, it was unlocked, and a second save could lock and exchange it
// before the first had checked its exchange: that save then put its stale
// file back, and a save that had returned true was lost.
TEST_F(ConfigFileTest, TheNewFileIsLockedBeforeItHasAName)
{
    writeFile(file(), "{\"old\": 1}\n");
    int locked = -1;
    int seen = 0;
    interpose::beforeNextRename([&]() {
        for (const QString& name : dir.entries()) {
            if (name == kButtonFile)
                continue;
            ++seen;
            const int fd = ::open(QFile::encodeName(dir.path(name)).constData(), O_RDONLY);
            locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 1 : 0;
            ::close(fd);
        }
    });
    EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(locked, 1);
}

// The exchange is the commit point: a sync of the directory that fails
// after it leaves the new file at the name for every process, and the
// save returns true. Before, it returned false with the new file in place.
TEST_F(ConfigFileTest, ADirectorySyncThatFailsAfterTheCommitStillSaves)
{
    writeFile(file(), "{\"old\": 1}\n");
    interpose::beforeNextRename([]() { interpose::failSyncs(1); });
    EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
    EXPECT_EQ(readFile(file()), "{\"new\": 1}\n");
    EXPECT_EQ(dir.entries(), QStringList{kButtonFile});
}

// Where an in-place write fails and so does the restore of the old bytes,
// the file is left old, or failing to parse (its first byte one that no
// JSON starts with), never a mix of the two texts that parses.
TEST_F(ConfigFileTest, AFailedInPlaceWriteLeavesOldOrUnparsable)
{
    const QByteArray old = "{\"old\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}\n";
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE(std::to_string(failing) + " syncs fail");
        ConfigDir here;
        const QString path = here.path(kButtonFile);
        writeFile(path, old);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(here.root() + "/second").constData()),
                  0);
        interpose::failSyncs(failing);
        EXPECT_FALSE(saveText(path, "{\"new\": 1}\n"));
        interpose::reset();
        const QByteArray left = readFile(path);
        EXPECT_TRUE(left == old || left.startsWith('\0')) << left.toStdString();
        if (failing == 1) {
            EXPECT_EQ(left, old);
        }
        EXPECT_EQ(navconfig::FileState::Regular, navconfig::readFileState(path).kind);
    }
}

// What a killed save left (a temporary file of this library's pattern, of
// this user, that no live save holds locked) goes with the next save; a
// file that a live save holds, or one of another pattern, stays. An empty
// one made a moment ago goes too: a live save holds its file locked before
// it has a name, or (made under a name) gives it up where the name no
// longer leads to it once locked. Before, an empty stray younger than 10 s
// was left, and a save killed before its write left one for good.
TEST_F(ConfigFileTest, TheNextSaveRemovesOnlyDeadSavesStrayFiles)
{
    writeFile(file(), "{\"old\": 1}\n");
    writeFile(dir.path("." + kButtonFile + ".navconfig-empty1"), "");
    const QString dead = "." + kButtonFile + ".navconfig-dead01";
    const QString live = "." + kButtonFile + ".navconfig-live01";
    const QString other = kButtonFile + ".broken";
    const QString longer = "." + kButtonFile + ".navconfig-dead012";
    for (const QString& name : {dead, live, other, longer})
        writeFile(dir.path(name), "{}");
    const int held = ::open(QFile::encodeName(dir.path(live)).constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_TRUE(saveText(file(), "{\"new\": 1}\n"));
    ::close(held);
    EXPECT_EQ(dir.entries(), (QStringList{longer, live, kButtonFile, other}));
}
