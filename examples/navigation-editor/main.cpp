// SPDX-License-Identifier: MIT
// navconfig-editor: the navigation tree and the button group of the
// installation it runs in, as its widgets show them, to edit and save
// through navconfig.
//
//   navconfig-editor [--screenshot FILE]

#include "ConfigFiles.h"
#include "EditorWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("navconfig-editor"));
    // Before the configuration is loaded: it names the default button.
    examples::installTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows and edits the navigation tree and the button group in %1.")
            .arg(QDir::toNativeSeparators(examples::configDir().path())));
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the window on the loaded configuration to a PNG file and exit."),
        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    EditorWindow window(examples::configDir());
    window.show();
    if (parser.isSet(screenshot)) {
        QApplication::processEvents();
        return window.grab().save(parser.value(screenshot), "PNG") ? 0 : 1;
    }
    return QApplication::exec();
}
