// SPDX-License-Identifier: MIT
// navconfig-editor driven as a person would: clicks on the tree and the
// button row, typing into the form, the toolbar's actions, drags in the
// tree, Undo and Redo, Save, closing the window; then a fresh CJsonOpt loads
// what was saved.

#include "ConfigFiles.h"
#include "EditorWindow.h"
#include "Fixtures.h"
#include "NavigationTree.h"

#include <navconfig_version.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <optional>

namespace {

QByteArray sample(const QString& name)
{
    return readFile(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name);
}

// The tree's entries, one line per entry, indented by level.
std::string outline(const NavMap& nav)
{
    std::string out;
    std::function<void(int, int)> walk = [&](int parent, int depth) {
        for (const auto& entry : nav.value(parent)) {
            out += std::string(2 * depth, ' ') + entry.second.name.toStdString() + "\n";
            walk(entry.first, depth + 1);
        }
    };
    walk(-1, 0);
    return out;
}

class Editor : public ConfigTest
{
protected:
    void SetUp() override
    {
        dir.write(kButtonFile, sample(kButtonFile));
        dir.write(kNavFile, sample(kNavFile));
    }

    // A window on the installation, as it would open.
    std::unique_ptr<EditorWindow> open()
    {
        auto window = std::make_unique<EditorWindow>(QDir(dir.modelDir()));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static NavigationTree* tree(EditorWindow& window)
    {
        return window.findChild<NavigationTree*>("navigationTree");
    }

    // The entry whose name starts with text, scrolled into view.
    static QTreeWidgetItem* entry(EditorWindow& window, const QString& text)
    {
        QTreeWidget* view = tree(window);
        const QList<QTreeWidgetItem*> found =
            view->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        if (found.isEmpty())
            return nullptr;
        view->scrollToItem(found.first());
        return found.first();
    }

    // Clicks the entry whose name starts with text.
    static void clickEntry(EditorWindow& window, const QString& text)
    {
        QTreeWidget* view = tree(window);
        QTreeWidgetItem* item = entry(window, text);
        ASSERT_TRUE(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(item).center());
        ASSERT_EQ(view->currentItem(), item) << text.toStdString();
    }

    enum class Drop { On, Above, Below };

    // Drags the entry from onto the entry to, or just above or below it, as
    // a drag of the mouse delivers it to the tree; false where the tree
    // refuses the drop.
    static bool drag(EditorWindow& window, const QString& from, const QString& to, Drop where)
    {
        NavigationTree* view = tree(window);
        QTreeWidgetItem* source = entry(window, from);
        QTreeWidgetItem* target = entry(window, to);
        if (!source || !target)
            return false;
        const std::unique_ptr<QMimeData> data(view->dragData(source));
        const QRect rect = view->visualItemRect(target);
        const QPoint at(rect.center().x(), where == Drop::On      ? rect.center().y()
                                           : where == Drop::Above ? rect.top() + 1
                                                                  : rect.bottom() - 1);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(view->viewport(), &leave);
            return false;
        }
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        return drop.isAccepted();
    }

    // Everything the window would save, as text.
    static std::string held(const EditorWindow& window)
    {
        return records::loadedNav(window.navigationMap()) +
               records::loadedButtons(window.separatorPath(), window.buttonMap());
    }

    static void trigger(EditorWindow& window, const char* name)
    {
        auto* action = window.findChild<QAction*>(name);
        ASSERT_TRUE(action) << name;
        action->trigger();
    }

    static void clickButton(EditorWindow& window, const QString& key)
    {
        auto* button = window.findChild<QToolButton*>("button:" + key);
        ASSERT_TRUE(button) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Triggers a toolbar action by clicking its button.
    static void act(EditorWindow& window, const char* name)
    {
        auto* action = window.findChild<QAction*>(name);
        ASSERT_TRUE(action) << name;
        QWidget* button = nullptr;
        for (QToolBar* bar : window.findChildren<QToolBar*>()) {
            if (!button)
                button = bar->widgetForAction(action);
        }
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void type(EditorWindow& window, const char* field, const QString& text)
    {
        auto* edit = window.findChild<QLineEdit*>(field);
        ASSERT_TRUE(edit) << field;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    static void typeNumber(EditorWindow& window, const char* field, int value)
    {
        auto* edit = window.findChild<QSpinBox*>(field);
        ASSERT_TRUE(edit) << field;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
    }

    // Answers the next message box with button, keeping its text.
    static void answerNextMessage(QMessageBox::StandardButton button, QString& text)
    {
        QTimer::singleShot(0, [button, &text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text() + QLatin1Char('\n') + box->informativeText();
            box->button(button)->click();
        });
    }

    // Whatever files lie in the model directory, with their bytes.
    std::string files() const
    {
        std::string all;
        for (const QString& name : dir.entries())
            all += name.toStdString() + ":\n" + dir.read(name).toStdString() + "\n";
        return all;
    }
};

} // namespace

TEST_F(Editor, EditsMadeThroughTheWindowAreSavedAndLoadBack)
{
    auto window = open();
    clickEntry(*window, "首页");
    type(*window, "nameEdit", "Start");
    type(*window, "urlEdit", "https://intranet.example.com/start");
    clickEntry(*window, "告警");
    act(*window, "moveEntryUp");
    clickEntry(*window, "用户");
    act(*window, "outdentEntry");
    act(*window, "addEntry");
    type(*window, "nameEdit", "Reports");
    act(*window, "indentEntry");
    clickEntry(*window, "交换机");
    act(*window, "removeEntry");

    clickButton(*window, "m_button2");
    typeNumber(*window, "usedEdit", 0);
    type(*window, "webDataEdit", "https://intranet.example.com/refresh");
    act(*window, "addButton");
    type(*window, "nameEdit", "Export");
    clickButton(*window, "m_button3");
    act(*window, "removeButton");
    type(*window, "separatorEdit", "/opt/host/separator.png");
    act(*window, "save");

    CJsonOpt loaded;
    EXPECT_EQ(outline(loaded.getNavMap()), "Start\n"
                                           "设备管理 Devices\n"
                                           "  告警 Alarms\n"
                                           "  设备清单 Inventory\n"
                                           "    服务器 Servers\n"
                                           "系统设置 Settings\n"
                                           "用户 Users\n"
                                           "  Reports\n");
    EXPECT_EQ(loaded.getNavMap().value(-1).at(0).second.url, "https://intranet.example.com/start");
    EXPECT_EQ(loaded.getButtonMap().keys(), (QStringList{"m_button1", "m_button2", "m_button4"}));
    EXPECT_EQ(loaded.getButtonMap().value("m_button2").used, 0);
    EXPECT_EQ(loaded.getButtonMap().value("m_button2").webData,
              "https://intranet.example.com/refresh");
    EXPECT_EQ(loaded.getButtonMap().value("m_button4").name, "Export");
    EXPECT_EQ(loaded.getSeparatorPath(), "/opt/host/separator.png");
    // "configure" is the library's to keep.
    EXPECT_TRUE(dir.read(kNavFile).contains("\"width\": 220"));
}

// The tree never goes deeper than the three levels that load: what would
// put an entry on a fourth level is refused, what fits is done.
TEST_F(Editor, EntriesNeverGoBelowTheThirdLevel)
{
    auto window = open();
    clickEntry(*window, "服务器");
    act(*window, "addChildEntry"); // a fourth level: refused
    clickEntry(*window, "交换机");
    act(*window, "indentEntry"); // under Servers, a fourth level: refused
    clickEntry(*window, "设备管理");
    act(*window, "indentEntry"); // its grandchildren would go to a fourth level: refused
    clickEntry(*window, "告警");
    act(*window, "indentEntry"); // under Inventory, the third level: done
    clickEntry(*window, "系统设置");
    act(*window, "indentEntry"); // under Devices, Users on the third level: done
    act(*window, "save");

    CJsonOpt loaded;
    EXPECT_EQ(outline(loaded.getNavMap()), "首页 Home\n"
                                           "设备管理 Devices\n"
                                           "  设备清单 Inventory\n"
                                           "    服务器 Servers\n"
                                           "    交换机 Switches\n"
                                           "    告警 Alarms\n"
                                           "  系统设置 Settings\n"
                                           "    用户 Users\n");
}

// Every kind of edit is one step on the undo stack: Undo gives back exactly
// what the window held before it, unmarked, and Redo the edit, marked as
// unsaved in the title.
TEST_F(Editor, EveryEditUndoesAndRedoes)
{
    // Selects an entry (by the start of its name) or a button ("button:KEY"),
    // then clicks an action or drags the entry onto another ("drag:NAME"),
    // or types text into a field of the form or the separator path.
    struct Row
    {
        const char* edit;
        const char* select;
        const char* action;
        const char* field;
        const char* text;
    } const rows[] = {
        {"type a name", "首页", nullptr, "nameEdit", "Start"},
        {"type a number", "告警", nullptr, "optEdit", "42"},
        {"type a url", "用户", nullptr, "urlEdit", "https://intranet.example.com/users"},
        {"add an entry", "交换机", "addEntry", nullptr, nullptr},
        {"add a child", "首页", "addChildEntry", nullptr, nullptr},
        {"remove an entry with its children", "设备清单", "removeEntry", nullptr, nullptr},
        {"move up", "告警", "moveEntryUp", nullptr, nullptr},
        {"move down", "首页", "moveEntryDown", nullptr, nullptr},
        {"indent", "系统设置", "indentEntry", nullptr, nullptr},
        {"outdent", "服务器", "outdentEntry", nullptr, nullptr},
        {"drag an entry", "首页", "drag:用户", nullptr, nullptr},
        {"add a button", nullptr, "addButton", nullptr, nullptr},
        {"remove a button", "button:m_button2", "removeButton", nullptr, nullptr},
        {"type into a button", "button:m_button3", nullptr, "webDataEdit",
         "https://intranet.example.com/manual"},
        {"type a separator path", nullptr, nullptr, "separatorEdit", "/opt/host/separator.png"},
    };
    const auto make = [](EditorWindow& w, const Row& row) {
        const QString select = QString::fromUtf8(row.select ? row.select : "");
        const QString action = QString::fromUtf8(row.action ? row.action : "");
        if (select.startsWith("button:"))
            clickButton(w, select.mid(7));
        else if (!select.isEmpty() && !action.startsWith("drag:"))
            clickEntry(w, select);
        if (action.startsWith("drag:"))
            EXPECT_TRUE(drag(w, select, action.mid(5), Drop::On));
        else if (!action.isEmpty())
            act(w, row.action);
        if (!row.field)
            return;
        if (w.findChild<QSpinBox*>(row.field))
            typeNumber(w, row.field, QString::fromUtf8(row.text).toInt());
        else
            type(w, row.field, QString::fromUtf8(row.text));
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit);
        auto window = open();
        const std::string before = held(*window);
        ASSERT_FALSE(window->isWindowModified());
        EXPECT_TRUE(window->windowTitle().endsWith("[*]"));

        make(*window, row);
        const std::string after = held(*window);
        EXPECT_NE(after, before);
        EXPECT_EQ(window->undoStack()->count(), 1) << "one step, however many keys";
        EXPECT_TRUE(window->isWindowModified());

        trigger(*window, "undo");
        EXPECT_EQ(held(*window), before);
        EXPECT_FALSE(window->isWindowModified());
        trigger(*window, "redo");
        EXPECT_EQ(held(*window), after);
        EXPECT_TRUE(window->isWindowModified());
        // The form shows what is selected after the step.
        if (QTreeWidgetItem* current = tree(*window)->currentItem()) {
            EXPECT_EQ(window->findChild<QLineEdit*>("nameEdit")->text(), current->text(0));
        }
    }
}

// The standard keys reach Undo and Redo from the tree, and steps undo in
// the reverse order in which they were made; Delete removes what is
// selected, entry or button, but in a field of the form deletes a
// character.
TEST_F(Editor, TheStandardKeysReachTheirActions)
{
    auto window = open();
    const std::string loaded = held(*window);
    clickEntry(*window, "告警");
    act(*window, "moveEntryUp");
    const std::string moved = held(*window);
    type(*window, "nameEdit", "Alarms");
    ASSERT_EQ(window->undoStack()->count(), 2);

    tree(*window)->setFocus();
    QTest::keySequence(tree(*window), QKeySequence::Undo);
    EXPECT_EQ(held(*window), moved);
    QTest::keySequence(tree(*window), QKeySequence::Undo);
    EXPECT_EQ(held(*window), loaded);
    QTest::keySequence(tree(*window), QKeySequence::Redo);
    EXPECT_EQ(held(*window), moved);

    clickEntry(*window, "交换机");
    auto* name = window->findChild<QLineEdit*>("nameEdit");
    name->setFocus();
    name->setCursorPosition(0);
    QTest::keyClick(name, Qt::Key_Delete);
    EXPECT_EQ(tree(*window)->currentItem()->text(0), QStringLiteral("换机 Switches"));
    tree(*window)->setFocus();
    QTest::keyClick(tree(*window), Qt::Key_Delete);
    EXPECT_TRUE(tree(*window)
                    ->findItems(QStringLiteral("换机"), Qt::MatchContains | Qt::MatchRecursive)
                    .isEmpty());
    clickButton(*window, "m_button2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_FALSE(window->buttonMap().contains("m_button2"));
    EXPECT_EQ(window->buttonMap().size(), 2);
}

// Closing, quitting or reloading with unsaved edits asks Save, Discard or
// Cancel: Cancel keeps the window and the edits, Discard changes no file,
// Save writes the edits.
TEST_F(Editor, UnsavedEditsAreNeverLostWithoutAsking)
{
    struct Row
    {
        const char* how;
        QMessageBox::StandardButton answer;
        bool closes;
        bool writes;
        bool holdsEdit; // where the window stays open
    } const rows[] = {
        {"close", QMessageBox::Cancel, false, false, true},
        {"quit", QMessageBox::Cancel, false, false, true},
        {"close", QMessageBox::Discard, true, false, false},
        {"close", QMessageBox::Save, true, true, false},
        {"quit", QMessageBox::Save, true, true, false},
        {"reload", QMessageBox::Cancel, false, false, true},
        {"reload", QMessageBox::Discard, false, false, false},
        {"reload", QMessageBox::Save, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.how) + ", answered " +
                     (row.answer == QMessageBox::Save      ? "Save"
                      : row.answer == QMessageBox::Discard ? "Discard"
                                                           : "Cancel"));
        SetUp();
        const std::string untouched = files();
        auto window = open();
        clickEntry(*window, "首页");
        type(*window, "nameEdit", "Start");

        QString question;
        answerNextMessage(row.answer, question);
        if (std::string(row.how) == "close")
            window->close();
        else
            trigger(*window, row.how);
        EXPECT_TRUE(question.contains(dir.modelDir())) << question.toStdString();
        EXPECT_EQ(window->isVisible(), !row.closes);

        CJsonOpt loaded;
        EXPECT_EQ(loaded.getNavMap().value(-1).at(0).second.name,
                  row.writes ? "Start" : QStringLiteral("首页 Home"));
        if (!row.writes) {
            EXPECT_EQ(files(), untouched);
        }
        if (row.closes)
            continue;
        EXPECT_EQ(tree(*window)->topLevelItem(0)->text(0),
                  row.holdsEdit ? "Start" : QStringLiteral("首页 Home"));
        EXPECT_EQ(window->isWindowModified(), row.answer == QMessageBox::Cancel);
    }

    // Without edits nothing asks.
    SetUp();
    auto window = open();
    QString question;
    answerNextMessage(QMessageBox::Cancel, question);
    EXPECT_TRUE(window->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(question.isEmpty()) << question.toStdString();
}

// An entry dragged to another place moves there with its children, one
// undo step; a drop that would put entries below the third level, or an
// entry into itself, is refused and changes nothing.
TEST_F(Editor, EntriesMoveByDragAndDrop)
{
    struct Row
    {
        const char* from;
        const char* to;
        Drop where;
        const char* outline; // nullptr: refused
    } const rows[] = {
        {"告警", "系统设置", Drop::On,
         "首页 Home\n设备管理 Devices\n  设备清单 Inventory\n    服务器 Servers\n"
         "    交换机 Switches\n系统设置 Settings\n  用户 Users\n  告警 Alarms\n"},
        {"系统设置", "首页", Drop::Above,
         "系统设置 Settings\n  用户 Users\n首页 Home\n设备管理 Devices\n  设备清单 Inventory\n"
         "    服务器 Servers\n    交换机 Switches\n  告警 Alarms\n"},
        {"首页", "告警", Drop::Below,
         "设备管理 Devices\n  设备清单 Inventory\n    服务器 Servers\n    交换机 Switches\n"
         "  告警 Alarms\n  首页 Home\n系统设置 Settings\n  用户 Users\n"},
        {"设备清单", "用户", Drop::On, nullptr},
        {"服务器", "交换机", Drop::On, nullptr},
        {"设备管理", "告警", Drop::Above, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " to " + row.to);
        SetUp();
        auto window = open();
        const std::string before = outline(window->navigationMap());
        EXPECT_EQ(drag(*window, row.from, row.to, row.where), row.outline != nullptr);
        if (!row.outline) {
            EXPECT_EQ(outline(window->navigationMap()), before);
            EXPECT_EQ(window->undoStack()->count(), 0);
            continue;
        }
        EXPECT_EQ(outline(window->navigationMap()), row.outline);
        EXPECT_EQ(tree(*window)->currentItem()->text(0).left(2),
                  QString::fromUtf8(row.from).left(2));
        act(*window, "save");
        CJsonOpt loaded;
        EXPECT_EQ(outline(loaded.getNavMap()), row.outline);
        trigger(*window, "undo");
        EXPECT_EQ(outline(window->navigationMap()), before);
    }
}

// A drag from another window is not one of this tree's entries.
TEST_F(Editor, TheTreeTakesOnlyItsOwnEntries)
{
    auto window = open();
    auto other = open();
    NavigationTree* view = tree(*window);
    const std::unique_ptr<QMimeData> data(tree(*other)->dragData(entry(*other, "首页")));
    const QPoint at = view->visualItemRect(entry(*window, "用户")).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_EQ(window->undoStack()->count(), 0);
    EXPECT_EQ(other->undoStack()->count(), 0);
}

// A file that did not load is shown as such, with where it breaks, and a
// save over it asks first; the answer "no" changes nothing.
TEST_F(Editor, AFileThatDidNotLoadIsShownAndASaveOverItAsksFirst)
{
    const QByteArray typo = "{\n    \"m_button7\": {\"name\": \"mine\",}\n}\n";
    dir.write(kButtonFile, typo);
    auto window = open();
    auto* banner = window->findChild<QLabel*>("loadProblems");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains(
        "ButtonGroupWidget.json: does not parse: object is missing after a comma at line 2, "
        "column 35"))
        << banner->text().toStdString();
    clickEntry(*window, "首页");
    type(*window, "nameEdit", "Start");

    QString question;
    answerNextMessage(QMessageBox::Cancel, question);
    act(*window, "save");
    EXPECT_TRUE(question.contains("ButtonGroupWidget.json")) << question.toStdString();
    EXPECT_EQ(dir.read(kButtonFile), typo);

    answerNextMessage(QMessageBox::Save, question);
    act(*window, "save");
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(dir.read(kButtonFile + ".broken"), typo);
    CJsonOpt loaded;
    EXPECT_TRUE(loaded.getButtonMap().contains("m_button1"));
}

namespace {

// The samples with what the check flags: a misspelt member in a button, and
// an entry below the third level.
QByteArray flaggedButtons()
{
    return sample(kButtonFile).replace("\"name\": \"帮助 Help\"", "\"nmae\": \"帮助 Help\"");
}

QByteArray flaggedNavigation()
{
    QByteArray nav = sample(kNavFile);
    const QByteArray servers = "\"items\": [\n                            ]";
    const int at = int(nav.indexOf(servers));
    return nav.replace(at, servers.size(),
                       "\"items\": [\n                                {\"name\": \"Rack 1\"}\n"
                       "                            ]");
}

// The link in the findings banner of the finding whose line contains text.
QString findingLink(QLabel* banner, const QString& text)
{
    for (const QString& line : banner->text().split("<br>")) {
        if (line.contains(text) && line.contains("href=\""))
            return line.section("href=\"", 1).section('"', 0, 0);
    }
    return QString();
}

} // namespace

// What the check finds is shown above the tree, each finding a link to its
// place; an untouched window writes nothing; a save that would drop what
// did not load as written asks first, naming it, and keeps the files as
// they were beside them.
TEST_F(Editor, WhatTheCheckFindsIsShownAndNeverDroppedSilently)
{
    dir.write(kButtonFile, flaggedButtons());
    dir.write(kNavFile, flaggedNavigation());
    const std::string untouched = files();
    auto window = open();
    auto* banner = window->findChild<QLabel*>("findings");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains("ButtonGroupWidget.json:23:9</a>: &quot;nmae&quot;"))
        << banner->text().toStdString();
    EXPECT_TRUE(banner->text().contains("NavigationWidget.json:")) << banner->text().toStdString();

    const QString nmae = findingLink(banner, "nmae");
    ASSERT_FALSE(nmae.isEmpty()) << banner->text().toStdString();
    emit banner->linkActivated(nmae);
    EXPECT_EQ(window->findChild<QLineEdit*>("keyEdit")->text(), "m_button3");
    const QString rack = findingLink(banner, "third level");
    ASSERT_FALSE(rack.isEmpty()) << banner->text().toStdString();
    emit banner->linkActivated(rack);
    ASSERT_TRUE(tree(*window)->currentItem());
    EXPECT_EQ(tree(*window)->currentItem()->text(0), QStringLiteral("服务器 Servers"));

    // Untouched: Save does nothing, by key or by call.
    QString question;
    answerNextMessage(QMessageBox::Save, question);
    QTest::keySequence(window.get(), QKeySequence::Save);
    EXPECT_TRUE(window->save());
    QCoreApplication::processEvents();
    EXPECT_TRUE(question.isEmpty()) << question.toStdString();
    EXPECT_FALSE(window->findChild<QAction*>("save")->isEnabled());
    EXPECT_EQ(files(), untouched);

    clickEntry(*window, "首页");
    type(*window, "nameEdit", "Start");
    answerNextMessage(QMessageBox::Cancel, question);
    act(*window, "save");
    EXPECT_TRUE(question.contains("nmae")) << question.toStdString();
    EXPECT_TRUE(question.contains("third level")) << question.toStdString();
    EXPECT_TRUE(question.contains(kButtonFile + ".dropped and " + kNavFile + ".dropped"))
        << question.toStdString();
    EXPECT_EQ(files(), untouched);

    answerNextMessage(QMessageBox::Save, question);
    act(*window, "save");
    EXPECT_EQ(dir.read(kButtonFile + ".dropped"), flaggedButtons());
    EXPECT_EQ(dir.read(kNavFile + ".dropped"), flaggedNavigation());
    EXPECT_EQ(QFileInfo(dir.path(kNavFile + ".dropped")).permissions() & 0x0077, 0)
        << "the copy is its owner's alone";
    EXPECT_FALSE(dir.read(kButtonFile).contains("nmae"));
    EXPECT_FALSE(banner->isVisible()) << "what was saved loads as written";
    CJsonOpt loaded;
    EXPECT_EQ(loaded.getNavMap().value(-1).at(0).second.name, "Start");
}

// Another program saves the files while the window is open: the window
// says so, and offers Reload where it holds no edits, Reload (discarding)
// or Keep mine where it does; a save over the other program's files asks
// first. Its own saves are no change on disk.
TEST_F(Editor, AChangeOnDiskIsShownAndNeverOverwrittenWithoutAsking)
{
    struct Row
    {
        const char* name;
        bool edited;
        const char* click; // "reloadFromDisk" or "keepMine"
        QMessageBox::StandardButton saveAnswer; // NoButton: no save
    } const rows[] = {
        {"no edits, reload", false, "reloadFromDisk", QMessageBox::NoButton},
        {"edits, reload discards them", true, "reloadFromDisk", QMessageBox::NoButton},
        {"edits kept, save cancelled", true, "keepMine", QMessageBox::Cancel},
        {"edits kept, saved over", true, "keepMine", QMessageBox::Save},
    };
    QByteArray theirs = sample(kNavFile);
    theirs.replace("\"items\": [\n        {",
                   "\"items\": [\n        {\"name\": \"Theirs\"},\n        {");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto window = open();
        auto* banner = window->findChild<QWidget*>("changedOnDisk");
        ASSERT_TRUE(banner);
        if (row.edited) {
            clickEntry(*window, "首页");
            type(*window, "nameEdit", "Start");
        }
        // Another process saves, as a host does: a new file renamed over the old.
        QProcess other;
        other.start("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2.new\" && mv \"$2.new\" \"$2\"",
                                "sh", QString::fromUtf8(theirs), dir.path(kNavFile)});
        ASSERT_TRUE(other.waitForFinished(10000));
        ASSERT_EQ(other.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 5000));
        auto* reload = window->findChild<QPushButton*>("reloadFromDisk");
        auto* keep = window->findChild<QPushButton*>("keepMine");
        EXPECT_EQ(keep->isVisible(), row.edited);
        EXPECT_EQ(reload->text().contains("discard"), row.edited) << reload->text().toStdString();
        QTest::mouseClick(window->findChild<QPushButton*>(row.click), Qt::LeftButton);
        EXPECT_FALSE(banner->isVisible());
        if (std::string(row.click) == "reloadFromDisk") {
            EXPECT_EQ(tree(*window)->topLevelItem(0)->text(0), "Theirs");
            EXPECT_FALSE(window->isWindowModified());
            continue;
        }
        EXPECT_EQ(tree(*window)->topLevelItem(0)->text(0), "Start");
        QString question;
        answerNextMessage(row.saveAnswer, question);
        act(*window, "save");
        EXPECT_TRUE(question.contains(kNavFile)) << question.toStdString();
        CJsonOpt loaded;
        EXPECT_EQ(loaded.getNavMap().value(-1).at(0).second.name,
                  row.saveAnswer == QMessageBox::Save ? "Start" : "Theirs");
        if (row.saveAnswer != QMessageBox::Save)
            continue;
        // The window's own save is no change on disk.
        QTest::qWait(500);
        EXPECT_FALSE(banner->isVisible());
    }
}

// Where a person starts, with what a desktop tool offers: the focus in the
// tree, the status bar from the start (no jump at its first message), F2,
// a double click and the context menu on entries.
TEST_F(Editor, OpensReadyForTheKeyboard)
{
    auto window = open();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), tree(*window));
    auto* status = window->findChild<QStatusBar*>();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());

    // F2 and a double click open the name in place; Enter renames, one
    // undo step.
    struct Row
    {
        const char* how;
        const char* entry;
    } const rows[] = {{"F2", "告警"}, {"double click", "用户"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        const std::string before = held(*window);
        const int steps = window->undoStack()->count();
        clickEntry(*window, row.entry);
        QTreeWidgetItem* item = tree(*window)->currentItem();
        if (std::string(row.how) == "F2")
            QTest::keyClick(tree(*window), Qt::Key_F2);
        else
            QTest::mouseDClick(tree(*window)->viewport(), Qt::LeftButton, {},
                               tree(*window)->visualItemRect(item).center());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "no editor in place";
        ASSERT_TRUE(tree(*window)->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, "Renamed");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(item->text(0), "Renamed");
        EXPECT_EQ(window->findChild<QLineEdit*>("nameEdit")->text(), "Renamed");
        EXPECT_EQ(window->undoStack()->count(), steps + 1);
        trigger(*window, "undo");
        EXPECT_EQ(held(*window), before);
        trigger(*window, "redo");
    }

    // The menu key on an entry offers the entry actions.
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            offered << action->objectName();
        menu->close();
    });
    clickEntry(*window, "首页");
    const QPoint at = tree(*window)->visualItemRect(tree(*window)->currentItem()).center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at,
                              tree(*window)->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree(*window)->viewport(), &menuKey);
    for (const char* name : {"addEntry", "addChildEntry", "renameEntry", "removeEntry",
                             "moveEntryUp", "moveEntryDown", "indentEntry", "outdentEntry"})
        EXPECT_TRUE(offered.contains(name)) << name << " in " << offered.join(' ').toStdString();
}

// Undo and Redo reach the window from a field of the form that has nothing
// of its own to undo; in a field with typing of its own, they undo that.
TEST_F(Editor, UndoReachesTheWindowFromAFieldWithNothingToUndo)
{
    auto window = open();
    const std::string loaded = held(*window);
    clickEntry(*window, "告警");
    act(*window, "moveEntryUp");
    ASSERT_EQ(window->undoStack()->count(), 1);
    for (const char* field : {"nameEdit", "urlEdit", "separatorEdit"}) {
        SCOPED_TRACE(field);
        auto* edit = window->findChild<QLineEdit*>(field);
        edit->setFocus();
        QTest::keySequence(edit, QKeySequence::Undo);
        EXPECT_EQ(held(*window), loaded);
        QTest::keySequence(edit, QKeySequence::Redo);
        EXPECT_NE(held(*window), loaded);
    }
    auto* name = window->findChild<QLineEdit*>("nameEdit");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, "!");
    const std::string typed = held(*window);
    QTest::keySequence(name, QKeySequence::Undo);
    EXPECT_FALSE(name->text().endsWith('!'));
    EXPECT_EQ(tree(*window)->currentItem()->text(0), name->text())
        << "the field and the tree agree";
    EXPECT_EQ(window->undoStack()->count(), 1) << "typed and undone: no step";
    EXPECT_NE(held(*window), typed);
}

// Each letter marks one item in its menu, and one menu in the bar.
TEST_F(Editor, EveryMenuHasItsOwnMnemonics)
{
    auto window = open();
    const auto mnemonic = [](const QString& text) {
        const int at = int(text.indexOf('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QList<QList<QAction*>> menus{window->menuBar()->actions()};
    for (QAction* title : window->menuBar()->actions())
        menus << title->menu()->actions();
    for (const QList<QAction*>& actions : menus) {
        QHash<QChar, QString> taken;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonic(action->text());
            EXPECT_FALSE(letter.isNull()) << action->text().toStdString() << " has none";
            EXPECT_FALSE(taken.contains(letter))
                << action->text().toStdString() << " and " << taken.value(letter).toStdString();
            taken.insert(letter, action->text());
        }
    }
}

// With nothing selected (no entries, no button chosen) the form takes no
// typing that would go nowhere.
TEST_F(Editor, TheFormIsDisabledWithNothingSelected)
{
    dir.write(kNavFile, "{\n    \"items\": [\n    ]\n}\n");
    auto window = open();
    EXPECT_FALSE(window->findChild<QLineEdit*>("nameEdit")->isEnabled());
    clickButton(*window, "m_button2");
    EXPECT_TRUE(window->findChild<QLineEdit*>("nameEdit")->isEnabled());
    act(*window, "addEntry");
    EXPECT_TRUE(window->findChild<QLineEdit*>("nameEdit")->isEnabled());
    act(*window, "removeEntry");
    EXPECT_FALSE(window->findChild<QLineEdit*>("nameEdit")->isEnabled());
}

namespace {

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The quiet text of the window keeps its contrast on a dark palette as on
// a light one.
TEST_F(Editor, ItsColoursComeFromThePalette)
{
    const QPalette original = QApplication::palette();
    for (const QPalette& palette :
         {QPalette(QColor(240, 240, 240)), QPalette(QColor(45, 45, 45))}) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        QApplication::setPalette(palette);
        auto window = open();
        for (const char* name : {"separatorLabel", "findings"}) {
            auto* label = window->findChild<QLabel*>(name);
            ASSERT_TRUE(label) << name;
            const QPalette shown = label->palette();
            const QColor back = shown.color(label->backgroundRole());
            EXPECT_GE(contrast(shown.color(label->foregroundRole()), back), 4.5) << name;
        }
    }
    QApplication::setPalette(original);
}

// Where the files cannot be written, Save says so, naming the files and
// what they hold, and the edits stay in the window.
TEST_F(Editor, AFailedSaveSaysWhatTheFilesHoldAndKeepsTheEdits)
{
    const bool root = ::geteuid() == 0;
    for (const QString& name : {kButtonFile, kNavFile}) {
        if (root) {
            if (QProcess::execute("chattr", {"+i", dir.path(name)}) != 0)
                GTEST_SKIP() << "chattr +i does not work here, and root writes any file";
        } else {
            ::chmod(QFile::encodeName(dir.path(name)).constData(), 0444);
        }
    }
    std::optional<ModeChange> readOnly;
    if (!root)
        readOnly.emplace(dir.modelDir(), 0555);

    auto window = open();
    clickEntry(*window, "首页");
    type(*window, "nameEdit", "Start");
    QString message;
    answerNextMessage(QMessageBox::Ok, message);
    act(*window, "save");

    for (const QString& name : {kButtonFile, kNavFile}) {
        if (root)
            QProcess::execute("chattr", {"-i", dir.path(name)});
    }
    readOnly.reset();
    EXPECT_TRUE(message.contains(dir.path(kButtonFile) + ": unchanged")) << message.toStdString();
    EXPECT_TRUE(message.contains(dir.path(kNavFile) + ": unchanged")) << message.toStdString();
    EXPECT_TRUE(message.contains("not writable")) << message.toStdString();
    EXPECT_EQ(dir.read(kButtonFile), sample(kButtonFile));
    EXPECT_EQ(dir.read(kNavFile), sample(kNavFile));
    EXPECT_EQ(tree(*window)->currentItem()->text(0), "Start");
}

namespace {

// The window on the host directory that the editor was started in, as the
// program opens it, with a directory dialog that answers chosen. The tools
// answer the library's getCurModuleDir() with the host directory; in this
// program the test host answers it, so it is pointed there too, as the
// tools' own answer would be.
class HostDirectory : public Editor
{
protected:
    void TearDown() override
    {
        examples::setHostDir(*QCoreApplication::instance(), QCoreApplication::applicationDirPath());
    }

    static void hostAt(const QString& programDir)
    {
        ASSERT_TRUE(examples::setHostDir(*QCoreApplication::instance(), programDir));
        testhost::setModuleDir(programDir.toStdString());
    }

    std::unique_ptr<EditorWindow> openHost(const QString& programDir)
    {
        hostAt(programDir);
        auto window = std::make_unique<EditorWindow>(examples::configDir());
        window->setDirectoryChooser([this](QWidget*, const QString& start) {
            asked << start;
            // What the tools' answer will be once the window has made it
            // the host directory; the window does that itself.
            if (!chosen.isEmpty())
                testhost::setModuleDir(chosen.toStdString());
            return chosen;
        });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    QString chosen; // what the directory dialog answers
    QStringList asked; // where each dialog started
};

} // namespace

// Started outside a host installation (a packaged editor in /usr/bin), the
// window says that the host directory has no data/model, names where it
// looked, and offers to open a host's directory; that host's files load, and
// a save lands there.
TEST_F(HostDirectory, ANonHostDirectoryIsNamedAndAHostsFilesOpenFromIt)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("usr/bin"));
    auto window = openHost(elsewhere.path() + "/usr/bin");
    auto* banner = window->findChild<QFrame*>("noHostFiles");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    const QString text = banner->findChild<QLabel*>()->text();
    EXPECT_TRUE(text.contains(QDir(elsewhere.path()).filePath("data/model") + " does not exist"))
        << text.toStdString();
    // What the banner says is not said again as two missing files.
    EXPECT_FALSE(window->findChild<QLabel*>("loadProblems")->isVisible());
    auto* open = banner->findChild<QPushButton*>("openHostDirectoryButton");
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisible());

    // A dialog cancelled changes nothing.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{QDir(elsewhere.path()).filePath("usr/bin")});
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(tree(*window)->topLevelItemCount(), 0);

    chosen = dir.root() + "/a/b";
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(examples::hostDir(), QFileInfo(chosen).canonicalFilePath());
    EXPECT_TRUE(window->windowTitle().startsWith(dir.modelDir()))
        << window->windowTitle().toStdString();
    EXPECT_EQ(tree(*window)->topLevelItem(0)->text(0), QStringLiteral("首页 Home"));
    EXPECT_EQ(window->buttonMap().keys(), CJsonOpt().getButtonMap().keys());

    clickEntry(*window, "首页");
    type(*window, "nameEdit", "Start");
    trigger(*window, "save");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(dir.read(kNavFile).contains("\"Start\"")) << dir.read(kNavFile).toStdString();
    EXPECT_EQ(CJsonOpt().getNavMap().value(-1).at(0).second.name, "Start");
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/data"));
}

// Opening another host's directory with unsaved edits asks Save, Discard or
// Cancel first, as reloading does: Cancel asks for no directory and keeps
// the edits; Discard and Save open the other host's files, Save after
// writing the edits where they came from. The window then watches the
// other host's files.
TEST_F(HostDirectory, OpeningAnotherHostWithUnsavedEditsAsksFirst)
{
    struct Row
    {
        QMessageBox::StandardButton answer;
        bool opens;
        bool writes;
    } const rows[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::Discard, true, false},
        {QMessageBox::Save, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer == QMessageBox::Save      ? "Save"
                     : row.answer == QMessageBox::Discard ? "Discard"
                                                          : "Cancel");
        SetUp();
        const std::string untouched = files();
        QTemporaryDir other;
        ASSERT_TRUE(QDir(other.path()).mkpath("app/bin"));
        ASSERT_TRUE(QDir(other.path()).mkpath("data/model"));
        const QString otherNav = other.path() + "/data/model/" + kNavFile;
        writeFile(otherNav, "{\"items\": [{\"name\": \"Elsewhere\"}]}");
        writeFile(other.path() + "/data/model/" + kButtonFile, sample(kButtonFile));
        asked.clear();
        chosen = other.path() + "/app/bin";
        auto window = openHost(dir.root() + "/a/b");
        EXPECT_FALSE(window->findChild<QFrame*>("noHostFiles")->isVisible());
        clickEntry(*window, "首页");
        type(*window, "nameEdit", "Start");

        QString question;
        answerNextMessage(row.answer, question);
        trigger(*window, "openHostDirectory");
        EXPECT_TRUE(question.contains(dir.modelDir())) << question.toStdString();
        EXPECT_EQ(asked.size(), row.opens ? 1 : 0);
        EXPECT_EQ(tree(*window)->topLevelItem(0)->text(0),
                  row.opens ? QStringLiteral("Elsewhere") : QStringLiteral("Start"));
        EXPECT_EQ(window->isWindowModified(), !row.opens);
        if (row.writes)
            EXPECT_TRUE(dir.read(kNavFile).contains("\"Start\""));
        else
            EXPECT_EQ(files(), untouched);
        EXPECT_EQ(readFile(otherNav), "{\"items\": [{\"name\": \"Elsewhere\"}]}");
        if (!row.opens)
            continue;

        // The window watches the other host's files now.
        auto* changed = window->findChild<QFrame*>("changedOnDisk");
        writeFile(otherNav, "{\"items\": [{\"name\": \"Changed\"}]}");
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed->isVisible(); }, 5000));
    }
}

// The host's English translation names the default button in English for
// an English user; without it the button keeps its own name.
TEST_F(Editor, TheDefaultButtonSpeaksTheUsersLanguage)
{
    ASSERT_TRUE(QFile::remove(dir.path(kButtonFile)));
    const QByteArray language = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", "en");
    QTranslator* translator = examples::installTranslations(
        *qApp, QFileInfo(NAVCONFIG_EDITOR_FILE).absolutePath() + "/../translations");
    ASSERT_TRUE(translator) << "no English translation in the demo installation";
    {
        auto window = open();
        auto* button = window->findChild<QToolButton*>("button:m_button1");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "Custom items");
    }
    QCoreApplication::removeTranslator(translator);
    delete translator;
    qputenv("LANGUAGE", language);
    auto window = open();
    EXPECT_EQ(window->findChild<QToolButton*>("button:m_button1")->text(),
              QStringLiteral("自定义项目"));
}

// With LANGUAGE=zh_CN the whole window speaks Chinese, as the sample
// configuration does, the findings of the check included. Qt reads the UI
// languages once, at its start: the window is shown in a second run of
// these tests under that language.
TEST_F(Editor, SpeaksChineseWhereTheUserDoes)
{
    if (qEnvironmentVariable("NAVCONFIG_TEST_IN_CHINESE") != "1") {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NAVCONFIG_TEST_IN_CHINESE", "1");
        environment.insert("LANGUAGE", "zh_CN");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Editor.SpeaksChineseWhereTheUserDoes"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    QTranslator* translator = examples::installTranslations(
        *qApp, QFileInfo(NAVCONFIG_EDITOR_FILE).absolutePath() + "/../translations");
    ASSERT_TRUE(translator) << "no Chinese translation in the demo installation";
    dir.write(kButtonFile, flaggedButtons());
    dir.write(kNavFile, flaggedNavigation());
    auto window = open();
    EXPECT_EQ(window->menuBar()->actions().value(0)->text(), QStringLiteral("文件(&F)"));
    EXPECT_EQ(window->findChild<QAction*>("save")->text(), QStringLiteral("保存(&S)"));
    EXPECT_EQ(window->findChild<QToolButton*>("button:m_button1")->text(),
              QStringLiteral("自定义项目"));

    // The findings in Chinese, each at its place and still a link to it.
    auto* banner = window->findChild<QLabel*>("findings");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    const QString text = banner->text();
    EXPECT_TRUE(text.contains(QStringLiteral("已载入，但与文件所写不同"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "ButtonGroupWidget.json:23:9</a>：&quot;nmae&quot; 不是按钮的成员（您是指 &quot;name&quot; "
        "吗？）：已忽略，下次保存时会将其丢弃")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第三级以下有 1 个条目"))) << text.toStdString();
    EXPECT_FALSE(text.contains("is not a member")) << text.toStdString();
    EXPECT_FALSE(text.contains("third level")) << text.toStdString();
    emit banner->linkActivated(findingLink(banner, "nmae"));
    EXPECT_EQ(window->findChild<QLineEdit*>("keyEdit")->text(), "m_button3");
}

namespace {

// Installs program as D/app/bin/NAME in tmp, with the samples in
// D/data/model, and runs it offscreen; its exit code, what it wrote to
// stderr in error.
int runInstalled(const QTemporaryDir& tmp, const QString& program, const QStringList& args,
                 std::string& error)
{
    QDir().mkpath(tmp.path() + "/D/app/bin");
    QDir().mkpath(tmp.path() + "/D/data/model");
    const QString installed = tmp.path() + "/D/app/bin/" + QFileInfo(program).fileName();
    if (!QFile::copy(program, installed))
        return -1;
    for (const QString& name : {kButtonFile, kNavFile})
        writeFile(tmp.path() + "/D/data/model/" + name, sample(name));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // In a sanitizer build the program's exit would report the objects that
    // Qt's GUI never frees; the picture is what these tests are about.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(installed, args);
    if (!process.waitForFinished(30000))
        return -1;
    error = process.readAllStandardError().toStdString();
    return process.exitCode();
}

} // namespace

TEST_F(Editor, RendersTheWindowToAPng)
{
    QTemporaryDir tmp;
    std::string error;
    EXPECT_EQ(
        runInstalled(tmp, NAVCONFIG_EDITOR_FILE, {"--screenshot", tmp.path() + "/shot.png"}, error),
        0)
        << error;
    const QImage shot(tmp.path() + "/shot.png");
    EXPECT_GE(shot.width(), 800);
    EXPECT_GE(shot.height(), 500);
}

// The README's pictures: the window as it opens, after an edit, with its
// Edit menu open, and its two banners.
TEST_F(Editor, RendersTheREADMEsPictures)
{
    QTemporaryDir tmp;
    std::string error;
    EXPECT_EQ(runInstalled(tmp, NAVCONFIG_EDITOR_SCREENSHOTS_FILE, {tmp.path()}, error), 0)
        << error;
    for (const char* name :
         {"navigation-editor.png", "navigation-editor-edited.png", "navigation-editor-menu.png",
          "navigation-editor-findings.png", "navigation-editor-changed-on-disk.png"}) {
        SCOPED_TRACE(name);
        const QImage shot(tmp.path() + "/" + name);
        EXPECT_GE(shot.width(), 800);
        EXPECT_GE(shot.height(), 500);
    }
    // The edit was saved nowhere, and the files are put back.
    EXPECT_EQ(readFile(tmp.path() + "/D/data/model/" + kNavFile), sample(kNavFile));
    EXPECT_EQ(readFile(tmp.path() + "/D/data/model/" + kButtonFile), sample(kButtonFile));
}

// Help, the version and usage errors need no display; a usage error exits
// with 2.
TEST_F(Editor, AnswersHelpAndVersionWithoutADisplay)
{
    struct Row
    {
        QStringList args;
        bool display;
        int exitCode;
        const char* says;
        const char* language = "en";
    } const rows[] = {
        {{"--help"}, false, 0, "--screenshot <FILE>"},
        {{"-h"}, false, 0, "--version"},
        {{"--version"}, false, 0, "navconfig-editor " NAVCONFIG_VERSION_STRING},
        {{"--frobnicate"}, false, 2, "Unknown option 'frobnicate'"},
        {{"--screenshot"}, false, 2, "Missing value after '--screenshot'"},
        {{"--frobnicate"}, true, 2, "Unknown option 'frobnicate'"},
        {{"--help"}, false, 0, "将载入配置后的窗口渲染为 PNG 文件", "zh_CN"},
        {{"--frobnicate"}, false, 2, "请尝试", "zh_CN"},
        // An argument that no option takes, such as a file name.
        {{"NavigationWidget.json"}, false, 2, "Unexpected argument 'NavigationWidget.json'"},
        {{"--screenshot", "a.png", "b.png"}, true, 2, "Unexpected argument 'b.png'"},
        // The value names stay FILE and DIR, as navconf's help keeps them:
        // Qt pads the columns by characters, and wide ones would skew them.
        {{"--help"}, false, 0, "--host-dir <DIR>", "zh_CN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString() + " in " + row.language);
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        if (row.display)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LANGUAGE", row.language);
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        editor.setProcessEnvironment(environment);
        editor.start(NAVCONFIG_EDITOR_FILE, row.args);
        ASSERT_TRUE(editor.waitForFinished(30000));
        EXPECT_EQ(editor.exitCode(), row.exitCode);
        const QString said =
            QString::fromUtf8(editor.readAllStandardOutput() + editor.readAllStandardError());
        EXPECT_TRUE(said.contains(row.says)) << said.toStdString();
    }

    // Help that did not reach its file is a failure, as for navconf.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.insert("LANGUAGE", "");
        environment.insert("LC_ALL", "C");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        editor.setProcessEnvironment(environment);
        editor.setStandardOutputFile("/dev/full");
        editor.start(NAVCONFIG_EDITOR_FILE, {option});
        ASSERT_TRUE(editor.waitForFinished(30000));
        EXPECT_EQ(editor.exitCode(), 1);
        EXPECT_TRUE(editor.readAllStandardError().contains("No space left on device"));
    }
}
