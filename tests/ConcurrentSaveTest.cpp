// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonDocument>

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

// Several hosts, or several objects of one host, may load and save the same
// files at the same time. Each save must succeed as if it were alone, and
// each load must see one save's whole content.

namespace {

// Saves of each file (or loads) per worker; NAVCONFIG_CONCURRENCY_TRIALS
// sets another number for a longer run.
int trials()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("NAVCONFIG_CONCURRENCY_TRIALS", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 300;
}

// count entries in groups of ten: a top-level entry and nine below it.
NavMap manyEntries(int count, const QString& tag)
{
    NavMap nav;
    int id = 0;
    while (id < count) {
        const int topId = id++;
        nav[-1].append(
            qMakePair(topId, makeNode(QStringLiteral("条目 %1 %2").arg(topId).arg(tag))));
        for (int child = 0; child < 9 && id < count; ++child) {
            ST_NODE node = makeNode(QStringLiteral("子条目 %1 %2").arg(id).arg(tag));
            node.url = QStringLiteral("https://intranet.example.com/pages/%1").arg(id);
            nav[topId].append(qMakePair(id++, node));
        }
    }
    return nav;
}

int entryCount(const NavMap& nav)
{
    int count = 0;
    for (const auto& list : nav)
        count += list.size();
    return count;
}

// What a worker counted.
struct Tally
{
    int buttonSaves = 0;
    int failedButtonSaves = 0;
    int navSaves = 0;
    int failedNavSaves = 0;
    int loads = 0;
    int firstContent = 0;
    int secondContent = 0;
    int tornLoads = 0;
};

std::string describe(const Tally& tally)
{
    std::string out;
    if (tally.buttonSaves > 0)
        out += std::to_string(tally.failedButtonSaves) + " of " +
               std::to_string(tally.buttonSaves) + " button group saves failed; ";
    if (tally.navSaves > 0)
        out += std::to_string(tally.failedNavSaves) + " of " + std::to_string(tally.navSaves) +
               " navigation saves failed; ";
    if (tally.loads > 0)
        out += std::to_string(tally.loads) + " loads: " + std::to_string(tally.firstContent) +
               " of the first content, " + std::to_string(tally.secondContent) +
               " of the second, " + std::to_string(tally.tornLoads) + " of neither; ";
    return out.empty() ? "nothing done" : out.substr(0, out.size() - 2);
}

// A child process that runs body within a time limit and sends its tallies
// back through a pipe. A worker that is never waited for is killed.
class Worker
{
public:
    Worker(unsigned seconds, const std::function<std::vector<Tally>()>& body)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            ::alarm(seconds);
            const std::vector<Tally> tallies = body();
            const auto* bytes = reinterpret_cast<const char*>(tallies.data());
            size_t left = tallies.size() * sizeof(Tally);
            while (left > 0) {
                const ssize_t done = ::write(fds[1], bytes, left);
                if (done <= 0)
                    ::_exit(96);
                bytes += done;
                left -= size_t(done);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        if (m_pid < 0)
            ::close(fds[0]);
        else
            m_fd = fds[0];
    }
    ~Worker()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            std::vector<Tally> ignored;
            wait(ignored);
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The exit code as runInChild gives it, and what the worker sent.
    int wait(std::vector<Tally>& tallies)
    {
        if (m_pid <= 0)
            return -1;
        QByteArray received;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(m_fd, buffer, sizeof buffer)) != 0) {
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                break;
            received.append(buffer, int(count));
        }
        ::close(m_fd);
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        tallies.resize(size_t(received.size()) / sizeof(Tally));
        std::memcpy(tallies.data(), received.constData(), tallies.size() * sizeof(Tally));
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

// A worker that saves its own maps: the button group file, then the
// navigation file, so that workers started together save the same file at
// the same time.
Tally saveInTurns(const ButtonMap& buttons, const NavMap& nav, int saves)
{
    Tally tally;
    CJsonOpt opt;
    for (int i = 0; i < saves; ++i) {
        ++tally.buttonSaves;
        tally.failedButtonSaves += opt.saveButtonJson(buttons) ? 0 : 1;
    }
    for (int i = 0; i < saves; ++i) {
        ++tally.navSaves;
        tally.failedNavSaves += opt.saveNavJson(nav) ? 0 : 1;
    }
    return tally;
}

// Whether the writer is told to stop: its end of the pipe readable or
// closed.
bool toldToStop(int fd)
{
    pollfd polled = {fd, POLLIN, 0};
    return ::poll(&polled, 1, 0) != 0;
}

} // namespace

class ConcurrentSave : public ::testing::Test
{
protected:
    ConfigDir dir;
};

// Hosts that save the same files at once each get a save that succeeds,
// whether they are processes or threads with an object each, and the files
// end up as one of them wrote them, whole.
TEST_F(ConcurrentSave, SavesAtTheSameTimeAllSucceed)
{
    const int saves = trials();
    const ButtonMap buttons[] = {manyButtons(1000, "first"), manyButtons(1000, "second")};
    const NavMap nav[] = {manyEntries(1000, "first"), manyEntries(1000, "second")};
    struct ConcurrencyCase
    {
        const char* label;
        bool threads; // else processes
    };
    const ConcurrencyCase cases[] = {
        {"two processes, an object each", false},
        {"two threads of one process, an object each", true},
    };
    for (const ConcurrencyCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, "{}");
        here.write(kNavFile, R"({"configure": {"keep": true}})");
        {
            CJsonOpt opt;
            ASSERT_TRUE(opt.saveButtonJson(buttons[0]));
            ASSERT_TRUE(opt.saveNavJson(nav[0]));
        }
        for (const QString& name : {kButtonFile, kNavFile})
            ASSERT_GT(here.read(name).size(), 200 * 1024) << "the files are meant to be large";

        std::vector<Tally> tallies;
        if (row.threads) {
            Worker worker(60, [&]() {
                std::vector<Tally> counted(2);
                std::thread first([&]() { counted[0] = saveInTurns(buttons[0], nav[0], saves); });
                std::thread second([&]() { counted[1] = saveInTurns(buttons[1], nav[1], saves); });
                first.join();
                second.join();
                return counted;
            });
            const int code = worker.wait(tallies);
            ASSERT_EQ(code, 0) << describeExit(code);
        } else {
            Worker first(
                60, [&]() { return std::vector<Tally>{saveInTurns(buttons[0], nav[0], saves)}; });
            Worker second(
                60, [&]() { return std::vector<Tally>{saveInTurns(buttons[1], nav[1], saves)}; });
            std::vector<Tally> more;
            const int firstCode = first.wait(tallies);
            const int secondCode = second.wait(more);
            ASSERT_EQ(firstCode, 0) << describeExit(firstCode);
            ASSERT_EQ(secondCode, 0) << describeExit(secondCode);
            tallies.insert(tallies.end(), more.begin(), more.end());
        }
        ASSERT_EQ(tallies.size(), 2u);
        for (size_t i = 0; i < tallies.size(); ++i) {
            SCOPED_TRACE("worker " + std::to_string(i) + ": " + describe(tallies[i]));
            EXPECT_EQ(tallies[i].buttonSaves, saves);
            EXPECT_EQ(tallies[i].navSaves, saves);
            EXPECT_EQ(tallies[i].failedButtonSaves, 0);
            EXPECT_EQ(tallies[i].failedNavSaves, 0);
        }

        for (const QString& name : {kButtonFile, kNavFile}) {
            const QByteArray bytes = here.read(name);
            EXPECT_FALSE(QJsonDocument::fromJson(bytes).isNull())
                << name.toStdString() << " is not whole: " << bytes.size() << " bytes";
        }
        CJsonOpt reloaded;
        EXPECT_EQ(reloaded.getButtonMap().size(), 1000);
        EXPECT_EQ(entryCount(reloaded.getNavMap()), 1000);
    }
}

// A file with a second name is saved in place, so a load that reads it
// while a save writes could see part of each content. A load must see the
// whole content of one save: never a mix, a cut file, or nothing.
TEST_F(ConcurrentSave, ALoadDuringAnInPlaceSaveSeesOneWholeContent)
{
    const int loads = trials();
    const ButtonMap buttons[] = {manyButtons(2000, "first"), manyButtons(1000, "second")};
    const NavMap nav[] = {manyEntries(2000, "first"), manyEntries(1000, "second")};
    const int counts[] = {2000, 1000};
    struct TornCase
    {
        const char* label;
        bool buttons;
    };
    const TornCase cases[] = {
        {"the button group file", true},
        {"the navigation file", false},
    };
    for (const TornCase& row : cases) {
        SCOPED_TRACE(row.label);
        ConfigDir here;
        here.write(kButtonFile, "{}");
        here.write(kNavFile, R"({"configure": {"keep": true}})");
        const QString file = row.buttons ? kButtonFile : kNavFile;
        const QString secondName = here.root() + "/" + file + ".link";
        ASSERT_EQ(::link(QFile::encodeName(here.path(file)).constData(),
                         QFile::encodeName(secondName).constData()),
                  0);
        const auto save = [&](CJsonOpt& opt, int which) {
            return row.buttons ? opt.saveButtonJson(buttons[which]) : opt.saveNavJson(nav[which]);
        };
        {
            CJsonOpt opt;
            ASSERT_TRUE(save(opt, 0));
        }

        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        Worker writer(60, [&]() {
            ::close(stop[1]);
            Tally tally;
            CJsonOpt opt;
            for (int which = 1; !toldToStop(stop[0]); which = 1 - which) {
                ++(row.buttons ? tally.buttonSaves : tally.navSaves);
                if (!save(opt, which))
                    ++(row.buttons ? tally.failedButtonSaves : tally.failedNavSaves);
            }
            return std::vector<Tally>{tally};
        });
        ::close(stop[0]);
        Worker reader(60, [&]() {
            ::close(stop[1]);
            Tally tally;
            for (int i = 0; i < loads; ++i) {
                CJsonOpt opt;
                const int count =
                    row.buttons ? opt.getButtonMap().size() : entryCount(opt.getNavMap());
                ++tally.loads;
                if (count == counts[0])
                    ++tally.firstContent;
                else if (count == counts[1])
                    ++tally.secondContent;
                else
                    ++tally.tornLoads;
            }
            return std::vector<Tally>{tally};
        });
        std::vector<Tally> read, written;
        const int readerCode = reader.wait(read);
        ::close(stop[1]);
        const int writerCode = writer.wait(written);
        ASSERT_EQ(readerCode, 0) << describeExit(readerCode);
        ASSERT_EQ(writerCode, 0) << describeExit(writerCode);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(written.size(), 1u);
        std::printf("%s: the writer: %s; the reader: %s\n", row.label, describe(written[0]).c_str(),
                    describe(read[0]).c_str());
        EXPECT_EQ(read[0].loads, loads);
        EXPECT_EQ(read[0].tornLoads, 0) << describe(read[0]);
        EXPECT_EQ(written[0].failedButtonSaves + written[0].failedNavSaves, 0)
            << describe(written[0]);

        // The saves were made in place: both names are still one file.
        struct stat info = {}, other = {};
        ASSERT_EQ(::stat(QFile::encodeName(here.path(file)).constData(), &info), 0);
        ASSERT_EQ(::stat(QFile::encodeName(secondName).constData(), &other), 0);
        EXPECT_EQ(info.st_ino, other.st_ino);
        EXPECT_EQ(info.st_nlink, 2u);
        EXPECT_FALSE(QJsonDocument::fromJson(here.read(file)).isNull());
    }
}
