// SPDX-License-Identifier: MIT
// Load and save costs of navconfig as a host sees them, one size of files
// per process, against what a host would pay without the library and
// against the floor that any loader of these files pays:
//
//   navconfig_bench --size=N [--rows] [Google Benchmark flags]
//   navconfig_bench --first=construct|qt_parse|qt_walk MODULE_DIR
//
// Baselines: Qt's read and parse of both files (QFile::readAll and
// QJsonDocument::fromJson), and the same followed by the walk of both
// documents into the same maps that a host would write without the library
// (tests/support's Qt loader). Floor rows: reading the bytes (open, read,
// close), simdjson's parse of bytes already read with one parser whose
// buffers are kept from one iteration to the next, and building and
// freeing the same maps from text already decoded to UTF-8; the summary
// adds the three up. Saves change one record before each save, so that
// every save writes a new text, against QJsonDocument::toJson() written
// through QSaveFile; on disk, the baseline with the directory's fsync
// that navconfig's saves add is a row of its own.
//
// Only the files of size N are generated in the process: a corpus of
// another size in the same heap would change where the allocator finds
// room. Every timed iteration ends with an allocation and free of 64 KiB,
// on every side alike, which makes glibc merge what the iteration freed:
// each side pays its own frees. The faults counter is the minor page
// faults per iteration.
//
// --first times only the first operation of a fresh process: the summary
// starts such processes in pairs (navconfig, then Qt, alternately first),
// for the first construction against Qt's first read and parse.
//
// The files lie in /dev/shm where it exists; NAVCONFIG_BENCH_ON_DISK=1
// puts them in the temporary directory instead. --rows prints the summary
// rows only, prefixed for scripts/bench.sh, which merges them across sizes.

#include "Corpus.h"

#include "Fields_p.h"
#include "QtLoad.h"
#include "TestHost.h"
#include <CJsonOpt.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString buttonFile()
{
    return buttonFileOf(QString::fromStdString(testhost::moduleDir()));
}

QString navFile()
{
    return navFileOf(QString::fromStdString(testhost::moduleDir()));
}

// The bytes through QSaveFile, checked, committed: what a host that writes
// with Qt pays at the least.
bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Ends a timed iteration: a block larger than any small one makes glibc
// merge the blocks freed so far, on this iteration's time.
void payOwnFrees()
{
    void* block = std::malloc(64 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Minor page faults per iteration, from the faults before the first.
class FaultCounter
{
public:
    FaultCounter() : m_start(minorFaults()) { }
    void report(benchmark::State& state) const
    {
        state.counters["faults"] =
            benchmark::Counter(double(minorFaults() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    long m_start;
};

// --- Construction and its baselines -------------------------------------

void construct(benchmark::State& state)
{
    const FaultCounter faults;
    for (auto _ : state) {
        auto config = std::make_unique<CJsonOpt>();
        benchmark::DoNotOptimize(config->getNavMap());
        config.reset();
        payOwnFrees();
    }
    faults.report(state);
}

void qtParse(benchmark::State& state)
{
    const FaultCounter faults;
    for (auto _ : state) {
        auto buttons =
            std::make_unique<QJsonDocument>(QJsonDocument::fromJson(readAll(buttonFile())));
        auto nav = std::make_unique<QJsonDocument>(QJsonDocument::fromJson(readAll(navFile())));
        benchmark::DoNotOptimize(*buttons);
        benchmark::DoNotOptimize(*nav);
        buttons.reset();
        nav.reset();
        payOwnFrees();
    }
    faults.report(state);
}

void qtWalk(benchmark::State& state)
{
    const FaultCounter faults;
    for (auto _ : state) {
        auto buttons = std::make_unique<qtload::Buttons>(qtload::buttonFile(readAll(buttonFile())));
        auto nav = std::make_unique<qtload::Navigation>(qtload::navigationFile(readAll(navFile())));
        benchmark::DoNotOptimize(buttons->buttons);
        benchmark::DoNotOptimize(nav->nav);
        buttons.reset();
        nav.reset();
        payOwnFrees();
    }
    faults.report(state);
}

// --- The floor ------------------------------------------------------------

// Open, size, read, close: the bytes and nothing else.
QByteArray rawRead(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    ::fstat(fd, &info);
    QByteArray bytes(int(info.st_size), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count <= 0)
            break;
        filled += count;
    }
    ::close(fd);
    return bytes;
}

void floorRead(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray buttons = rawRead(buttonFile());
        QByteArray nav = rawRead(navFile());
        benchmark::DoNotOptimize(buttons.data());
        benchmark::DoNotOptimize(nav.data());
        buttons.clear();
        nav.clear();
        payOwnFrees();
    }
}

// simdjson's parse alone: the bytes read and padded once, one parser whose
// buffers, sized once, serve every iteration.
void floorParse(benchmark::State& state)
{
    const simdjson::padded_string buttons(readAll(buttonFile()).toStdString());
    const simdjson::padded_string nav(readAll(navFile()).toStdString());
    simdjson::dom::parser parser;
    if (parser.allocate(std::max(buttons.size(), nav.size())) != simdjson::SUCCESS)
        state.SkipWithError("simdjson could not allocate");
    for (auto _ : state) {
        for (const simdjson::padded_string* bytes : {&buttons, &nav}) {
            simdjson::dom::element root;
            if (parser.parse(*bytes).get(root) != simdjson::SUCCESS)
                state.SkipWithError("simdjson rejected a file");
            benchmark::DoNotOptimize(root);
        }
        payOwnFrees();
    }
}

// A record as UTF-8 text and numbers, ready to be built into an ST_NODE:
// its texts lie one after another in one block, in the order they are
// built, as a parser's string buffer holds them.
struct DecodedRecord
{
    int id = 0;
    QPair<int, int> key; // a button's key: offset and size in the block
    QPair<int, int> texts[navconfig::kFieldCount];
    int numbers[navconfig::kFieldCount] = {};
};

QPair<int, int> append(std::string& block, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QPair<int, int> at(int(block.size()), int(bytes.size()));
    block.append(bytes.constData(), size_t(bytes.size()));
    return at;
}

DecodedRecord decode(std::string& block, const ST_NODE& node)
{
    DecodedRecord record;
    for (int i = 0; i < navconfig::kFieldCount; ++i) {
        const navconfig::Field& field = navconfig::kFields[i];
        if (field.text)
            record.texts[i] = append(block, node.*field.text);
        else
            record.numbers[i] = node.*field.number;
    }
    return record;
}

QString textAt(const std::string& block, QPair<int, int> at)
{
    return QString::fromUtf8(block.data() + at.first, at.second);
}

void build(ST_NODE& node, const std::string& block, const DecodedRecord& record)
{
    for (int i = 0; i < navconfig::kFieldCount; ++i) {
        const navconfig::Field& field = navconfig::kFields[i];
        if (field.text)
            node.*field.text = textAt(block, record.texts[i]);
        else
            node.*field.number = record.numbers[i];
    }
}

// Building and freeing the same maps from text already decoded: what
// filling the maps costs whatever reads the files.
void floorMaps(benchmark::State& state)
{
    std::string block;
    std::vector<DecodedRecord> buttons;
    std::vector<DecodedRecord> entries;
    std::vector<std::pair<int, int>> lists; // parent id, entry count
    {
        CJsonOpt loaded;
        const auto& buttonMap = loaded.getButtonMap();
        for (auto it = buttonMap.constBegin(); it != buttonMap.constEnd(); ++it) {
            const QPair<int, int> key = append(block, it.key());
            buttons.push_back(decode(block, it.value()));
            buttons.back().key = key;
        }
        const auto& nav = loaded.getNavMap();
        for (auto it = nav.constBegin(); it != nav.constEnd(); ++it) {
            lists.emplace_back(it.key(), int(it.value().size()));
            for (const auto& entry : it.value()) {
                entries.push_back(decode(block, entry.second));
                entries.back().id = entry.first;
            }
        }
    }
    for (auto _ : state) {
        auto buttonMap = std::make_unique<QMap<QString, ST_NODE>>();
        for (const DecodedRecord& record : buttons) {
            const auto button =
                buttonMap->insert(buttonMap->constEnd(), textAt(block, record.key), ST_NODE());
            build(*button, block, record);
        }
        auto nav = std::make_unique<QMap<int, QList<QPair<int, ST_NODE>>>>();
        size_t next = 0;
        for (const auto& [parentId, count] : lists) {
            auto& list = *nav->insert(nav->constEnd(), parentId, QList<QPair<int, ST_NODE>>());
            list.reserve(count);
            for (int i = 0; i < count; ++i, ++next) {
                list.append(qMakePair(entries[next].id, ST_NODE()));
                build(list.last().second, block, entries[next]);
            }
        }
        benchmark::DoNotOptimize(*buttonMap);
        benchmark::DoNotOptimize(*nav);
        buttonMap.reset();
        nav.reset();
        payOwnFrees();
    }
}

// --- Saves after an edit --------------------------------------------------

// Changes the text of the first button and of the first entry, to one of
// two names by turn, so that each save writes other bytes than the file's.
void edit(CJsonOpt& config, int turn)
{
    const QString name = turn % 2 ? QStringLiteral("已改 Edited") : QStringLiteral("未改 Kept");
    auto& buttons = config.getButtonMap();
    if (!buttons.isEmpty())
        buttons.begin()->name = name;
    auto& nav = config.getNavMap();
    if (!nav.isEmpty() && !nav.begin()->isEmpty())
        nav.begin()->first().second.name = name;
}

void saveButtons(benchmark::State& state)
{
    CJsonOpt config;
    int turn = 0;
    for (auto _ : state) {
        edit(config, ++turn);
        if (!config.saveButtonJson(config.getButtonMap()))
            state.SkipWithError("saveButtonJson failed");
        payOwnFrees();
    }
}

void saveNav(benchmark::State& state)
{
    CJsonOpt config;
    int turn = 0;
    for (auto _ : state) {
        edit(config, ++turn);
        if (!config.saveNavJson(config.getNavMap()))
            state.SkipWithError("saveNavJson failed");
        payOwnFrees();
    }
}

void saveBoth(benchmark::State& state)
{
    CJsonOpt config;
    int turn = 0;
    for (auto _ : state) {
        edit(config, ++turn);
        if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
            state.SkipWithError("saveJson failed");
        payOwnFrees();
    }
}

void saveButtonsBaseline(benchmark::State& state)
{
    const QJsonDocument document = QJsonDocument::fromJson(readAll(buttonFile()));
    for (auto _ : state) {
        if (!saveBytes(buttonFile(), document.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

void saveNavBaseline(benchmark::State& state)
{
    const QJsonDocument document = QJsonDocument::fromJson(readAll(navFile()));
    for (auto _ : state) {
        if (!saveBytes(navFile(), document.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

void saveBothBaseline(benchmark::State& state)
{
    const QJsonDocument buttons = QJsonDocument::fromJson(readAll(buttonFile()));
    const QJsonDocument nav = QJsonDocument::fromJson(readAll(navFile()));
    for (auto _ : state) {
        if (!saveBytes(buttonFile(), buttons.toJson()) || !saveBytes(navFile(), nav.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

// What a save pays on top of QSaveFile's own flush to make its rename
// survive a power cut: the same save as the baseline, then the directory
// opened, synced and closed, which after the rename writes the
// directory's change to the disk.
void saveNavBaselineSynced(benchmark::State& state)
{
    const QJsonDocument document = QJsonDocument::fromJson(readAll(navFile()));
    const QByteArray dir = QFile::encodeName(QFileInfo(navFile()).absolutePath());
    for (auto _ : state) {
        if (!saveBytes(navFile(), document.toJson()))
            state.SkipWithError("write failed");
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            state.SkipWithError("cannot sync the directory");
        ::close(fd);
        payOwnFrees();
    }
}

// --- The first operation of a fresh process -------------------------------

int runFirst(const char* mode, const char* moduleDir)
{
    testhost::setModuleDir(moduleDir);
    const long faultsBefore = minorFaults();
    QElapsedTimer timer;
    timer.start();
    if (std::strcmp(mode, "construct") == 0) {
        auto config = std::make_unique<CJsonOpt>();
        benchmark::DoNotOptimize(config->getNavMap());
    } else if (std::strcmp(mode, "qt_parse") == 0) {
        auto buttons =
            std::make_unique<QJsonDocument>(QJsonDocument::fromJson(readAll(buttonFile())));
        auto nav = std::make_unique<QJsonDocument>(QJsonDocument::fromJson(readAll(navFile())));
        benchmark::DoNotOptimize(*buttons);
        benchmark::DoNotOptimize(*nav);
    } else {
        return 2;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("ns=%lld faults=%ld\n", static_cast<long long>(elapsed),
                minorFaults() - faultsBefore);
    return 0;
}

// --- The summary ----------------------------------------------------------

// Keeps the time of every repetition (ns per iteration) and the faults
// counter, by name and repetition, and prints as usual.
class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    explicit KeepingReporter(bool quiet) : m_quiet(quiet) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double perUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times[run.run_name.function_name][run.repetition_index] =
                run.GetAdjustedRealTime() / perUnit * 1e9;
            const auto counter = run.counters.find("faults");
            if (counter != run.counters.end())
                faults[run.run_name.function_name].push_back(counter->second.value);
        }
        if (!m_quiet)
            ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, std::map<int64_t, double>> times;
    std::map<std::string, std::vector<double>> faults;

private:
    bool m_quiet;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Paired
{
    std::vector<double> ratios;
    std::vector<double> ours;
    std::vector<double> theirs;
};

void printRow(int order, const char* name, int size, const Paired& paired, const char* target,
              bool met, const char* faults)
{
    if (paired.ratios.empty())
        return;
    const double ratio = median(paired.ratios);
    char targetText[48] = "";
    if (target[0] != '\0')
        std::snprintf(targetText, sizeof targetText, "%s%s", target, met ? "" : " missed");
    std::printf("row %02d | %s | %d | %.3f ms | %.3f ms | %.2fx | %.2f-%.2fx (%zu) | %s | %s |\n",
                order, name, size, median(paired.ours) / 1e6, median(paired.theirs) / 1e6, ratio,
                *std::min_element(paired.ratios.begin(), paired.ratios.end()),
                *std::max_element(paired.ratios.begin(), paired.ratios.end()), paired.ratios.size(),
                faults, targetText);
}

// The k-th run of each side, paired.
Paired pair(const std::map<int64_t, double>& ours, const std::map<int64_t, double>& theirs)
{
    Paired paired;
    for (const auto& [repetition, time] : ours) {
        const auto other = theirs.find(repetition);
        if (other == theirs.end() || other->second <= 0)
            continue;
        paired.ratios.push_back(time / other->second);
        paired.ours.push_back(time);
        paired.theirs.push_back(other->second);
    }
    return paired;
}

// The first construction of fresh processes against the first read and
// parse of others, in pairs whose order alternates.
Paired firstRuns(const QString& program, const std::string& moduleDir, int pairs, double& ourFaults,
                 double& theirFaults)
{
    const auto runOne = [&](const char* mode, double& faults) -> double {
        QProcess process;
        process.start(program,
                      {QStringLiteral("--first=%1").arg(mode), QString::fromStdString(moduleDir)});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return -1;
        long long ns = -1;
        long count = 0;
        std::sscanf(process.readAllStandardOutput().constData(), "ns=%lld faults=%ld", &ns, &count);
        faults = double(count);
        return double(ns);
    };
    Paired paired;
    std::vector<double> oursFaults;
    std::vector<double> theirsFaults;
    for (int i = 0; i < pairs; ++i) {
        double f1 = 0;
        double f2 = 0;
        double ours;
        double theirs;
        if (i % 2 == 0) {
            ours = runOne("construct", f1);
            theirs = runOne("qt_parse", f2);
        } else {
            theirs = runOne("qt_parse", f2);
            ours = runOne("construct", f1);
        }
        if (ours <= 0 || theirs <= 0)
            continue;
        paired.ratios.push_back(ours / theirs);
        paired.ours.push_back(ours);
        paired.theirs.push_back(theirs);
        oursFaults.push_back(f1);
        theirsFaults.push_back(f2);
    }
    ourFaults = median(oursFaults);
    theirFaults = median(theirsFaults);
    return paired;
}

struct Peak
{
    long peakKiB = -1;
    long heapKiB = -1;
};

Peak measurePeak(const QString& program, const char* mode, const std::string& moduleDir)
{
    QProcess process;
    process.start(program, {mode, QString::fromStdString(moduleDir)});
    Peak peak;
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return peak;
    const QByteArray out = process.readAllStandardOutput();
    std::sscanf(out.constData(), "peak_kib=%ld heap_kib=%ld", &peak.peakKiB, &peak.heapKiB);
    return peak;
}

void printSummary(const KeepingReporter& reporter, int size, bool onDisk,
                  const std::string& moduleDir)
{
    const auto runsOf = [&](const char* name) -> std::map<int64_t, double> {
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? std::map<int64_t, double>() : it->second;
    };
    const auto faultsOf = [&](const char* name) {
        const auto it = reporter.faults.find(name);
        return it == reporter.faults.end() ? 0.0 : median(it->second);
    };
    const auto construction = runsOf("construct");
    const auto parse = runsOf("qt_parse");
    const auto walk = runsOf("qt_walk");
    const bool small = size <= 1000;
    // The targets against Qt's read and parse, which Qt 6 does more slowly.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const double parseTargetHere = small ? 0.50 : size <= 10000 ? 0.6 : 0.8;
#else
    const double parseTargetHere = small ? 0.55 : size <= 10000 ? 1.0 : 1.2;
#endif
    char target[48];
    char faults[48];

    const Paired vsParse = pair(construction, parse);
    std::snprintf(target, sizeof target, "<= %.2fx", parseTargetHere);
    std::snprintf(faults, sizeof faults, "%.1f / %.1f", faultsOf("construct"),
                  faultsOf("qt_parse"));
    printRow(1, "construction / Qt's read + parse", size, vsParse, target,
             median(vsParse.ratios) <= parseTargetHere, faults);
    const Paired vsWalk = pair(construction, walk);
    std::snprintf(faults, sizeof faults, "%.1f / %.1f", faultsOf("construct"), faultsOf("qt_walk"));
    printRow(2, "construction / Qt's read + parse + walk", size, vsWalk, "<= 0.35x",
             median(vsWalk.ratios) <= 0.35, faults);
    printRow(3, "Qt's read + parse + walk / Qt's read + parse", size, pair(walk, parse), "", true,
             "");

    // The floor: each part against the baseline, and their sum, paired by
    // repetition as the parts are.
    const auto floorReadRuns = runsOf("floor_read");
    const auto floorParseRuns = runsOf("floor_parse");
    const auto floorMapsRuns = runsOf("floor_maps");
    printRow(4, "floor: raw read of both", size, pair(floorReadRuns, parse), "", true, "");
    printRow(5, "floor: simdjson's parse, buffers reused", size, pair(floorParseRuns, parse), "",
             true, "");
    printRow(6, "floor: build and free the maps", size, pair(floorMapsRuns, parse), "", true, "");
    std::map<int64_t, double> floorSum;
    for (const auto& [repetition, time] : floorReadRuns) {
        if (floorParseRuns.count(repetition) && floorMapsRuns.count(repetition))
            floorSum[repetition] =
                time + floorParseRuns.at(repetition) + floorMapsRuns.at(repetition);
    }
    printRow(7, "floor: sum", size, pair(floorSum, parse), "", true, "");
    printRow(8, "construction / floor sum", size, pair(construction, floorSum), "<= 1.2x",
             median(pair(construction, floorSum).ratios) <= 1.2, "");

    if (size == 63) {
        double ourFaults = 0;
        double theirFaults = 0;
        const Paired first = firstRuns(QCoreApplication::applicationFilePath(), moduleDir, 21,
                                       ourFaults, theirFaults);
        std::snprintf(faults, sizeof faults, "%.0f / %.0f", ourFaults, theirFaults);
        printRow(9, "first construction in a fresh process / Qt's first", size, first, "<= 1.00x",
                 median(first.ratios) <= 1.0, faults);
    }

    const double saveTarget = 0.5;
    const bool saveTargeted = size >= 100 && !onDisk;
    std::snprintf(target, sizeof target, saveTargeted ? "<= %.1fx" : "", saveTarget);
    const struct
    {
        int order;
        const char* name;
        const char* ours;
        const char* theirs;
    } saves[] = {
        {10, "saveButtonJson after an edit / toJson + QSaveFile", "save_button",
         "save_button_baseline"},
        {11, "saveNavJson after an edit / toJson + QSaveFile", "save_nav", "save_nav_baseline"},
        {12, "saveJson after an edit / toJson + QSaveFile, both", "save_both",
         "save_both_baseline"},
    };
    for (const auto& save : saves) {
        const Paired paired = pair(runsOf(save.ours), runsOf(save.theirs));
        printRow(save.order, save.name, size, paired, target,
                 !saveTargeted || median(paired.ratios) <= saveTarget, "");
    }
    if (onDisk) {
        const auto synced = runsOf("save_nav_baseline_synced");
        printRow(13, "toJson + QSaveFile + the directory's fsync / toJson + QSaveFile (nav)", size,
                 pair(synced, runsOf("save_nav_baseline")), "", true, "");
        printRow(14, "saveNavJson after an edit / toJson + QSaveFile + the directory's fsync", size,
                 pair(runsOf("save_nav"), synced), "", true, "");
    }

    if (size < 100000)
        return;
    const QString peakProgram = QCoreApplication::applicationDirPath() + "/navconfig_peak";
    const Peak bare = measurePeak(peakProgram, "parse", moduleDir);
    const Peak load = measurePeak(peakProgram, "construct", moduleDir);
    if (bare.peakKiB < 0 || load.peakKiB < 0)
        return;
    std::printf("peak %d | bare parse %.1f MB; construction %.1f MB, of which the maps hold "
                "%.1f MB; budget (parse + maps) %.1f MB: %s\n",
                size, bare.peakKiB / 1024.0, load.peakKiB / 1024.0, load.heapKiB / 1024.0,
                (bare.peakKiB + load.heapKiB) / 1024.0,
                load.peakKiB <= bare.peakKiB + load.heapKiB ? "met" : "NOT met");
}

// Takes --name=value out of the arguments.
const char* takeFlag(int& argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0)
            continue;
        const char* value = argv[i] + length;
        std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
        --argc;
        return value;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* mode = takeFlag(argc, argv, "--first="))
        return argc == 2 ? runFirst(mode, argv[1]) : 2;

    QCoreApplication app(argc, argv);
    const char* sizeFlag = takeFlag(argc, argv, "--size=");
    const bool rowsOnly = takeFlag(argc, argv, "--rows") != nullptr;
    const int size = sizeFlag ? std::atoi(sizeFlag) : 63;
    benchmark::Initialize(&argc, argv);

    const QString memoryFs = QStringLiteral("/dev/shm");
    const bool onDisk = std::getenv("NAVCONFIG_BENCH_ON_DISK") != nullptr;
    QTemporaryDir tmp(!onDisk && QFileInfo(memoryFs).isWritable()
                          ? memoryFs + QStringLiteral("/navconfig-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/navconfig-bench-XXXXXX"));
    const std::string moduleDir = writeCorpus(tmp.path(), size).toStdString();
    testhost::setModuleDir(moduleDir);
    if (!rowsOnly)
        std::printf("%d entries, files in %s\n", size, qPrintable(tmp.path()));

    const struct
    {
        const char* name;
        void (*run)(benchmark::State&);
    } benchmarks[] = {
        {"construct", construct},
        {"qt_parse", qtParse},
        {"qt_walk", qtWalk},
        {"floor_read", floorRead},
        {"floor_parse", floorParse},
        {"floor_maps", floorMaps},
        {"save_button", saveButtons},
        {"save_button_baseline", saveButtonsBaseline},
        {"save_nav", saveNav},
        {"save_nav_baseline", saveNavBaseline},
        {"save_both", saveBoth},
        {"save_both_baseline", saveBothBaseline},
        {"save_nav_baseline_synced", saveNavBaselineSynced},
    };
    for (const auto& bench : benchmarks) {
        if (!onDisk && std::strcmp(bench.name, "save_nav_baseline_synced") == 0)
            continue;
        benchmark::RegisterBenchmark(bench.name, bench.run)->Unit(benchmark::kMillisecond);
    }

    KeepingReporter reporter(rowsOnly);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, size, onDisk, moduleDir);
    benchmark::Shutdown();
    return 0;
}
