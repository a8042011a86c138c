// SPDX-License-Identifier: MIT
// The fast reader, compiled into the tests, held to Qt's loader: wherever it
// says Loaded, the maps, the null-ness of every string, the ids and the
// order are Qt's, and Qt reports no error; wherever the parsers differ it
// says Unsure. Construction, which reads through it, gives Qt's result for
// every input either way.

#include "FastRead_p.h"
#include "Fixtures.h"
#include "QtLoad.h"

#include <QDir>
#include <QJsonDocument>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Counts
{
    int loaded = 0;
    int unsure = 0;
};

// Reads bytes as both files with the fast reader; where it loads, its maps
// must be Qt's. Returns whether it loaded each.
std::pair<bool, bool> expectFastReadAsQt(const QByteArray& bytes, Counts& counts)
{
    // One reader for all four reads, as a construction reuses one.
    navconfig::FastReader reader;
    QString separator;
    ButtonMap buttons;
    const bool buttonsLoaded =
        reader.readButtonFile(bytes, separator, buttons) == navconfig::FastRead::Loaded;
    const qtload::Buttons qtButtons = qtload::buttonFile(bytes);
    if (buttonsLoaded) {
        EXPECT_TRUE(qtButtons.parsed) << "loaded what Qt rejects";
        EXPECT_EQ(records::loadedButtons(separator, buttons),
                  records::loadedButtons(qtButtons.separatorPath, qtButtons.buttons));
    } else {
        EXPECT_TRUE(separator.isNull() && buttons.isEmpty()) << "Unsure changed the maps";
    }
    NavMap nav;
    const bool navLoaded = reader.readNavigationFile(bytes, nav) == navconfig::FastRead::Loaded;
    const qtload::Navigation qtNav = qtload::navigationFile(bytes);
    if (navLoaded) {
        EXPECT_TRUE(qtNav.parsed) << "loaded what Qt rejects";
        EXPECT_EQ(records::loadedNav(nav), records::loadedNav(qtNav.nav));
    } else {
        EXPECT_TRUE(nav.isEmpty()) << "Unsure changed the map";
    }
    // What a navigation save carries over, and whether a save's check of a
    // button group file sees it parse.
    QJsonObject configure;
    bool holdsEntries = false;
    if (reader.readConfigure(bytes, configure, holdsEntries) == navconfig::FastRead::Loaded) {
        EXPECT_TRUE(qtNav.parsed) << "took a configure from what Qt rejects";
        EXPECT_EQ(QJsonDocument(configure).toJson().toStdString(),
                  QJsonDocument(qtNav.configure).toJson().toStdString());
        EXPECT_EQ(holdsEntries, !qtNav.nav.isEmpty()) << "whether the file holds entries";
    }
    if (reader.checkParses(bytes) == navconfig::FastRead::Loaded) {
        EXPECT_TRUE(qtNav.parsed) << "said that Qt parses what it rejects";
    }
    (buttonsLoaded ? counts.loaded : counts.unsure) += 1;
    (navLoaded ? counts.loaded : counts.unsure) += 1;
    return {buttonsLoaded, navLoaded};
}

// Construction, whichever reader it took, gives what Qt's loader gives, and
// reports a parse error where Qt does.
void expectConstructionAsQt(ConfigDir& dir, const QByteArray& bytes)
{
    dir.write(kButtonFile, bytes);
    dir.write(kNavFile, bytes);
    testhost::clearRecords();
    CJsonOpt opt;
    const qtload::Buttons qtButtons = qtload::buttonFile(bytes);
    const qtload::Navigation qtNav = qtload::navigationFile(bytes);
    EXPECT_EQ(testhost::records().size(), size_t(!qtButtons.parsed) + size_t(!qtNav.parsed));
    EXPECT_EQ(records::loadedNav(opt.getNavMap()), records::loadedNav(qtNav.nav));
    if (!qtButtons.buttons.isEmpty())
        EXPECT_EQ(records::loadedButtons(opt.getSeparatorPath(), opt.getButtonMap()),
                  records::loadedButtons(qtButtons.separatorPath, qtButtons.buttons));
    else
        EXPECT_EQ(opt.getButtonMap().keys(), QStringList{"m_button1"});
}

// A button key twice among that many, and an entry's "name" twice among
// that many members.
QByteArray manyMembersWithADuplicate(int members)
{
    QByteArray bytes = "{";
    for (int i = 0; i < members - 1; ++i)
        bytes +=
            "\"k" + QByteArray::number(i) + "\": {\"name\": \"" + QByteArray::number(i) + "\"}, ";
    QByteArray entry = "{\"name\": \"first\"";
    for (int i = 0; i < members - 2; ++i)
        entry += ", \"x" + QByteArray::number(i) + "\": " + QByteArray::number(i);
    entry += ", \"name\": \"again\"}";
    return bytes + "\"k0\": {\"name\": \"again\"}, \"items\": [" + entry + "]}";
}

QByteArray nested(int depth)
{
    return "{\"items\": [{\"name\": \"n\", \"deep\": " + QByteArray(depth, '[') +
           QByteArray(depth, ']') + "}]}";
}

} // namespace

using FastReader = ConfigTest;

// Every difference between the two parsers measured on this machine, each
// as the button group file and as the navigation file.
TEST_F(FastReader, WhereTheParsersDifferQtReads)
{
    struct Row
    {
        const char* label;
        QByteArray bytes;
        bool fast; // whether the fast reader may load it
    } const rows[] = {
        {"plain", R"({"b": {"name": "x", "used": 0}, "items": [{"name": "e"}]})", true},
        {"a byte order mark at the start", "\xef\xbb\xbf{\"b\": {\"name\": \"x\"}}", false},
        {"a lone surrogate escape", R"({"b": {"name": "\ud800"}})", false},
        {"a reversed surrogate pair", R"({"b": {"name": "\udc00\ud800"}})", false},
        {"a raw control character", "{\"b\": {\"name\": \"a\x01z\"}}", false},
        {"an unknown escape", R"({"b": {"name": "\q"}})", false},
        {"1.", R"({"b": {"used": 1.}})", false},
        {".5", R"({"b": {"used": .5}})", false},
        {"1.e5", R"({"b": {"used": 1.e5}})", false},
        {"2^64", R"({"b": {"used": 18446744073709551616}})", false},
        {"below -2^63", R"({"b": {"used": -9223372036854775809}})", false},
        {"a scalar root", "42", false},
        {"a string root", "\"x\"", false},
        {"2e-324, which underflows", R"({"b": {"used": 2e-324}, "items": [{"opt": 2e-324}]})",
         false},
        {"1e-400, which underflows", R"({"b": {"used": 1e-400}})", false},
        {"a written zero", R"({"b": {"used": 0.0}})", false},
        {"a raw U+FEFF at the start of a name",
         "{\"b\": {\"name\": \"\xef\xbb\xbfx\"}, \"items\": [{\"name\": \"\xef\xbb\xbfx\"}]}",
         false},
        {"an escaped U+FEFF at the start of a name",
         R"({"b": {"name": "\ufeffx"}, "items": [{"name": "\ufeffx"}]})", false},
        {"a raw U+FEFF at the start of a key",
         "{\"\xef\xbb\xbf"
         "b\": {}}",
         false},
        {"a U+FEFF inside a name", "{\"b\": {\"name\": \"x\xef\xbb\xbfy\"}}", true},
        // What no loader reads cannot make it read differently.
        {"a U+FEFF and duplicate names where no loader reads",
         "{\"b\": {\"other\": {\"a\": 1, \"a\": \"\xef\xbb\xbfx\"}}, \"items\": [{\"more\": "
         "{\"a\": 1, \"a\": 2}}]}",
         true},
        {"duplicate names in 3 members",
         R"({"b": {"name": "1", "used": 2, "name": "3"}, "items": [{"name": "1", "used": 2, "name": "3"}]})",
         false},
        {"duplicate names in 17 members", manyMembersWithADuplicate(17), false},
        {"duplicate names in 40 members", manyMembersWithADuplicate(40), false},
        {"duplicate items", R"({"items": [{"name": "a"}], "items": [{"name": "b"}]})", false},
        {"nesting 64", nested(64), true},
        {"nesting 512", nested(512), false},
        {"nesting 1024", nested(1020), false},
        {"nesting 1025", nested(1025), false},
        {"-0", R"({"b": {"used": -0}})", true},
        {"3.0", R"({"b": {"used": 3.0}, "items": [{"web": 3.0}]})", true},
        {"2147483647.0", R"({"b": {"used": 2147483647.0}})", true},
        {"2147483648", R"({"b": {"used": 2147483648}})", true},
        {"-2147483648", R"({"b": {"used": -2147483648}})", true},
        {"1e10", R"({"b": {"used": 1e10}})", true},
        {"2.9999999999999999", R"({"b": {"used": 2.9999999999999999}})", true},
        {"2.5", R"({"b": {"used": 2.5}})", true},
        {"12345678901234567890", R"({"b": {"used": 12345678901234567890}})", true},
        {"an empty key and empty strings", R"({"": {"name": ""}, "separator": ""})", true},
        {"non-strings and non-numbers",
         R"({"b": {"name": 1, "used": "1", "opt": true, "web": null, "url": []}, "separator": {}})",
         true},
        {"an array root", R"([{"name": "x"}])", true},
        {"NUL escapes", R"({"b\u0000c": {"name": "a\u0000b"}})", true},
        {"noncharacters", "{\"b\": {\"name\": \"\xef\xbf\xbe\xef\xbf\xbf\"}}", true},
        {"a configure of every kind of number",
         R"({"configure": {"n": [0, 1e15, 9007199254740993, 9223372036854775807, -1, 1.5e300, 5e-324, 18446744073709551615], "s": "x", "o": {"a": [true, false, null]}}, "items": []})",
         true},
        // Qt 6 holds these as integers, and writes them apart from doubles.
        {"a configure of whole numbers written as doubles",
         R"({"configure": {"n": [1e18, 1000000000000000000.0, -9223372036854775808.0, 9223372036854774784.0, 9223372036854775807.0, 1e19, 4.5e15, 123.0, -1e18]}})",
         true},
    };
    Counts counts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
#ifdef NAVCONFIG_LEAK_CHECKED
        // Qt's parser leaks an object or array that a later member of the
        // same name replaces, and the leak checker would fail the program.
        if (std::strstr(row.label, "duplicate") && row.bytes.contains("{\"")) {
            std::printf("skipped under the leak checker: %s\n", row.label);
            continue;
        }
#endif
        const auto [buttons, nav] = expectFastReadAsQt(row.bytes, counts);
        if (!row.fast) {
            EXPECT_FALSE(buttons) << "the fast reader loaded it as the button group file";
            EXPECT_FALSE(nav) << "the fast reader loaded it as the navigation file";
        }
        expectConstructionAsQt(dir, row.bytes);
    }
    EXPECT_GT(counts.loaded, 0);
    EXPECT_GT(counts.unsure, 0);
}

// Bytes that do not start their block, as Qt 6 leaves them after a removal
// from the front: the block's capacity then counts room in front of the
// bytes that is not behind them, and simdjson reads past the end.
TEST_F(FastReader, ReadsBytesThatDoNotStartTheirBlock)
{
    const QByteArray json = R"({"b": {"name": "x"}, "items": [{"name": "e"}]})";
    const int front = 256;
    QByteArray bytes;
    bytes.reserve(front + json.size());
    bytes.append(QByteArray(front, ' ')).append(json);
    bytes.remove(0, front);
    ASSERT_EQ(bytes, json);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const qsizetype roomInFront = bytes.data_ptr().freeSpaceAtBegin();
#else
    const qsizetype roomInFront = 0;
#endif
    EXPECT_LE(navconfig::roomBehind(bytes), bytes.capacity() - bytes.size() - roomInFront);
    Counts counts;
    EXPECT_EQ(expectFastReadAsQt(bytes, counts), std::make_pair(true, true));
}

// The parse's buffers are sized by what simdjson's first stage counts: the
// documents that take the most tape and string room for their structure
// (numbers take two words each, empty strings five bytes, escapes shrink)
// and for their bytes (one long string) read as Qt reads them.
TEST_F(FastReader, ReadsDocumentsThatFillTheirBuffers)
{
    const auto repeated = [](const QByteArray& item, int count) {
        QByteArray items = item;
        for (int i = 1; i < count; ++i)
            items += ',' + item;
        return items;
    };
    const QByteArray rows[] = {
        "[" + repeated("1", 5000) + "]",
        "[" + repeated("-12345678901234", 2000) + "]",
        "[" + repeated("\"\"", 5000) + "]",
        "{\"items\": [" + repeated("{\"name\": \"\"}", 3000) + "]}",
        "[" + repeated("{}", 4000) + "," + repeated("[]", 4000) + "]",
        QByteArray(200, '[') + QByteArray(200, ']'),
        "{\"b\": {\"name\": \"" + QByteArray(100000, 'x') + "\"}}",
        "{\"b\": {\"name\": \"" + repeated("\\u00e9\\ud83d\\ude00\\n", 3000) + "\"}}",
        "[" + repeated("true", 3000) + "," + repeated("null", 3000) + "]",
        // Past the size up to which the buffers are counted exactly.
        "[" + repeated("1", 150000) + "]",
        "{\"b\": {\"name\": \"" + repeated("\\u00e9\\\"", 40000) + "\"}}",
    };
    Counts counts;
    for (const QByteArray& json : rows) {
        SCOPED_TRACE(json.left(60).toStdString());
        expectFastReadAsQt(json, counts);
    }
    EXPECT_EQ(counts.unsure, 0);
}

// simdjson reads up to 64 bytes past what it parses. Bytes that end right
// before a page that cannot be read, as a host's own buffer may, parse
// safely only through the reader's padded copy: without it the read past
// their end faults. In a child, so that a fault fails this test alone.
TEST_F(FastReader, ReadsBytesThatEndBeforeAnUnreadablePage)
{
    const auto readAtPageEnd = [](const QByteArray& json) {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        auto* const pages = static_cast<char*>(
            ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pages == MAP_FAILED || ::mprotect(pages + page, page, PROT_NONE) != 0)
            std::_Exit(2);
        char* const begin = pages + page - size_t(json.size());
        std::memcpy(begin, json.constData(), size_t(json.size()));
        // The bytes where they lie: no block of Qt's, so no room behind.
        const QByteArray bytes = QByteArray::fromRawData(begin, int(json.size()));
        if (navconfig::roomBehind(bytes) >= 64)
            std::_Exit(3);
        navconfig::FastReader reader;
        QString separator;
        ButtonMap buttons;
        NavMap nav;
        const bool read =
            reader.readButtonFile(bytes, separator, buttons) == navconfig::FastRead::Loaded &&
            reader.readNavigationFile(bytes, nav) == navconfig::FastRead::Loaded &&
            buttons.value("b").name == "x" && nav.value(-1).value(0).second.name == "e";
        std::_Exit(read ? 0 : 1);
    };
    // A string, a number and an atom last, each read with wide loads.
    for (const QByteArray& json :
         {QByteArray(R"({"b": {"name": "x"}, "items": [{"name": "e"}]})"),
          QByteArray(R"({"items": [{"name": "e"}], "b": {"name": "x", "opt": 12345}})"),
          QByteArray(R"({"items": [{"name": "e"}], "b": {"name": "x"}, "z": true})")}) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_EXIT(readAtPageEnd(json), ::testing::ExitedWithCode(0), "");
    }
}

// Random documents of the files' shapes, with every kind of value in every
// field; the public JSON test cases where they are; the samples.
TEST_F(FastReader, TheFastReaderReadsAsQtOnEveryInput)
{
    QList<QByteArray> inputs;
    for (const QString& name : {kButtonFile, kNavFile})
        inputs << readFile(QStringLiteral(NAVCONFIG_SAMPLE_DIR "/") + name);
    // Inputs that Qt's loader reads, whatever else is there.
    inputs << "42"
           << "\xef\xbb\xbf{}"
           << R"({"b": {"used": 0.0}})"
           << "{\"b\": {\"name\": \"\\q\"}}";
    const QDir cases(QStringLiteral(NAVCONFIG_CORPUS_DIR "/json-test-suite/test_parsing"));
    for (const QString& name : cases.entryList({"*.json"}, QDir::Files))
        inputs << readFile(cases.filePath(name));

    inputs << generatedConfigFiles(13, 400);

    Counts counts;
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.left(200).toStdString());
        expectFastReadAsQt(bytes, counts);
    }
    std::printf("%d reads through the fast reader, %d through Qt's\n", counts.loaded,
                counts.unsure);
    EXPECT_GT(counts.loaded, int(inputs.size()) / 2);
    EXPECT_GT(counts.unsure, 0);
}

// The reader sizes simdjson's structural index array by structuralBound, so
// a bound below what simdjson's stage 1 writes would be a write past the
// array. Held against stage 1 itself, on inputs whose every byte it may
// mark (operators, white space and scalars in every order, control bytes,
// escaped and unclosed quotes, invalid UTF-8) and on the public test cases.
TEST_F(FastReader, BoundsTheStructuralsThatSimdjsonFinds)
{
    QList<QByteArray> inputs;
    const QDir cases(QStringLiteral(NAVCONFIG_CORPUS_DIR "/json-test-suite/test_parsing"));
    for (const QString& name : cases.entryList({"*.json"}, QDir::Files))
        inputs << readFile(cases.filePath(name));
    inputs << generatedConfigFiles(5, 100);
    inputs << QByteArray(1000, ',') << QByteArray(999, '"') << "1 2 3 4 5 6 7 8 9 0"
           << "a\"b\"c\"d"
           << R"("\"" "\\" 1"2"3)" << QByteArray("\x01\x02 \x7f\x00 x", 7);
    const char alphabet[] = "{}[]:,\" \t\n\r\\a1-tYy_\x01\x7f\xe4\xbd\xa0";
    std::mt19937 random(27);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes(int(random() % 300), Qt::Uninitialized);
        for (char& c : bytes)
            c = alphabet[random() % (sizeof alphabet - 1)];
        inputs << bytes;
    }
    simdjson::dom::parser parser;
    size_t overshoot = 0;
    for (const QByteArray& bytes : inputs) {
        if (bytes.isEmpty())
            continue;
        SCOPED_TRACE(bytes.left(100).toStdString());
        const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
        ASSERT_EQ(parser.allocate(padded.size()), simdjson::SUCCESS);
        // What stage 1 wrote, whether it succeeds or not (an unclosed
        // string fails it after its indexes are written): every entry that
        // no longer holds the mark.
        uint32_t* const indexes = parser.implementation->structural_indexes.get();
        const size_t entries = (padded.size() + 63) / 64 * 64 + 2 + 7;
        std::fill(indexes, indexes + entries, UINT32_MAX);
        [[maybe_unused]] const auto result =
            parser.implementation->stage1(reinterpret_cast<const uint8_t*>(padded.data()),
                                          padded.size(), simdjson::stage1_mode::regular);
        size_t written = entries;
        while (written > 0 && indexes[written - 1] == UINT32_MAX)
            --written;
        const size_t bound = navconfig::structuralBound(bytes.constData(), size_t(bytes.size()));
        EXPECT_LE(written, bound + navconfig::kStructuralSlack);
        if (result == simdjson::SUCCESS) {
            EXPECT_LE(parser.implementation->n_structural_indexes, bound);
            overshoot = std::max(overshoot, written - parser.implementation->n_structural_indexes);
        }
    }
    std::printf("stage 1 wrote at most %zu entries past its count\n", overshoot);
}
