// SPDX-License-Identifier: MIT
// Peak memory of one construction, or of the bare parse of the same files.
//
//   navconfig_peak construct|parse MODULE_DIR
//   navconfig_peak generate ROOT ENTRIES   (writes a corpus, prints its MODULE_DIR)
//
// Prints "peak_kib=P heap_kib=H": P the process's peak resident size, H the
// heap that the loaded maps still hold once construction has returned (0 for
// a parse).

#include "Corpus.h"

#include "TestHost.h"
#include <CJsonOpt.h>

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

} // namespace

int main(int argc, char** argv)
{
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
