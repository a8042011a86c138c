// SPDX-License-Identifier: MIT
// Renders navconfig-editor for the README, run by scripts/screenshots.sh in
// a demo installation on the samples: the window as it opens, after an edit
// (the title marked as unsaved), with its Edit menu open, on files with
// what the check flags (the findings banner), and with an unsaved edit
// while another program saves (the changed-on-disk banner); the files are
// put back as they were at the end. Offscreen
// windows have no window manager, so each picture gets the title bar that
// the style draws for a window of that title, as a window manager shows
// it: the title, its "*" while there are unsaved edits, and the program's
// name.
//
//   navconfig_editor_screenshots DIR [SUFFIX]
//
// SUFFIX goes before ".png" in each name (e.g. "-zh_CN").

#include "ConfigFiles.h"
#include "EditorWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWindow>

#include <cstdio>

namespace {

// The window, with its title bar and the popup menus open over it.
QImage framed(EditorWindow& window)
{
    QApplication::processEvents();
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    QString title = window.windowHandle()->title();
    if (!title.contains(QApplication::applicationDisplayName()))
        title += QStringLiteral(" — ") + QApplication::applicationDisplayName();
    bar.text = title;
    bar.icon = QApplication::windowIcon();
    bar.titleBarState = Qt::WindowActive;
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.subControls = QStyle::SC_All;
    bar.state |= QStyle::State_Active;
    const int height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    bar.rect = QRect(0, 0, window.width(), height);

    QImage image(window.width(), window.height() + height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    window.style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &window);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(0, height, window.grab());
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(popup) && popup->isVisible())
            painter.drawPixmap(popup->pos() - origin + QPoint(0, height), popup->grab());
    }
    return image;
}

// Where the pictures go: DIR/NAME SUFFIX.png.
struct Out
{
    QString dir;
    QString suffix;
};

bool save(EditorWindow& window, const Out& out, const char* name)
{
    const QString path =
        out.dir + QLatin1Char('/') + QLatin1String(name) + out.suffix + QStringLiteral(".png");
    if (!framed(window).save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As a host saves: a new file renamed over the old one.
bool write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Clicks the entry whose name starts with text.
bool clickEntry(EditorWindow& window, const QString& text)
{
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("navigationTree"));
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (found.size() != 1)
        return false;
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.first()).center());
    return true;
}

// The banners' pictures, on the files of dir, which are put back after.
bool banners(const Out& dir)
{
    const QDir model = examples::configDir();
    const QString buttons = model.filePath(QStringLiteral("ButtonGroupWidget.json"));
    const QString nav = model.filePath(QStringLiteral("NavigationWidget.json"));
    const QByteArray buttonsBefore = read(buttons);
    const QByteArray navBefore = read(nav);
    bool done = false;
    {
        // A misspelt member of a button, and an entry below the third level.
        QByteArray flaggedButtons = buttonsBefore;
        flaggedButtons.replace("\"name\": \"帮助 Help\"", "\"nmae\": \"帮助 Help\"");
        QByteArray flaggedNav = navBefore;
        const QByteArray servers = "\"items\": [\n                            ]";
        flaggedNav.replace(int(flaggedNav.indexOf(servers)), servers.size(),
                           "\"items\": [\n                                {\"name\": \"Rack 1\"}\n"
                           "                            ]");
        if (!write(buttons, flaggedButtons) || !write(nav, flaggedNav))
            return false;
        EditorWindow window(model);
        window.show();
        done = QTest::qWaitForWindowExposed(&window) &&
               save(window, dir, "navigation-editor-findings");
    }
    if (done && write(buttons, buttonsBefore) && write(nav, navBefore)) {
        EditorWindow window(model);
        window.show();
        auto* name = window.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QByteArray theirs = navBefore;
        theirs.replace("\"items\": [\n        {",
                       "\"items\": [\n        {\"name\": \"Reports\"},\n        {");
        done = QTest::qWaitForWindowExposed(&window) && clickEntry(window, QStringLiteral("首页"));
        if (done) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Start"));
        }
        // Another host saves meanwhile.
        QWidget* banner = window.findChild<QWidget*>(QStringLiteral("changedOnDisk"));
        done = done && write(nav, theirs) &&
               QTest::qWaitFor([banner] { return banner->isVisible(); }, 5000) &&
               save(window, dir, "navigation-editor-changed-on-disk");
    }
    // Put back, even where a picture failed.
    return write(buttons, buttonsBefore) && write(nav, navBefore) && done;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("navconfig-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("navconfig editor"));
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DIR [SUFFIX]\n", argv[0]);
        return 2;
    }
    const Out dir{QString::fromLocal8Bit(argv[1]),
                  argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString()};
    examples::installTranslations(app);
    EditorWindow::installQtTranslations(app);
    EditorWindow window(examples::configDir());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !save(window, dir, "navigation-editor"))
        return 1;

    // An edit: Alarms moves above Inventory, as a click and Move up do it.
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("navigationTree"));
    const QList<QTreeWidgetItem*> alarms =
        tree->findItems(QStringLiteral("告警"), Qt::MatchStartsWith | Qt::MatchRecursive);
    if (alarms.size() != 1)
        return 1;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(alarms.first()).center());
    QAction* up = window.findChild<QAction*>(QStringLiteral("moveEntryUp"));
    QTest::mouseClick(
        window.findChild<QToolBar*>(QStringLiteral("editToolBar"))->widgetForAction(up),
        Qt::LeftButton);
    if (!save(window, dir, "navigation-editor-edited"))
        return 1;

    auto* edit = window.findChild<QMenu*>(QStringLiteral("editMenu"));
    window.menuBar()->setActiveAction(edit->menuAction());
    QApplication::processEvents();
    edit->setActiveAction(window.findChild<QAction*>(QStringLiteral("undo")));
    if (!save(window, dir, "navigation-editor-menu"))
        return 1;
    // The edit is not saved: no question at the close.
    window.undoStack()->setClean();
    window.close();
    return banners(dir) ? 0 : 1;
}
