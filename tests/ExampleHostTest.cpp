// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include <navconfig_version.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome
{
    int exitCode;
    QString out;
    QString err;
};

// The environment with the user's language set to language (LANGUAGE) and
// locale (LANG), nothing overriding them; by default the C locale, in which
// the tools speak their source's English, whatever the tests' caller speaks.
QProcessEnvironment inLanguage(const QString& language = QString(),
                               const QString& locale = QStringLiteral("C.UTF-8"))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LC_ALL");
    environment.remove("LC_MESSAGES");
    environment.insert("LANGUAGE", language);
    environment.insert("LANG", locale);
    return environment;
}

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
        // The host's translations lie beside its program directory.
        const QString translations = QFileInfo(NAVCONF_FILE).absolutePath() + "/../translations";
        EXPECT_TRUE(QDir().mkpath(top() + "/app/translations"));
        for (const QString& qm : QDir(translations).entryList({"*.qm"}))
            EXPECT_TRUE(QFile::copy(translations + "/" + qm, top() + "/app/translations/" + qm));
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

    Outcome run(const QStringList& args,
                const QProcessEnvironment& environment = inLanguage()) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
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
    EXPECT_TRUE(out.contains(QStringLiteral("m_button1: \"自定义项目\""))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("separator: \":/icons/separator.png\"")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n  [1] \"设备管理 Devices\""))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n    [2] \"设备清单 Inventory\"")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n      [3] \"服务器 Servers\"")));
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
    // On the offending '}', in words, with Qt's own message.
    EXPECT_TRUE(bad.out.contains(
        file(kNavFile) + ":3:14: error: expected a value before '}' (Qt error 11: object is "
                         "missing after a comma)\n"))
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
        EXPECT_EQ(fresh.root(kNavFile).value("configure").toObject().value("theme").toString(),
                  "light");
    }
}

// A command line that is wrong whatever the files hold exits with 2, one
// that the configuration refuses with 1; neither changes a file.
TEST_F(ExampleHost, BadArgumentsChangeNoFile)
{
    struct Row
    {
        QStringList args;
        int exitCode;
    } const rows[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"--frobnicate", "show"}, 2},
        {{"set-entry", "zero", "name", "x"}, 2},
        {{"set-entry", "0", "colour", "red"}, 2},
        {{"set-entry", "0", "webData", "not kept in this file"}, 2},
        {{"set-entry", "0", "opt", "two"}, 2},
        {{"set-entry", "0", "name"}, 2},
        {{"set-button", "m_button1", "url", "not kept in this file"}, 2},
        {{"set-button", "m_button1", "used", "1.5"}, 2},
        {{"add-button", "separator", "reserved"}, 2},
        {{"add-entry", "-1"}, 2},
        {{"remove-entry"}, 2},
        {{"remove-button", "m_button1", "m_button2"}, 2},
        {{"set-separator"}, 2},
        {{"set-entry", "99", "name", "x"}, 1},
        {{"set-button", "m_button9", "name", "x"}, 1},
        {{"add-entry", "42", "orphan"}, 1},
        {{"add-entry", "3", "fourth level"}, 1},
        {{"add-button", "m_button1", "exists"}, 1},
        {{"remove-entry", "99"}, 1},
        {{"remove-button", "m_button9"}, 1},
    };
    const QByteArray buttons = readFile(file(kButtonFile));
    const QByteArray nav = readFile(file(kNavFile));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const Outcome bad = run(row.args);
        EXPECT_EQ(bad.exitCode, row.exitCode) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.startsWith(row.args.isEmpty() ? "Usage: " : "navconf: "))
            << bad.err.toStdString();
        EXPECT_EQ(readFile(file(kButtonFile)), buttons);
        EXPECT_EQ(readFile(file(kNavFile)), nav);
    }
    const QString help = run({"--help"}).out;
    EXPECT_TRUE(help.contains("Exit status: 0 when the command did what it was asked; 1 when "
                              "it could not"))
        << help.toStdString();
    EXPECT_EQ(run({"--version"}).out, "navconf " NAVCONFIG_VERSION_STRING "\n");
}

// The command line is read before the files are weighed: a usage error is
// exit 2 and a missing entry or button exit 1, never a refusal, whether the
// files load as written, otherwise than written, or not at all.
TEST_F(ExampleHost, AWrongCommandLineIsNoRefusalWhateverTheFilesHold)
{
    struct Files
    {
        const char* name;
        QByteArray buttons;
        QByteArray nav;
    } const variants[] = {
        {"flagged", "{\"m_button1\": {\"nmae\": \"Reports\", \"used\": 1}}\n",
         "{\"items\": [{\"name\": \"a\", \"items\": [{\"name\": \"b\", \"items\": [{\"name\": "
         "\"c\", \"items\": [{\"name\": \"d\"}]}]}]}]}\n"},
        {"broken", "{\"m_button1\": {\"name\": \"Reports\" \"used\": 1}}\n",
         "{\"items\": [{\"name\": \"a\",}]}\n"},
    };
    struct Row
    {
        QStringList args;
        int exitCode;
    } const rows[] = {
        {{"add-entry"}, 2},
        {{"add-entry", "-1"}, 2},
        {{"set-entry", "zero", "name", "x"}, 2},
        {{"set-entry", "0", "name"}, 2},
        {{"set-button", "m_button1", "used", "1.5"}, 2},
        {{"set-button", "m_button1", "colour", "red"}, 2},
        {{"add-button", "separator", "reserved"}, 2},
        {{"remove-button"}, 2},
        {{"set-separator", "a", "b"}, 2},
        {{"save", "now"}, 2},
        {{"remove-entry", "99"}, 1},
        {{"remove-button", "m_button9"}, 1},
    };
    for (const Files& variant : variants) {
        writeFile(file(kButtonFile), variant.buttons);
        writeFile(file(kNavFile), variant.nav);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(variant.name) + ": " + row.args.join(' ').toStdString());
            const Outcome wrong = run(row.args);
            EXPECT_EQ(wrong.exitCode, row.exitCode) << wrong.err.toStdString();
            EXPECT_FALSE(wrong.err.contains("refused")) << wrong.err.toStdString();
            EXPECT_EQ(readFile(file(kButtonFile)), variant.buttons);
            EXPECT_EQ(readFile(file(kNavFile)), variant.nav);
        }
    }
}

// The library reports a missing file as a parse error; navconf says, right
// after that record, that the file does not exist.
TEST_F(ExampleHost, AMissingFileIsNamedBesideTheLibrarysRecord)
{
    for (const QString& name : {kButtonFile, kNavFile}) {
        SCOPED_TRACE(name.toStdString());
        Installation fresh;
        ASSERT_TRUE(QFile::remove(fresh.file(name)));
        const Outcome shown = fresh.run({"show"});
        EXPECT_EQ(shown.exitCode, 1);
        const QStringList lines = shown.err.split('\n');
        ASSERT_GE(lines.size(), 2) << shown.err.toStdString();
        EXPECT_TRUE(lines.at(0).contains("CJsonReader error: 5, string: illegal value"))
            << shown.err.toStdString();
        EXPECT_TRUE(lines.at(1).startsWith("navconf: " + name + " does not exist in " +
                                           fresh.model() + "; the library starts "))
            << shown.err.toStdString();
        EXPECT_EQ(shown.err.count("does not exist"), 1) << shown.err.toStdString();
    }
}

// A file that is there but cannot be read loads nothing, like a missing
// one; check names the system's reason, and a planted link that the library
// does not follow.
TEST_F(ExampleHost, CheckNamesWhyAFileCannotBeRead)
{
    ::chmod(QFile::encodeName(file(kNavFile)).constData(), 0);
    QFile::remove(file(kButtonFile));
    ASSERT_TRUE(QFile::link("/etc/hostname", file(kButtonFile)));
    bool planted = false;
    if (::geteuid() == 0)
        planted = ::lchown(QFile::encodeName(file(kButtonFile)).constData(), 65534, 65534) == 0;
    // The installation's directories let "nobody" in to run the program.
    ::chmod(QFile::encodeName(QFileInfo(host.top()).path()).constData(), 0755);
    // The build tree may lie where only root may enter (a private clone):
    // the installation carries copies of the libraries the program loads.
    const QString libraries = host.top() + "/app/lib";
    ASSERT_TRUE(QDir().mkpath(libraries));
    for (const QString& library : QStringLiteral(NAVCONFIG_RUNTIME_LIBRARIES).split(':'))
        ASSERT_TRUE(QFile::copy(library, libraries + "/" + QFileInfo(library).fileName()))
            << library.toStdString();
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const QString top = host.top();
    const int code = runUnprivileged([&]() {
        ::close(output[0]);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", libraries);
        process.setProcessEnvironment(environment);
        process.start(top + "/app/bin/navconf", {"check"});
        process.waitForFinished(30000);
        const QByteArray printed = process.readAllStandardOutput();
        if (::write(output[1], printed.constData(), size_t(printed.size())) != printed.size())
            return 98;
        return process.exitCode();
    });
    ::close(output[1]);
    QFile pipeEnd;
    ASSERT_TRUE(pipeEnd.open(output[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QString checked = QString::fromUtf8(pipeEnd.readAll());
    EXPECT_EQ(code, 1) << checked.toStdString();
    EXPECT_TRUE(checked.contains("NavigationWidget.json: cannot be read: Permission denied"))
        << checked.toStdString();
    if (planted) {
        // Root does not follow a link that another user planted.
        const Outcome asRoot = run({"check"});
        EXPECT_TRUE(asRoot.out.contains(
            "ButtonGroupWidget.json: not read: a symlink owned by another user"))
            << asRoot.out.toStdString();
    }
}

// A file that is there but does not load would be replaced by what the
// library holds instead (the default button, no entries): show and check
// name it and exit non-zero, and every edit is refused, files unchanged,
// unless --force is given.
TEST_F(ExampleHost, AFileThatDoesNotLoadIsNamedAndNotReplaced)
{
    struct Row
    {
        QString file;
        QByteArray content;
        const char* reason;
    } const rows[] = {
        {kButtonFile, "{\"m_button7\": {\"name\": \"mine\",}}",
         "'}' after a comma: JSON takes no comma after the last member (Qt error 11: object is "
         "missing "
         "after a comma) (line 1, column 31)"},
        {kNavFile, "{\"items\": [", "the text ends where a value is expected"},
        {kButtonFile, "[]", "not an object"},
    };
    const QList<QStringList> edits = {{"add-entry", "-1", "New"},
                                      {"set-separator", "x"},
                                      {"add-button", "m_button9", "New"},
                                      {"save"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString() + " holding " + row.content.toStdString());
        Installation fresh;
        writeFile(fresh.file(row.file), row.content);
        const QByteArray buttons = readFile(fresh.file(kButtonFile));
        const QByteArray nav = readFile(fresh.file(kNavFile));

        const Outcome shown = fresh.run({"show"});
        EXPECT_EQ(shown.exitCode, 1);
        EXPECT_TRUE(shown.err.contains(row.file + " did not load: ")) << shown.err.toStdString();
        EXPECT_TRUE(shown.err.contains(row.reason)) << shown.err.toStdString();
        const Outcome checked = fresh.run({"check"});
        EXPECT_NE(checked.exitCode, 0);
        EXPECT_TRUE(checked.out.contains("Edits and save are refused"))
            << checked.out.toStdString();

        for (const QStringList& edit : edits) {
            SCOPED_TRACE(edit.join(' ').toStdString());
            const Outcome refused = fresh.run(edit);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_TRUE(refused.err.contains("refused")) << refused.err.toStdString();
            EXPECT_EQ(readFile(fresh.file(kButtonFile)), buttons);
            EXPECT_EQ(readFile(fresh.file(kNavFile)), nav);
        }
    }

    // --force edits anyway; the library keeps a broken button group file's
    // bytes beside it.
    writeFile(file(kButtonFile), "{\"m_button7\": {\"name\": \"mine\",}}");
    const Outcome forced = run({"--force", "add-button", "m_button9", "New"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(host.root(kButtonFile).contains("m_button9"));
    EXPECT_EQ(readFile(file(kButtonFile + ".broken")), "{\"m_button7\": {\"name\": \"mine\",}}");
}

// Ids are positions, renumbered at each load: add-entry prints the id that
// the entry has from now on, which the next show lists.
TEST_F(ExampleHost, TheIdThatAddEntryPrintsIsTheOneOfTheNextShow)
{
    const Outcome added = run({"add-entry", "1", "Firmware"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "added entry 6 under 1\n");
    EXPECT_TRUE(run({"show"}).out.contains("\n    [6] \"Firmware\"\n"));
    const Outcome renamed = run({"set-entry", "6", "name", "Firmware 2"});
    EXPECT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    EXPECT_TRUE(run({"show"}).out.contains("\n    [6] \"Firmware 2\"\n"));
    EXPECT_TRUE(run({"--help"}).out.contains("Entry ids are positions"));
}

TEST_F(ExampleHost, ExtraArgumentsAreRejectedEverywhere)
{
    for (const QStringList& args :
         {QStringList{"show", "extra"}, QStringList{"check", "extra"}, QStringList{"save", "x"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome bad = run(args);
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.startsWith("navconf: usage:")) << bad.err.toStdString();
    }
}

// A save that fails names the reason: here a file that the file system
// keeps from being changed, even for root.
TEST_F(ExampleHost, AFailedSaveNamesItsReason)
{
    if (QProcess::execute("chattr", {"+i", file(kNavFile)}) != 0)
        GTEST_SKIP() << "chattr +i does not work here (needs root and a file system with it)";
    const QByteArray before = readFile(file(kNavFile));
    const Outcome failed = run({"add-entry", "-1", "New"});
    QProcess::execute("chattr", {"-i", file(kNavFile)});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("could not save: " + file(kNavFile) + " is not writable"))
        << failed.err.toStdString();
    EXPECT_EQ(readFile(file(kNavFile)), before);
}

TEST_F(ExampleHost, FailedSavesAreReportedNeverAsSuccess)
{
    ASSERT_TRUE(QFile::remove(file(kNavFile)));
    const Outcome nav = run({"add-entry", "-1", "New"});
    EXPECT_EQ(nav.exitCode, 1);
    EXPECT_TRUE(nav.err.contains("navconf: could not save: " + file(kNavFile) + " does not exist"))
        << nav.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(kNavFile)));

    ASSERT_TRUE(QFile::remove(file(kButtonFile)));
    ASSERT_TRUE(QDir().mkdir(file(kButtonFile)));
    const Outcome buttons = run({"--force", "add-button", "m_button9", "New"});
    EXPECT_EQ(buttons.exitCode, 1);
    EXPECT_TRUE(buttons.err.contains("navconf: could not save")) << buttons.err.toStdString();
    EXPECT_FALSE(buttons.out.contains("added"));
}

// The library names the default button with QObject::tr(); the host's
// English translation gives it its English name for an English user, and a
// Chinese user, or one without a translation, sees its own name.
TEST_F(ExampleHost, TheDefaultButtonSpeaksTheUsersLanguage)
{
    ASSERT_TRUE(QFile::remove(file(kButtonFile)));
    struct Row
    {
        const char* language;
        const char* lang;
        QString name;
    } const rows[] = {
        {"en", "C.UTF-8", "Custom items"},
        {"", "en_GB.UTF-8", "Custom items"},
        {"zh_CN", "zh_CN.UTF-8", QStringLiteral("自定义项目")},
        {"", "C.UTF-8", QStringLiteral("自定义项目")},
        {"fr", "fr_FR.UTF-8", QStringLiteral("自定义项目")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("LANGUAGE=") + row.language + " LANG=" + row.lang);
        const Outcome shown = host.run({"show"}, inLanguage(row.language, row.lang));
        EXPECT_TRUE(shown.out.contains("m_button1: \"" + row.name + "\"\n"))
            << shown.out.toStdString();
    }
}

// A Chinese user reads check's findings, navconf's own words and its help
// in Chinese, each finding at its place and under the severity word that
// editors' problem matchers look for; the JSON and SARIF output is what it
// is in the C locale, byte for byte, for the scripts and CI baselines that
// compare it.
TEST_F(ExampleHost, FindingsSpeakTheUsersLanguageButMachineFormatsStayEnglish)
{
    writeFile(file(kButtonFile), "{\n    \"m_button1\": {\n        \"nmae\": \"x\"\n    }\n}\n");
    writeFile(file(kNavFile),
              "{\n    \"items\": [\n        {\"name\": \"a\" \"icon\": \"b\"}\n    ]\n}\n");
    const Outcome english = run({"check", "--format=json"});
    const Outcome englishSarif = run({"check", "--format=sarif"});
    ASSERT_TRUE(english.out.contains("is not a member of a button")) << english.out.toStdString();
    struct Row
    {
        const char* language;
        const char* lang;
    } const rows[] = {{"zh_CN", "C.UTF-8"}, {"", "zh_CN.UTF-8"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("LANGUAGE=") + row.language + " LANG=" + row.lang);
        const QProcessEnvironment chinese = inLanguage(row.language, row.lang);
        const Outcome checked = host.run({"check"}, chinese);
        EXPECT_EQ(checked.exitCode, 1);
        const QString& out = checked.out;
        EXPECT_TRUE(out.contains(
            QStringLiteral("ButtonGroupWidget.json：可以载入，但有 1 处与文件所写不同：\n")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(file(kButtonFile) +
                                 QStringLiteral(":3:9: warning: \"nmae\" 不是按钮的成员（您是指 "
                                                "\"name\" 吗？）：已忽略，下次保存时会将其丢弃\n")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(file(kNavFile) +
                                 QStringLiteral(":3:22: error: 成员之后应有 ',' 或 '}'（Qt 错误")))
            << out.toStdString();
        EXPECT_FALSE(out.contains("is not a member")) << out.toStdString();

        // navconf's own words: a refused edit, and the help.
        const Outcome refused = host.run({"set-button", "m_button1", "opt", "3"}, chinese);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("navconf: 已拒绝：")))
            << refused.err.toStdString();
        EXPECT_TRUE(host.run({"--help"}, chinese)
                        .out.startsWith(QStringLiteral(
                            "用法：navconf [OPTIONS] COMMAND [ARGUMENTS]\n\n显示并编辑")));

        EXPECT_EQ(host.run({"check", "--format=json"}, chinese).out, english.out);
        EXPECT_EQ(host.run({"check", "--format=sarif"}, chinese).out, englishSarif.out);
    }
}

// Each case of the table that the schemas are held to as well: check
// reports exactly the places listed, at their line and column, and exits 1;
// a file that loads as written passes with 0.
TEST_F(ExampleHost, ReportsEveryPlaceThatLoadsOtherwiseThanWritten)
{
    const QJsonArray cases =
        QJsonDocument::fromJson(readFile(NAVCONF_CHECK_CASES)).object().value("cases").toArray();
    ASSERT_GT(cases.size(), 20);
    const QRegularExpression place(QStringLiteral("^(\\d+):(\\d+) (.*)$"));
    for (const QJsonValue& value : cases) {
        const QJsonObject row = value.toObject();
        SCOPED_TRACE(row.value("name").toString().toStdString());
#ifdef NAVCONFIG_LEAK_CHECKED
        if (row.value("qtLeaks").toBool()) {
            std::printf("skipped under the leak checker: %s\n",
                        qPrintable(row.value("name").toString()));
            continue;
        }
#endif
        Installation fresh;
        const QString name = row.value("file").toString();
        QStringList lines;
        for (const QJsonValue& line : row.value("lines").toArray())
            lines << line.toString();
        writeFile(fresh.file(name), (lines.join('\n') + '\n').toUtf8());
        const QJsonArray expected = row.value("expect").toArray();

        const Outcome checked = fresh.run({"check"});
        EXPECT_EQ(checked.exitCode, expected.isEmpty() ? 0 : 1) << checked.out.toStdString();
        const QStringList printed = checked.out.split('\n');
        const QString prefix = fresh.file(name) + ':';
        int places = 0;
        for (const QJsonValue& item : expected) {
            const QString expectation = item.toString();
            const QRegularExpressionMatch at = place.match(expectation);
            if (!at.hasMatch()) {
                EXPECT_TRUE(checked.out.contains(expectation))
                    << expectation.toStdString() << " not in\n"
                    << checked.out.toStdString();
                continue;
            }
            ++places;
            const QString start = prefix + at.captured(1) + ':' + at.captured(2) + ": ";
            const bool found = std::any_of(printed.begin(), printed.end(), [&](const QString& l) {
                return l.startsWith(start) && l.contains(at.captured(3));
            });
            EXPECT_TRUE(found) << expectation.toStdString() << " not in\n"
                               << checked.out.toStdString();
        }
        EXPECT_EQ(
            printed.filter(QRegularExpression("^" + QRegularExpression::escape(prefix))).size(),
            places)
            << checked.out.toStdString();
    }
}

// A host whose data/model is missing is told where the library looks
// instead, before it edits anything there.
TEST_F(ExampleHost, AMissingModelDirectoryIsNamed)
{
    ASSERT_TRUE(QDir(host.model()).removeRecursively());
    const Outcome shown = run({"show"});
    EXPECT_TRUE(shown.err.startsWith("navconf: warning: " + host.model() +
                                     " does not exist; using " + host.top() + "/data\n"))
        << shown.err.toStdString();
}

// A file that loads otherwise than written loses what check finds in it at
// the next save: an edit that saves it is refused, the findings printed and
// both files unchanged, unless --force, which keeps the file's text beside
// it. An edit of the other file goes ahead.
TEST_F(ExampleHost, AnEditThatWouldDropAFindingIsRefused)
{
    const QByteArray typo = "{\"m_button1\": {\"nmae\": \"Reports\", \"used\": 1}}\n";
    const QByteArray fourthLevel =
        "{\"items\": [{\"name\": \"a\", \"items\": [{\"name\": \"b\", \"items\": [{\"name\": "
        "\"c\", \"items\": [{\"name\": \"d\"}]}]}]}]}\n";
    struct Row
    {
        QString file;
        QByteArray content;
        QString finding;
        QStringList edit;
    } const rows[] = {
        {kButtonFile,
         typo,
         ":1:16: warning: \"nmae\" is not a member of a button",
         {"set-button", "m_button1", "opt", "3"}},
        {kButtonFile, typo, ":1:16: warning:", {"add-button", "m_button2", "New"}},
        {kButtonFile, typo, ":1:16: warning:", {"set-separator", "x"}},
        {kButtonFile, typo, ":1:16: warning:", {"save"}},
        {kNavFile,
         fourthLevel,
         ":1:83: warning: 1 entry below the third level",
         {"add-entry", "-1", "New"}},
        {kNavFile, fourthLevel, ":1:83: warning:", {"set-entry", "0", "name", "x"}},
        {kNavFile, fourthLevel, ":1:83: warning:", {"remove-entry", "0"}},
        {kNavFile, fourthLevel, ":1:83: warning:", {"save"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.file + " " + row.edit.join(' ')).toStdString());
        Installation fresh;
        writeFile(fresh.file(row.file), row.content);
        const QByteArray buttons = readFile(fresh.file(kButtonFile));
        const QByteArray nav = readFile(fresh.file(kNavFile));

        const Outcome refused = fresh.run(row.edit);
        EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(fresh.file(row.file) + row.finding))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("navconf: refused: " + row.file))
            << refused.err.toStdString();
        EXPECT_EQ(readFile(fresh.file(kButtonFile)), buttons);
        EXPECT_EQ(readFile(fresh.file(kNavFile)), nav);
        EXPECT_FALSE(QFileInfo::exists(fresh.file(row.file + ".dropped")));

        QStringList forcedEdit = row.edit;
        forcedEdit.append("--force");
        const Outcome forced = fresh.run(forcedEdit);
        EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
        EXPECT_NE(readFile(fresh.file(row.file)), row.content);
        EXPECT_EQ(readFile(fresh.file(row.file + ".dropped")), row.content);
        struct stat copy = {};
        ASSERT_EQ(::stat(QFile::encodeName(fresh.file(row.file + ".dropped")).constData(), &copy),
                  0);
        EXPECT_EQ(copy.st_mode & 0777, 0600u);
        EXPECT_TRUE(forced.err.contains(fresh.file(row.file) + ".dropped"))
            << forced.err.toStdString();
    }

    // The other file's edits go ahead, and show names the findings.
    writeFile(file(kNavFile), fourthLevel);
    const Outcome other = run({"set-button", "m_button1", "opt", "3"});
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(kNavFile + ".dropped")));
    const Outcome shown = run({"show"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(
        shown.err.contains(file(kNavFile) + ":1:83: warning: 1 entry below the third level"))
        << shown.err.toStdString();
}

// What check reports of a file's bytes that are not JSON text in UTF-8 or
// that pass the library's limits: an error on the first line, and edits
// refused, since the library loads nothing of such a file.
TEST_F(ExampleHost, CheckNamesAnEncodingOrASizeThatDoesNotLoad)
{
    const QByteArray object = "{\"items\": []}";
    const auto utf16 = [&](bool bigEndian) {
        QByteArray bytes;
        for (const char c : object)
            bytes += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
        return bytes;
    };
    const auto utf32le = [&]() {
        QByteArray bytes;
        for (const char c : object)
            bytes += QByteArray(1, c) + QByteArray(3, '\0');
        return bytes;
    };
    // Past the size that the library reads: white space after a valid
    // object. Past the memory estimate within it: a text of commas, which
    // the estimate counts as values.
    QByteArray oversized = object;
    oversized += QByteArray(64 * 1024 * 1024, ' ');
    const QByteArray commas =
        "{\"items\": [], \"x\": \"" + QByteArray(14 * 1024 * 1024, ',') + "\"}";
    struct Row
    {
        const char* name;
        QByteArray content;
        QString error;
    } const rows[] = {
        {"UTF-16 LE with a mark", "\xFF\xFE" + utf16(false),
         "the file is UTF-16 LE, with a byte order mark, not UTF-8"},
        {"UTF-16 BE with a mark", "\xFE\xFF" + utf16(true),
         "the file is UTF-16 BE, with a byte order mark, not UTF-8"},
        {"UTF-16 LE", utf16(false), "the file is UTF-16 LE, without a byte order mark"},
        {"UTF-16 BE", utf16(true), "the file is UTF-16 BE, without a byte order mark"},
        {"UTF-32 LE", utf32le(), "the file is UTF-32 LE, without a byte order mark"},
        {"Latin-1", "{\"items\": [{\"name\": \"caf\xE9\"}]}", "bytes that are not UTF-8"},
        {"over 64 MiB", oversized, "the file is larger than the library reads (64 MiB)"},
        {"past the memory estimate", commas,
         "loading the file would pass the library's memory budget"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(file(kNavFile), row.content);
        const Outcome checked = run({"check"});
        EXPECT_EQ(checked.exitCode, 1);
        const int column = QByteArray(row.name).startsWith("Latin") ? 25 : 1;
        EXPECT_TRUE(checked.out.contains(
            QStringLiteral("%1:1:%2: error: %3").arg(file(kNavFile)).arg(column).arg(row.error)))
            << checked.out.toStdString();
        const Outcome refused = run({"add-entry", "-1", "New"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(readFile(file(kNavFile)), row.content);
        EXPECT_EQ(run({"show"}).exitCode, 1);
    }
}

// check --format=json (and --json) prints the findings of both files as
// one JSON array, which a program reads instead of the text.
TEST_F(ExampleHost, CheckPrintsTheFindingsAsJson)
{
    writeFile(file(kButtonFile), "{\"b\": {\"nmae\": \"x\", \"icon\": \"C:\\icons\"}}\n");
    writeFile(file(kNavFile), "{\"items\": [1,]}\n");
    for (const QStringList& args :
         {QStringList{"check", "--format=json"}, QStringList{"--json", "check"},
          QStringList{"check", "--format", "json"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome checked = run(args);
        EXPECT_EQ(checked.exitCode, 1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(checked.out.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << checked.out.toStdString();
        const QJsonArray findings = document.array();
        ASSERT_EQ(findings.size(), 3) << checked.out.toStdString();
        const QJsonObject typo = findings.at(0).toObject();
        EXPECT_EQ(typo.value("path").toString(), file(kButtonFile));
        EXPECT_EQ(typo.value("line").toInt(), 1);
        EXPECT_EQ(typo.value("column").toInt(), 8);
        EXPECT_EQ(typo.value("severity").toString(), "warning");
        EXPECT_TRUE(typo.value("message").toString().startsWith("\"nmae\" is not a member"));
        EXPECT_EQ(typo.value("loads-as").toString(), "ignored, and the next save drops it");
        const QJsonObject escape = findings.at(1).toObject();
        EXPECT_EQ(escape.value("column").toInt(), 32);
        EXPECT_EQ(escape.value("loads-as").toString(), "loads as \"C:icons\"");
        const QJsonObject comma = findings.at(2).toObject();
        EXPECT_EQ(comma.value("path").toString(), file(kNavFile));
        EXPECT_EQ(comma.value("column").toInt(), 14);
        EXPECT_EQ(comma.value("severity").toString(), "error");
        EXPECT_EQ(comma.value("loads-as").toString(), "nothing");
    }
    // The same as SARIF: a result for each finding, at its place.
    const QJsonObject sarif =
        QJsonDocument::fromJson(run({"check", "--format=sarif"}).out.toUtf8()).object();
    EXPECT_EQ(sarif.value("version").toString(), "2.1.0");
    const QJsonObject sarifRun = sarif.value("runs").toArray().at(0).toObject();
    EXPECT_EQ(sarifRun.value("tool").toObject().value("driver").toObject().value("name"),
              "navconf");
    EXPECT_EQ(sarifRun.value("columnKind").toString(), "utf16CodeUnits");
    const QJsonArray results = sarifRun.value("results").toArray();
    ASSERT_EQ(results.size(), 3);
    const QJsonObject last = results.at(2).toObject();
    EXPECT_EQ(last.value("level").toString(), "error");
    const QJsonObject location =
        last.value("locations").toArray().at(0).toObject().value("physicalLocation").toObject();
    EXPECT_EQ(location.value("artifactLocation").toObject().value("uri").toString(),
              QUrl::fromLocalFile(file(kNavFile)).toString());
    EXPECT_EQ(location.value("region").toObject().value("startLine").toInt(), 1);
    EXPECT_EQ(location.value("region").toObject().value("startColumn").toInt(), 14);

    QFile::remove(file(kNavFile));
    writeFile(file(kButtonFile), "{}");
    const QJsonArray missing =
        QJsonDocument::fromJson(run({"check", "--json"}).out.toUtf8()).array();
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing.at(0).toObject().value("line").isNull());
    EXPECT_EQ(missing.at(0).toObject().value("severity").toString(), "error");
    EXPECT_TRUE(run({"--help"}).out.contains("--format=json"));
}

// The command line as shells and other command-line tools have it.
TEST_F(ExampleHost, TheCommandLineFollowsShellConventions)
{
    struct Row
    {
        QStringList args;
        int exitCode;
        QString out; // a piece of what is printed
    } const rows[] = {
        // Options anywhere; -- ends them; a negative number is an argument.
        {{"set-entry", "0", "name", "Home", "--force"}, 0, "entry 0: name = \"Home\"\n"},
        {{"add-entry", "-1", "--", "--force"}, 0, "added entry 8 under -1\n"},
        {{"show", "--bogus"}, 2, ""},
        {{"check", "--format=xml"}, 2, ""},
        {{"show", "--json"}, 2, ""},
        // help and help COMMAND, on standard output.
        {{"help"}, 0, "Usage: navconf [OPTIONS] COMMAND [ARGUMENTS]\n"},
        {{"help", "set-entry"}, 0, "Usage: navconf [OPTIONS] set-entry ID FIELD VALUE\n"},
        {{"set-entry", "--help"}, 0, "Commands:\n"},
        {{"help", "frobnicate"}, 2, ""},
        // Values as the file holds them: numbers as numbers, texts as JSON
        // strings.
        {{"set-button", "m_button1", "opt", "3"}, 0, "button m_button1: opt = 3\n"},
        {{"set-button", "m_button1", "name", "say \"hi\"\n"},
         0,
         "button m_button1: name = \"say \\\"hi\\\"\\n\"\n"},
        {{"set-entry", "1", "url", "a\tb"}, 0, "entry 1: url = \"a\\tb\"\n"},
        // A key that would not read as one word is quoted, as show quotes it.
        {{"add-button", "my key", "Mine"}, 0, "added button \"my key\"\n"},
        {{"remove-button", "my key"}, 0, "removed button \"my key\"\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const Outcome done = run(row.args);
        EXPECT_EQ(done.exitCode, row.exitCode) << done.err.toStdString();
        EXPECT_TRUE(done.out.contains(row.out)) << done.out.toStdString();
    }
    const QString shown = run({"show"}).out;
    EXPECT_TRUE(shown.contains("  m_button1: \"say \\\"hi\\\"\\n\"\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("url=\"a\\tb\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("[8] \"--force\"")) << shown.toStdString();

    // A write error on standard output is a failure.
    for (const QString& command :
         {QStringLiteral("show"), QStringLiteral("check"), QStringLiteral("help")}) {
        SCOPED_TRACE(command.toStdString());
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        process.start(host.top() + "/app/bin/navconf", {command});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardError().contains("navconf: cannot write the output"));
    }
}

namespace {

// The commands and the options that a help text lists: the first word of
// each line indented by two spaces under "Commands:", and each line so
// indented under "Options".
QStringList listedInHelp(const QString& help, const QString& section)
{
    QStringList listed;
    bool inSection = false;
    for (const QString& line : help.split('\n')) {
        if (!line.startsWith(' '))
            inSection = line.startsWith(section);
        else if (inSection && !line.startsWith("   "))
            listed << (section == "Commands" ? line.trimmed().section(' ', 0, 0) : line.trimmed());
    }
    return listed;
}

// The same of a manual page: the tag of each .TP item of a section, fonts
// and escapes taken out.
QStringList listedInManual(const QString& manual, const QString& section)
{
    QStringList listed;
    const QStringList lines = manual.split('\n');
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(".SH "))
            inSection = lines.at(i) == ".SH " + section;
        if (!inSection || lines.at(i) != ".TP" || i + 1 == lines.size())
            continue;
        QString tag = lines.at(i + 1);
        tag.remove(QRegularExpression("\\\\f[BIR]")).replace("\\-", "-");
        listed << (section == "COMMANDS" ? tag.section(' ', 0, 0) : tag);
    }
    return listed;
}

} // namespace

// The manual page and the bash completion offer the commands and options
// that --help lists, no more and no fewer.
TEST_F(ExampleHost, TheManualAndTheCompletionListWhatHelpLists)
{
    const QString help = run({"--help"}).out;
    const QStringList commands = listedInHelp(help, "Commands");
    const QStringList options = listedInHelp(help, "Options");
    ASSERT_GE(commands.size(), 10) << help.toStdString();
    ASSERT_GE(options.size(), 4) << help.toStdString();
    const QString manual = QString::fromUtf8(readFile(NAVCONF_MAN_PAGE));
    EXPECT_EQ(listedInManual(manual, "COMMANDS"), commands);
    EXPECT_EQ(listedInManual(manual, "OPTIONS"), options);

    // The completion, asked by bash itself as it asks when Tab is pressed.
    if (QStandardPaths::findExecutable("bash").isEmpty())
        GTEST_SKIP() << "no bash";
    const auto complete = [&](const QString& line,
                              const QProcessEnvironment& environment = inLanguage()) {
        const QStringList words = line.split(' ');
        QProcess bash;
        bash.setProcessEnvironment(environment);
        bash.start("bash", {"-c", QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; "
                                                 "_navconf; printf '%s\\n' \"${COMPREPLY[@]}\"")
                                      .arg(NAVCONF_COMPLETION, line)
                                      .arg(words.size() - 1)});
        EXPECT_TRUE(bash.waitForFinished(30000));
        QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n');
        offered.removeAll(QString());
        return offered;
    };
    QStringList optionNames;
    for (const QString& option : options)
        for (const QString& name : option.split(", "))
            optionNames << name.section('=', 0, 0) + (name.contains('=') ? "=" : "");
    QStringList offeredCommands = complete("navconf ''");
    offeredCommands.sort();
    QStringList sortedCommands = commands;
    sortedCommands.sort();
    EXPECT_EQ(offeredCommands, sortedCommands);
    QStringList offeredOptions = complete("navconf -");
    offeredOptions.sort();
    optionNames.sort();
    EXPECT_EQ(offeredOptions, optionNames);
    EXPECT_EQ(complete("navconf set-entry 0 w"), (QStringList{"webType", "web"}));
    // The keys are those of the configuration that the navconf typed finds.
    EXPECT_EQ(complete(host.top() + "/app/bin/navconf remove-button m_"),
              (QStringList{"m_button1", "m_button2", "m_button3"}));
    // In any language of the user's: the keys are read from show's output.
    EXPECT_EQ(
        complete(host.top() + "/app/bin/navconf set-button m_", inLanguage("zh_CN", "zh_CN.UTF-8")),
        (QStringList{"m_button1", "m_button2", "m_button3"}));
    EXPECT_EQ(complete("navconf help set-b"), QStringList{"set-button"});
    EXPECT_EQ(complete("navconf --format="),
              (QStringList{"--format=text", "--format=json", "--format=sarif"}));
    EXPECT_EQ(complete("navconf --format = j"), QStringList{"json"});
    EXPECT_EQ(complete("navconf --force set-button 0 n"), QStringList{"name"});
    EXPECT_EQ(complete("navconf check --json -- -"), QStringList{});
}

// An installed navconf edits another installation's files when given the
// host's program directory: the library's own load and save walk from it
// (the tool answers getCurModuleDir itself), in either form of the option,
// and a directory that is not there is a usage error that touches nothing.
TEST_F(ExampleHost, TheHostDirectoryNamesTheInstallationThatIsEdited)
{
    const Installation other;
    const QByteArray ownButtons = readFile(file(kButtonFile));
    // Through a symlink, as a person may type it: the host finds its real place.
    const QString link = host.top() + "/other-bin";
    ASSERT_TRUE(QFile::link(other.top() + "/app/bin", link));
    for (const QStringList& option :
         {QStringList{"--host-dir=" + other.top() + "/app/bin"}, QStringList{"--host-dir", link}}) {
        const QString key = "m_from_" + QString::number(option.size());
        const Outcome added = run(QStringList{"add-button", key, "Far"} + option);
        EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
        EXPECT_TRUE(other.root(kButtonFile).contains(key)) << option.join(' ').toStdString();
        const Outcome shown = run(option + QStringList{"show"});
        EXPECT_TRUE(shown.out.startsWith("Button group (" + other.file(kButtonFile) + ")"))
            << shown.out.toStdString();
        EXPECT_TRUE(shown.out.contains(key + ": \"Far\"")) << shown.out.toStdString();
    }
    EXPECT_EQ(readFile(file(kButtonFile)), ownButtons);

    // The completion offers the keys of the host directory on the line.
    if (!QStandardPaths::findExecutable("bash").isEmpty()) {
        QProcess bash;
        bash.start("bash", {"-c",
                            "source \"$1\"; COMP_WORDS=(\"$2\" --host-dir \"$3\" remove-button "
                            "m_f); COMP_CWORD=4; _navconf; printf '%s\\n' \"${COMPREPLY[@]}\"",
                            "bash", NAVCONF_COMPLETION, host.top() + "/app/bin/navconf",
                            other.top() + "/app/bin"});
        ASSERT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), "m_from_1\nm_from_2\n");
    }

    const QByteArray otherButtons = readFile(other.file(kButtonFile));
    for (const QStringList& wrong : {QStringList{"--host-dir=" + host.top() + "/nowhere"},
                                     QStringList{"--host-dir="}, QStringList{"--host-dir"}}) {
        const Outcome refused = run(QStringList{"add-button", "m_no", "No"} + wrong);
        EXPECT_EQ(refused.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("--host-dir")) << refused.err.toStdString();
    }
    EXPECT_EQ(readFile(file(kButtonFile)), ownButtons);
    EXPECT_EQ(readFile(other.file(kButtonFile)), otherButtons);
}
