// SPDX-License-Identifier: MIT
// Every call of a save, failed with every error it may plausibly meet, and a
// process kill at every call: for each kind of save, a fault-free run first
// records the calls the library makes, then each case runs the same save
// from a fresh fixture in a child with exactly one fault. After each case
// both files hold their old or their new bytes, whole; the result is true
// exactly when the new content stands; the directory holds nothing but what
// it held, and the copy of a file that did not parse where one is made; the
// files keep their mode, attributes and links; a file whose layout lets it be
// replaced is never rewritten in place; and after a kill, the next save
// leaves no stray file. The library is driven as a host drives it, through
// CJsonOpt, and failed at the C library's calls (Interpose.h), so the cases
// follow whatever calls the file layer makes.
#include "Fixtures.h"
#include "Interpose.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using interpose::Call;
using interpose::FdKind;
using interpose::TraceEntry;

enum class SaveKind {
    ButtonReplace, // saveButtonJson where the file may be replaced
    NavReplace, // saveNavJson where the file may be replaced
    InPlace, // saveButtonJson of a file with a second hard link
    InPlaceShrink, // the same, where the new text is shorter than the old
    Create, // saveButtonJson where the file is missing
    Broken, // saveButtonJson of the object's map over a file that did not parse
    SaveJson, // saveJson of the object's own maps
};

const char* nameOf(SaveKind kind)
{
    switch (kind) {
    case SaveKind::ButtonReplace: return "ButtonReplace";
    case SaveKind::NavReplace: return "NavReplace";
    case SaveKind::InPlace: return "InPlace";
    case SaveKind::InPlaceShrink: return "InPlaceShrink";
    case SaveKind::Create: return "Create";
    case SaveKind::Broken: return "Broken";
    case SaveKind::SaveJson: return "SaveJson";
    }
    return "?";
}

const QString kBrokenCopy = kButtonFile + QStringLiteral(".broken");
// A file of the host's own beside the configuration, which no save may touch.
const QString kBystander = QStringLiteral("notes.txt");
const char* const kAttribute = "user.navconfig-fault-test";
constexpr mode_t kFileMode = 0640;

// A host that loaded the files and edited both maps through the references,
// as the README shows, and saves the object's own maps: also the case where
// a save's rollback has the least to go by.
class Host
{
public:
    explicit Host(SaveKind kind)
    {
        if (kind == SaveKind::InPlaceShrink)
            m_opt.getButtonMap().remove(QStringLiteral("m_button3"));
        else
            m_opt.getButtonMap()[QStringLiteral("m_button9")] =
                makeNode(QStringLiteral("新按钮 added"));
        NavMap& nav = m_opt.getNavMap();
        if (!nav.value(-1).isEmpty())
            nav[-1].first().second.name = QStringLiteral("编辑 Edited");
    }

    bool save(SaveKind kind)
    {
        switch (kind) {
        case SaveKind::NavReplace: return m_opt.saveNavJson(m_opt.getNavMap());
        case SaveKind::SaveJson: return m_opt.saveJson(m_opt.getButtonMap(), m_opt.getNavMap());
        default: return m_opt.saveButtonJson(m_opt.getButtonMap());
        }
    }

private:
    CJsonOpt m_opt;
};

bool savesButtons(SaveKind kind)
{
    return kind != SaveKind::NavReplace;
}

bool savesNavigation(SaveKind kind)
{
    return kind == SaveKind::NavReplace || kind == SaveKind::SaveJson;
}

// Whether the layout lets the saved file(s) be replaced by a new file: all
// but the second hard link and the file that is created.
bool replaceable(SaveKind kind)
{
    return kind != SaveKind::InPlace && kind != SaveKind::InPlaceShrink && kind != SaveKind::Create;
}

QByteArray sample(const QString& name)
{
    return readFile(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name);
}

struct FileShot
{
    bool exists = false;
    QByteArray bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    QByteArray attribute; // kAttribute's value, empty where it has none
};

FileShot shoot(const QString& path)
{
    FileShot shot;
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0)
        return shot;
    shot.exists = true;
    shot.bytes = readFile(path);
    shot.inode = info.st_ino;
    shot.mode = info.st_mode & 07777;
    shot.links = info.st_nlink;
    char value[64];
    const ssize_t size = ::lgetxattr(name.constData(), kAttribute, value, sizeof value);
    if (size > 0)
        shot.attribute = QByteArray(value, int(size));
    return shot;
}

// A file held open from before a save: the inode that was at the name,
// which a save that replaces the file leaves as it was and only a rewrite in
// place changes. Holding it also keeps its inode number from being given to
// a new file, which would make a replaced file look like the old one.
class HeldFile
{
public:
    explicit HeldFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)), m_bytes(bytes())
    { }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Whether the inode holds other bytes than when it was opened.
    bool changed() const { return m_fd >= 0 && bytes() != m_bytes; }

private:
    QByteArray bytes() const
    {
        struct stat info = {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
            return QByteArray();
        QByteArray out(int(info.st_size), Qt::Uninitialized);
        const ssize_t read = ::pread(m_fd, out.data(), size_t(out.size()), 0);
        return read == out.size() ? out : QByteArray("unreadable");
    }

    int m_fd;
    QByteArray m_bytes;
};

struct HeldFiles
{
    explicit HeldFiles(const ConfigDir& dir)
        : button(dir.path(kButtonFile)), nav(dir.path(kNavFile))
    { }
    HeldFile button;
    HeldFile nav;
};

QString secondLink(const ConfigDir& dir)
{
    return dir.root() + QStringLiteral("/second-name.json");
}

// A fresh installation for one case: the samples, each with the mode and an
// attribute of its own, the host's file beside them, and what the kind of
// save needs.
struct Fixture
{
    explicit Fixture(SaveKind kind)
    {
        dir.write(kNavFile, sample(kNavFile));
        if (kind == SaveKind::Broken)
            dir.write(kButtonFile, "{\"m_button1\": {\"name\": \"edited by hand\",, }\n");
        else if (kind != SaveKind::Create)
            dir.write(kButtonFile, sample(kButtonFile));
        dir.write(kBystander, "the host's own notes\n");
        for (const QString& name : {kButtonFile, kNavFile, kBystander}) {
            const QByteArray path = QFile::encodeName(dir.path(name));
            if (::access(path.constData(), F_OK) != 0)
                continue;
            ::chmod(path.constData(), kFileMode);
            attributes = ::setxattr(path.constData(), kAttribute, name.toUtf8().constData(),
                                    size_t(name.toUtf8().size()), 0) == 0;
        }
        if (kind == SaveKind::InPlace || kind == SaveKind::InPlaceShrink) {
            ::link(QFile::encodeName(dir.path(kButtonFile)).constData(),
                   QFile::encodeName(secondLink(dir)).constData());
        }
        button = shoot(dir.path(kButtonFile));
        nav = shoot(dir.path(kNavFile));
        bystander = shoot(dir.path(kBystander));
        struct stat info = {};
        ::stat(QFile::encodeName(dir.modelDir()).constData(), &info);
        dirMode = info.st_mode & 07777;
        held = std::make_unique<HeldFiles>(dir);
    }

    ConfigDir dir;
    bool attributes = false; // the file system keeps user attributes
    FileShot button, nav, bystander;
    mode_t dirMode = 0;
    std::unique_ptr<HeldFiles> held;
};

// What a fault-free save of a kind does: its calls, and the bytes it leaves.
struct Recording
{
    std::vector<TraceEntry> trace;
    QByteArray newButton, newNav;
};

Recording record(SaveKind kind)
{
    Fixture fixture(kind);
    Recording recording;
    Host host(kind);
    const bool watching = interpose::watch(NAVCONFIG_LIBRARY_FILE);
    EXPECT_TRUE(watching) << "the library is not loaded from " NAVCONFIG_LIBRARY_FILE;
    interpose::skipSyncs(true);
    const bool saved = host.save(kind);
    recording.trace = interpose::trace();
    interpose::reset();
    EXPECT_TRUE(saved) << nameOf(kind) << ": the fault-free save fails";
    recording.newButton = fixture.dir.read(kButtonFile);
    recording.newNav = fixture.dir.read(kNavFile);
    return recording;
}

// The child's account of its save.
struct Report
{
    int result = -1; // 0 false, 1 true
    int fired = 0;
    int firedCall = -1;
    int firedFd = -1;
    int calls = 0;
};

struct ChildOutcome
{
    int status = 0; // as waitpid gives it
    bool reported = false;
    Report report;
};

// A save that meets a lasting error this many times is not waited for: it
// retries what will not pass.
constexpr int kRetryLimit = 1000;
constexpr int kRetriedExitCode = 3;

// Runs the kind's save in a child, with the fault if there is one, within a
// time limit above the layer's 10 s deadline.
ChildOutcome runSave(SaveKind kind, const std::optional<interpose::Fault>& fault)
{
    int channel[2];
    ChildOutcome outcome;
    if (::pipe(channel) != 0)
        return outcome;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(30);
        Report report;
        Host host(kind);
        interpose::watch(NAVCONFIG_LIBRARY_FILE);
        interpose::skipSyncs(true);
        interpose::limitFiredFaults(kRetryLimit, kRetriedExitCode);
        if (fault)
            interpose::inject(*fault);
        report.result = host.save(kind) ? 1 : 0;
        report.fired = interpose::firedFaults();
        for (const TraceEntry& entry : interpose::trace()) {
            if (entry.injected) {
                report.firedCall = int(entry.call);
                report.firedFd = int(entry.fd);
                break;
            }
        }
        report.calls = int(interpose::trace().size());
        interpose::reset();
        const ssize_t written = ::write(channel[1], &report, sizeof report);
        ::_exit(written == ssize_t(sizeof report) ? 0 : 1);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return outcome;
    }
    outcome.reported = ::read(channel[0], &outcome.report, sizeof outcome.report) ==
                       ssize_t(sizeof outcome.report);
    ::close(channel[0]);
    ::waitpid(child, &outcome.status, 0);
    return outcome;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The errors a call may meet in ordinary use: a failing disk, a full disk or
// quota, memory, a signal, permissions, a file system that lacks a feature.
std::vector<int> plausibleErrors(const TraceEntry& entry)
{
    const bool creates = contains(entry.detail, "O_CREAT") || contains(entry.detail, "O_TMPFILE");
    switch (entry.call) {
    case Call::Open:
    case Call::Openat: {
        std::vector<int> errors{EIO, ENOMEM, EINTR, EACCES, EMFILE, ENFILE};
        if (creates)
            errors.insert(errors.end(), {ENOSPC, EDQUOT});
        if (contains(entry.detail, "O_TMPFILE"))
            errors.push_back(EOPNOTSUPP);
        return errors;
    }
    case Call::Linkat: {
        std::vector<int> errors{EIO, ENOSPC, EDQUOT, ENOMEM, EACCES, EPERM, EEXIST, EMLINK};
        if (contains(entry.detail, "/proc/"))
            errors.push_back(ENOENT); // no /proc
        return errors;
    }
    case Call::Renameat: return {EIO, ENOSPC, EDQUOT, ENOMEM, EACCES, EPERM, EBUSY};
    case Call::Renameat2: return {EIO, ENOSPC, EDQUOT, ENOMEM, EACCES, EPERM, EBUSY, EINVAL};
    case Call::Unlinkat: return {EIO, ENOMEM, EACCES, EPERM, EBUSY};
    case Call::Fchown: return {EIO, ENOMEM, EPERM, EDQUOT};
    case Call::Fchmod: return {EIO, ENOMEM, EPERM, EDQUOT};
    // The fixture's files carry an attribute, so their file system cannot
    // say that it keeps none (EOPNOTSUPP). ERANGE: the list or a value grew
    // between asking its size and reading it.
    case Call::Fsetxattr: return {EIO, ENOSPC, EDQUOT, ENOMEM, EPERM};
    case Call::Fgetxattr:
    case Call::Flistxattr: return {EIO, ENOMEM, ERANGE};
    case Call::Fremovexattr: return {EIO, ENOMEM, EPERM};
    case Call::Fsync:
    case Call::Fdatasync: return {EIO, ENOSPC, EDQUOT, EINTR, EINVAL};
    case Call::Flock:
        if (contains(entry.detail, "LOCK_UN"))
            return {EINTR};
        if (contains(entry.detail, "LOCK_NB"))
            return {EINTR, ENOLCK, ENOMEM, EWOULDBLOCK};
        return {EINTR, ENOLCK, ENOMEM};
    case Call::Ftruncate: return {EIO, ENOSPC, EDQUOT, EFBIG, EINTR, EPERM};
    case Call::Fallocate: return {EIO, ENOSPC, EDQUOT, EOPNOTSUPP, EINTR};
    case Call::Pwrite:
    case Call::Write: return {EIO, ENOSPC, EDQUOT, EFBIG, EINTR};
    case Call::Pread:
    case Call::Read: return {EIO, ENOMEM, EINTR};
    case Call::Lseek: return {EIO};
    case Call::Fstat: return {EIO, ENOMEM, EOVERFLOW};
    case Call::Fstatat:
    case Call::Statx:
    case Call::Readlinkat: return {EIO, ENOMEM, EACCES};
    case Call::Fstatvfs:
    case Call::Fstatfs: return {EIO, ENOMEM, EINTR, ENOSYS};
    case Call::Getrlimit: return {}; // fails only for a bad argument
    case Call::Fcntl: return {EIO, EINTR, ENOLCK, EAGAIN};
    case Call::Faccessat: return {EIO, ENOMEM};
    case Call::Ioctl: return {EIO, ENOTTY, EINVAL};
    case Call::Stat: return {EIO, ENOMEM, EACCES};
    case Call::Fdopendir: return {ENOMEM, EMFILE};
    case Call::Readdir: return {EIO, ENOMEM};
    case Call::Openat2: return {EIO, ENOMEM, EACCES, ENOSYS, EMFILE};
    case Call::Close: return {EIO, EINTR};
    }
    return {};
}

// A case: the index of the failing call in the save's trace (from 1) and
// what it does there.
struct Case
{
    int index = 0;
    interpose::Action action = interpose::Action::Fail;
    int error = 0;
    // A lasting fault (a dead disk, a full one): every call of the same kind
    // on the same kind of descriptor from this one on fails; nth counts them.
    bool lasting = false;
    int nth = 0;
};

std::string errorName(int error)
{
    const char* name = ::strerrorname_np(error);
    return name ? name : std::to_string(error);
}

std::string describeFault(const Case& c)
{
    switch (c.action) {
    case interpose::Action::Kill: return "SIGKILL";
    case interpose::Action::Short: return "short";
    case interpose::Action::Fail: break;
    }
    return errorName(c.error) + (c.lasting ? "-always" : "");
}

std::string callOf(const TraceEntry& entry)
{
    return std::string(interpose::nameOf(entry.call)) + "(" + interpose::nameOf(entry.fd) + ")";
}

// Torn: a rewrite in place that a kill or a lasting error stopped, whose
// first byte is still the NUL that no JSON starts with: it fails to parse,
// so no load takes it for a mix of old and new.
enum class Content { Old, New, Torn, Neither };

bool failsToParse(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    return !bytes.isEmpty() && bytes.at(0) == '\0' && error.error != QJsonParseError::NoError;
}

Content contentOf(const FileShot& now, const FileShot& before, const QByteArray& newBytes,
                  bool tornAllowed)
{
    if (now.exists == before.exists && (!now.exists || now.bytes == before.bytes))
        return Content::Old;
    if (now.exists && now.bytes == newBytes)
        return Content::New;
    if (tornAllowed && now.exists && failsToParse(now.bytes))
        return Content::Torn;
    return Content::Neither;
}

// What a case may leave besides old or new files.
struct Allowance
{
    // Temporary files: a kill's, or an old file that could not be removed
    // (or proven to be the one to remove) past the commit point. The next
    // save must remove them.
    bool stray = false;
    // An in-place file left failing to parse (Content::Torn): only after a
    // kill or a lasting error, which may stop the restore too.
    bool torn = false;
    // saveJson false with the button file new: only where the fault breaks
    // the exchange of names that puts the old one back.
    bool unrestorable = false;
};

// What checkDirectory saw that the next save must mend.
struct Leftovers
{
    bool stray = false;
    bool torn = false;
    QByteArray tornButton;
};

// What a case left that breaks a promise; empty when it keeps them all.
// A rewrite in place shows in the files as they were before the save, held
// open (held).
std::vector<std::string> checkDirectory(SaveKind kind, const Fixture& fixture,
                                        const Recording& recording, std::optional<bool> result,
                                        const Allowance& allowed, const HeldFiles& held,
                                        Leftovers* left = nullptr)
{
    std::vector<std::string> problems;
    const ConfigDir& dir = fixture.dir;
    const FileShot button = shoot(dir.path(kButtonFile));
    const FileShot nav = shoot(dir.path(kNavFile));
    const Content buttonContent =
        contentOf(button, fixture.button, recording.newButton, allowed.torn);
    const Content navContent = contentOf(nav, fixture.nav, recording.newNav, allowed.torn);
    if (left && (buttonContent == Content::Torn || navContent == Content::Torn)) {
        left->torn = true;
        left->tornButton = button.bytes;
    }

    if (buttonContent == Content::Neither)
        problems.push_back("the button file holds neither its old nor its new bytes");
    if (navContent == Content::Neither)
        problems.push_back("the navigation file holds neither its old nor its new bytes");
    if (!savesButtons(kind) && buttonContent != Content::Old)
        problems.push_back("the button file changed, which the save does not write");
    if (!savesNavigation(kind) && navContent != Content::Old)
        problems.push_back("the navigation file changed, which the save does not write");

    const bool allNew = (!savesButtons(kind) || buttonContent == Content::New) &&
                        (!savesNavigation(kind) || navContent == Content::New);
    const bool allOld = buttonContent == Content::Old && navContent == Content::Old;
    if (result) {
        if (*result && !allNew)
            problems.push_back("true, but the new content does not stand");
        if (!*result && allNew)
            problems.push_back("false, but the new content stands");
        if (!*result && kind == SaveKind::SaveJson && !allOld && !allowed.unrestorable)
            problems.push_back("saveJson false, but the files are not both as they were");
    }

    // Nothing but the files, the host's file and a kept copy.
    QStringList expected{kButtonFile, kNavFile, kBystander};
    if (kind == SaveKind::Broken)
        expected << kBrokenCopy;
    if (kind == SaveKind::Create && !button.exists)
        expected.removeAll(kButtonFile);
    for (const QString& name : dir.entries()) {
        if (expected.contains(name))
            continue;
        if (left)
            left->stray = true;
        // Temporary names differ from run to run: only their stem tells.
        if (!allowed.stray)
            problems.push_back("a stray file is left: " + name.section('.', 0, -2).toStdString() +
                               ".*");
    }
    const FileShot copy = shoot(dir.path(kBrokenCopy));
    if (copy.exists && copy.bytes != fixture.button.bytes)
        problems.push_back("the .broken copy does not hold the file's old bytes");
    if (kind == SaveKind::Broken && buttonContent == Content::New && !copy.exists)
        problems.push_back("the file that did not parse is replaced without a copy");

    const FileShot bystander = shoot(dir.path(kBystander));
    if (bystander.bytes != fixture.bystander.bytes || bystander.inode != fixture.bystander.inode ||
        bystander.mode != fixture.bystander.mode)
        problems.push_back("the host's file beside the configuration changed");
    struct stat info = {};
    ::stat(QFile::encodeName(dir.modelDir()).constData(), &info);
    if ((info.st_mode & 07777) != fixture.dirMode)
        problems.push_back("the directory's mode changed");

    // The files keep what makes them the same file to those who use them.
    const auto keepsIdentity = [&](const FileShot& now, const FileShot& before, const char* what) {
        if (!now.exists || !before.exists)
            return;
        if (now.mode != before.mode)
            problems.push_back(std::string(what) + " lost its mode");
        if (fixture.attributes && now.attribute != before.attribute)
            problems.push_back(std::string(what) + " lost its attribute");
    };
    keepsIdentity(button, fixture.button, "the button file");
    keepsIdentity(nav, fixture.nav, "the navigation file");

    if (replaceable(kind)) {
        if (held.button.changed())
            problems.push_back("the button file was rewritten in place");
        if (held.nav.changed())
            problems.push_back("the navigation file was rewritten in place");
    }
    if (!replaceable(kind) && kind != SaveKind::Create) {
        const FileShot link = shoot(secondLink(dir));
        if (link.inode != button.inode)
            problems.push_back("the second hard link no longer names the file");
    }
    return problems;
}

struct Failure
{
    int count = 0;
    std::string example;
};

struct Summary
{
    struct Row
    {
        int cases = 0;
        int failed = 0;
        std::set<std::string> failingFaults;
    };

    int cases = 0;
    int failedCases = 0;
    // "call(fd) fault: problem" -> how often, and the first case that shows it
    std::map<std::string, Failure> failures;
    std::map<std::string, Row> byCall;

    void add(const std::string& call, const std::string& fault, int index,
             const std::vector<std::string>& problems, const std::string& detail)
    {
        ++cases;
        Row& row = byCall[call];
        ++row.cases;
        if (problems.empty())
            return;
        ++failedCases;
        ++row.failed;
        row.failingFaults.insert(fault);
        for (const std::string& problem : problems) {
            Failure& failure = failures[call + " " + fault + ": " + problem];
            if (failure.count++ == 0)
                failure.example = "call #" + std::to_string(index) + " " + detail;
        }
    }

    std::string table(const std::string& title) const
    {
        std::ostringstream out;
        out << title << ": " << cases << " cases, " << failedCases << " failed\n";
        for (const auto& [call, row] : byCall) {
            out << "    " << call << ": " << row.cases << " cases, " << row.failed << " failed";
            const char* separator = " (";
            for (const std::string& fault : row.failingFaults) {
                out << separator << fault;
                separator = " ";
            }
            out << (row.failed ? ")\n" : "\n");
        }
        if (!failures.empty()) {
            out << "  failures (call(fd) fault: what [how often; first case]):\n";
            for (const auto& [key, failure] : failures)
                out << "    " << key << " [" << failure.count << "x; " << failure.example << "]\n";
        }
        return out.str();
    }
};

std::string describeStatus(const ChildOutcome& outcome)
{
    const int status = outcome.status;
    if (WIFSIGNALED(status))
        return std::string("the save ended with signal ") + ::strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRetriedExitCode && !outcome.reported)
        return "the save keeps retrying a lasting error (" + std::to_string(kRetryLimit) +
               " failed calls)";
    if (!outcome.reported)
        return "the save's process gave no account";
    return {};
}

class FaultEnumeration : public ::testing::TestWithParam<SaveKind>
{
protected:
    void SetUp() override
    {
        kind = GetParam();
        recording = record(kind);
        ASSERT_FALSE(recording.trace.empty()) << "the save made no watched call";
        std::printf("%s: the save makes %zu calls:", nameOf(kind), recording.trace.size());
        for (const TraceEntry& entry : recording.trace)
            std::printf(" %s", callOf(entry).c_str());
        std::printf("\n");
    }

    void TearDown() override { interpose::reset(); }

    // Runs one case and checks what it left.
    std::vector<std::string> runCase(const Case& c, Fixture& fixture)
    {
        const TraceEntry& entry = recording.trace[std::size_t(c.index - 1)];
        interpose::Fault fault;
        fault.first = c.index;
        fault.action = c.action;
        fault.error = c.error;
        if (c.lasting) {
            fault.call = entry.call;
            fault.fd = entry.fd;
            fault.first = c.nth;
            fault.times = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        const ChildOutcome outcome = runSave(kind, fault);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (took.count() > 1000)
            std::printf("slow case: call #%d %s %s: %lld ms, %d calls\n", c.index,
                        callOf(entry).c_str(), describeFault(c).c_str(), (long long)took.count(),
                        outcome.report.calls);
        std::vector<std::string> problems;
        const bool killed = WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL;
        std::optional<bool> result;
        if (c.action == interpose::Action::Kill) {
            if (!killed)
                problems.push_back("the save was not killed at the call (" +
                                   describeStatus(outcome) + ")");
        } else if (!describeStatus(outcome).empty()) {
            problems.push_back(describeStatus(outcome));
        } else {
            result = outcome.report.result == 1;
            if (outcome.report.fired < 1 || (!c.lasting && outcome.report.fired != 1) ||
                outcome.report.firedCall != int(entry.call))
                problems.push_back("the fault did not fire at the call (the calls differ from "
                                   "the recording)");
        }
        const HeldFiles& held = *fixture.held;
        const bool isKill = c.action == interpose::Action::Kill;
        // Any case may leave a temporary file that the next save removes.
        // A rewrite in place that a kill or a lasting error stopped may
        // leave its unparseable first byte (the restore meets the same
        // error); a passing error must leave old or new. saveJson's undo is
        // an exchange of names: only a fault that breaks the exchange for
        // good may leave the button file new beside a false.
        Allowance allowed;
        allowed.stray = true;
        allowed.torn = !replaceable(kind) && kind != SaveKind::Create && (isKill || c.lasting);
        allowed.unrestorable = c.lasting && entry.call == Call::Renameat2;
        Leftovers left;
        for (std::string& problem :
             checkDirectory(kind, fixture, recording, result, allowed, held, &left))
            problems.push_back(std::move(problem));
        // The next save finishes the job and cleans up after the killed one
        // (or after a stray that this one could not remove); a torn file
        // it keeps as the .broken copy, since it does not parse.
        if (((isKill && killed) || left.stray || left.torn) && problems.empty()) {
            const std::string when = isKill ? "the kill" : "the fault";
            const HeldFiles afterKill(fixture.dir);
            const ChildOutcome next = runSave(kind, std::nullopt);
            if (!describeStatus(next).empty())
                problems.push_back("after " + when + ", " + describeStatus(next));
            else if (next.report.result != 1)
                problems.push_back("after " + when + ", the next save returns false");
            if (left.torn) {
                // A host that loads the torn file loads nothing of it and
                // saves what it has: the file parses again, and its torn
                // bytes are kept as the .broken copy, nothing else.
                const ConfigDir& dir = fixture.dir;
                QJsonParseError error;
                QJsonDocument::fromJson(shoot(dir.path(kButtonFile)).bytes, &error);
                if (error.error != QJsonParseError::NoError)
                    problems.push_back("after " + when +
                                       ", the next save leaves a file that "
                                       "does not parse");
                if (shoot(dir.path(kBrokenCopy)).bytes != left.tornButton)
                    problems.push_back("after " + when +
                                       ", the next save keeps no .broken copy "
                                       "of the torn file");
                QStringList expected{kButtonFile, kNavFile, kBystander, kBrokenCopy};
                for (const QString& name : dir.entries()) {
                    if (!expected.contains(name))
                        problems.push_back("after " + when +
                                           " and the next save, a stray file "
                                           "is left: " +
                                           name.section('.', 0, -2).toStdString() + ".*");
                }
            } else {
                for (const std::string& problem :
                     checkDirectory(kind, fixture, recording, true, {}, afterKill))
                    problems.push_back("after " + when + " and the next save, " + problem);
            }
        }
        return problems;
    }

    SaveKind kind = SaveKind::ButtonReplace;
    Recording recording;
};

std::string kindName(const ::testing::TestParamInfo<SaveKind>& info)
{
    return nameOf(info.param);
}

const SaveKind kKinds[] = {SaveKind::ButtonReplace, SaveKind::NavReplace, SaveKind::InPlace,
                           SaveKind::InPlaceShrink, SaveKind::Create,     SaveKind::Broken,
                           SaveKind::SaveJson};

} // namespace

TEST_P(FaultEnumeration, EveryFailingCallLeavesOldOrNewFiles)
{
    Summary summary;
    std::map<std::pair<Call, FdKind>, int> seen;
    for (int index = 1; index <= int(recording.trace.size()); ++index) {
        const TraceEntry& entry = recording.trace[std::size_t(index - 1)];
        const int nth = ++seen[{entry.call, entry.fd}];
        std::vector<Case> cases;
        for (const int error : plausibleErrors(entry)) {
            cases.push_back({index, interpose::Action::Fail, error});
            if (error == EIO || error == ENOSPC)
                cases.push_back({index, interpose::Action::Fail, error, true, nth});
        }
        if ((entry.call == Call::Pwrite || entry.call == Call::Write || entry.call == Call::Pread ||
             entry.call == Call::Read) &&
            entry.size >= 2)
            cases.push_back({index, interpose::Action::Short, 0});
        for (const Case& c : cases) {
            Fixture fixture(kind);
            summary.add(callOf(entry), describeFault(c), index, runCase(c, fixture), entry.detail);
        }
    }
    const std::string table = summary.table(nameOf(kind));
    std::printf("%s", table.c_str());
    EXPECT_EQ(summary.failedCases, 0) << table;
}

TEST_P(FaultEnumeration, KillingTheSaveAtAnyCallLeavesOldOrNewFiles)
{
    Summary summary;
    for (int index = 1; index <= int(recording.trace.size()); ++index) {
        const TraceEntry& entry = recording.trace[std::size_t(index - 1)];
        Fixture fixture(kind);
        const Case c{index, interpose::Action::Kill, 0};
        summary.add(callOf(entry), describeFault(c), index, runCase(c, fixture), entry.detail);
    }
    const std::string table = summary.table(nameOf(kind));
    std::printf("%s", table.c_str());
    EXPECT_EQ(summary.failedCases, 0) << table;
}

INSTANTIATE_TEST_SUITE_P(Saves, FaultEnumeration, ::testing::ValuesIn(kKinds), kindName);
