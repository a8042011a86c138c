// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Checks how a navigation file becomes a map from parent id to (id, node) entries, with the top
// level under -1, and how saveNavJson turns such a map back into a file. A test puts a file in the
// fixture's directory, constructs a CJsonOpt, which loads at construction, and compares the map's
// text or the saved bytes. These tests provide no button group file, so a construction leaves one
// record about that even when navigation loads well. Records add up until cleared, so a test that
// counts those of a later step clears them first.
const QByteArray kExampleTree = R"({"items": [
    {"name": "P", "items": [
        {"name": "P1", "items": [{"name": "P1a"}, {"name": "P1b"}]},
        {"name": "P2"}]},
    {"name": "Q"}]})";

// Bytes that don't parse, or whose root is an array, give an empty object here, so a lookup in the
// result then yields Qt's default instead of an error.
QJsonObject rootOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// A chain of entries, depth levels deep: id i is the only child of id i - 1.
NavMap chain(int depth)
{
    // chain(3) gives -1: {0}, 0: {1}, 1: {2}. Each node's name is its id as text, and a depth of 0
    // gives an empty map.
    NavMap nav;
    for (int id = 0; id < depth; ++id)
        nav[id - 1].append(qMakePair(id, makeNode(QString::number(id))));
    return nav;
}

} // namespace

using NavFile = ConfigTest;

// Ids are handed out depth first, a parent before its children: P 0, P1 1, P1a 2, P1b 3, P2 4, Q
// 5. P2 is therefore 4 although it is P's second child. Entries 2 to 5 have no children and so get
// no line of their own.
TEST_F(NavFile, TreeLoadsWithPreOrderIdsAndKeysOnlyForParents)
{
    dir.write(kNavFile, kExampleTree);
    CJsonOpt opt;
    EXPECT_EQ(describeNav(opt.getNavMap()), "-1: 0 P 5 Q\n"
                                            "0: 1 P1 4 P2\n"
                                            "1: 2 P1a 3 P1b\n");
    EXPECT_EQ(testhost::records().size(), 1u) << "only the missing button group file";
}

// All five contents are valid JSON, so having no usable "items" array in a root object counts as
// an empty tree, not as an error. In the last one the array sits inside an element of an array
// root, where it isn't looked for.
TEST_F(NavFile, FilesWithoutTopLevelEntriesLoadNothing)
{
    for (const char* content : {R"({"items": []})", R"({"configure": {}})", R"({"items": {}})",
                                R"({"items": "x"})", R"([{"items": [{"name": "A"}]}])"}) {
        SCOPED_TRACE(content);
        dir.write(kNavFile, content);
        testhost::clearRecords();
        CJsonOpt opt;
        EXPECT_TRUE(opt.getNavMap().isEmpty());
        // There is no key -1 with an empty list either: a parent appears in the map once it has a
        // child.
        EXPECT_FALSE(opt.getNavMap().contains(-1));
        EXPECT_TRUE(opt.getButtonMap().value("m_button1").data.isEmpty());
        EXPECT_EQ(testhost::records().size(), 1u) << "only the missing button group file";
    }
}

TEST_F(NavFile, UnparsableNavigationFileLoadsNothingAndIsReported)
{
    // The text ends after a complete entry A, yet A must not be loaded: a file that doesn't parse
    // gives nothing, not the part before the error.
    dir.write(kNavFile, R"({"items": [{"name": "A"}], )");
    CJsonOpt opt;
    EXPECT_TRUE(opt.getNavMap().isEmpty());
    // Record 0 is the missing button group file and record 1 the navigation error, so the test
    // also relies on buttons being loaded before navigation.
    ASSERT_EQ(testhost::records().size(), 2u);
    EXPECT_NE(testhost::records().at(1).function.find("readNavJson"), std::string::npos);
    EXPECT_EQ(testhost::records().at(1).level, 40000);
}

TEST_F(NavFile, FourthLevelIsNeitherLoadedNorWrittenBack)
{
    dir.write(kNavFile, R"({"items": [{"name": "1", "items": [{"name": "2", "items": [
        {"name": "3", "items": [{"name": "4"}]}, {"name": "3b"}]}]}]})");
    CJsonOpt opt;
    // The dropped entry "4" uses up no id: "3" is 2 and its sibling "3b" is 3, with no gap between
    // them.
    EXPECT_EQ(describeNav(opt.getNavMap()), "-1: 0 1\n0: 1 2\n1: 2 3 3 3b\n");

    // The save writes the map, not the old file's entries, so what the load left out disappears
    // from the file here.
    ASSERT_TRUE(opt.saveNavJson(opt.getNavMap()));
    const QByteArray saved = dir.read(kNavFile);
    EXPECT_FALSE(saved.contains("\"4\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"3b\""));
    EXPECT_EQ(describeNav(CJsonOpt().getNavMap()), describeNav(opt.getNavMap()));
}

// The written keys are a fixed set. "extra" is never carried over, and "webData" is lost on a save
// although the load does read it.
TEST_F(NavFile, SavedEntriesCarryTheWritersKeysOnly)
{
    dir.write(kNavFile, R"({"configure": {}, "items": [
        {"name": "A", "webData": "lost", "extra": 1, "url": "http://a/", "webType": "t",
         "items": [{"name": "A1"}]}]})");
    CJsonOpt opt;
    EXPECT_EQ(opt.getNavMap().value(-1).at(0).second.webData, "lost");
    ASSERT_TRUE(opt.saveNavJson(opt.getNavMap()));

    const QJsonObject root = rootOf(dir.read(kNavFile));
    // QJsonObject::keys() returns sorted keys, so this list has to stay in alphabetical order.
    const QStringList entryKeys{"data", "icon", "items", "name",   "opt",
                                "url",  "used", "web",   "webType"};
    const QJsonObject top = root.value("items").toArray().at(0).toObject();
    EXPECT_EQ(top.keys(), entryKeys);
    EXPECT_EQ(top.value("url").toString(), "http://a/");
    EXPECT_EQ(top.value("webType").toString(), "t");
    // A1 had nothing but a name in the source, so its remaining keys show that defaults are
    // written out, not omitted.
    const QJsonObject leaf = top.value("items").toArray().at(0).toObject();
    EXPECT_EQ(leaf.keys(), entryKeys);
    // toInt() gives 0 for a missing key, so the 1 can come only from a written value.
    EXPECT_EQ(leaf.value("used").toInt(), 1) << "an absent \"used\" is written as its default";
    // isArray() is needed beside the emptiness check, because toArray() also returns an empty
    // array when the key is missing.
    EXPECT_TRUE(leaf.value("items").isArray() && leaf.value("items").toArray().isEmpty());
}

TEST_F(NavFile, SaveWritesTheExactDocument)
{
    // "b" stands before "a" here and after it in the expected text, since object keys are written
    // sorted. The empty "items" shows that the entries come from the map passed in.
    dir.write(kNavFile, R"({"configure": {"b": 2, "a": [1, 2.5]}, "items": []})");
    CJsonOpt opt;
    NavMap nav;
    ST_NODE home = makeNode(QStringLiteral("首页"));
    home.icon = "home.png";
    home.opt = 3;
    home.webData = "not written";
    nav[-1].append(qMakePair(0, home));
    nav[0].append(qMakePair(1, makeNode("child")));
    ASSERT_TRUE(opt.saveNavJson(nav));

    // Compared as text so that indentation, key order, unescaped UTF-8, the line break inside an
    // empty array and the final newline are all fixed. A change in any of them fails here even if
    // the JSON means the same.
    EXPECT_EQ(dir.read(kNavFile).toStdString(), "{\n"
                                                "    \"configure\": {\n"
                                                "        \"a\": [\n"
                                                "            1,\n"
                                                "            2.5\n"
                                                "        ],\n"
                                                "        \"b\": 2\n"
                                                "    },\n"
                                                "    \"items\": [\n"
                                                "        {\n"
                                                "            \"data\": \"\",\n"
                                                "            \"icon\": \"home.png\",\n"
                                                "            \"items\": [\n"
                                                "                {\n"
                                                "                    \"data\": \"\",\n"
                                                "                    \"icon\": \"\",\n"
                                                "                    \"items\": [\n"
                                                "                    ],\n"
                                                "                    \"name\": \"child\",\n"
                                                "                    \"opt\": 1,\n"
                                                "                    \"url\": \"\",\n"
                                                "                    \"used\": 1,\n"
                                                "                    \"web\": 1,\n"
                                                "                    \"webType\": \"\"\n"
                                                "                }\n"
                                                "            ],\n"
                                                "            \"name\": \"首页\",\n"
                                                "            \"opt\": 3,\n"
                                                "            \"url\": \"\",\n"
                                                "            \"used\": 1,\n"
                                                "            \"web\": 1,\n"
                                                "            \"webType\": \"\"\n"
                                                "        }\n"
                                                "    ]\n"
                                                "}\n");
}

TEST_F(NavFile, ConfigureSurvivesWholeAndOtherRootKeysGo)
{
    dir.write(kNavFile, R"({"version": 3, "configure": {"width": 200, "theme": {"dark": true},
        "list": [null, "x"]}, "items": [{"name": "A"}], "notes": "gone"})");
    CJsonOpt opt;
    // Saving an empty map removes entry A, which the file and the loaded object still hold: the
    // argument alone decides "items".
    ASSERT_TRUE(opt.saveNavJson(NavMap()));

    const QJsonObject root = rootOf(dir.read(kNavFile));
    // The extra parentheses keep the commas of the braced list from being taken as macro argument
    // separators.
    EXPECT_EQ(root.keys(), (QStringList{"configure", "items"}));
    EXPECT_EQ(root.value("configure").toObject(),
              rootOf(R"({"width": 200, "theme": {"dark": true}, "list": [null, "x"]})"));
    EXPECT_TRUE(root.value("items").toArray().isEmpty());

    // Two saves of the same map write the same bytes.
    const QByteArray first = dir.read(kNavFile);
    // This save reads "configure" from the first save's output, so equal bytes also show that
    // writing and rereading it changes nothing.
    ASSERT_TRUE(opt.saveNavJson(NavMap()));
    EXPECT_EQ(dir.read(kNavFile), first);
}

// "configure" is written back as the Qt built against writes what it read:
// Qt 6 keeps 64-bit integers, and whole numbers within them, exactly; Qt 5
// holds every number as a double. A host that changed nothing finds its
// numbers as its own Qt would have saved them.
TEST_F(ConfigTest, ConfigureNumbersAreWrittenAsTheQtBuiltAgainstWritesThem)
{
    // The values sit at the edges of both number types. 9007199254740993 is 2^53 + 1, which a
    // double rounds to ...992. 1152921504606846977.0 is 2^60 + 1 written with a fraction, so even
    // Qt 6 reads it as a double and gives ...976. 1e19 is beyond 64-bit signed integers and stays
    // a double in both.
    const QByteArray numbers = "[9007199254740993, 9223372036854775807, -9223372036854775808, "
                               "1e18, 1152921504606846977.0, 1e19, 18446744073709551615, 0.1]";
    dir.write(kNavFile, R"({"configure": {"n": )" + numbers + "}}");
    CJsonOpt opt;
    ASSERT_TRUE(opt.saveNavJson(NavMap()));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QByteArray written = "9007199254740993, 9223372036854775807, -9223372036854775808, "
                               "1000000000000000000, 1152921504606846976, 1e+19, "
                               "18446744073709552000, 0.1";
#else
    const QByteArray written = "9007199254740992, 9223372036854776000, -9223372036854776000, "
                               "1000000000000000000, 1152921504606847000, 10000000000000000000, "
                               "18446744073709552000, 0.1";
#endif
    QByteArray expected = "{\n    \"configure\": {\n        \"n\": [\n            " + written +
                          "\n        ]\n    },\n    \"items\": [\n    ]\n}\n";
    // Puts each number on its own line at the array's indentation. The other commas in the text
    // are followed by a line break, not a space, so only those between numbers match.
    expected.replace(", ", ",\n            ");
    EXPECT_EQ(dir.read(kNavFile).toStdString(), expected.toStdString());
    // What Qt itself writes of its parse.
    const QJsonObject parsed = rootOf(dir.read(kNavFile));
    // The saved file is parsed, not the source text, because the save adds "items". Equal bytes
    // mean the output has the same layout and number format as QJsonDocument's indented form.
    EXPECT_EQ(dir.read(kNavFile), QJsonDocument(parsed).toJson());
}

// "configure" is taken from the file as it is at the time of the save.
TEST_F(NavFile, ConfigureIsReadAtEverySave)
{
    dir.write(kNavFile, R"({"configure": {"v": 1}, "items": []})");
    CJsonOpt opt;
    // Replaced after the construction, so a "configure" remembered from the load would write 1
    // instead of 2.
    dir.write(kNavFile, R"({"configure": {"v": 2}})");
    ASSERT_TRUE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_EQ(rootOf(dir.read(kNavFile)).value("configure").toObject().value("v").toInt(), 2);
}

// These files parse, so the save goes ahead and replaces the unusable part with {}. Content that
// doesn't parse makes the save fail instead, as the next test shows.
TEST_F(NavFile, SaveOverAnArrayRootOrNonObjectConfigureWritesAnEmptyConfigure)
{
    for (const char* content : {"[]", R"([{"configure": {"a": 1}}])", R"({"configure": [1]})",
                                R"({"configure": "text"})"}) {
        SCOPED_TRACE(content);
        dir.write(kNavFile, content);
        CJsonOpt opt;
        NavMap nav;
        nav[-1].append(qMakePair(0, makeNode("A")));
        ASSERT_TRUE(opt.saveNavJson(nav));
        const QJsonObject root = rootOf(dir.read(kNavFile));
        EXPECT_TRUE(root.value("configure").isObject());
        EXPECT_TRUE(root.value("configure").toObject().isEmpty());
        EXPECT_EQ(root.value("items").toArray().size(), 1);
    }
}

TEST_F(NavFile, SaveOverUnparsableContentFailsAndKeepsTheFile)
{
    // Empty and blank files count as unparsable, and so does "{} {}", where a complete object is
    // followed by more text.
    for (const char* content : {"", "  ", R"({"configure": {"a": 1}, "items": [)", "{} {}"}) {
        SCOPED_TRACE(content);
        dir.write(kNavFile, content);
        CJsonOpt opt;
        // The construction has already recorded its own errors for the same content. Clearing them
        // leaves the save's single record at index 0.
        testhost::clearRecords();

        EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
        EXPECT_EQ(dir.read(kNavFile), QByteArray(content));
        ASSERT_EQ(testhost::records().size(), 1u);
        EXPECT_NE(testhost::records().at(0).function.find("saveNavJson"), std::string::npos);
        EXPECT_EQ(testhost::records().at(0).level, 40000);
    }
}

// A save never makes a navigation file from nothing: with no file there is
// nothing to take "configure" from, and the failed save creates none.
TEST_F(NavFile, SaveWithoutANavigationFileFailsAndCreatesNone)
{
    CJsonOpt opt;
    testhost::clearRecords();
    opt.getNavMap()[-1].append(qMakePair(0, makeNode("A")));

    EXPECT_FALSE(opt.saveNavJson(opt.getNavMap()));
    EXPECT_FALSE(dir.exists(kNavFile));
    // Looks at the whole directory, so a helper file left behind under another name would fail
    // here too.
    EXPECT_TRUE(dir.entries().isEmpty());
    ASSERT_EQ(testhost::records().size(), 1u);
    EXPECT_EQ(testhost::records().at(0).message, "CJsonReader error: 5, string: illegal value");
}

// A save starts at -1 and follows child ids, so the list under 7, which no entry leads to, is left
// out without making the save fail.
TEST_F(NavFile, SaveWalksFromTheTopOnly)
{
    dir.write(kNavFile, "{}");
    CJsonOpt opt;
    NavMap nav;
    nav[-1].append(qMakePair(0, makeNode("A")));
    nav[-1].append(qMakePair(1, makeNode("B")));
    nav[7].append(qMakePair(8, makeNode("unreached")));
    // Two entries that share an id get the same children written below both.
    nav[-1].append(qMakePair(0, makeNode("A again")));
    nav[0].append(qMakePair(2, makeNode("shared child")));
    ASSERT_TRUE(opt.saveNavJson(nav));

    const QByteArray saved = dir.read(kNavFile);
    EXPECT_FALSE(saved.contains("unreached"));
    EXPECT_EQ(saved.count("shared child"), 2) << saved.toStdString();
    // Ids aren't stored in the file, so the reload numbers the entries afresh: A 0, its child 1, B
    // 2, A again 3, its child 4. The shared id 0 becomes two separate entries.
    EXPECT_EQ(describeNav(CJsonOpt().getNavMap()),
              "-1: 0 A 2 B 3 A again\n0: 1 shared child\n3: 4 shared child\n");
}

// A map that the writer would walk forever, or one nested deeper than the
// parser reads back, is refused before anything is written.
TEST_F(NavFile, MapsThatCannotBeWrittenAreRefused)
{
    // Each row builds its map only when its turn comes.
    struct Row
    {
        const char* label;
        std::function<NavMap()> map;
    } const rows[] = {
        {"self loop",
         [] {
             NavMap nav;
             nav[-1].append(qMakePair(0, makeNode("A")));
             nav[0].append(qMakePair(0, makeNode("A inside itself")));
             return nav;
         }},
        {"loop back to the top",
         [] {
             NavMap nav;
             nav[-1].append(qMakePair(0, makeNode("A")));
             nav[0].append(qMakePair(-1, makeNode("top again")));
             return nav;
         }},
        {"top-level entry carrying -1",
         [] {
             NavMap nav;
             // The entry's children are looked up under its own id, -1, which is the list it is
             // in, so it contains itself.
             nav[-1].append(qMakePair(-1, makeNode("top again")));
             return nav;
         }},
        {"two-entry loop below a tree",
         [] {
             NavMap nav;
             // A sound entry comes first, so the loop 1, 2, 1 is met only after part of the tree
             // has been walked, and the file must still be untouched. A repeated id alone is no
             // reason to refuse: SaveWalksFromTheTopOnly saves one used by two siblings. Here id 1
             // lies below itself.
             nav[-1].append(qMakePair(0, makeNode("fine")));
             nav[-1].append(qMakePair(1, makeNode("B")));
             nav[1].append(qMakePair(2, makeNode("C")));
             nav[2].append(qMakePair(1, makeNode("B again")));
             return nav;
         }},
        {"512 levels", [] { return chain(512); }},
        {"a long way down", [] { return chain(100000); }},
    };
    // This file parses and has a proper "configure", so the map is the one reason left for the
    // save to fail.
    const QByteArray old = R"({"configure": {"keep": true}, "items": []})";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        dir.write(kNavFile, old);
        CJsonOpt opt;
        EXPECT_FALSE(opt.saveNavJson(row.map()));
        EXPECT_EQ(dir.read(kNavFile), old);
        // A refused save must also leave no second file in the directory.
        EXPECT_EQ(dir.entries(), QStringList{kNavFile});
    }
}

TEST_F(NavFile, DeepestReadableMapIsWrittenAndReadsBack)
{
    dir.write(kNavFile, "{}");
    CJsonOpt opt;
    // Qt's parser accepts 1024 nested containers. The root object is 1, and entry level k is an
    // object at 2k + 1 with its "items" array at 2k + 2, so level 511 ends exactly at 1024. Level
    // 512 would need 1026, which is why the test above refuses it.
    ASSERT_TRUE(opt.saveNavJson(chain(511)));
    testhost::clearRecords();
    CJsonOpt reloaded;
    EXPECT_EQ(testhost::records().size(), 1u) << "only the missing button group file";
    // All 511 levels are in the file and parse, but the load keeps the first three, and it records
    // nothing about those it leaves out.
    EXPECT_EQ(describeNav(reloaded.getNavMap()), "-1: 0 0\n0: 1 1\n1: 2 2\n");
}

TEST_F(NavFile, NavigationSaveLeavesTheObjectAsItWas)
{
    dir.write(kNavFile, kExampleTree);
    CJsonOpt opt;
    // Kept as text, so later changes to the object's map can't alter what it is compared with.
    const std::string before = describeNav(opt.getNavMap());
    ASSERT_TRUE(opt.saveNavJson(chain(3)));
    EXPECT_EQ(describeNav(opt.getNavMap()), before);
    // 600 levels is over the limit of 511, so this covers the refused save as the call above
    // covers the successful one. Neither may put the passed map in place of the loaded one.
    EXPECT_FALSE(opt.saveNavJson(chain(600)));
    EXPECT_EQ(describeNav(opt.getNavMap()), before);
}
