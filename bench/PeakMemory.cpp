// SPDX-License-Identifier: MIT
// Peak memory of one construction, or of the bare parse of the same files;
// and one warm operation for an instruction count.
//
//   navconfig_peak construct|parse MODULE_DIR
//   navconfig_peak generate ROOT ENTRIES   (writes a corpus, prints its MODULE_DIR)
//   navconfig_peak warm construct|parse|walk MODULE_DIR
//
// warm runs the operation twice and then once more in measuredRun(), with
// its teardown, for callgrind's --toggle-collect='*measuredRun*': the
// instructions of a construction (or of Qt's read and parse, or of those
// and the walk into the maps) once its code and the heap are warm.
//
// Prints "peak_kib=P heap_kib=H": P the process's peak resident size, H the
// heap that the loaded maps still hold once construction has returned (0 for
// a parse).

#include "Corpus.h"

#include "TestHost.h"
#include <CJsonOpt.h>

#include "QtLoad.h"

#include <QFile>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

namespace {

long heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What any loader of these files has to do: read each file and parse it.
void parseFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isNull())
        std::fprintf(stderr, "%s does not parse\n", qPrintable(path));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

long runOnce(const char* operation, const QString& dir)
{
    if (std::strcmp(operation, "construct") == 0) {
        const CJsonOpt config;
        return long(const_cast<CJsonOpt&>(config).getNavMap().size());
    }
    if (std::strcmp(operation, "parse") == 0) {
        const QJsonDocument buttons = QJsonDocument::fromJson(readAll(buttonFileOf(dir)));
        const QJsonDocument nav = QJsonDocument::fromJson(readAll(navFileOf(dir)));
        return long(buttons.object().size() + nav.object().size());
    }
    const qtload::Buttons buttons = qtload::buttonFile(readAll(buttonFileOf(dir)));
    const qtload::Navigation nav = qtload::navigationFile(readAll(navFileOf(dir)));
    return long(buttons.buttons.size() + nav.nav.size());
}

__attribute__((noinline)) long measuredRun(const char* operation, const QString& dir)
{
    const long result = runOnce(operation, dir);
    // Each side pays for merging what it freed.
    void* volatile block = std::malloc(64 * 1024);
    std::free(block);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "warm") == 0) {
        testhost::setModuleDir(argv[3]);
        const QString dir = QString::fromLocal8Bit(argv[3]);
        runOnce(argv[2], dir);
        runOnce(argv[2], dir);
        return measuredRun(argv[2], dir) > 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "generate") == 0) {
        std::printf("%s\n",
                    qPrintable(writeCorpus(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]))));
        return 0;
    }
    if (argc != 3)
        return 2;
    testhost::setModuleDir(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const long heapBefore = heapInUseKiB();
    if (std::strcmp(argv[1], "parse") == 0) {
        parseFile(buttonFileOf(dir));
        parseFile(navFileOf(dir));
        std::printf("peak_kib=%ld heap_kib=0\n", peakKiB());
        return 0;
    }
    CJsonOpt config;
    const long maps = heapInUseKiB() - heapBefore;
    std::printf("peak_kib=%ld heap_kib=%ld\n", peakKiB(), maps);
    return config.getButtonMap().isEmpty() ? 1 : 0;
}
