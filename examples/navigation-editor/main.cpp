// SPDX-License-Identifier: MIT
// navconfig-editor: the navigation tree and the button group of the
// installation it runs in, as its widgets show them, to edit and save
// through navconfig.
//
//   navconfig-editor [--screenshot FILE]
//
// Exit status: 0, or 1 where a screenshot could not be written, 2 for a
// usage error.

#include "ConfigFiles.h"
#include "EditorWindow.h"

#include <navconfig_version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kUsageError = 2;

// Whether the command line asks only for text: help or the version need
// no display, so they are answered before the window system is opened.
bool asksOnlyForText(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("navconfig-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NAVCONFIG_VERSION_STRING));
    std::unique_ptr<QCoreApplication> app(asksOnlyForText(argc, argv)
                                              ? new QCoreApplication(argc, argv)
                                              : new QApplication(argc, argv));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows and edits the navigation tree and the button group in %1.")
            .arg(QDir::toNativeSeparators(examples::configDir().path())));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the window on the loaded configuration to a PNG file and exit."),
        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    if (!parser.parse(QCoreApplication::arguments())) {
        fprintf(stderr, "%s: %s\nTry '%s --help'.\n", argv[0], qPrintable(parser.errorText()),
                argv[0]);
        return kUsageError;
    }
    // Help and version: printed, and the program ends here.
    parser.process(QCoreApplication::arguments());
    if (!qobject_cast<QApplication*>(app.get())) {
        // One of the text options was the value of another, as in
        // --screenshot --help.
        app.reset();
        app.reset(new QApplication(argc, argv));
    }

    QApplication::setApplicationDisplayName(QStringLiteral("navconfig editor"));
    // Before the configuration is loaded: it names the default button.
    examples::installTranslations(*app);
    EditorWindow window(examples::configDir());
    window.show();
    if (parser.isSet(screenshot)) {
        QApplication::processEvents();
        return window.grab().save(parser.value(screenshot), "PNG") ? 0 : 1;
    }
    return QApplication::exec();
}
