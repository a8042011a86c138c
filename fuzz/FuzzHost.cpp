// SPDX-License-Identifier: MIT
#include "FuzzHost.h"

#include "Fields_p.h"

#include "Records.h"
#include "TestHost.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Gives the fuzz targets a throwaway directory tree to load from and save to, and turns loaded
// configurations into text that can be compared. One Installation, built on first use and shared
// by the whole process, holds the paths that the file helpers resolve names against. startRun()
// comes before a CJsonOpt is constructed, because building the Installation is what hands the
// module directory to the test host. Files stay from one run to the next, so a target writes
// afresh those it depends on.
struct Installation
{
    QString root;
    QString moduleDir;
    QString modelDir;

    Installation()
    {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/navconfig-fuzz-XXXXXX";
        if (QDir("/dev/shm").exists())
            pattern = "/dev/shm/navconfig-fuzz-XXXXXX";
        // mkdtemp() replaces the X's in place, so it needs the writable buffer that the non-const
        // data() gives.
        root = QString::fromLocal8Bit(::mkdtemp(pattern.data()));
        // Two levels up from root/D/a/b is root/D, so a lookup of data/model from there lands in
        // modelDir.
        moduleDir = root + "/D/a/b";
        modelDir = root + "/D/data/model";
        QDir().mkpath(moduleDir);
        QDir().mkpath(modelDir);
        testhost::setModuleDir(moduleDir.toStdString());
    }
    ~Installation() { QDir(root).removeRecursively(); }
};

Installation& installation()
{
    // Destroyed at normal exit, which removes the tree; std::abort() skips that, so a failing run
    // leaves its files on disk.
    static Installation instance;
    return instance;
}

} // namespace

namespace fuzzhost {

const QString& modelDir()
{
    return installation().modelDir;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(modelDir() + '/' + name);
    // A short write stops the run too, or the target would test other bytes than its input.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray readFile(const QString& name)
{
    QFile file(modelDir() + '/' + name);
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void removeFile(const QString& name)
{
    QFile::remove(modelDir() + '/' + name);
}

QByteArray keptButtons(CJsonOpt& config)
{
    const QString& separator = config.getSeparatorPath();
    // A null and an empty separator path give the same text, so they compare as equal.
    return "separator " + (separator.isNull() ? QByteArray() : separator.toUtf8()) + '\n' +
           QByteArray::fromStdString(records::keptButtons(config.getButtonMap()));
}

QByteArray keptNav(CJsonOpt& config)
{
    return QByteArray::fromStdString(records::keptNav(config.getNavMap()));
}

namespace {

bool beginsWithByteOrderMark(const QString& text)
{
    return text.startsWith(QChar(0xfeff));
}

bool nodeBeginsWithByteOrderMark(const ST_NODE& node)
{
    for (const navconfig::Field& field : navconfig::kFields) {
        // The member pointer is null for a number field, so it is tested before it is applied to
        // the node.
        if (field.text && beginsWithByteOrderMark(node.*field.text))
            return true;
    }
    return false;
}

} // namespace

bool holdsLeadingByteOrderMark(CJsonOpt& config)
{
    if (beginsWithByteOrderMark(config.getSeparatorPath()))
        return true;
    const auto& buttons = config.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        if (beginsWithByteOrderMark(it.key()) || nodeBeginsWithByteOrderMark(it.value()))
            return true;
    }
    // The keys and entry ids are integers, so only the nodes can hold text.
    for (const auto& entries : config.getNavMap()) {
        for (const auto& entry : entries) {
            if (nodeBeginsWithByteOrderMark(entry.second))
                return true;
        }
    }
    return false;
}

void startRun()
{
    installation();
    // The records of earlier runs would pile up.
    testhost::clearRecords();
}

void expectSame(const QByteArray& first, const QByteArray& second, const char* what)
{
    if (first == second)
        return;
    std::fprintf(stderr,
                 "%s differs after a save and a reload:\n--- first load\n%s\n--- second load\n%s\n",
                 what, first.constData(), second.constData());
    std::abort();
}

} // namespace fuzzhost
