// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QFile>

using ButtonFile = ConfigTest;

// Loads a button file that holds a path and three buttons, and checks which member becomes which.
// The exact lower-case key "separator" gives the path, while "Separator" is a button like the
// others.
TEST_F(ButtonFile, ButtonFileLoadsSeparatorAndButtonsByKey)
{
    dir.write(kButtonFile, R"({
        "separator": "/usr/share/sep.png",
        "m_button2": {"name": "打印", "used": 0, "opt": 3, "icon": "print.png", "web": 0,
                      "data": "1,0", "webData": "wd", "webType": "wt", "url": "http://u/"},
        "Separator": {"name": "case differs"},
        "m_button10": {}
    })");
    // A valid nav file keeps the nav load from adding a record of its own, which the check for no
    // records at the end relies on.
    dir.write(kNavFile, R"({"items": []})");
    CJsonOpt opt;

    EXPECT_EQ(opt.getSeparatorPath(), "/usr/share/sep.png");
    // The keys come in code unit order, not numeric order: "S" sorts before "m", and "m_button10"
    // before "m_button2" because '1' is less than '2'.
    EXPECT_EQ(opt.getButtonMap().keys(), (QStringList{"Separator", "m_button10", "m_button2"}));
    ST_NODE expected;
    expected.name = QStringLiteral("打印");
    expected.used = 0;
    expected.opt = 3;
    expected.icon = "print.png";
    expected.web = 0;
    expected.data = "1,0";
    expected.webData = "wd";
    expected.webType = "wt";
    expected.url = "http://u/";
    EXPECT_EQ(fieldsOf(opt.getStButton("m_button2")), fieldsOf(expected));
    EXPECT_EQ(opt.getStButton("Separator").name, "case differs");
    EXPECT_TRUE(testhost::records().empty());
}

// A separator of another JSON type is no parse failure: the path stays empty, and the member is
// not taken for a button either, not even when its value is an object.
TEST_F(ButtonFile, NonStringSeparatorGivesEmptyPath)
{
    for (const char* value : {"12", "{}", "null", "[\"x\"]"}) {
        SCOPED_TRACE(value);
        dir.write(kButtonFile, QByteArray("{\"separator\": ") + value + "}");
        // Constructed inside the loop because the constructor does the loading, so each value is
        // read by a fresh object.
        CJsonOpt opt;
        EXPECT_TRUE(opt.getSeparatorPath().isEmpty());
        // Only the separator: no button was loaded, so the default is added.
        EXPECT_EQ(opt.getButtonMap().keys(), QStringList{"m_button1"});
    }
}

// Content the parser rejects loads nothing, not even the members ahead of the
// fault, and is reported once; an array root loads nothing without a report.
TEST_F(ButtonFile, UnparsableButtonFileLoadsNothingAndIsReported)
{
    // The records column counts reports about the button file alone, since the nav file written
    // for each row parses.
    struct Row
    {
        const char* label;
        const char* content; // nullptr: no file
        size_t records;
    } const rows[] = {
        {"missing", nullptr, 1},
        {"empty", "", 1},
        {"white space", " \n\t ", 1},
        {"cut short", R"({"separator": "s", "b": {"name": )", 1},
        {"trailing garbage", R"({"separator": "s"} x)", 1},
        {"top-level scalar", "42", 1},
        {"array root", R"([{"b": {}}])", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one directory, so a row without content has no file whatever row ran
        // before it.
        QFile::remove(dir.path(kButtonFile));
        if (row.content)
            dir.write(kButtonFile, row.content);
        dir.write(kNavFile, R"({"items": []})");
        // Records pile up across rows: without this, the second row would find two where it
        // expects one.
        testhost::clearRecords();

        CJsonOpt opt;
        // Null is stricter than empty. The "cut short" and "trailing garbage" rows hold a complete
        // separator "s" ahead of the fault, and it must not reach the object.
        EXPECT_TRUE(opt.getSeparatorPath().isNull());
        EXPECT_EQ(opt.getButtonMap().keys(), QStringList{"m_button1"});
        EXPECT_EQ(testhost::records().size(), row.records);
    }
}

// Both files are broken, in different ways, so one construction gives two records: the button
// file's first, then the nav file's.
TEST_F(ButtonFile, ParseErrorRecordCarriesCodeTextAndLocation)
{
    dir.write(kButtonFile, "");
    dir.write(kNavFile, R"({"items": [}})");
    CJsonOpt opt;

    // An assertion that ends the test, because the at(0) and at(1) below need both records to
    // exist.
    ASSERT_EQ(testhost::records().size(), 2u);
    const testhost::LogRecord& button = testhost::records().at(0);
    EXPECT_EQ(button.level, 40000);
    EXPECT_EQ(button.message, "CJsonReader error: 5, string: illegal value");
    EXPECT_NE(button.file.find("CJsonOpt"), std::string::npos) << button.file;
    // The line is checked just for being set, and file and function by a part of their names, so
    // that moving code within the source does not break the test.
    EXPECT_GT(button.line, 0);
    EXPECT_NE(button.function.find("readBtnJson"), std::string::npos) << button.function;

    const testhost::LogRecord& nav = testhost::records().at(1);
    EXPECT_EQ(nav.level, 40000);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. The code and text after the prefix are left open here.
    EXPECT_EQ(nav.message.rfind("CJsonReader error: ", 0), 0u) << nav.message;
    EXPECT_NE(nav.function.find("readNavJson"), std::string::npos) << nav.function;
}

// Neither file exists in this test, so each construction has two failures to report, and an empty
// record list shows that they were held back.
TEST_F(ButtonFile, ParseErrorsAreNotLoggedToAnUnusableOrQuietLogger)
{
    testhost::setLoggerUsable(false);
    CJsonOpt withoutLogger;
    EXPECT_TRUE(testhost::records().empty());

    testhost::setLoggerUsable(true);
    // The failures are reported at level 40000, below log4cplus's FATAL_LOG_LEVEL of 50000, so
    // this threshold shuts them out.
    testhost::setLogLevel(log4cplus::FATAL_LOG_LEVEL);
    CJsonOpt quiet;
    EXPECT_TRUE(testhost::records().empty());
    // Silence changes nothing about the load: the default button is still added.
    EXPECT_EQ(quiet.getButtonMap().keys(), QStringList{"m_button1"});
}

// The bytes of a save of the default button, seeded with one top-level entry.
TEST_F(ButtonFile, SaveWritesTheDocumentedBytes)
{
    dir.write(kNavFile, R"({"items": [{"name": "only"}]})");
    CJsonOpt opt;
    ASSERT_TRUE(opt.saveButtonJson(opt.getButtonMap()));

    EXPECT_EQ(dir.read(kButtonFile).toStdString(), "{\n"
                                                   "    \"m_button1\": {\n"
                                                   "        \"data\": \"1\",\n"
                                                   "        \"icon\": \"\",\n"
                                                   "        \"name\": \"自定义项目\",\n"
                                                   "        \"opt\": 2,\n"
                                                   "        \"used\": 1,\n"
                                                   "        \"web\": 1,\n"
                                                   "        \"webData\": \"\"\n"
                                                   "    },\n"
                                                   "    \"separator\": \"\"\n"
                                                   "}\n");
}

// The seven members are data, icon, name, opt, used, web and webData. The type, the URL and
// members the loader does not know are lost on a save.
TEST_F(ButtonFile, SaveWritesSevenMembersAndDropsTheRest)
{
    dir.write(kButtonFile, R"({
        "separator": "sep",
        "a": {"name": "A", "webType": "wt", "url": "http://u/", "extra": true, "webData": "wd"},
        "zeta": {"used": 0, "name": null},
        "version": {}
    })");
    CJsonOpt opt;
    ButtonMap buttons = opt.getButtonMap();
    // Removed from a copy of the map. The save writes the map it is given, so "version" must
    // vanish from the file although the object still holds it.
    buttons.remove("version");
    ASSERT_TRUE(opt.saveButtonJson(buttons));

    // Members absent from the input come out with their defaults: "a" gets opt, used and web as 1
    // and an empty data. In "zeta" the given used of 0 survives, and the null name becomes "". The
    // separator is sorted in among the buttons.
    EXPECT_EQ(dir.read(kButtonFile).toStdString(), "{\n"
                                                   "    \"a\": {\n"
                                                   "        \"data\": \"\",\n"
                                                   "        \"icon\": \"\",\n"
                                                   "        \"name\": \"A\",\n"
                                                   "        \"opt\": 1,\n"
                                                   "        \"used\": 1,\n"
                                                   "        \"web\": 1,\n"
                                                   "        \"webData\": \"wd\"\n"
                                                   "    },\n"
                                                   "    \"separator\": \"sep\",\n"
                                                   "    \"zeta\": {\n"
                                                   "        \"data\": \"\",\n"
                                                   "        \"icon\": \"\",\n"
                                                   "        \"name\": \"\",\n"
                                                   "        \"opt\": 1,\n"
                                                   "        \"used\": 0,\n"
                                                   "        \"web\": 1,\n"
                                                   "        \"webData\": \"\"\n"
                                                   "    }\n"
                                                   "}\n");

    // Reloaded, the buttons are the same but for the members not written.
    CJsonOpt reloaded;
    // Taken from the first object, which still has the type and URL it loaded. Both are blanked
    // because the file no longer carries them.
    ST_NODE expected = opt.getStButton("a");
    expected.webType = "";
    expected.url = "";
    EXPECT_EQ(fieldsOf(reloaded.getStButton("a")), fieldsOf(expected));
    EXPECT_EQ(reloaded.getButtonMap().keys(), (QStringList{"a", "zeta"}));
    EXPECT_EQ(reloaded.getSeparatorPath(), "sep");
}

// A button may have the very key that the path is stored under. The file has one member of that
// name, and the button wins it.
TEST_F(ButtonFile, ButtonKeyedSeparatorTakesThePlaceOfThePath)
{
    CJsonOpt opt;
    // The getter returns a reference, so assigning to it sets the path that the next save writes.
    opt.getSeparatorPath() = "lost";
    ButtonMap buttons;
    buttons.insert("separator", makeNode("S"));
    ASSERT_TRUE(opt.saveButtonJson(buttons));
    EXPECT_FALSE(dir.read(kButtonFile).contains("lost"));

    CJsonOpt reloaded;
    // The member is now an object, which the loader takes neither as a path nor as a button, so
    // both are gone after the round trip.
    EXPECT_TRUE(reloaded.getSeparatorPath().isEmpty());
    EXPECT_FALSE(reloaded.getButtonMap().contains("separator"));
}

// With no button to write, the file still gets the path, which comes from the object and not from
// the map.
TEST_F(ButtonFile, SaveOfAnEmptyMapWritesTheSeparatorAlone)
{
    CJsonOpt opt;
    opt.getSeparatorPath() = "p";
    ASSERT_TRUE(opt.saveButtonJson(ButtonMap()));
    EXPECT_EQ(dir.read(kButtonFile), "{\n    \"separator\": \"p\"\n}\n");
    // A file without buttons gets the default button at the next start.
    EXPECT_EQ(CJsonOpt().getButtonMap().keys(), QStringList{"m_button1"});
}

// Saving a foreign map must not change the object's own buttons or path, and saving it twice must
// give the same bytes.
TEST_F(ButtonFile, SaveLeavesTheObjectAsItWasAndRepeatsItself)
{
    dir.write(kButtonFile, R"({"mine": {"name": "M"}, "separator": "s"})");
    CJsonOpt opt;
    const std::string before = describeButtons(opt.getButtonMap());
    ButtonMap other;
    other.insert("other", makeNode("O"));

    ASSERT_TRUE(opt.saveButtonJson(other));
    const QByteArray first = dir.read(kButtonFile);
    ASSERT_TRUE(opt.saveButtonJson(other));
    EXPECT_EQ(dir.read(kButtonFile), first);
    EXPECT_EQ(describeButtons(opt.getButtonMap()), before);
    EXPECT_EQ(opt.getSeparatorPath(), "s");
    // The map replaces the file's buttons rather than being merged with them: "mine" was in the
    // file and is gone.
    EXPECT_TRUE(first.contains("\"other\"") && !first.contains("\"mine\""));
}

// A null string is written as "" but stays null in the object: writing it
// must not make it empty (Qt 6's QString::utf16() would).
TEST_F(ButtonFile, SavesLeaveNullStringsNull)
{
    dir.write(kButtonFile, R"({"b": {"name": 1, "icon": null}})");
    dir.write(kNavFile, R"({"items": [{"name": [], "url": false}]})");
    CJsonOpt opt;
    // Ends the test if the path is not null to begin with, since the comparison after the save
    // would then prove nothing about null strings.
    ASSERT_TRUE(opt.getSeparatorPath().isNull());
    const std::string buttons = records::loadedButtons(opt.getSeparatorPath(), opt.getButtonMap());
    const std::string nav = records::loadedNav(opt.getNavMap());
    // The object's own maps are passed, so a write that altered their strings would show in the
    // two comparisons below.
    ASSERT_TRUE(opt.saveJson(opt.getButtonMap(), opt.getNavMap()));
    EXPECT_EQ(records::loadedButtons(opt.getSeparatorPath(), opt.getButtonMap()), buttons);
    EXPECT_EQ(records::loadedNav(opt.getNavMap()), nav);
}

TEST_F(ButtonFile, SaveCreatesAMissingFileButNoMissingDirectory)
{
    CJsonOpt opt;
    ASSERT_FALSE(dir.exists(kButtonFile));
    EXPECT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
    EXPECT_TRUE(dir.exists(kButtonFile));
    // The listing also shows that the save left no temporary file or copy beside the new one.
    EXPECT_EQ(dir.entries(), QStringList{kButtonFile});

    ASSERT_TRUE(QDir(dir.root() + "/data").removeRecursively());
    // The object still points into the removed directory.
    EXPECT_FALSE(opt.saveButtonJson(opt.getButtonMap()));
    // The failed save must not have recreated the directory on its way.
    EXPECT_FALSE(QFileInfo::exists(dir.root() + "/data"));
    // Both files were missing at construction, which gives one record each. The failing save adds
    // none and reports through its return value.
    EXPECT_EQ(testhost::records().size(), 2u) << "only the two loads are reported";
}
