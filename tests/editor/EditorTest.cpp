// SPDX-License-Identifier: MIT
// navconfig-editor driven as a person would: clicks on the tree and the
// button row, typing into the form, the toolbar's actions, Save; then a
// fresh CJsonOpt loads what was saved.

#include "ConfigFiles.h"
#include "EditorWindow.h"
#include "Fixtures.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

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

    static QTreeWidget* tree(EditorWindow& window)
    {
        return window.findChild<QTreeWidget*>("navigationTree");
    }

    // Clicks the entry whose name starts with text.
    static void clickEntry(EditorWindow& window, const QString& text)
    {
        QTreeWidget* view = tree(window);
        const QList<QTreeWidgetItem*> found =
            view->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        view->scrollToItem(found.first());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(found.first()).center());
        ASSERT_EQ(view->currentItem(), found.first()) << text.toStdString();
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
        QWidget* button = window.findChild<QToolBar*>()->widgetForAction(action);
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
            text = box->text();
            box->button(button)->click();
        });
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

TEST(EditorScreenshot, RendersTheWindowToAPng)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/D/app/bin");
    QDir().mkpath(tmp.path() + "/D/data/model");
    ASSERT_TRUE(QFile::copy(NAVCONFIG_EDITOR_FILE, tmp.path() + "/D/app/bin/navconfig-editor"));
    for (const QString& name : {kButtonFile, kNavFile})
        writeFile(tmp.path() + "/D/data/model/" + name, sample(name));
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // In a sanitizer build the program's exit would report the objects that
    // Qt's GUI never frees; the picture is what this test is about.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    editor.setProcessEnvironment(environment);
    editor.start(tmp.path() + "/D/app/bin/navconfig-editor",
                 {"--screenshot", tmp.path() + "/shot.png"});
    ASSERT_TRUE(editor.waitForFinished(30000));
    EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    const QImage shot(tmp.path() + "/shot.png");
    EXPECT_GE(shot.width(), 800);
    EXPECT_GE(shot.height(), 500);
}
