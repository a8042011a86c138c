// SPDX-License-Identifier: MIT
// Load and save costs of navconfig against the floor that the file formats
// impose: Qt's own parse of the files, and Qt's serialisation of the same
// documents written through QSaveFile; with two reference rows for the
// load, reading the bytes alone (the I/O floor) and simdjson's parse of
// them.
//
//   navconfig_bench [--sizes=63,100,1000,10000,100000] [Google Benchmark flags]
//
// 63 is the realistic size: 20 buttons and a three-level tree of 63 entries.
//
// Every timed iteration ends with an allocation and free of 64 KiB, on every
// side alike, which makes glibc merge what the iteration freed: glibc
// defers merging freed blocks to the next large allocation, so a variant
// that frees millions of blocks would otherwise hand part of its teardown to
// whatever runs next. scripts/bench.sh runs each benchmark three times or
// more, interleaved at random, and the summary pairs the k-th run of an
// operation with the k-th run of its baseline: each ratio is the median of
// those paired ratios, shown with their spread.
//
// The files lie in /dev/shm where it exists, so that the figures show the
// work of the processor rather than the disk; NAVCONFIG_BENCH_ON_DISK=1 puts
// them in the temporary directory instead.
//
// After the runs it prints each operation's ratio to its baseline and the
// peak memory of a construction on the largest files against that of the
// bare parse.

#include "Corpus.h"

#include "TestHost.h"
#include <CJsonOpt.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::map<int, std::string>& corpora()
{
    static std::map<int, std::string> dirs;
    return dirs;
}

void useCorpus(int entries)
{
    testhost::setModuleDir(corpora().at(entries));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What the library's atomic write costs at the least: the bytes through
// QSaveFile, checked, committed. This mirrors replaceAtomically() in
// src/ConfigFile.cpp, less its look at the old file's owner and mode.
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

QString buttonFile()
{
    return buttonFileOf(QString::fromStdString(testhost::moduleDir()));
}

QString navFile()
{
    return navFileOf(QString::fromStdString(testhost::moduleDir()));
}

// Ends a timed iteration: a block larger than any small one makes glibc
// merge the blocks freed so far, on this iteration's time.
void payOwnFrees()
{
    void* block = std::malloc(64 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

// Every side is timed with its teardown: the object's maps, the parse's
// documents.
void construct(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    for (auto _ : state) {
        auto config = std::make_unique<CJsonOpt>();
        benchmark::DoNotOptimize(config->getNavMap());
        config.reset();
        payOwnFrees();
    }
}

void constructBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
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
}

// Reference: reading both files' bytes, and nothing else.
void readBytes(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    for (auto _ : state) {
        QByteArray buttons = readAll(buttonFile());
        QByteArray nav = readAll(navFile());
        benchmark::DoNotOptimize(buttons.data());
        benchmark::DoNotOptimize(nav.data());
        buttons.clear();
        nav.clear();
        payOwnFrees();
    }
}

// Reference: reading both files and simdjson's parse of them with one
// parser, as a construction does, building nothing from it.
void simdjsonParse(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    for (auto _ : state) {
        auto parser = std::make_unique<simdjson::dom::parser>();
        for (const QString& path : {buttonFile(), navFile()}) {
            const QByteArray bytes = readAll(path);
            simdjson::dom::element root;
            if (parser->parse(bytes.constData(), size_t(bytes.size())).get(root) !=
                simdjson::SUCCESS)
                state.SkipWithError("simdjson rejected a file");
            benchmark::DoNotOptimize(root);
        }
        parser.reset();
        payOwnFrees();
    }
}

void saveButtons(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveButtonJson(config.getButtonMap()))
            state.SkipWithError("saveButtonJson failed");
        payOwnFrees();
    }
}

void saveButtonsBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    const QJsonDocument document = QJsonDocument::fromJson(readAll(buttonFile()));
    for (auto _ : state) {
        if (!saveBytes(buttonFile(), document.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

void saveNav(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveNavJson(config.getNavMap()))
            state.SkipWithError("saveNavJson failed");
        payOwnFrees();
    }
}

void saveNavBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    const QJsonDocument document = QJsonDocument::fromJson(readAll(navFile()));
    for (auto _ : state) {
        if (!saveBytes(navFile(), document.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

void saveBoth(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
            state.SkipWithError("saveJson failed");
        payOwnFrees();
    }
}

void saveBothBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    const QJsonDocument buttons = QJsonDocument::fromJson(readAll(buttonFile()));
    const QJsonDocument nav = QJsonDocument::fromJson(readAll(navFile()));
    for (auto _ : state) {
        if (!saveBytes(buttonFile(), buttons.toJson()) || !saveBytes(navFile(), nav.toJson()))
            state.SkipWithError("write failed");
        payOwnFrees();
    }
}

// Keeps the time of every repetition (ns per iteration), by name and
// repetition, and prints as usual.
class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double perUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times[run.benchmark_name()][run.repetition_index] =
                run.GetAdjustedRealTime() / perUnit * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, std::map<int64_t, double>> times;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Peak
{
    long peakKiB = -1;
    long heapKiB = -1;
};

Peak measurePeak(const QString& program, const char* mode, int entries)
{
    QProcess process;
    process.start(program, {mode, QString::fromStdString(corpora().at(entries))});
    Peak peak;
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return peak;
    const QByteArray out = process.readAllStandardOutput();
    std::sscanf(out.constData(), "peak_kib=%ld heap_kib=%ld", &peak.peakKiB, &peak.heapKiB);
    return peak;
}

void printSummary(const KeepingReporter& reporter, const std::vector<int>& sizes,
                  const QString& peakProgram)
{
    struct Operation
    {
        const char* name;
        const char* measured;
        const char* baseline;
        // The target ratio at each size; 0 for none.
        double (*target)(int size);
    } const operations[] = {
        {"construction", "construct", "construct_baseline",
         [](int size) { return size <= 1000    ? 0.5
                               : size <= 10000 ? 0.7
                                               : 1.0; }},
        {"read both files (I/O floor)", "read_bytes", "construct_baseline",
         [](int) { return 0.0; }},
        {"simdjson's parse of both", "simdjson_parse", "construct_baseline",
         [](int) { return 0.0; }},
        {"saveButtonJson", "saveButtonJson", "saveButtonJson_baseline",
         [](int size) { return size < 100 || size > 100000 ? 0.8 : 0.5; }},
        {"saveNavJson", "saveNavJson", "saveNavJson_baseline",
         [](int size) { return size < 100 || size > 100000 ? 0.8 : 0.5; }},
        {"saveJson", "saveJson", "saveJson_baseline", [](int) { return 0.0; }},
    };
    const auto runsOf = [&](const char* name, int size) -> const std::map<int64_t, double>* {
        const auto it = reporter.times.find(std::string(name) + "/" + std::to_string(size));
        return it == reporter.times.end() ? nullptr : &it->second;
    };

    std::printf("\n| operation | entries | navconfig | baseline | ratio | spread | target |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Operation& op : operations) {
        for (int size : sizes) {
            const auto* measured = runsOf(op.measured, size);
            const auto* baseline = runsOf(op.baseline, size);
            if (measured == nullptr || baseline == nullptr)
                continue;
            // The k-th run of each side, paired.
            std::vector<double> ratios;
            std::vector<double> ours;
            std::vector<double> theirs;
            for (const auto& [repetition, time] : *measured) {
                const auto other = baseline->find(repetition);
                if (other == baseline->end() || other->second <= 0)
                    continue;
                ratios.push_back(time / other->second);
                ours.push_back(time);
                theirs.push_back(other->second);
            }
            if (ratios.empty())
                continue;
            const double target = op.target(size);
            const double ratio = median(ratios);
            char targetText[32] = "";
            if (target > 0)
                std::snprintf(targetText, sizeof targetText, "%.1fx%s", target,
                              ratio <= target ? "" : " missed");
            std::printf("| %s | %d | %.3f ms | %.3f ms | %.2fx | %.2f-%.2fx (%zu runs) | %s |\n",
                        op.name, size, median(ours) / 1e6, median(theirs) / 1e6, ratio,
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), ratios.size(), targetText);
        }
    }

    // Below 100,000 entries the process's own libraries outweigh the data.
    const int largest = sizes.back();
    if (largest < 100000)
        return;
    const Peak parse = measurePeak(peakProgram, "parse", largest);
    const Peak load = measurePeak(peakProgram, "construct", largest);
    if (parse.peakKiB < 0 || load.peakKiB < 0) {
        std::printf("\npeak memory: not measured (%s did not run)\n", qPrintable(peakProgram));
        return;
    }
    std::printf("\nPeak memory at %d entries: bare parse %.1f MB; construction %.1f MB, "
                "of which the maps hold %.1f MB; budget (parse + maps) %.1f MB: %s\n",
                largest, parse.peakKiB / 1024.0, load.peakKiB / 1024.0, load.heapKiB / 1024.0,
                (parse.peakKiB + load.heapKiB) / 1024.0,
                load.peakKiB <= parse.peakKiB + load.heapKiB ? "met" : "NOT met");
}

std::vector<int> parseSizes(int& argc, char** argv)
{
    std::vector<int> sizes{63, 100, 1000, 10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) != 0)
            continue;
        sizes.clear();
        for (const QString& size : QString(argv[i] + 8).split(',', Qt::SkipEmptyParts))
            sizes.push_back(size.toInt());
        std::memmove(argv + i, argv + i + 1, sizeof(char*) * (argc - i));
        --argc;
        break;
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> sizes = parseSizes(argc, argv);
    benchmark::Initialize(&argc, argv);

    // On a memory file system the disk's flush, which costs the library and
    // the baseline alike and varies from run to run, drops out of the figures.
    const QString memoryFs = QStringLiteral("/dev/shm");
    const bool onDisk = std::getenv("NAVCONFIG_BENCH_ON_DISK") != nullptr;
    QTemporaryDir tmp(!onDisk && QFileInfo(memoryFs).isWritable()
                          ? memoryFs + QStringLiteral("/navconfig-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/navconfig-bench-XXXXXX"));
    std::printf("corpus in %s\n", qPrintable(tmp.path()));
    for (int size : sizes)
        corpora()[size] = writeCorpus(tmp.path(), size).toStdString();

    const struct
    {
        const char* name;
        void (*run)(benchmark::State&);
    } benchmarks[] = {
        {"construct", construct},        {"construct_baseline", constructBaseline},
        {"read_bytes", readBytes},       {"simdjson_parse", simdjsonParse},
        {"saveButtonJson", saveButtons}, {"saveButtonJson_baseline", saveButtonsBaseline},
        {"saveNavJson", saveNav},        {"saveNavJson_baseline", saveNavBaseline},
        {"saveJson", saveBoth},          {"saveJson_baseline", saveBothBaseline},
    };
    for (const auto& bench : benchmarks) {
        auto* registered = benchmark::RegisterBenchmark(bench.name, bench.run);
        for (int size : sizes)
            registered->Arg(size);
        registered->Unit(benchmark::kMillisecond);
    }

    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, sizes, QCoreApplication::applicationDirPath() + "/navconfig_peak");
    benchmark::Shutdown();
    return 0;
}
