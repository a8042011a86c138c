// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonDocument>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

// What hosts that save and load the same file at the same time may rely on:
// a save that returned true stands until a later save replaces it, and a
// load sees the file of a save that has started, never one that a save that
// had already returned true replaced. Writers and readers in processes of
// their own, root and an unprivileged user among them, stamp every save and
// every load with the monotonic clock, and the timeline is checked after
// they end. A second test holds a lock on a file for ever, as a careless
// reader may: construction and a save each give up within their deadline,
// and a load that gave up on a file never lets a save replace it with less.

namespace {

// ---------------------------------------------------------------------------
// Processes, clocks and memory that the processes share.

// Whether this process pauses after calls that put a file at a name, as a
// save is preempted on a busy host right after its new file got its name:
// the moment where another save or load may already use the new file. Set in
// the writers alone. One such call in four, drawn at random, pauses for up
// to 2 ms on tmpfs and 10 ms on disk, long enough for another writer's
// whole save (a small file takes some 100 us on tmpfs; on disk its fsync
// takes milliseconds), so that the saves meet in every order within a run of
// seconds: on the layer that leaves its new file unguarded, every one of 16
// runs of each disk row and 10 of each tmpfs row failed. Without it, a layer that leaves its new
// file unguarded for that moment went back in time in 0 to 46 loads of 14,000 saves, by how many
// CPUs the processes shared.
struct NamingPause
{
    bool enabled = false;
    unsigned state = 0;
    unsigned longest = 0; // microseconds
};

NamingPause g_namingPause;

void pauseAfterNaming()
{
    if (!g_namingPause.enabled)
        return;
    unsigned& x = g_namingPause.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    if ((x >> 16) % 4 != 0)
        return;
    const timespec pause = {0, long(x % g_namingPause.longest) * 1000};
    ::nanosleep(&pause, nullptr);
}

template<typename Function> Function realFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

qint64 monotonicNow()
{
    timespec time = {};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

double secondsOf(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
}

// An array in memory shared with the children forked after it is made, so
// that a child that drops its privileges, or is ended by its time limit,
// leaves what it recorded where the test reads it.
template<typename T> class SharedArray
{
public:
    explicit SharedArray(size_t count) : m_count(count)
    {
        void* memory =
            ::mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        m_data = memory == MAP_FAILED ? nullptr : static_cast<T*>(memory);
        if (m_data)
            for (size_t i = 0; i < m_count; ++i)
                new (m_data + i) T();
    }
    ~SharedArray()
    {
        if (m_data)
            ::munmap(m_data, bytes());
    }
    SharedArray(const SharedArray&) = delete;
    SharedArray& operator=(const SharedArray&) = delete;

    bool isValid() const { return m_data != nullptr; }
    size_t size() const { return m_count; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    size_t bytes() const { return std::max<size_t>(1, m_count * sizeof(T)); }

    size_t m_count;
    T* m_data = nullptr;
};

// A child process that runs body within a time limit; one that is never
// waited for is killed when the object goes.
class Child
{
public:
    Child(unsigned seconds, const std::function<int()>& body)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::alarm(seconds);
            ::_exit(body());
        }
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }

    // The exit code, or 128 plus the signal that ended the child.
    int wait()
    {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        pid_t done;
        while ((done = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) { }
        m_pid = -1;
        if (done < 0)
            return -1;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

// For a forked child: runs on the first CPUs that the test may use, as many
// as CI has. Processes that outnumber the CPUs are preempted between any two
// steps of a save, on a machine of any size, which is where a save that
// leaves its new file unguarded for a moment is caught. NAVCONFIG_LIN_CPUS
// gives another number, to see what a larger machine shows.
void shareTheCpus()
{
    int cpus = qEnvironmentVariableIntValue("NAVCONFIG_LIN_CPUS");
    if (cpus <= 0)
        cpus = 2;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    ::sched_setaffinity(0, sizeof chosen, &chosen);
}

// The unprivileged user and the group it shares with root in the shared
// layout: nobody and its own group.
struct Nobody
{
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

Nobody findNobody()
{
    Nobody nobody;
    if (const passwd* entry = ::getpwnam("nobody")) {
        nobody.uid = entry->pw_uid;
        nobody.gid = entry->pw_gid;
        nobody.found = true;
    }
    return nobody;
}

// For a forked child: runs on as nobody, a member of its group alone.
bool becomeNobody(const Nobody& nobody)
{
    const gid_t groups[] = {nobody.gid};
    return ::setgroups(1, groups) == 0 && ::setresgid(nobody.gid, nobody.gid, nobody.gid) == 0 &&
           ::setresuid(nobody.uid, nobody.uid, nobody.uid) == 0;
}

// A pipe whose write end the parent closes to let every child go at once;
// a child waits for the end of the pipe.
class StartSignal
{
public:
    StartSignal() { m_ok = ::pipe(m_fds) == 0; }
    ~StartSignal()
    {
        release();
        if (m_ok)
            ::close(m_fds[0]);
    }
    StartSignal(const StartSignal&) = delete;
    StartSignal& operator=(const StartSignal&) = delete;

    bool isValid() const { return m_ok; }
    // In a child.
    void waitFor() const
    {
        ::close(m_fds[1]);
        char byte;
        while (::read(m_fds[0], &byte, 1) < 0 && errno == EINTR) { }
    }
    void release()
    {
        if (m_ok && m_fds[1] >= 0) {
            ::close(m_fds[1]);
            m_fds[1] = -1;
        }
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

// ---------------------------------------------------------------------------
// A host installation under a chosen directory, so that the file system is
// the test's choice: the module runs in T/D/a/b, the files lie in
// T/D/data/model.

enum class Layout {
    // root's directory and files (0755, 0644): only root saves.
    RootOnly,
    // a setgid directory of nobody's group (2770) with files of that group
    // (0660): root and nobody both save.
    SharedGroup,
};

class Installation
{
public:
    Installation(const QString& base, Layout layout, gid_t group)
    {
        QByteArray pattern = QFile::encodeName(base + QStringLiteral("/navconfig-lin-XXXXXX"));
        if (!::mkdtemp(pattern.data()))
            return;
        m_top = QFile::decodeName(pattern);
        ::chmod(pattern.constData(), 0755);
        QDir top(m_top);
        if (!top.mkpath(QStringLiteral("D/a/b")) || !top.mkpath(QStringLiteral("D/data/model")))
            return;
        for (const char* name : {"/D", "/D/a", "/D/a/b", "/D/data", "/D/data/model"})
            ::chmod(QFile::encodeName(m_top + QLatin1String(name)).constData(), 0755);
        if (layout == Layout::SharedGroup) {
            const QByteArray model = QFile::encodeName(modelDir());
            if (::chown(model.constData(), 0, group) != 0 || ::chmod(model.constData(), 02770) != 0)
                return;
        }
        m_layout = layout;
        m_group = group;
        m_valid = true;
    }
    ~Installation()
    {
        if (!m_top.isEmpty())
            QDir(m_top).removeRecursively();
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool isValid() const { return m_valid; }
    QString moduleDir() const { return m_top + QStringLiteral("/D/a/b"); }
    QString modelDir() const { return m_top + QStringLiteral("/D/data/model"); }
    QString path(const QString& name) const { return modelDir() + QLatin1Char('/') + name; }

    // Gives a file the owner, group and mode of the layout.
    bool settle(const QString& name) const
    {
        const QByteArray file = QFile::encodeName(path(name));
        if (m_layout == Layout::SharedGroup)
            return ::chown(file.constData(), 0, m_group) == 0 &&
                   ::chmod(file.constData(), 0660) == 0;
        return ::chmod(file.constData(), 0644) == 0;
    }

private:
    QString m_top;
    Layout m_layout = Layout::RootOnly;
    gid_t m_group = 0;
    bool m_valid = false;
};

// The file system that holds path, by name, for the figures.
std::string fileSystemOf(const QString& path)
{
    struct statfs info = {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL: return "tmpfs";
    case 0xEF53UL: return "ext4";
    case 0x58465342UL: return "xfs";
    case 0x9123683EUL: return "btrfs";
    case 0x794C7630UL: return "overlayfs";
    default: return "another file system";
    }
}

// ---------------------------------------------------------------------------
// The timeline: what each save and each load did, and when.

// Each save's content is told apart by its stamp, the name of the button
// "m_stamp": "writer:cycle". Writers count from 1; content 0 is the file the
// test starts with.
const QString kStampKey = QStringLiteral("m_stamp");
constexpr int kCyclesPerWriter = 1000000;
constexpr int kNoStamp = -1; // the map held no stamp: the file was not loaded
constexpr int kBadStamp = -2; // a stamp that no save wrote

int contentId(int writer, int cycle)
{
    return writer * kCyclesPerWriter + cycle;
}

QString stampText(int writer, int cycle)
{
    return QStringLiteral("%1:%2").arg(writer).arg(cycle);
}

int stampOf(const ButtonMap& buttons)
{
    const auto stamp = buttons.constFind(kStampKey);
    if (stamp == buttons.constEnd())
        return kNoStamp;
    const QStringList parts = stamp->name.split(QLatin1Char(':'));
    bool writerOk = false, cycleOk = false;
    const int writer = parts.size() == 2 ? parts[0].toInt(&writerOk) : -1;
    const int cycle = parts.size() == 2 ? parts[1].toInt(&cycleOk) : -1;
    if (!writerOk || !cycleOk || writer < 0 || cycle < 0 || cycle >= kCyclesPerWriter)
        return kBadStamp;
    return contentId(writer, cycle);
}

// One read-modify-write of a writer: the construction that loaded the file
// and the save of the loaded buttons with one more and a new stamp.
struct SaveRecord
{
    qint64 loadStart = 0;
    qint64 loadEnd = 0;
    qint64 saveStart = 0;
    qint64 saveEnd = 0;
    int loaded = kNoStamp; // the stamp the construction saw
    int loadedButtons = 0;
    int written = 0;
    int writtenButtons = 0;
    bool ok = false;
    bool done = false;
};

// One construction by a reader.
struct ReadRecord
{
    qint64 start = 0;
    qint64 end = 0;
    int seen = kNoStamp;
    int buttons = 0;
};

struct ReaderSlots
{
    std::atomic<int> stop{0};
    std::atomic<int> count{0};
};

// What the timeline shows.
struct Figures
{
    int saves = 0;
    int trueSaves = 0;
    int falseSaves = 0;
    int loads = 0; // the writers' constructions and the readers' and the last
    // Loads that saw no stamp (the file was not loaded) or one no save wrote.
    int unloaded = 0;
    // Loads whose buttons were not those of the content they saw.
    int torn = 0;
    // Loads of a content whose save had not begun when the load ended.
    int fromTheFuture = 0;
    // Loads of a content that a save that had returned true, or a content
    // that an earlier load had seen, had already replaced.
    int backInTime = 0;
    // For such a load, the largest number of saves that had returned true
    // and that it went back past.
    int mostSavesBack = 0;
    // Saves that returned true and that a later load, or the file at the
    // end, went back past.
    int undoneSaves = 0;
    // Loads of a content whose save returned false.
    int sawFalseSaves = 0;
    // Saves that returned true and whose button is not in the last file:
    // another writer loaded the same file and saved after them, which a
    // read-modify-write across two calls allows.
    int overwritten = 0;
    // The first load that went back in time, told in full.
    std::string example;
};

std::string describe(const Figures& f)
{
    char text[640];
    std::snprintf(text, sizeof text,
                  "%d saves: %d true, %d false; %d loads: %d went back in time (at most %d "
                  "true saves back), %d from the future, %d not loaded, %d torn, %d of a false "
                  "save; %d true saves undone; %d overwritten by a concurrent "
                  "read-modify-write (allowed)",
                  f.saves, f.trueSaves, f.falseSaves, f.loads, f.backInTime, f.mostSavesBack,
                  f.fromTheFuture, f.unloaded, f.torn, f.sawFalseSaves, f.undoneSaves,
                  f.overwritten);
    return f.example.empty() ? std::string(text) : std::string(text) + "; e.g. " + f.example;
}

// Checks a timeline of saves and loads against a single file that each save
// replaces at one instant between its start and its end, and that each load
// reads at one instant between its start and its end.
//
// Every content has a parent, the one its writer loaded, so the contents
// form a tree with the starting file at its root. A content "follows" y when
// it descends from y (its writer, or a writer before it, loaded y) or when
// its save began after y's save ended. Once a save of x has returned true,
// or a load has seen x, the file may hold x or what follows x, never what x
// follows: a load that starts later and sees a content that x follows went
// back in time.
class Timeline
{
public:
    Timeline(std::vector<SaveRecord> saves, std::vector<ReadRecord> loads)
        : m_saves(std::move(saves)), m_loads(std::move(loads))
    {
        m_contents.push_back({LLONG_MIN, LLONG_MIN, -1, 2, true});
        m_index[0] = 0;
        for (const SaveRecord& save : m_saves) {
            if (!save.done)
                continue;
            m_index[save.written] = int(m_contents.size());
            m_contents.push_back({save.saveStart, save.saveEnd, -1, save.writtenButtons, save.ok});
            m_loads.push_back({save.loadStart, save.loadEnd, save.loaded, save.loadedButtons});
        }
        for (const SaveRecord& save : m_saves)
            if (save.done)
                m_contents[size_t(indexOf(save.written))].parent = indexOf(save.loaded);
        numberTree();
    }

    Figures check(int finalContent) const
    {
        Figures f;
        for (const SaveRecord& save : m_saves) {
            if (!save.done)
                continue;
            ++f.saves;
            ++(save.ok ? f.trueSaves : f.falseSaves);
        }

        // The instants after which the file holds a content or what follows
        // it: the end of a true save, the end of a load.
        struct Floor
        {
            qint64 at;
            int content;
        };
        std::vector<Floor> floors;
        for (size_t i = 1; i < m_contents.size(); ++i)
            if (m_contents[i].ok)
                floors.push_back({m_contents[i].end, int(i)});
        for (const ReadRecord& load : m_loads)
            if (indexOf(load.seen) >= 0)
                floors.push_back({load.end, indexOf(load.seen)});
        std::sort(floors.begin(), floors.end(),
                  [](const Floor& a, const Floor& b) { return a.at < b.at; });
        // The latest start among the floors' contents up to each floor.
        std::vector<qint64> latestStart(floors.size());
        for (size_t i = 0; i < floors.size(); ++i)
            latestStart[i] = std::max(i ? latestStart[i - 1] : LLONG_MIN,
                                      m_contents[size_t(floors[i].content)].start);
        // For each content, the earliest floor of a content that descends
        // from it.
        std::vector<qint64> firstDescendantFloor(m_contents.size(), LLONG_MAX);
        {
            std::vector<qint64> own(m_contents.size(), LLONG_MAX);
            for (const Floor& floor : floors)
                own[size_t(floor.content)] = std::min(own[size_t(floor.content)], floor.at);
            // Children come after their parents in the pre-order.
            for (auto it = m_preorder.rbegin(); it != m_preorder.rend(); ++it) {
                const int parent = m_contents[size_t(*it)].parent;
                if (parent >= 0)
                    firstDescendantFloor[size_t(parent)] =
                        std::min({firstDescendantFloor[size_t(parent)],
                                  firstDescendantFloor[size_t(*it)], own[size_t(*it)]});
            }
        }

        std::vector<bool> undone(m_contents.size(), false);
        int measured = 0;
        for (const ReadRecord& load : m_loads) {
            ++f.loads;
            const int seen = indexOf(load.seen);
            if (seen < 0) {
                ++f.unloaded;
                continue;
            }
            const Content& content = m_contents[size_t(seen)];
            if (load.buttons != content.buttons)
                ++f.torn;
            if (content.start > load.end)
                ++f.fromTheFuture;
            if (!content.ok)
                ++f.sawFalseSaves;
            const auto before =
                std::lower_bound(floors.begin(), floors.end(), load.start,
                                 [](const Floor& floor, qint64 at) { return floor.at < at; });
            const size_t count = size_t(before - floors.begin());
            const bool afterALaterStart = count > 0 && latestStart[count - 1] > content.end;
            const bool afterADescendant = firstDescendantFloor[size_t(seen)] < load.start;
            if (!afterALaterStart && !afterADescendant)
                continue;
            ++f.backInTime;
            // How far back: the true saves that had returned before the
            // load began and that follow what it saw. Measured for the first
            // loads only, so that a layer that goes back all the time is
            // still checked in bounded time.
            if (measured++ >= 5000)
                continue;
            int back = 0;
            for (size_t i = 1; i < m_contents.size(); ++i) {
                const Content& later = m_contents[i];
                if (later.ok && later.end < load.start && follows(int(i), seen)) {
                    if (back++ == 0 && f.example.empty())
                        f.example = tell(load, int(i));
                    undone[i] = true;
                }
            }
            if (back == 0 && f.example.empty())
                f.example = tell(load, -1);
            f.mostSavesBack = std::max(f.mostSavesBack, back);
        }
        f.undoneSaves = int(std::count(undone.begin(), undone.end(), true));

        const int last = indexOf(finalContent);
        for (size_t i = 1; i < m_contents.size(); ++i)
            if (m_contents[i].ok && (last < 0 || !descends(last, int(i), true)))
                ++f.overwritten;
        return f;
    }

private:
    struct Content
    {
        qint64 start;
        qint64 end;
        int parent;
        int buttons;
        bool ok;
    };

    // When, in seconds since the first save began.
    double since(qint64 at) const
    {
        qint64 first = LLONG_MAX;
        for (const SaveRecord& save : m_saves)
            first = std::min(first, save.loadStart);
        return at == LLONG_MIN ? 0.0 : secondsOf(at - first);
    }

    std::string stampOfContent(int content) const
    {
        for (const auto& [stamp, index] : m_index)
            if (index == content)
                return QString::fromLatin1("%1:%2")
                    .arg(stamp / kCyclesPerWriter)
                    .arg(stamp % kCyclesPerWriter)
                    .toStdString();
        return "?";
    }

    // A load that went back in time, past the save of content later, or
    // past a content an earlier load saw where later is -1.
    std::string tell(const ReadRecord& load, int later) const
    {
        const int seen = indexOf(load.seen);
        const Content& content = m_contents[size_t(seen)];
        char text[320];
        if (later >= 0) {
            const Content& past = m_contents[size_t(later)];
            std::snprintf(text, sizeof text,
                          "a load at %.6f-%.6f s saw %s (saved %.6f-%.6f s), but the save of %s "
                          "(%.6f-%.6f s), which follows it, had returned true",
                          since(load.start), since(load.end), stampOfContent(seen).c_str(),
                          since(content.start), since(content.end), stampOfContent(later).c_str(),
                          since(past.start), since(past.end));
        } else {
            std::snprintf(
                text, sizeof text,
                "a load at %.6f-%.6f s saw %s (saved %.6f-%.6f s), though an earlier load "
                "had seen a file that follows it",
                since(load.start), since(load.end), stampOfContent(seen).c_str(),
                since(content.start), since(content.end));
        }
        return text;
    }

    int indexOf(int stamp) const
    {
        const auto found = m_index.find(stamp);
        return found == m_index.end() ? -1 : found->second;
    }

    // Numbers the tree in pre-order, with each content's last descendant,
    // so that descent is two comparisons.
    void numberTree()
    {
        std::vector<std::vector<int>> children(m_contents.size());
        std::vector<int> roots;
        for (size_t i = 0; i < m_contents.size(); ++i) {
            const int parent = m_contents[i].parent;
            if (parent >= 0 && parent != int(i))
                children[size_t(parent)].push_back(int(i));
            else
                roots.push_back(int(i));
        }
        m_enter.assign(m_contents.size(), -1);
        m_leave.assign(m_contents.size(), -1);
        int clock = 0;
        // Iterative: a chain of saves is as deep as there were saves.
        std::vector<std::pair<int, size_t>> stack;
        for (const int root : roots) {
            stack.push_back({root, 0});
            m_enter[size_t(root)] = clock++;
            m_preorder.push_back(root);
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                if (next < children[size_t(node)].size()) {
                    const int child = children[size_t(node)][next++];
                    if (m_enter[size_t(child)] >= 0)
                        continue; // a loop of stamps: cannot happen, but ends
                    m_enter[size_t(child)] = clock++;
                    m_preorder.push_back(child);
                    stack.push_back({child, 0});
                } else {
                    m_leave[size_t(node)] = clock - 1;
                    stack.pop_back();
                }
            }
        }
    }

    // Whether content a descends from b (or is b, where that counts).
    bool descends(int a, int b, bool orIs) const
    {
        if (a == b)
            return orIs;
        return m_enter[size_t(b)] < m_enter[size_t(a)] && m_enter[size_t(a)] <= m_leave[size_t(b)];
    }

    // Whether content a follows content b.
    bool follows(int a, int b) const
    {
        return a != b &&
               (descends(a, b, false) || m_contents[size_t(a)].start > m_contents[size_t(b)].end);
    }

    std::vector<SaveRecord> m_saves;
    std::vector<ReadRecord> m_loads;
    std::vector<Content> m_contents;
    std::map<int, int> m_index;
    std::vector<int> m_enter;
    std::vector<int> m_leave;
    std::vector<int> m_preorder;
};

// The check itself, on timelines small enough to follow by hand, so that a
// layer that fails the run is known to have done what the figures say and
// one that passes is not passed by a check that sees nothing. Times are in
// ticks; content 1:1 is writer 1's first save.
TEST(Timeline, TellsALoadThatGoesBackFromOrdersThatMayHappen)
{
    const int a = contentId(1, 1), b = contentId(2, 1);
    const auto save = [](int written, int loaded, qint64 load, qint64 start, qint64 end,
                         int buttons) {
        SaveRecord record;
        record.loadStart = load;
        record.loadEnd = load + 1;
        record.saveStart = start;
        record.saveEnd = end;
        record.loaded = loaded;
        record.loadedButtons = buttons - 1;
        record.written = written;
        record.writtenButtons = buttons;
        record.ok = record.done = true;
        return record;
    };
    const auto load = [](qint64 start, qint64 end, int seen, int buttons) {
        return ReadRecord{start, end, seen, buttons};
    };
    struct TimelineCase
    {
        const char* label;
        std::vector<SaveRecord> saves;
        std::vector<ReadRecord> loads;
        int last;
        int backInTime, undone, overwritten, fromTheFuture, torn;
    };
    // Each row's last load is the one the run makes of the last file.
    const TimelineCase cases[] = {
        {"one save after the other, loads between",
         {save(a, 0, 0, 2, 3, 3), save(b, a, 4, 6, 7, 4)},
         {load(1, 2, 0, 2), load(3, 4, a, 3), load(8, 9, b, 4)},
         b,
         0,
         0,
         0,
         0,
         0},
        {"two saves of one loaded file at once: the one that ends first may stand",
         {save(a, 0, 0, 2, 5, 3), save(b, 0, 0, 3, 6, 3)},
         {load(7, 8, a, 3)},
         a,
         0,
         0,
         1,
         0,
         0},
        {"a load during a save may see the file before it",
         {save(a, 0, 0, 2, 5, 3)},
         {load(3, 4, 0, 2), load(4, 6, a, 3), load(7, 8, a, 3)},
         a,
         0,
         0,
         0,
         0,
         0},
        {"a load after a true save sees the file that save loaded",
         {save(a, 0, 0, 2, 3, 3)},
         {load(4, 5, 0, 2), load(6, 7, a, 3)},
         a,
         1,
         1,
         0,
         0,
         0},
        {"a load sees the file before a save that another load saw",
         {save(a, 0, 0, 2, 10, 3)},
         {load(3, 4, a, 3), load(5, 6, 0, 2), load(11, 12, a, 3)},
         a,
         1,
         0,
         0,
         0,
         0},
        {"a load after a true save sees a file saved before that save began",
         {save(a, 0, 0, 2, 3, 3), save(b, 0, 0, 4, 5, 3)},
         {load(6, 7, a, 3)},
         a,
         1,
         1,
         1,
         0,
         0},
        {"the last file is one that a true save had replaced",
         {save(a, 0, 0, 2, 3, 3), save(b, a, 4, 6, 7, 4)},
         {load(8, 9, a, 3)},
         a,
         1,
         1,
         1,
         0,
         0},
        {"a load sees a save that had not begun",
         {save(a, 0, 0, 5, 6, 3)},
         {load(2, 3, a, 3), load(7, 8, a, 3)},
         a,
         0,
         0,
         0,
         1,
         0},
        {"a load sees another number of buttons than its save wrote",
         {save(a, 0, 0, 2, 3, 3)},
         {load(4, 5, a, 7), load(6, 7, a, 3)},
         a,
         0,
         0,
         0,
         0,
         1},
    };
    for (const TimelineCase& row : cases) {
        SCOPED_TRACE(row.label);
        const Figures figures = Timeline(row.saves, row.loads).check(row.last);
        EXPECT_EQ(figures.backInTime, row.backInTime) << describe(figures);
        EXPECT_EQ(figures.undoneSaves, row.undone) << describe(figures);
        EXPECT_EQ(figures.overwritten, row.overwritten) << describe(figures);
        EXPECT_EQ(figures.fromTheFuture, row.fromTheFuture) << describe(figures);
        EXPECT_EQ(figures.torn, row.torn) << describe(figures);
    }
}

// ---------------------------------------------------------------------------
// The run.

bool stressRun()
{
    return qEnvironmentVariableIntValue("NAVCONFIG_STRESS") > 0;
}

enum class Medium { Tmpfs, Disk };

struct SaverCase
{
    const char* name;
    Medium medium;
    Layout layout;
    // Writers and readers that run as nobody (the rest as root).
    int writers;
    int nobodyWriters;
    int readers;
    int nobodyReaders;
    int saves; // per writer
    // For NAVCONFIG_STRESS=1: writers, of them as nobody, saves per writer.
    int stressWriters;
    int stressNobodyWriters;
    int stressSaves;
};

// Where a medium's installations go: a tmpfs of the system's, or a
// directory on disk that every user may reach.
QString baseFor(Medium medium)
{
    return medium == Medium::Tmpfs ? QStringLiteral("/dev/shm") : QStringLiteral("/var/tmp");
}

int writerBody(int writer, int saves, unsigned longestPause, SaveRecord* records,
               const StartSignal& start)
{
    g_namingPause.enabled = true;
    g_namingPause.longest = longestPause;
    g_namingPause.state = 2463534242u + unsigned(writer) * 7919u;
    start.waitFor();
    for (int cycle = 1; cycle <= saves; ++cycle) {
        SaveRecord& record = records[cycle - 1];
        record.loadStart = monotonicNow();
        CJsonOpt opt;
        record.loadEnd = monotonicNow();
        ButtonMap& buttons = opt.getButtonMap();
        record.loaded = stampOf(buttons);
        record.loadedButtons = int(buttons.size());
        buttons.insert(
            QStringLiteral("m_w%1_%2").arg(writer, 2, 10, QLatin1Char('0')).arg(cycle),
            makeNode(QStringLiteral("按钮 of writer %1, save %2").arg(writer).arg(cycle)));
        buttons[kStampKey].name = stampText(writer, cycle);
        record.written = contentId(writer, cycle);
        record.writtenButtons = int(buttons.size());
        record.saveStart = monotonicNow();
        record.ok = opt.saveButtonJson(buttons);
        record.saveEnd = monotonicNow();
        record.done = true;
    }
    return 0;
}

int readerBody(ReadRecord* records, size_t capacity, ReaderSlots& shared, const StartSignal& start)
{
    start.waitFor();
    while (!shared.stop.load()) {
        const int slot = shared.count.fetch_add(1);
        if (size_t(slot) >= capacity) {
            shared.count.fetch_sub(1);
            break;
        }
        ReadRecord record;
        record.start = monotonicNow();
        CJsonOpt opt;
        record.end = monotonicNow();
        record.seen = stampOf(opt.getButtonMap());
        record.buttons = int(opt.getButtonMap().size());
        records[slot] = record;
    }
    return 0;
}

// A failure names its row.
void PrintTo(const SaverCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConcurrentSavers : public ::testing::TestWithParam<SaverCase>
{ };

// Writers load, add a button of their own and a new stamp, and save, again
// and again, while readers load; root and nobody together where the layout
// lets both save. No load may go back in time, no save that returned true
// may be undone, every load sees one save's whole content, and every save
// returns true.
TEST_P(ConcurrentSavers, NoLoadGoesBackPastASaveThatReturnedTrue)
{
    const SaverCase& row = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the writers run as root and as nobody, in their layouts";
    const Nobody nobody = findNobody();
    if ((row.nobodyWriters > 0 || row.nobodyReaders > 0) && !nobody.found)
        GTEST_SKIP() << "no user \"nobody\" to save beside root";
    const QString base = baseFor(row.medium);
    const std::string fileSystem = fileSystemOf(base);
    if (row.medium == Medium::Tmpfs && fileSystem != "tmpfs")
        GTEST_SKIP() << base.toStdString() << " is no tmpfs here";
    if (row.medium == Medium::Disk && fileSystem == "tmpfs")
        GTEST_SKIP() << base.toStdString() << " is a tmpfs here, not a disk";

    Installation place(base, row.layout, nobody.gid);
    ASSERT_TRUE(place.isValid()) << "cannot lay out an installation under " << base.toStdString();
    testhost::reset();
    testhost::setModuleDir(place.moduleDir().toStdString());
    {
        // The starting file: content 0, with one button of its own.
        writeFile(place.path(kNavFile), R"({"configure": {"keep": true}})");
        CJsonOpt opt;
        ButtonMap start;
        start.insert(QStringLiteral("m_base"), makeNode(QStringLiteral("base")));
        start.insert(kStampKey, makeNode(stampText(0, 0)));
        ASSERT_TRUE(opt.saveButtonJson(start));
        ASSERT_TRUE(place.settle(kButtonFile));
        ASSERT_TRUE(place.settle(kNavFile));
    }

    const int saves = stressRun() ? row.stressSaves : row.saves;
    const int writerCount = stressRun() ? row.stressWriters : row.writers;
    const int nobodyWriters = stressRun() ? row.stressNobodyWriters : row.nobodyWriters;
    const unsigned limit = stressRun() ? 1800 : 120;
    SharedArray<SaveRecord> saveRecords(size_t(writerCount) * size_t(saves));
    const size_t readCapacity = stressRun() ? 4000000 : 400000;
    SharedArray<ReadRecord> readRecords(readCapacity);
    SharedArray<ReaderSlots> shared(1);
    ASSERT_TRUE(saveRecords.isValid() && readRecords.isValid() && shared.isValid());
    StartSignal start;
    ASSERT_TRUE(start.isValid());

    const auto asAccount = [&](bool asNobody, const std::function<int()>& body) {
        return [&nobody, asNobody, body]() {
            shareTheCpus();
            if (asNobody && !becomeNobody(nobody))
                return 99;
            return body();
        };
    };
    const unsigned pause = row.medium == Medium::Tmpfs ? 2000 : 10000;
    std::vector<std::unique_ptr<Child>> writers, readers;
    for (int w = 1; w <= writerCount; ++w) {
        SaveRecord* records = &saveRecords[size_t(w - 1) * size_t(saves)];
        writers.push_back(
            std::make_unique<Child>(limit, asAccount(w <= nobodyWriters, [&, w, records]() {
                                        return writerBody(w, saves, pause, records, start);
                                    })));
        ASSERT_TRUE(writers.back()->started());
    }
    for (int r = 0; r < row.readers; ++r) {
        readers.push_back(std::make_unique<Child>(
            limit, asAccount(r < row.nobodyReaders, [&]() {
                return readerBody(&readRecords[0], readCapacity, shared[0], start);
            })));
        ASSERT_TRUE(readers.back()->started());
    }
    const qint64 began = monotonicNow();
    start.release();
    std::vector<int> writerCodes, readerCodes;
    for (auto& writer : writers)
        writerCodes.push_back(writer->wait());
    shared[0].stop.store(1);
    for (auto& reader : readers)
        readerCodes.push_back(reader->wait());
    const qint64 ended = monotonicNow();

    // The file as it stands at the end is one more load.
    std::vector<ReadRecord> loads(
        &readRecords[0],
        &readRecords[0] + std::min<size_t>(size_t(shared[0].count.load()), readCapacity));
    const size_t readerLoads = loads.size();
    int finalContent = kNoStamp;
    {
        ReadRecord last;
        last.start = monotonicNow();
        CJsonOpt opt;
        last.end = monotonicNow();
        last.seen = finalContent = stampOf(opt.getButtonMap());
        last.buttons = int(opt.getButtonMap().size());
        loads.push_back(last);
    }
    const Figures figures =
        Timeline(std::vector<SaveRecord>(&saveRecords[0], &saveRecords[0] + saveRecords.size()),
                 loads)
            .check(finalContent);
    std::printf("%s on %s (%s), %d writers (%d as nobody) x %d saves, %d readers, %.1f s: %s\n",
                row.name, base.toStdString().c_str(), fileSystem.c_str(), writerCount,
                nobodyWriters, saves, row.readers, secondsOf(ended - began),
                describe(figures).c_str());

    for (size_t i = 0; i < writerCodes.size(); ++i)
        EXPECT_EQ(writerCodes[i], 0) << "writer " << i + 1 << " " << describeExit(writerCodes[i]);
    for (size_t i = 0; i < readerCodes.size(); ++i)
        EXPECT_EQ(readerCodes[i], 0) << "reader " << i << " " << describeExit(readerCodes[i]);
    EXPECT_EQ(figures.saves, writerCount * saves);
    EXPECT_EQ(figures.falseSaves, 0) << "a save under contention gave up";
    EXPECT_EQ(figures.backInTime, 0)
        << "a load saw an older file than one that a save that had returned true, or an "
           "earlier load, had seen";
    EXPECT_EQ(figures.undoneSaves, 0) << "a save that returned true was undone";
    EXPECT_EQ(figures.unloaded, 0) << "a load found no file, or one no save wrote";
    EXPECT_EQ(figures.torn, 0) << "a load saw buttons of more than one save";
    EXPECT_EQ(figures.fromTheFuture, 0);
    EXPECT_EQ(figures.sawFalseSaves, 0) << "a load saw the content of a save that returned false";
    EXPECT_GE(readerLoads, size_t(saves)) << "the readers loaded too little to tell";
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(place.path(kButtonFile))).isObject());
}

// The table: tmpfs and disk, root alone and root beside nobody in the shared
// layout. The long run (NAVCONFIG_STRESS=1) takes 14 writers x 1,000 saves,
// and 12 x 1,000 where 6 of them are nobody.
const SaverCase kSaverCases[] = {
    {"TmpfsRootOnly", Medium::Tmpfs, Layout::RootOnly, 12, 0, 1, 0, 100, 14, 0, 1000},
    {"TmpfsRootAndNobody", Medium::Tmpfs, Layout::SharedGroup, 12, 3, 2, 1, 100, 12, 6, 1000},
    {"DiskRootOnly", Medium::Disk, Layout::RootOnly, 12, 0, 1, 0, 100, 14, 0, 1000},
    {"DiskRootAndNobody", Medium::Disk, Layout::SharedGroup, 12, 3, 2, 1, 100, 12, 6, 1000},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ConcurrentSavers, ::testing::ValuesIn(kSaverCases),
                         [](const ::testing::TestParamInfo<SaverCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A lock that is never let go.

enum LockedFiles { kButtonFileLocked = 1, kNavFileLocked = 2, kBothLocked = 3 };

enum class Held {
    Throughout, // for the construction and the save
    DuringConstruction, // let go once the construction has returned
};

struct LockCase
{
    const char* label;
    int files;
    int operation; // LOCK_SH or LOCK_EX
    Held held;
    // The host saves copies of the object's maps with one more button and
    // entry, as a host that keeps maps of its own does; else the object's
    // own maps, as they were loaded.
    bool savesACopy = false;
};

// What a row's process measured.
struct LockResult
{
    qint64 construction = -1;
    qint64 save = -1;
    bool saved = false;
    bool buttonsLoaded = false; // the construction loaded the button file whole
    bool navLoaded = false;
    bool ran = false;
};

// What became of a locked file's content.
enum class Fate { Stands, KeptBeside, Lost };

const char* describeFate(Fate fate)
{
    switch (fate) {
    case Fate::Stands: return "stands";
    case Fate::KeptBeside: return "was replaced, its bytes kept beside it";
    case Fate::Lost: return "was replaced with less, its bytes lost";
    }
    return "?";
}

void PrintTo(Fate fate, std::ostream* out)
{
    *out << describeFate(fate);
}

// Whether a file in dir whose name starts with prefix holds bytes.
bool anyCopyHolds(const QString& dir, const QString& prefix, const QByteArray& bytes)
{
    const QStringList names =
        QDir(dir).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
        return readFile(dir + QLatin1Char('/') + name) == bytes;
    });
}

// Takes the locks and holds them until told to let go: the end of release,
// or the end of the row's process.
int holdLocks(const ConfigDir& dir, const LockCase& row, int ready, int release)
{
    std::vector<int> fds;
    for (const QString& name : {kButtonFile, kNavFile}) {
        if (!(row.files & (name == kButtonFile ? kButtonFileLocked : kNavFileLocked)))
            continue;
        const int fd = ::open(QFile::encodeName(dir.path(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, row.operation) != 0)
            return 90;
        fds.push_back(fd);
    }
    if (::write(ready, "r", 1) != 1)
        return 91;
    char byte;
    while (::read(release, &byte, 1) < 0 && errno == EINTR) { }
    return 0;
}

// A reader that takes a lock on a configuration file and keeps it, shared
// or exclusive, costs a construction at most its deadline of 10 s, for both
// files together, and a save as much; neither hangs. A load that gave up on
// a file because of the lock leaves the object without that file's content,
// and no save may then replace the file with less: the file stands, or its
// bytes are kept beside it first. The rows run side by side, as each mostly
// waits.
TEST(LockHeldForEver, ConstructionAndSaveGiveUpInTimeAndKeepTheFile)
{
    const LockCase cases[] = {
        {"a shared lock on the button group file", kButtonFileLocked, LOCK_SH, Held::Throughout},
        {"an exclusive lock on the button group file", kButtonFileLocked, LOCK_EX,
         Held::Throughout},
        {"an exclusive lock on the navigation file", kNavFileLocked, LOCK_EX, Held::Throughout},
        {"shared locks on both files", kBothLocked, LOCK_SH, Held::Throughout},
        {"exclusive locks on both files", kBothLocked, LOCK_EX, Held::Throughout},
        {"an exclusive lock on the button group file, let go before the save", kButtonFileLocked,
         LOCK_EX, Held::DuringConstruction},
        {"an exclusive lock on the navigation file, let go before the save", kNavFileLocked,
         LOCK_EX, Held::DuringConstruction},
        {"exclusive locks on both files, let go before the save", kBothLocked, LOCK_EX,
         Held::DuringConstruction},
        {"an exclusive lock on the button group file, let go before a save of a copy",
         kButtonFileLocked, LOCK_EX, Held::DuringConstruction, true},
        {"an exclusive lock on the navigation file, let go before a save of a copy", kNavFileLocked,
         LOCK_EX, Held::DuringConstruction, true},
    };
    const size_t rows = sizeof cases / sizeof cases[0];

    // Each row's files, as a host saved them: 50 buttons and a separator
    // path, 30 entries under a "configure" object.
    std::vector<std::unique_ptr<ConfigDir>> dirs;
    QByteArray buttonBytes, navBytes;
    std::string buttonsText, navText;
    for (size_t i = 0; i < rows; ++i) {
        dirs.push_back(std::make_unique<ConfigDir>());
        dirs.back()->write(kNavFile, R"({"configure": {"keep": true}})");
        CJsonOpt opt;
        opt.getSeparatorPath() = QStringLiteral(":/icons/separator.png");
        ASSERT_TRUE(opt.saveButtonJson(manyButtons(50, QStringLiteral("kept"))));
        NavMap nav;
        for (int top = 0; top < 3; ++top) {
            nav[-1].append(qMakePair(top * 10, makeNode(QStringLiteral("条目 %1").arg(top))));
            for (int child = 1; child < 10; ++child)
                nav[top * 10].append(
                    qMakePair(top * 10 + child,
                              makeNode(QStringLiteral("子条目 %1.%2").arg(top).arg(child))));
        }
        ASSERT_TRUE(opt.saveNavJson(nav));
        CJsonOpt loaded;
        buttonBytes = dirs.back()->read(kButtonFile);
        navBytes = dirs.back()->read(kNavFile);
        buttonsText = records::loadedButtons(loaded.getSeparatorPath(), loaded.getButtonMap());
        navText = records::loadedNav(loaded.getNavMap());
    }

    SharedArray<LockResult> results(rows);
    ASSERT_TRUE(results.isValid());
    std::vector<std::unique_ptr<Child>> children;
    for (size_t i = 0; i < rows; ++i) {
        const LockCase& row = cases[i];
        const ConfigDir& dir = *dirs[i];
        LockResult& result = results[i];
        children.push_back(std::make_unique<Child>(120, [&]() {
            testhost::setModuleDir((dir.root() + QStringLiteral("/a/b")).toStdString());
            int ready[2], release[2];
            if (::pipe(ready) != 0 || ::pipe(release) != 0)
                return 80;
            auto holder = std::make_unique<Child>(150, [&]() {
                ::close(release[1]);
                return holdLocks(dir, row, ready[1], release[0]);
            });
            ::close(release[0]);
            char byte;
            if (::read(ready[0], &byte, 1) != 1)
                return 81;
            const auto letGo = [&]() {
                ::close(release[1]);
                return holder->wait();
            };

            qint64 start = monotonicNow();
            CJsonOpt opt;
            result.construction = monotonicNow() - start;
            result.buttonsLoaded =
                records::loadedButtons(opt.getSeparatorPath(), opt.getButtonMap()) == buttonsText;
            result.navLoaded = records::loadedNav(opt.getNavMap()) == navText;
            if (row.held == Held::DuringConstruction && letGo() != 0)
                return 82;
            start = monotonicNow();
            if (row.savesACopy) {
                ButtonMap buttons = opt.getButtonMap();
                buttons.insert(QStringLiteral("m_added"), makeNode(QStringLiteral("added")));
                NavMap nav = opt.getNavMap();
                nav[-1].append(qMakePair(1000, makeNode(QStringLiteral("added"))));
                result.saved = opt.saveJson(buttons, nav);
            } else {
                result.saved = opt.saveJson(opt.getButtonMap(), opt.getNavMap());
            }
            result.save = monotonicNow() - start;
            result.ran = true;
            if (row.held == Held::Throughout && letGo() != 0)
                return 82;
            return 0;
        }));
    }
    std::vector<int> codes;
    for (auto& child : children)
        codes.push_back(child->wait());

    const qint64 deadline = qint64(15) * 1000000000;
    for (size_t i = 0; i < rows; ++i) {
        const LockCase& row = cases[i];
        const LockResult& result = results[i];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(codes[i], 0) << describeExit(codes[i]);
        if (!result.ran) {
            ADD_FAILURE() << "the row did not get to its save";
            continue;
        }
        // What the files hold now, with every lock let go.
        const ConfigDir& dir = *dirs[i];
        testhost::setModuleDir((dir.root() + QStringLiteral("/a/b")).toStdString());
        // A file that a save of a copy wrote holds the button or entry that
        // the copy added beside what it held; what it held is what counts.
        CJsonOpt after;
        after.getButtonMap().remove(QStringLiteral("m_added"));
        QList<QPair<int, ST_NODE>>& top = after.getNavMap()[-1];
        if (!top.isEmpty() && top.last().second.name == QLatin1String("added"))
            top.removeLast();
        const bool buttonsStand =
            records::loadedButtons(after.getSeparatorPath(), after.getButtonMap()) == buttonsText;
        const bool navStands = records::loadedNav(after.getNavMap()) == navText;
        const auto fate = [&](bool stands, const QString& name, const QByteArray& bytes) {
            if (stands)
                return Fate::Stands;
            return anyCopyHolds(dir.modelDir(), name + QStringLiteral(".broken"), bytes)
                       ? Fate::KeptBeside
                       : Fate::Lost;
        };
        const Fate buttonFate = fate(buttonsStand, kButtonFile, buttonBytes);
        const Fate navFate = fate(navStands, kNavFile, navBytes);
        std::printf("%s: construction %.2f s (button group file %s, navigation file %s), "
                    "saveJson %s in %.2f s; the button group file %s, the navigation file %s\n",
                    row.label, secondsOf(result.construction),
                    result.buttonsLoaded ? "loaded" : "not loaded",
                    result.navLoaded ? "loaded" : "not loaded", result.saved ? "true" : "false",
                    secondsOf(result.save), describeFate(buttonFate), describeFate(navFate));
        EXPECT_LT(result.construction, deadline) << "the construction waited too long";
        EXPECT_LT(result.save, deadline) << "saveJson waited too long";
        // Giving up on a file at once would lose every load that meets a
        // save of another process: a file that was not loaded was waited for.
        const bool gaveUp = ((row.files & kButtonFileLocked) && !result.buttonsLoaded) ||
                            ((row.files & kNavFileLocked) && !result.navLoaded);
        if (gaveUp) {
            EXPECT_GE(result.construction, qint64(1000000000))
                << "a locked file was given up without waiting";
        }
        EXPECT_TRUE(result.buttonsLoaded || (row.files & kButtonFileLocked))
            << "an unlocked file was not loaded";
        EXPECT_TRUE(result.navLoaded || (row.files & kNavFileLocked))
            << "an unlocked file was not loaded";
        EXPECT_NE(buttonFate, Fate::Lost)
            << "the button group file was replaced with less, and its bytes are nowhere";
        EXPECT_NE(navFate, Fate::Lost)
            << "the navigation file was replaced with less, and its bytes are nowhere";
    }
}

} // namespace

// The calls that put a file at a name, the test program's own so that the
// library's calls reach them (the program exports them): each pauses after
// the real call where the process asked for it.
extern "C" {

int renameat2(int oldDir, const char* oldName, int newDir, const char* newName,
              unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = realFunction<Rename>("renameat2");
    const int result = real(oldDir, oldName, newDir, newName, flags);
    pauseAfterNaming();
    return result;
}

int renameat(int oldDir, const char* oldName, int newDir, const char* newName) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = realFunction<Rename>("renameat");
    const int result = real(oldDir, oldName, newDir, newName);
    pauseAfterNaming();
    return result;
}

int rename(const char* oldName, const char* newName) noexcept
{
    using Rename = int (*)(const char*, const char*);
    static const Rename real = realFunction<Rename>("rename");
    const int result = real(oldName, newName);
    pauseAfterNaming();
    return result;
}

int linkat(int oldDir, const char* oldName, int newDir, const char* newName, int flags) noexcept
{
    using Link = int (*)(int, const char*, int, const char*, int);
    static const Link real = realFunction<Link>("linkat");
    const int result = real(oldDir, oldName, newDir, newName, flags);
    pauseAfterNaming();
    return result;
}

} // extern "C"
