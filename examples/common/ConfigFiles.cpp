// SPDX-License-Identifier: MIT
#include "ConfigFiles.h"

#include "ConfigFile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QPair>
#include <QTranslator>

#include <algorithm>

namespace examples {

namespace {

// Line and column, both from 1, of a byte offset into UTF-8 text.
QPair<int, int> lineAndColumn(const QByteArray& text, int offset)
{
    offset = std::min(std::max(offset, 0), int(text.size()));
    const QByteArray before = text.left(offset);
    const int line = int(before.count('\n')) + 1;
    const QByteArray lastLine = before.mid(before.lastIndexOf('\n') + 1);
    return qMakePair(line, QString::fromUtf8(lastLine).size() + 1);
}

} // namespace

// The application's property that holds the host directory: it lives as
// long as the application that the tools hand around, and no longer.
constexpr char kHostDirProperty[] = "navconfigHostDir";

QString hostDir()
{
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const QString named = app->property(kHostDirProperty).toString();
        return named.isEmpty() ? QCoreApplication::applicationDirPath() : named;
    }
    // Before the application, as after it, the executable's real place.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
}

bool setHostDir(QCoreApplication& app, const QString& dir)
{
    const QFileInfo info(dir);
    const QString canonical = info.canonicalFilePath();
    if (dir.isEmpty() || !info.isDir() || canonical.isEmpty())
        return false;
    app.setProperty(kHostDirProperty, canonical);
    return true;
}

QDir configDir()
{
    QDir dir(hostDir());
    dir.cdUp();
    dir.cdUp();
    dir.cd(QStringLiteral("data"));
    dir.cd(QStringLiteral("model"));
    return dir;
}

QString hostConfigPath()
{
    QDir dir(hostDir());
    dir.cdUp();
    dir.cdUp();
    return dir.filePath(QStringLiteral("data/model"));
}

bool hasHostConfigDir()
{
    return QFileInfo(hostConfigPath()).isDir();
}

QStringList fileNames()
{
    return {QStringLiteral("ButtonGroupWidget.json"), QStringLiteral("NavigationWidget.json")};
}

FileStatus statusOf(const QString& name, Language language)
{
    return statusOf(configDir(), name, language);
}

FileStatus statusOf(const QDir& dir, const QString& name, Language language)
{
    const Words words(language);
    FileStatus status;
    const QString path = dir.filePath(name);
    QFile file(path);
    status.exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (!status.exists) {
        status.reason = words.translate("ConfigFiles", "missing (%1)").arg(path);
        return status;
    }
    // The library's own walk says whether it follows the links on the way:
    // its rule of trust is not copied here.
    const QFileInfo info(path);
    if (navconfig::readFileState(path).kind == navconfig::FileState::UntrustedLink) {
        status.reason = words
                            .translate("ConfigFiles",
                                       "not read: a symlink owned by another user, or one with a "
                                       "second link, on the way (%1)")
                            .arg(path);
        return status;
    }
    if (!info.isFile()) {
        status.reason =
            words.translate("ConfigFiles", "cannot be read: it is not a regular file (%1)")
                .arg(path);
        return status;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        status.reason =
            words.translate("ConfigFiles", "cannot be read: %1 (%2)").arg(file.errorString(), path);
        return status;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        status.reason =
            words.translate("ConfigFiles", "cannot be read: %1 (%2)").arg(file.errorString(), path);
        return status;
    }
    status.read = true;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const auto where = lineAndColumn(content, parseError.offset);
        status.reason = words.translate("ConfigFiles", "does not parse: %1 at line %2, column %3")
                            .arg(parseError.errorString())
                            .arg(where.first)
                            .arg(where.second);
        return status;
    }
    if (!document.isObject()) {
        status.reason =
            words.translate("ConfigFiles", "loads nothing: the document is not an object");
        return status;
    }
    status.loads = true;
    return status;
}

QTranslator* installTranslations(QCoreApplication& app, const QString& dir)
{
    // Owned by the application, which outlives every CJsonOpt of the host.
    auto* translator = new QTranslator(&app);
    // Both places relative to the program, as CMake's install directories
    // gave them when the tools were configured: a prefix moved whole keeps
    // its translations, and the build tree has its own.
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QStringList from =
        dir.isEmpty() ? QStringList{program + QStringLiteral(NAVCONFIG_TOOLS_TRANSLATIONS),
                                    program + QStringLiteral(NAVCONFIG_BUILD_TRANSLATIONS)}
                      : QStringList{dir};
    const bool loaded = std::any_of(from.begin(), from.end(), [translator](const QString& path) {
        return translator->load(QLocale::system(), QStringLiteral("navconfig-examples"),
                                QStringLiteral("_"), path);
    });
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace examples
