// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QElapsedTimer>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that SIGKILL during a save never leaves a configuration file damaged. For each of the two
// files, the test saves two large contents, A and B, through the library and keeps the resulting
// bytes as references. It then forks children that overwrite the file without pause, kills each
// after a random delay, and compares what is left with both references. largeNav supplies the
// navigation content: 2000 top entries under key -1, each with nine children under its own id,
// 20,000 nodes in all.
NavMap largeNav(const QString& tag)
{
    NavMap nav;
    int id = 0;
    for (int top = 0; top < 2000; ++top) {
        const int topId = id++;
        nav[-1].append(
            qMakePair(topId, makeNode(QStringLiteral("条目 %1 %2").arg(topId).arg(tag))));
        for (int child = 0; child < 9; ++child) {
            ST_NODE node = makeNode(QStringLiteral("子条目 %1 %2").arg(id).arg(tag));
            node.url = QStringLiteral("https://intranet.example.com/pages/%1").arg(id);
            nav[topId].append(qMakePair(id++, node));
        }
    }
    return nav;
}

// Tallies over all trials of one file. oldContent counts finds of A and newContent finds of B,
// whichever was there when the trial began.
struct Outcome
{
    int oldContent = 0;
    int newContent = 0;
    int strayTemporaryFiles = 0;
};

// Kills per file; NAVCONFIG_KILL_TRIALS sets another number for a longer run.
int killTrials()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("NAVCONFIG_KILL_TRIALS", &ok);
    // An unset, non-numeric, zero or negative value falls back to 200.
    return ok && fromEnvironment > 0 ? fromEnvironment : 200;
}

} // namespace

using KillDuringSave = ConfigTest;

// A save killed at any moment leaves the file whole: the content of the save
// before or of the save being made, never a mix, a cut or an empty file.
TEST_F(KillDuringSave, KillingASaveAtAnyMomentLeavesAWholeFile)
{
    const int trials = killTrials();
    std::mt19937 random(20261222);

    for (const QString& file : {kButtonFile, kNavFile}) {
        SCOPED_TRACE(file.toStdString());
        const bool buttons = file == kButtonFile;
        dir.write(kNavFile, "{\"configure\": {\"keep\": true}}");
        dir.write(kButtonFile, "{}");
        CJsonOpt opt;
        const ButtonMap buttonsA = manyButtons(20000, "A"), buttonsB = manyButtons(20000, "B");
        const NavMap navA = largeNav("A"), navB = largeNav("B");
        auto save = [&](bool first) {
            return buttons ? opt.saveButtonJson(first ? buttonsA : buttonsB)
                           : opt.saveNavJson(first ? navA : navB);
        };

        // B goes first so that A is on disk when the first child starts, and that child's first
        // save, also B, changes the file.
        ASSERT_TRUE(save(false));
        const QByteArray bytesB = dir.read(file);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(save(true));
        const qint64 saveMicroseconds = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
        const QByteArray bytesA = dir.read(file);
        ASSERT_GT(bytesA.size(), 2 * 1024 * 1024) << "the maps are meant to take several MB";
        // The range spans about two saves: if one took 30 ms, delays run from 0 to 60 ms, so kills
        // can also land in the child's second save.
        std::uniform_int_distribution<qint64> killAfter(0, 2 * saveMicroseconds);

        Outcome outcome;
        for (int trial = 0; trial < trials; ++trial) {
            const pid_t child = ::fork();
            if (child == 0) {
                // The child never leaves this loop, so it cannot run on into the parent's checks.
                for (bool first = false;; first = !first)
                    save(first);
            }
            // A failed fork must stop here: kill with pid -1 would signal every process this one
            // may signal.
            ASSERT_GT(child, 0);
            ::usleep(useconds_t(killAfter(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);

            const QByteArray now = dir.read(file);
            if (now == bytesA)
                ++outcome.oldContent;
            else if (now == bytesB)
                ++outcome.newContent;
            else
                ADD_FAILURE() << "trial " << trial << ": the file holds " << now.size()
                              << " bytes of neither save";
            // A save killed before its rename leaves its temporary file; the
            // next save does not depend on it.
            for (const QString& name : dir.entries()) {
                // Removing the leftovers keeps a later trial from counting them again.
                if (name != kButtonFile && name != kNavFile) {
                    ++outcome.strayTemporaryFiles;
                    QFile::remove(dir.path(name));
                }
            }
        }
        std::printf("%s: %d kills, %d left the earlier content, %d the later one, %d left a "
                    "temporary file beside it\n",
                    qPrintable(file), trials, outcome.oldContent, outcome.newContent,
                    outcome.strayTemporaryFiles);
        EXPECT_EQ(outcome.oldContent + outcome.newContent, trials);
    }
}
