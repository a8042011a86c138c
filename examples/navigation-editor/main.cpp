// SPDX-License-Identifier: MIT
// navconfig-editor: the navigation tree and the button group of the
// installation it runs in, as its widgets show them, to edit and save
// through navconfig.
//
//   navconfig-editor [--host-dir DIR] [--screenshot FILE]
//
// Exit status: 0, or 1 where a screenshot or the help could not be
// written, 2 for a usage error.

#include "ConfigFiles.h"
#include "EditorWindow.h"

#include <navconfig_version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kUsageError = 2;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("navconfig-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NAVCONFIG_VERSION_STRING));
    // The command line is read before the window system is opened: help,
    // the version and usage errors need no display, and a missing display
    // would abort the program before it could say what was wrong.
    std::unique_ptr<QCoreApplication> app(new QCoreApplication(argc, argv));
    // The help speaks the user's language too.
    examples::installTranslations(*app);
    EditorWindow::installQtTranslations(*app);

    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QCoreApplication::translate(
            "main", "Render the window on the loaded configuration to a PNG file and exit."),
        QCoreApplication::translate("main", "FILE"));
    parser.addOption(screenshot);
    const QCommandLineOption hostDir(
        QStringLiteral("host-dir"),
        QCoreApplication::translate("main",
                                    "The directory of the host's program: the files are where "
                                    "that host finds them (by default, this program's own "
                                    "directory)."),
        QCoreApplication::translate("main", "DIR"));
    parser.addOption(hostDir);
    // The window system's own options, which QApplication takes out of the
    // command line later: known here, so that they are no usage error.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon",
                             "icon", "style", "stylesheet", "display", "session"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The editor takes no arguments but its options: a stray word (a file
    // name, a mistyped option value) is a usage error, not ignored.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString error = !parsed
                                  ? parser.errorText()
                                  : QCoreApplication::translate("main", "Unexpected argument '%1'.")
                                        .arg(parser.positionalArguments().constFirst());
        fprintf(stderr, "%s: %s\n%s\n", argv[0], qPrintable(error),
                qPrintable(QCoreApplication::translate("main", "Try '%1 --help'.")
                               .arg(QString::fromLocal8Bit(argv[0]))));
        return kUsageError;
    }
    const QString host = parser.value(hostDir);
    if (parser.isSet(hostDir) && !examples::setHostDir(*app, host)) {
        fprintf(stderr, "%s: %s\n", argv[0],
                qPrintable(QCoreApplication::translate("main", "--host-dir: \"%1\" is no directory")
                               .arg(host)));
        return kUsageError;
    }
    // The help names the directory that this command line edits.
    parser.setApplicationDescription(
        QCoreApplication::translate(
            "main", "Shows and edits the navigation tree and the button group in %1.")
            .arg(QDir::toNativeSeparators(examples::configDir().path())));
    // Help and version: printed, and the program ends here; output that did
    // not reach its file (a full disk, a closed pipe) is a failure, as it is
    // for navconf. --help-all is Qt's to print.
    if (parser.isSet(help) || parser.isSet(version)) {
        const QString text = parser.isSet(help)
                                 ? parser.helpText()
                                 : QCoreApplication::applicationName() + QLatin1Char(' ') +
                                       QCoreApplication::applicationVersion() + QLatin1Char('\n');
        const QByteArray bytes = text.toLocal8Bit();
        const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                                 size_t(bytes.size()) &&
                             std::fflush(stdout) == 0 && !std::ferror(stdout);
        if (!written)
            std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
        return written ? 0 : 1;
    }
    parser.process(QCoreApplication::arguments());
    app.reset();
    app.reset(new QApplication(argc, argv));
    if (parser.isSet(hostDir))
        examples::setHostDir(*app, host);

    QApplication::setApplicationDisplayName(QStringLiteral("navconfig editor"));
    // Before the configuration is loaded: it names the default button.
    examples::installTranslations(*app);
    EditorWindow::installQtTranslations(*app);
    EditorWindow window(examples::configDir());
    window.show();
    if (parser.isSet(screenshot)) {
        QApplication::processEvents();
        return window.grab().save(parser.value(screenshot), "PNG") ? 0 : 1;
    }
    return QApplication::exec();
}
