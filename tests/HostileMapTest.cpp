// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

const QByteArray kOldButtons = R"({"old": {"name": "kept"}, "separator": "s"})";
const QByteArray kOldNav = R"({"configure": {"c": 1}, "items": [{"name": "kept"}]})";

// Two entries per level that carry the same id, so that the writer writes
// the next level below both: 2^levels entries at the last level.
NavMap sharedLevels(int levels)
{
    NavMap nav;
    for (int level = 0; level < levels; ++level) {
        const ST_NODE node = makeNode(QStringLiteral("level %1").arg(level));
        nav[level - 1] = {qMakePair(level, node), qMakePair(level, node)};
    }
    return nav;
}

// A proper tree: a chain of entries with many leaves at its end.
NavMap chainWithLeaves(int length, int leaves)
{
    NavMap nav;
    for (int id = 0; id < length; ++id)
        nav[id - 1].append(qMakePair(id, makeNode(QStringLiteral("link %1").arg(id))));
    for (int leaf = 0; leaf < leaves; ++leaf)
        nav[length - 1].append(qMakePair(length + leaf, makeNode(QStringLiteral("leaf"))));
    return nav;
}

// Text that the file holds as six bytes per character, "\u0001".
QString escapedText(int characters)
{
    return QString(characters, QChar(1));
}

struct MapCase
{
    const char* label;
    std::function<bool(CJsonOpt&)> save;
    bool saved;
    // For a save that succeeds: how often "level 5" stands in the file.
    int copiesOfLevel5 = 0;
};

} // namespace

using HostileMap = ConfigTest;

// Maps whose text would be far larger than any file the library writes, or
// whose walk would never end, are refused at once, with nothing written and
// nothing built; maps that share ids without a cycle are still written below
// every entry that carries them when the text fits.
TEST_F(HostileMap, HostileMapsAreRefusedAtOnceOrWritten)
{
    const MapCase cases[] = {
        {"ids shared in 20 levels (a text of gigabytes)",
         [](CJsonOpt& opt) { return opt.saveNavJson(sharedLevels(20)); }, false},
        {"ids shared in 40 levels", [](CJsonOpt& opt) { return opt.saveNavJson(sharedLevels(40)); },
         false},
        {"a cycle under the second top-level entry, after 30 shared levels",
         [](CJsonOpt& opt) {
             NavMap nav = sharedLevels(30);
             nav[-1].append(qMakePair(1000, makeNode("second")));
             nav[1000].append(qMakePair(1000, makeNode("itself")));
             return opt.saveNavJson(nav);
         },
         false},
        {"a 500-level chain with 50,000 leaves at its end",
         [](CJsonOpt& opt) { return opt.saveNavJson(chainWithLeaves(500, 50000)); }, false},
        {"a button whose name takes 540 MB in the file",
         [](CJsonOpt& opt) {
             ButtonMap buttons;
             buttons["b"].name = escapedText(90'000'000);
             return opt.saveButtonJson(buttons);
         },
         false},
        {"a separator path of 540 MB in the file",
         [](CJsonOpt& opt) {
             opt.getSeparatorPath() = escapedText(90'000'000);
             return opt.saveButtonJson(opt.getButtonMap());
         },
         false},
        {"both files, the buttons past the limit",
         [](CJsonOpt& opt) {
             ButtonMap buttons;
             buttons["b"].name = escapedText(90'000'000);
             return opt.saveJson(buttons, sharedLevels(3));
         },
         false},
        {"ids shared in 6 levels", [](CJsonOpt& opt) { return opt.saveNavJson(sharedLevels(6)); },
         true, 64},
    };
    for (const MapCase& row : cases) {
        SCOPED_TRACE(row.label);
        dir.write(kButtonFile, kOldButtons);
        dir.write(kNavFile, kOldNav);
        const int code = runInChildWithin(20, [&]() {
            CJsonOpt opt;
            return row.save(opt) ? 1 : 0;
        });
        ASSERT_TRUE(code == 0 || code == 1) << describeExit(code);
        EXPECT_EQ(code == 1, row.saved);
        EXPECT_EQ(dir.read(kButtonFile), kOldButtons);
        if (!row.saved) {
            EXPECT_EQ(dir.read(kNavFile), kOldNav);
            EXPECT_EQ(dir.entries(), (QStringList{kButtonFile, kNavFile}));
            continue;
        }
        const QByteArray written = dir.read(kNavFile);
        EXPECT_FALSE(QJsonDocument::fromJson(written).isNull());
        EXPECT_EQ(written.count("\"level 5\""), row.copiesOfLevel5);
        CJsonOpt reloaded;
        EXPECT_EQ(reloaded.getNavMap().value(-1).size(), 2);
    }
}
