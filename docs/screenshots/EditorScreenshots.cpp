// SPDX-License-Identifier: MIT
// Renders navconfig-editor for the README, run by scripts/screenshots.sh in
// a demo installation on the samples: the window as it opens, after an edit
// (the title marked as unsaved), and with its Edit menu open. Offscreen
// windows have no window manager, so each picture gets the title bar that
// the style draws for a window of that title, as a window manager shows
// it: the title, its "*" while there are unsaved edits, and the program's
// name.
//
//   navconfig_editor_screenshots DIR

#include "ConfigFiles.h"
#include "EditorWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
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

bool save(EditorWindow& window, const QString& dir, const char* name)
{
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    if (!framed(window).save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("navconfig-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("navconfig editor"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    examples::installTranslations(app);
    EditorWindow::installQtTranslations(app);
    EditorWindow window(examples::configDir());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !save(window, dir, "navigation-editor.png"))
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
    if (!save(window, dir, "navigation-editor-edited.png"))
        return 1;

    auto* edit = window.findChild<QMenu*>(QStringLiteral("editMenu"));
    window.menuBar()->setActiveAction(edit->menuAction());
    QApplication::processEvents();
    edit->setActiveAction(window.findChild<QAction*>(QStringLiteral("undo")));
    return save(window, dir, "navigation-editor-menu.png") ? 0 : 1;
}
