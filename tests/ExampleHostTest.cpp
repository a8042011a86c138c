// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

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

    Outcome
    run(const QStringList& args,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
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
        {kButtonFile, "{\"m_button7\": {\"name\": \"mine\",}}", "does not parse"},
        {kNavFile, "{\"items\": [", "does not parse"},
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
    EXPECT_TRUE(run({"show"}).out.contains("\n    [6] Firmware\n"));
    const Outcome renamed = run({"set-entry", "6", "name", "Firmware 2"});
    EXPECT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    EXPECT_TRUE(run({"show"}).out.contains("\n    [6] Firmware 2\n"));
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("LC_ALL");
        environment.remove("LC_MESSAGES");
        environment.insert("LANGUAGE", row.language);
        environment.insert("LANG", row.lang);
        const Outcome shown = host.run({"show"}, environment);
        EXPECT_TRUE(shown.out.contains("m_button1: " + row.name + "\n")) << shown.out.toStdString();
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
