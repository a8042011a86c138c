// SPDX-License-Identifier: MIT
// What navconf check says a file loads as is what the library loads.

#include "FileCheck.h"
#include "Fixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

#include <cstdio>

namespace {

using records::loadedButtons;
using records::loadedNav;

// Loads bytes as each file in turn, beside a valid other file, and holds
// the check's reading to the object's.
void expectSameReading(const ConfigDir& dir, const QByteArray& bytes)
{
    {
        SCOPED_TRACE("as the button group file");
        dir.write(kButtonFile, bytes);
        dir.write(kNavFile, "{\"items\": []}");
        const navconf::ButtonFileReading reading = navconf::readButtonFile(bytes);
        CJsonOpt loaded;
        if (reading.buttons.isEmpty()) {
            // The object adds its default button.
            EXPECT_EQ(loaded.getButtonMap().keys(), QStringList{"m_button1"});
            EXPECT_EQ(loadedButtons(loaded.getSeparatorPath(), {}),
                      loadedButtons(reading.separatorPath, {}));
        } else {
            EXPECT_EQ(loadedButtons(loaded.getSeparatorPath(), loaded.getButtonMap()),
                      loadedButtons(reading.separatorPath, reading.buttons));
        }
    }
    {
        SCOPED_TRACE("as the navigation file");
        dir.write(kButtonFile, "{\"b\": {}}");
        dir.write(kNavFile, bytes);
        const navconf::NavigationFileReading reading = navconf::readNavigationFile(bytes);
        CJsonOpt loaded;
        EXPECT_EQ(loadedNav(loaded.getNavMap()), loadedNav(reading.nav));
    }
}

using FileCheck = ConfigTest;

} // namespace

TEST_F(FileCheck, CheckReadsEveryFileAsTheLibraryLoadsIt)
{
    QList<QByteArray> inputs;
    for (const QString& name : {kButtonFile, kNavFile})
        inputs << readFile(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name);
    const QDir cases(QStringLiteral(NAVCONFIG_CORPUS_DIR "/json-test-suite/test_parsing"));
    for (const QString& name : cases.entryList({"*.json"}, QDir::Files))
        inputs << readFile(cases.filePath(name));
    // Names that Qt reads otherwise than they are written: escapes, and a
    // leading U+FEFF that it drops.
    inputs << R"({"na\u006de": {"n\u0061me": "escaped", "used": 2}, "items": [{"\u006eame": "x"}]})"
           << "{\"\xef\xbb\xbfseparator\": \"bom\", \"b\": {\"\xef\xbb\xbfname\": \"bom\"}}"
           << "\xef\xbb\xbf{\"items\": [{\"name\": \"after a byte order mark\"}]}";
#ifndef NAVCONFIG_LEAK_CHECKED
    // Past 16 members Qt's parser keeps one of the values of a repeated name
    // by an unstable sort: check has to ask Qt which.
    for (int round = 0; round < 20; ++round) {
        QByteArray big = "{";
        for (int i = 0; i < 18; ++i)
            big += "\"" + QByteArray(i % 3 == 0 ? "name" : "k" + QByteArray::number(i)) +
                   "\": \"v" + QByteArray::number(round * 100 + i) + "\", ";
        big += "\"name\": \"last\"}";
        inputs << "{\"b\": " + big + ", \"items\": [" + big + "]}";
    }
#endif
    inputs << generatedConfigFiles(21, 300);

    int parsed = 0;
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.left(200).toStdString());
        parsed += navconf::readButtonFile(bytes).parsed;
        expectSameReading(dir, bytes);
    }
    std::printf("%d files, %d of them parsed, each read by check and loaded as both files\n",
                int(inputs.size()), parsed);
}

// On one long line (a minified file), each finding's column is that of its
// name counted in UTF-16 units, across CJK text and characters outside the
// Basic Multilingual Plane wherever they fall against check's counting.
TEST(FileCheckPlaces, ColumnsOnOneLongLineCountUtf16Units)
{
    QByteArray text = "{";
    QList<int> offsets;
    for (int i = 0; i < 400; ++i) {
        const QByteArray pad = QString(QStringLiteral("设备") + QString(i % 7, QChar('x')) +
                                       QString::fromUtf8("\xF0\x9F\x98\x80"))
                                   .toUtf8();
        text += "\"b" + QByteArray::number(i) + "\": {\"name\": \"" + pad + "\", ";
        offsets << int(text.size());
        text += "\"nmae\": \"x\"}, ";
    }
    text += "\"separator\": \"s\"}";
    const QList<navconf::Finding> findings = navconf::readButtonFile(text).findings;
    ASSERT_EQ(findings.size(), offsets.size());
    for (int i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(findings.at(i).line, 1);
        EXPECT_EQ(findings.at(i).column, QString::fromUtf8(text.left(offsets.at(i))).size() + 1);
    }
}

// A finding's message in the two languages of an output: the interface's,
// which the translation installed in the program gives, and English for the
// machine formats whatever is installed. A plural's English forms come from
// its source, since the C locale installs no English translation.
TEST_F(FileCheck, MessagesSpeakTheInterfacesLanguageOrEnglish)
{
    const auto below = [](int entries) {
        QByteArray deepest;
        for (int i = 0; i < entries; ++i)
            deepest += i ? ", {}" : "{}";
        return "{\"items\": [{\"items\": [{\"items\": [{\"items\": [" + deepest + "]}]}]}]}";
    };
    const auto message = [&](int entries, examples::Language language) {
        const QList<navconf::Finding> findings =
            navconf::checkContent(below(entries), navconf::FileKind::Navigation, language);
        return findings.size() == 1 ? findings.first().message : QString();
    };
    struct Row
    {
        int entries;
        QString english;
        QString chinese;
    } const rows[] = {
        {1, "1 entry below the third level: not loaded, and the next save drops it",
         QStringLiteral("第三级以下有 1 个条目：不会载入，下次保存时会将其丢弃")},
        {2, "2 entries below the third level: not loaded, and the next save drops them",
         QStringLiteral("第三级以下有 2 个条目：不会载入，下次保存时会将其丢弃")},
    };
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QFileInfo(NAVCONF_FILE).absolutePath() +
                             "/../translations/navconfig-examples_zh_CN.qm"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entries);
        EXPECT_EQ(message(row.entries, examples::Language::Interface), row.english);
        EXPECT_EQ(message(row.entries, examples::Language::English), row.english);
        ASSERT_TRUE(QCoreApplication::installTranslator(&chinese));
        EXPECT_EQ(message(row.entries, examples::Language::Interface), row.chinese);
        EXPECT_EQ(message(row.entries, examples::Language::English), row.english);
        QCoreApplication::removeTranslator(&chinese);
    }
}
