// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct Outcome
{
    int exitCode;
    QString out;
    QString err;
};

// The example host installed with the sample configuration in a temporary
// directory: D/app/bin/navconf and D/data/model.
class Installation
{
public:
    Installation()
    {
        EXPECT_TRUE(QDir().mkpath(top() + "/app/bin"));
        EXPECT_TRUE(QDir().mkpath(model()));
        EXPECT_TRUE(QFile::copy(NAVCONF_FILE, top() + "/app/bin/navconf"));
        for (const QString& name : {kButtonFile, kNavFile})
            EXPECT_TRUE(QFile::copy(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name, file(name)));
    }

    QString top() const { return tmp.path() + "/D"; }
    QString model() const { return top() + "/data/model"; }
    QString file(const QString& name) const { return model() + "/" + name; }
    QJsonObject root(const QString& name) const
    {
        return QJsonDocument::fromJson(readFile(file(name))).object();
    }

    Outcome run(const QStringList& args) const
    {
        QProcess process;
        process.start(top() + "/app/bin/navconf", args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    QTemporaryDir tmp;
};

class ExampleHost : public ::testing::Test
{
protected:
    Installation host;
    Outcome run(const QStringList& args) const { return host.run(args); }
    QString file(const QString& name) const { return host.file(name); }
};

} // namespace

TEST_F(ExampleHost, ShowDrawsButtonsAndTheTreeWithIds)
{
    const Outcome shown = run({"show"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QString& out = shown.out;
    EXPECT_TRUE(out.contains(QStringLiteral("m_button1: 自定义项目"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("separator: \":/icons/separator.png\"")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n  [1] 设备管理 Devices"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n    [2] 设备清单 Inventory")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n      [3] 服务器 Servers")));
}

TEST_F(ExampleHost, CheckNamesTheLineAndColumnOfAFault)
{
    const Outcome good = run({"check"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "ButtonGroupWidget.json: loads\nNavigationWidget.json: loads\n");

    writeFile(file(kNavFile), "{\n  \"items\": [\n    {\"name\": }\n  ]\n}\n");
    QFile::remove(file(kButtonFile));
    const Outcome bad = run({"check"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.out.contains("ButtonGroupWidget.json: missing")) << bad.out.toStdString();
    // Qt's parser reports the offset just past the token it stopped at.
    EXPECT_TRUE(bad.out.contains("NavigationWidget.json: does not parse: object is missing after a "
                                 "comma at line 3, column 15"))
        << bad.out.toStdString();
}

TEST_F(ExampleHost, EditsAreSavedThroughTheLibrary)
{
    struct Row
    {
        QStringList args;
        std::function<bool(const QJsonObject& buttons, const QJsonObject& nav)> holds;
    } const rows[] = {
        {{"add-entry", "-1", "Reports"},
         [](const QJsonObject&, const QJsonObject& nav) {
             return nav.value("items").toArray().last().toObject().value("name") == "Reports";
         }},
        {{"add-entry", "1", "Firmware"},
         [](const QJsonObject&, const QJsonObject& nav) {
             const QJsonArray children =
                 nav.value("items").toArray().at(1).toObject().value("items").toArray();
             return children.size() == 3 && children.at(2).toObject().value("name") == "Firmware";
         }},
        {{"remove-entry", "2"},
         [](const QJsonObject&, const QJsonObject& nav) {
             const QByteArray text = QJsonDocument(nav).toJson();
             return !text.contains("Inventory") && !text.contains("Servers") &&
                    text.contains("Alarms");
         }},
        {{"set-entry", "6", "name", "Settings only"},
         [](const QJsonObject&, const QJsonObject& nav) {
             return nav.value("items").toArray().at(2).toObject().value("name") == "Settings only";
         }},
        {{"set-entry", "0", "used", "0"},
         [](const QJsonObject&, const QJsonObject& nav) {
             return nav.value("items").toArray().at(0).toObject().value("used") == 0;
         }},
        {{"set-button", "m_button2", "web", "1"},
         [](const QJsonObject& b, const QJsonObject&) {
             return b.value("m_button2").toObject().value("web") == 1;
         }},
        {{"add-button", "m_button4", "Export"},
         [](const QJsonObject& b, const QJsonObject&) {
             return b.value("m_button4").toObject().value("name") == "Export";
         }},
        {{"remove-button", "m_button3"},
         [](const QJsonObject& b, const QJsonObject&) { return !b.contains("m_button3"); }},
        {{"set-separator", "/opt/sep.png"},
         [](const QJsonObject& b, const QJsonObject&) {
             return b.value("separator") == "/opt/sep.png";
         }},
        {{"save"},
         [](const QJsonObject& b, const QJsonObject& nav) {
             return b.size() == 4 && nav.value("configure").toObject().value("width") == 220;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        Installation fresh;
        const Outcome edit = fresh.run(row.args);
        EXPECT_EQ(edit.exitCode, 0) << edit.err.toStdString();
        EXPECT_TRUE(row.holds(fresh.root(kButtonFile), fresh.root(kNavFile)));
        EXPECT_TRUE(fresh.root(kNavFile).value("configure").toObject().value("theme") == "light");
    }
}

TEST_F(ExampleHost, BadArgumentsChangeNoFile)
{
    const QList<QStringList> rows = {
        {"frobnicate"},
        {"set-entry", "99", "name", "x"},
        {"set-entry", "zero", "name", "x"},
        {"set-entry", "0", "colour", "red"},
        {"set-entry", "0", "webData", "not kept in this file"},
        {"set-entry", "0", "opt", "two"},
        {"set-button", "m_button9", "name", "x"},
        {"set-button", "m_button1", "url", "not kept in this file"},
        {"set-button", "m_button1", "used", "1.5"},
        {"add-entry", "42", "orphan"},
        {"add-entry", "3", "fourth level"},
        {"add-button", "m_button1", "exists"},
        {"add-button", "separator", "reserved"},
        {"remove-entry", "99"},
        {"remove-button", "m_button9"},
        {"set-separator"},
    };
    const QByteArray buttons = readFile(file(kButtonFile));
    const QByteArray nav = readFile(file(kNavFile));
    for (const QStringList& args : rows) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome bad = run(args);
        EXPECT_NE(bad.exitCode, 0);
        EXPECT_TRUE(bad.err.startsWith("navconf: ")) << bad.err.toStdString();
        EXPECT_EQ(readFile(file(kButtonFile)), buttons);
        EXPECT_EQ(readFile(file(kNavFile)), nav);
    }
}

TEST_F(ExampleHost, FailedSavesAreReportedNeverAsSuccess)
{
    writeFile(file(kNavFile), "{\"items\": [");
    const Outcome nav = run({"add-entry", "-1", "New"});
    EXPECT_NE(nav.exitCode, 0);
    EXPECT_TRUE(nav.err.contains("navconf: could not save")) << nav.err.toStdString();
    EXPECT_EQ(readFile(file(kNavFile)), "{\"items\": [");

    ASSERT_TRUE(QFile::remove(file(kButtonFile)));
    ASSERT_TRUE(QDir().mkdir(file(kButtonFile)));
    const Outcome buttons = run({"add-button", "m_button9", "New"});
    EXPECT_NE(buttons.exitCode, 0);
    EXPECT_TRUE(buttons.err.contains("navconf: could not save")) << buttons.err.toStdString();
    EXPECT_FALSE(buttons.out.contains("added"));
}
