// SPDX-License-Identifier: MIT
#include "FuzzHost.h"

#include <CFileUtil.h>
#include <NuvLogger.h>

#include <log4cplus/initializer.h>
#include <log4cplus/nullappender.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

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
        root = QString::fromLocal8Bit(::mkdtemp(pattern.data()));
        moduleDir = root + "/D/a/b";
        modelDir = root + "/D/data/model";
        QDir().mkpath(moduleDir);
        QDir().mkpath(modelDir);
    }
    ~Installation() { QDir(root).removeRecursively(); }
};

Installation& installation()
{
    static Installation instance;
    return instance;
}

struct QuietLogger
{
    log4cplus::Initializer initializer;
    log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("navconfig-fuzz"));

    QuietLogger()
    {
        logger.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
        logger.setAdditivity(false);
        logger.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    }
};

QByteArray text(const QString& value)
{
    return value.isNull() ? QByteArray() : value.toUtf8();
}

QByteArray fields(const ST_NODE& node, bool button)
{
    QByteArray out = text(node.name) + '|' + QByteArray::number(node.used) + '|' +
                     QByteArray::number(node.opt) + '|' + text(node.icon) + '|' +
                     QByteArray::number(node.web) + '|' + text(node.data);
    if (button)
        out += '|' + text(node.webData);
    else
        out += '|' + text(node.webType) + '|' + text(node.url);
    return out;
}

} // namespace

// The library asks the host for its logger and its module directory.
log4cplus::Logger& nuv_public::getLogger(bool& ok)
{
    static QuietLogger quiet;
    ok = true;
    return quiet.logger;
}

std::string nuv_public::CFileUtil::getCurModuleDir()
{
    return installation().moduleDir.toStdString();
}

namespace fuzzhost {

const QString& modelDir()
{
    return installation().modelDir;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(modelDir() + '/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray readFile(const QString& name)
{
    QFile file(modelDir() + '/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void removeFile(const QString& name)
{
    QFile::remove(modelDir() + '/' + name);
}

QByteArray keptButtons(CJsonOpt& config)
{
    QByteArray out = "separator " + text(config.getSeparatorPath()) + '\n';
    const auto& buttons = config.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        out += it.key().toUtf8() + ' ' + fields(it.value(), true) + '\n';
    return out;
}

QByteArray keptNav(CJsonOpt& config)
{
    QByteArray out;
    const auto& nav = config.getNavMap();
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it) {
        for (const auto& entry : it.value())
            out += QByteArray::number(it.key()) + ' ' + QByteArray::number(entry.first) + ' ' +
                   fields(entry.second, false) + '\n';
    }
    return out;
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
