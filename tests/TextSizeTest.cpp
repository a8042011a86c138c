// SPDX-License-Identifier: MIT
// The writer's unit, compiled into the tests: a save refuses a map by the
// size that it works out before building the text, so that size must be the
// length of the text it then builds.

#include "Fixtures.h"
#include "JsonText_p.h"

#include <QJsonDocument>

#include <climits>
#include <random>

namespace {

QStringList sampleTexts()
{
    return {QString(),
            "",
            "plain",
            "\"quoted\" and \\",
            "tab\tnew\nline\rform\fback\b\x01\x1f\x7f",
            QStringLiteral("导航 é ß"),
            QStringLiteral("😀 𝄞"),
            QString(QChar(0xd800)) + "lone" + QChar(0xdc00),
            QString(QChar(0xdbff)) + QChar(0xdbff)};
}

// A tree of up to six levels in which an entry now and then carries the id of
// an entry whose subtree is finished, from any level: the same children are
// then written below both, at different depths.
NavMap randomTree(std::mt19937& random)
{
    const QStringList texts = sampleTexts();
    auto text = [&] { return texts.at(int(random() % texts.size())); };
    NavMap nav;
    int nextId = 0;
    QList<int> finished;
    std::function<void(int, int)> grow = [&](int parent, int level) {
        const int children = level > 6 ? 0 : int(random() % 4);
        for (int i = 0; i < children; ++i) {
            ST_NODE node;
            node.name = text();
            node.icon = text();
            node.data = text();
            node.url = text();
            node.webType = text();
            node.used = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
            node.opt = int(random() % 3) - 1;
            node.web = random() % 9 == 0 ? INT_MIN : INT_MAX;
            const bool shared = !finished.isEmpty() && random() % 4 == 0;
            const int id = shared ? finished.at(int(random() % finished.size())) : nextId++;
            nav[parent].append(qMakePair(id, node));
            if (!shared) {
                grow(id, level + 1);
                finished.append(id);
            }
        }
    };
    grow(-1, 1);
    return nav;
}

// Whether an id with children of its own is written at two depths.
bool hasIdAtTwoDepths(const NavMap& nav)
{
    QHash<int, int> depthOf;
    bool found = false;
    std::function<void(int, int)> walk = [&](int parent, int depth) {
        for (const auto& entry : nav.value(parent)) {
            if (!nav.contains(entry.first))
                continue;
            const auto seen = depthOf.constFind(entry.first);
            if (seen != depthOf.constEnd() && *seen != depth)
                found = true;
            depthOf.insert(entry.first, depth);
            walk(entry.first, depth + 1);
        }
    };
    walk(-1, 1);
    return found;
}

} // namespace

TEST(TextSize, ButtonFileSizeIsTheLengthOfItsText)
{
    const QStringList texts = sampleTexts();
    const QStringList keys = {"", "a", "separator", "separatos", "m_button1", "\n\"", "按钮"};
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        ButtonMap buttons;
        for (int i = int(random() % 6); i > 0; --i) {
            ST_NODE button;
            button.name = texts.at(int(random() % texts.size()));
            button.data = texts.at(int(random() % texts.size()));
            button.webData = texts.at(int(random() % texts.size()));
            button.used = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
            button.opt = round % 2 ? INT_MIN : 0;
            buttons.insert(keys.at(int(random() % keys.size())), button);
        }
        const QString separator = texts.at(round % texts.size());
        SCOPED_TRACE(describeButtons(buttons));
        EXPECT_EQ(navconfig::buttonFileSize(buttons, separator),
                  navconfig::buttonFileText(buttons, separator, navconfig::kSizeCeiling)->size());
    }
}

TEST(TextSize, NavigationSizeIsTheLengthOfItsTextAtEveryDepthOfASharedId)
{
    std::mt19937 random(5);
    int sharedAtAnotherDepth = 0;
    for (int round = 0; round < 300; ++round) {
        const NavMap nav = randomTree(random);
        SCOPED_TRACE(describeNav(nav));
        const navconfig::TreeMeasure tree = navconfig::measureTree(nav);
        ASSERT_TRUE(tree.endsEverywhere);
        // An empty "configure" is measured exactly, as "{\n    }".
        EXPECT_EQ(
            navconfig::navigationFileSizeBound(QJsonObject(), tree),
            navconfig::navigationFileText(QJsonObject(), nav, navconfig::kSizeCeiling)->size());
        sharedAtAnotherDepth += hasIdAtTwoDepths(nav);
    }
    EXPECT_GT(sharedAtAnotherDepth, 30) << "too few trees share an id across levels";
}

TEST(TextSize, ConfigureIsNeverLargerThanItsBound)
{
    const QList<QByteArray> configures = {
        R"({"a": [], "b": {}, "c": [{}, [], [[1]]], "d": null, "e": true, "f": false})",
        R"({"n": [0, -0, 2.5, 1e300, -2.2250738585072014e-308, 12345678901234567890, -1e-300]})",
        R"({"s": "tab\t \"q\" \u0001 \ud800 😀 导航", "z": {"y": {"x": {"w": [[[[]]]]}}}})",
    };
    for (const QByteArray& json : configures) {
        SCOPED_TRACE(json.toStdString());
        const QJsonObject configure = QJsonDocument::fromJson(json).object();
        ASSERT_FALSE(configure.isEmpty());
        const qint64 bound = navconfig::navigationFileSizeBound(configure, {true, 0, 7});
        const qint64 size =
            navconfig::navigationFileText(configure, NavMap(), navconfig::kSizeCeiling)->size();
        EXPECT_GE(bound, size);
        EXPECT_LT(bound, 2 * size);
    }
}

// Ids shared at every level double the text per level; the measure stops
// growing at its ceiling instead of wrapping, and visits each id once.
TEST(TextSize, SharedIdsAtEveryLevelSaturateTheSize)
{
    NavMap nav;
    for (int level = 0; level < 200; ++level) {
        const ST_NODE node = makeNode(QString(100, QLatin1Char('x')));
        nav[level - 1] = {qMakePair(level, node), qMakePair(level, node)};
    }
    const navconfig::TreeMeasure tree = navconfig::measureTree(nav);
    EXPECT_TRUE(tree.endsEverywhere);
    EXPECT_EQ(tree.depth, 200);
    EXPECT_EQ(tree.itemsSize, navconfig::kSizeCeiling);

    // A cycle behind all of it, under a second top-level entry.
    nav[-1].append(qMakePair(1000, makeNode("second")));
    nav[1000].append(qMakePair(1000, makeNode("itself")));
    EXPECT_FALSE(navconfig::measureTree(nav).endsEverywhere);
}

// The writer refuses by itself what it cannot write, so no caller can forget
// to check: a walk that never ends, a file the parser could not read back,
// a text past the size it is given.
TEST(TextSize, TheWriterRefusesWhatItCannotWrite)
{
    const auto chain = [](int levels) {
        NavMap nav;
        for (int id = 0; id < levels; ++id)
            nav[id - 1].append(qMakePair(id, makeNode("link")));
        return nav;
    };
    NavMap selfLoop;
    selfLoop[-1].append(qMakePair(3, makeNode("a")));
    selfLoop[3].append(qMakePair(3, makeNode("itself")));
    NavMap carriesTop;
    carriesTop[-1].append(qMakePair(-1, makeNode("the top")));
    const NavMap small = chain(3);
    const qint64 smallSize =
        navconfig::navigationFileText(QJsonObject(), small, navconfig::kSizeCeiling)->size();

    struct Row
    {
        const char* label;
        NavMap nav;
        qint64 maxSize;
        bool written;
    } const rows[] = {
        {"an entry that carries its own id", selfLoop, navconfig::kSizeCeiling, false},
        {"an entry that carries -1", carriesTop, navconfig::kSizeCeiling, false},
        {"511 levels", chain(navconfig::kMaxEntryDepth), navconfig::kSizeCeiling, true},
        {"512 levels", chain(navconfig::kMaxEntryDepth + 1), navconfig::kSizeCeiling, false},
        {"a text of exactly the size allowed", small, smallSize, true},
        {"a text one byte past it", small, smallSize - 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(navconfig::navigationFileText(QJsonObject(), row.nav, row.maxSize).has_value(),
                  row.written);
    }

    ButtonMap buttons;
    buttons["b"] = makeNode("button");
    const qint64 buttonsSize = navconfig::buttonFileSize(buttons, "s");
    EXPECT_TRUE(navconfig::buttonFileText(buttons, "s", buttonsSize));
    EXPECT_FALSE(navconfig::buttonFileText(buttons, "s", buttonsSize - 1));
}

// A measured size that the text does not fill exactly is refused in every
// build, not only where assertions are compiled in: a count short of the
// text would otherwise have the writer write past its buffer. The buffer
// is exactly the size given, so ASan sees any write past it.
TEST(TextSize, TheWriterRefusesASizeTheTextDoesNotFill)
{
    ButtonMap buttons;
    buttons["b"] = makeNode(QStringLiteral("按钮 with a longer name"));
    buttons["c"] = makeNode("second");
    const qint64 size = navconfig::buttonFileSize(buttons, "s");
    const std::optional<QByteArray> exact = navconfig::buttonFileTextOfSize(buttons, "s", size);
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, navconfig::buttonFileText(buttons, "s", navconfig::kSizeCeiling));
    for (const qint64 wrong : {qint64(0), qint64(1), size / 2, size - 1, size + 1, size + 64}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(navconfig::buttonFileTextOfSize(buttons, "s", wrong));
    }
}
