// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonDocument>

// Checks what a fresh ST_NODE holds and how the members of a JSON object become its fields. A
// table pairs each object with a function that turns a fresh record into the expected one; every
// row goes into both the button file and the navigation file, and the loaded records are compared
// through fieldsOf. The last test puts values that are not objects in the same places. Files are
// written before the CJsonOpt is constructed, since its maps are read with no separate load call.
TEST(NodeRecord, FreshRecordHasOnesAndEmptyNonNullStrings)
{
    const ST_NODE node;
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.opt, 1);
    EXPECT_EQ(node.web, 1);
    // A null QString is also empty, so isEmpty alone would not tell "" from QString().
    for (const QString* field :
         {&node.name, &node.icon, &node.data, &node.webData, &node.webType, &node.url}) {
        EXPECT_TRUE(field->isEmpty());
        EXPECT_FALSE(field->isNull());
    }
    // QPair value-initializes its members, so first is 0 and second must match a record declared
    // on its own.
    const QPair<int, ST_NODE> pair;
    EXPECT_EQ(pair.first, 0);
    EXPECT_EQ(fieldsOf(pair.second), fieldsOf(node));
}

namespace {

struct NodeCase
{
    const char* label;
    const char* object; // the JSON object of one button or entry
    std::function<void(ST_NODE&)> set; // what differs from a fresh record
};

// A missing key keeps the fresh value, but a present key that does not convert overwrites it:
// {"used":"1"} expects used 0, while opt and web stay 1. Numbers must be whole and fit an int, so
// 3.0 gives 3, 2.5 gives 0, and 2147483648, one above the maximum, gives 0.
const NodeCase kNodeCases[] = {
    {"empty object", "{}", [](ST_NODE&) {}},
    {"every key",
     R"({"name":"n","icon":"i","data":"d","opt":7,"used":8,"web":9,"webData":"wd","webType":"wt","url":"u"})",
     [](ST_NODE& n) {
         n.name = "n";
         n.icon = "i";
         n.data = "d";
         n.opt = 7;
         n.used = 8;
         n.web = 9;
         n.webData = "wd";
         n.webType = "wt";
         n.url = "u";
     }},
    {"used 3", R"({"used":3})", [](ST_NODE& n) { n.used = 3; }},
    {"used -1", R"({"used":-1})", [](ST_NODE& n) { n.used = -1; }},
    {"used 3.0", R"({"used":3.0})", [](ST_NODE& n) { n.used = 3; }},
    {"used 2.5", R"({"used":2.5})", [](ST_NODE& n) { n.used = 0; }},
    {"used as text", R"({"used":"1"})", [](ST_NODE& n) { n.used = 0; }},
    {"used true", R"({"used":true})", [](ST_NODE& n) { n.used = 0; }},
    {"used null", R"({"used":null})", [](ST_NODE& n) { n.used = 0; }},
    {"opt beyond int", R"({"opt":2147483648})", [](ST_NODE& n) { n.opt = 0; }},
    {"opt int minimum", R"({"opt":-2147483648})", [](ST_NODE& n) { n.opt = -2147483647 - 1; }},
    {"web object", R"({"web":{}})", [](ST_NODE& n) { n.web = 0; }},
    {"name null", R"({"name":null})", [](ST_NODE& n) { n.name = QString(); }},
    {"name number", R"({"name":5})", [](ST_NODE& n) { n.name = QString(); }},
    {"name empty", R"({"name":""})", [](ST_NODE& n) { n.name = ""; }},
    {"name Chinese", R"({"name":"导航"})", [](ST_NODE& n) { n.name = QStringLiteral("导航"); }},
    {"icon array", R"({"icon":["a"]})", [](ST_NODE& n) { n.icon = QString(); }},
    {"only url", R"({"url":"http://x/"})", [](ST_NODE& n) { n.url = "http://x/"; }},
    {"unknown members ignored", R"({"url":"u","Name":"N","extra":1,"items":[]})",
     [](ST_NODE& n) { n.url = "u"; }},
};

} // namespace

// Both loaders fill their records through the same reader, so the same table
// holds for a button and for a top-level entry.
TEST(NodeRecord, ObjectFieldsConvertAsOneTableInBothFiles)
{
    for (const NodeCase& row : kNodeCases) {
        SCOPED_TRACE(row.label);
        ST_NODE expected;
        row.set(expected);

        ConfigDir dir;
        // The row {"used":3} becomes {"b": {"used":3}} here and {"items": [{"used":3}]} in the
        // navigation file.
        dir.write(kButtonFile, QByteArray("{\"b\": ") + row.object + "}");
        dir.write(kNavFile, QByteArray("{\"items\": [") + row.object + "]}");
        CJsonOpt opt;

        ASSERT_EQ(opt.getButtonMap().keys(), QStringList{"b"});
        EXPECT_EQ(fieldsOf(opt.getButtonMap().value("b")), fieldsOf(expected)) << "button";
        // Top-level entries lie under parent -1. The size is asserted first because at(0) needs an
        // element.
        ASSERT_EQ(opt.getNavMap().value(-1).size(), 1);
        EXPECT_EQ(fieldsOf(opt.getNavMap().value(-1).at(0).second), fieldsOf(expected)) << "entry";
    }
}

TEST(NodeRecord, NonObjectValuesGiveFreshRecords)
{
    for (const char* value : {"\"text\"", "12", "[1, 2]", "null", "true"}) {
        SCOPED_TRACE(value);
        ConfigDir dir;
        dir.write(kButtonFile, QByteArray("{\"b\": ") + value + "}");
        // The object after the value shows that loading goes on past it: "second" gets id 1, not
        // 0.
        dir.write(kNavFile, QByteArray("{\"items\": [") + value + ", {\"name\": \"second\"}]}");
        CJsonOpt opt;

        EXPECT_EQ(fieldsOf(opt.getButtonMap().value("b")), fieldsOf(ST_NODE()));
        // The entry still takes an id and its place in the list.
        EXPECT_EQ(describeNav(opt.getNavMap()), "-1: 0  1 second\n");
        EXPECT_EQ(fieldsOf(opt.getNavMap().value(-1).at(0).second), fieldsOf(ST_NODE()));
    }
}
