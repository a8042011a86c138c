// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

namespace {

// NAVCONFIG_CORPUS_DIR has to expand to a quoted string literal, since it is joined to the literal
// after it at compile time.
QString corpusDir()
{
    return QStringLiteral(NAVCONFIG_CORPUS_DIR "/json-test-suite/test_parsing");
}

// The expected outcome of each input comes from Qt's own parser rather than from the name of a
// test case. The error code alone decides, so the parsed document is dropped.
bool qtAccepts(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError;
}

using records::keptButtons;
using records::keptNav;

// Loads bytes as the button group file and as the navigation file in turn.
// Whatever they hold, construction completes; what the parser rejects loads
// nothing and is reported once; what it accepts saves and reloads to the
// same content, less what the format drops by design.
void checkAsBothFiles(ConfigDir& dir, const QByteArray& bytes)
{
    const bool accepted = qtAccepts(bytes);
    const QByteArray validButtons = R"({"b": {"name": "kept"}})";
    const QByteArray validNav = R"({"items": [{"name": "kept"}]})";

    {
        SCOPED_TRACE("as the button group file");
        dir.write(kButtonFile, bytes);
        // The other file is valid, so a record at construction can only be about the bytes under
        // test: none if they parse, exactly one if not.
        dir.write(kNavFile, validNav);
        testhost::clearRecords();
        CJsonOpt opt;
        EXPECT_EQ(testhost::records().size(), accepted ? 0u : 1u);
        if (!accepted) {
            EXPECT_EQ(opt.getButtonMap().keys(), QStringList{"m_button1"});
            // Tested with isNull because QString's equality treats a null and an empty string as
            // the same.
            EXPECT_TRUE(opt.getSeparatorPath().isNull());
        } else {
            // A failed assertion here returns from this helper only: the navigation half is
            // skipped, but the caller's loop goes on to its next input.
            ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
            CJsonOpt reloaded;
            EXPECT_EQ(keptButtons(reloaded.getButtonMap()), keptButtons(opt.getButtonMap()));
            EXPECT_EQ(reloaded.getSeparatorPath(),
                      opt.getSeparatorPath().isNull() ? QString("") : opt.getSeparatorPath());
        }
    }
    {
        SCOPED_TRACE("as the navigation file");
        dir.write(kButtonFile, validButtons);
        dir.write(kNavFile, bytes);
        // The object, the save and the reload of the first half may have left records, and the
        // count below is for this construction alone.
        testhost::clearRecords();
        CJsonOpt opt;
        EXPECT_EQ(testhost::records().size(), accepted ? 0u : 1u);
        if (!accepted) {
            EXPECT_TRUE(opt.getNavMap().isEmpty());
            // Unlike a button group file that does not parse, which a save may replace, a
            // navigation file that does not parse makes the save fail and keeps its bytes.
            EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
            EXPECT_EQ(dir.read(kNavFile), bytes) << "a refused save changed the file";
        } else {
            ASSERT_TRUE(opt.saveNavJson(opt.getNavMap()));
            CJsonOpt reloaded;
            EXPECT_EQ(keptNav(reloaded.getNavMap()), keptNav(opt.getNavMap()));
            // The expected value is taken from the input bytes, not from the loaded object.
            // toObject turns a missing or non-object configure into an empty object on both sides,
            // so an input with "configure": [] expects {}.
            const QJsonValue configure = QJsonDocument::fromJson(bytes).object().value("configure");
            EXPECT_EQ(
                QJsonDocument::fromJson(dir.read(kNavFile)).object().value("configure").toObject(),
                configure.toObject());
        }
    }
}

} // namespace

using HostileInput = ConfigTest;

TEST_F(HostileInput, PublicJsonTestCasesNeitherCrashNorLoseAnything)
{
    const QDir cases(corpusDir());
    const QStringList names = cases.entryList({"*.json"}, QDir::Files, QDir::Name);
    // The cases are part of the source tree: none found is a broken checkout.
    ASSERT_EQ(names.size(), 318) << "JSON test cases at " << corpusDir().toStdString();
    int accepted = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(cases.filePath(name));
        accepted += qtAccepts(bytes);
        // The fixture's directory serves every case: each half writes both files before it loads,
        // so nothing saved for one case reaches the next.
        checkAsBothFiles(dir, bytes);
    }
    // The number accepted is printed but not asserted, as it depends on Qt's parser.
    std::printf("%d cases, %d of them accepted by the parser, each loaded as both files\n",
                int(names.size()), accepted);
}

TEST_F(HostileInput, GeneratedHostileInputsNeitherCrashNorLoseAnything)
{
    struct Row
    {
        const char* label;
        // A function rather than the bytes themselves, so that a large input exists only while its
        // own row runs.
        std::function<QByteArray()> bytes;
    } const rows[] = {
        {"arrays nested far past the parser's limit",
         [] { return QByteArray(200000, '[') + QByteArray(200000, ']'); }},
        {"objects nested far past the parser's limit",
         [] {
             QByteArray bytes;
             for (int i = 0; i < 100000; ++i)
                 bytes += "{\"items\":";
             return bytes + "[]" + QByteArray(100000, '}');
         }},
        {"nesting cut off unclosed", [] { return QByteArray(100000, '{'); }},
        {"entries nested at the parser's limit",
         [] {
             // The outer object is one level, each of the 511 rounds adds an array and an object,
             // and the innermost empty array is the last: 1 + 2 * 511 + 1 = 1024 levels. One more
             // round would add two.
             QByteArray bytes = "{\"items\":";
             for (int i = 0; i < 511; ++i)
                 bytes += "[{\"name\":\"n\",\"items\":";
             bytes += "[]";
             for (int i = 0; i < 511; ++i)
                 bytes += "}]";
             return bytes + "}";
         }},
        {"invalid UTF-8 in a name",
         [] { return QByteArray("{\"b\": {\"name\": \"\xff\xfe\xc0\x80\"}}"); }},
        {"invalid UTF-8 in a key", [] { return QByteArray("{\"\xed\xa0\x80\": {}}"); }},
        {"lone surrogate escape",
         [] { return QByteArray(R"({"b": {"name": "\ud800"}, "items": [{"name": "\udfff"}]})"); }},
        {"NUL escapes", [] { return QByteArray(R"({"b\u0000c": {"name": "a\u0000b"}})"); }},
        {"duplicate keys",
         [] {
             // Members repeat at two depths: "b" and "items" at the top, and "name" inside the
             // second "b".
             return QByteArray(
                 R"({"b": {"name": "first"}, "b": {"name": "second", "name": "third"}, "items": [], "items": [{"name": "x"}]})");
         }},
        {"huge numbers",
         [] {
             // All of these are finite as doubles but fit no int. 12345678901234567890 also
             // exceeds the signed 64-bit maximum of 9223372036854775807, though not the unsigned
             // one.
             return QByteArray(
                 R"({"b": {"used": 1e300, "opt": -1e300, "web": 12345678901234567890}, "items": [{"used": 1e308}]})");
         }},
        {"number out of range", [] { return QByteArray(R"({"b": {"used": 1e400}})"); }},
        {"non-objects in every position of a button",
         [] {
             // Members "a" to "e" are not objects where a button is expected. "f" is one, so the
             // load gets as far as its fields, which hold values of mixed types.
             return QByteArray(
                 R"({"a": [], "b": 1, "c": "s", "d": null, "e": true, "f": {"name": [], "used": {}, "opt": "2", "icon": 3, "web": null, "data": false, "webData": [1], "webType": {}, "url": 0.5}, "separator": []})");
         }},
        {"non-objects in every position of an entry",
         [] {
             // Besides the scalars in the list, "items" is itself a number, an object and a list
             // of non-entries at deeper levels, so the descent into children is tested as well as
             // the top level.
             return QByteArray(
                 R"({"configure": [], "items": [1, "s", null, [], {"items": 5}, {"items": [true, {"items": {"a": 1}}, {"items": ["x", 2]}]}, {"name": [], "used": {}, "opt": "2", "icon": 3, "web": null, "data": false, "webData": [1], "webType": {}, "url": 0.5}]})");
         }},
        {"byte order mark", [] { return QByteArray("\xef\xbb\xbf{\"b\": {}}"); }},
        {"an 8 MB file",
         [] {
             QByteArray bytes = "{\"items\": [";
             const QByteArray entry = "{\"name\": \"条目 entry with a long enough name\", \"url\": "
                                      "\"https://intranet.example.com/x\", \"items\": []},";
             // Stops at the first size of at least 8 * 1024 * 1024 bytes, so the list overshoots
             // by less than one entry.
             while (bytes.size() < 8 * 1024 * 1024)
                 bytes += entry;
             // Each entry ends in a comma, and one left before the closing bracket would make the
             // whole input a syntax error.
             bytes.chop(1);
             // The button beside the list gives the same bytes content to load in either role.
             bytes += "], \"m_button1\": {\"name\": \"b\"}}";
             return bytes;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
#ifdef NAVCONFIG_LEAK_CHECKED
        // Qt's parser leaks an object that a later member of the same name
        // replaces, and the leak checker would fail the whole program on it.
        if (std::strcmp(row.label, "duplicate keys") == 0) {
            // The row is matched by its label text, so renaming it in the table means changing the
            // comparison too. The line printed shows in the output that the row did not run.
            std::printf("skipped under the leak checker: %s\n", row.label);
            continue;
        }
#endif
        checkAsBothFiles(dir, row.bytes());
    }
}
