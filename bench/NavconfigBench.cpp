// SPDX-License-Identifier: MIT
// Load and save costs of navconfig against the floor that the file formats
// impose: Qt's own parse of the files, and Qt's serialisation of the same
// documents written through QSaveFile.
//
//   navconfig_bench [--sizes=60,100,10000,100000] [Google Benchmark flags]
//
// 60 is the realistic size: 20 buttons and a three-level tree of 60 entries.
//
// The files lie in /dev/shm where it exists, so that the figures show the
// work of the processor rather than the disk; NAVCONFIG_BENCH_ON_DISK=1 puts
// them in the temporary directory instead.
//
// After the runs it prints each operation's ratio to its baseline, the cost
// per entry at each size, and the peak memory of a construction on the
// largest files against that of the bare parse.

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

#include <cstdio>
#include <cstdlib>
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

// Both sides are timed with their teardown: the object's maps, the parse's
// documents.
void construct(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    for (auto _ : state) {
        auto config = std::make_unique<CJsonOpt>();
        benchmark::DoNotOptimize(config->getNavMap());
        config.reset();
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
    }
}

void saveButtons(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveButtonJson(config.getButtonMap()))
            state.SkipWithError("saveButtonJson failed");
    }
}

void saveButtonsBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    const QJsonDocument document = QJsonDocument::fromJson(readAll(buttonFile()));
    for (auto _ : state) {
        if (!saveBytes(buttonFile(), document.toJson()))
            state.SkipWithError("write failed");
    }
}

void saveNav(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveNavJson(config.getNavMap()))
            state.SkipWithError("saveNavJson failed");
    }
}

void saveNavBaseline(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    const QJsonDocument document = QJsonDocument::fromJson(readAll(navFile()));
    for (auto _ : state) {
        if (!saveBytes(navFile(), document.toJson()))
            state.SkipWithError("write failed");
    }
}

void saveBoth(benchmark::State& state)
{
    useCorpus(int(state.range(0)));
    CJsonOpt config;
    for (auto _ : state) {
        if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
            state.SkipWithError("saveJson failed");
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
    }
}

// Keeps every run's time (ns per iteration) by name, and prints as usual.
class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the median stands for the run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = median ? run.run_name.str() : run.benchmark_name();
            if (!median && medians.count(name))
                continue;
            const double perUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times[name] = run.GetAdjustedRealTime() / perUnit * 1e9;
            if (median)
                medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
    std::set<std::string> medians;
};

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
        double target;
    } const operations[] = {
        {"construction", "construct", "construct_baseline", 0.8},
        {"saveButtonJson", "saveButtonJson", "saveButtonJson_baseline", 0.6},
        {"saveNavJson", "saveNavJson", "saveNavJson_baseline", 1.0},
        {"saveJson", "saveJson", "saveJson_baseline", 1.0},
    };
    auto time = [&](const char* name, int size) {
        const auto it = reporter.times.find(std::string(name) + "/" + std::to_string(size));
        return it == reporter.times.end() ? -1.0 : it->second;
    };

    std::printf(
        "\n| operation | entries | navconfig | baseline | ratio (target) | ns per entry |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Operation& op : operations) {
        for (int size : sizes) {
            const double measured = time(op.measured, size);
            const double baseline = time(op.baseline, size);
            if (measured < 0 || baseline <= 0)
                continue;
            std::printf("| %s | %d | %.3f ms | %.3f ms | %.2fx (%.1fx) | %.0f |\n", op.name, size,
                        measured / 1e6, baseline / 1e6, measured / baseline, op.target,
                        measured / size);
        }
    }

    std::printf("\n| operation | ns per entry at 10,000 | at 100,000 | growth (target 1.3x) |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (const Operation& op : operations) {
        for (const char* name : {op.measured, op.baseline}) {
            const double small = time(name, 10000);
            const double large = time(name, 100000);
            if (small > 0 && large > 0)
                std::printf("| %s | %.0f | %.0f | %.2fx |\n", name, small / 10000, large / 100000,
                            (large / 100000) / (small / 10000));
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
    std::vector<int> sizes{60, 100, 10000, 100000};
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
