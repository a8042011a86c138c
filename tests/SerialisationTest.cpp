// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "QtSerialisation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <random>

// The saves write their text directly; these tests hold it to the bytes that
// Qt's serialiser gives for the same documents.

namespace {

// Texts that exercise every branch of the escaping: quotes, backslashes,
// control characters, DEL, two-, three- and four-byte UTF-8, surrogate pairs
// and lone surrogates, and the null string.
QStringList trickyTexts()
{
    QStringList texts = {QString(),
                         "",
                         "plain",
                         "with \"quotes\" and \\ back\\slash",
                         "a/b",
                         "tab\tnew\nline\rform\fback\b",
                         QStringLiteral("导航 首页"),
                         QStringLiteral("é ß ÿ Ā"),
                         QStringLiteral("😀 emoji 𝄞"),
                         "\x7f"};
    // Surrogates stand alone, doubled and in reversed order, at the start and at the end of a
    // text. The noncharacters, the byte order mark and the two Unicode line separators follow.
    texts << QString(QChar(0)) + "nul" << QString(QChar(0xd800)) + "lone high"
          << "lone low" + QString(QChar(0xdc00)) << QString(QChar(0xdbff)) + QString(QChar(0xdbff))
          << QString(QChar(0xdc00)) + QString(QChar(0xd800))
          << QString(QChar(0xfffe)) + QChar(0xffff)
          << QString(QChar(0xfeff)) + QChar(0x2028) + QChar(0x2029) << QString(QChar(0xd83d));
    return texts;
}

} // namespace

using Serialisation = ConfigTest;

TEST_F(Serialisation, EveryUtf16CodeUnitIsWrittenAsQtWritesIt)
{
    ButtonMap buttons;
    // The counter is an int because a 16-bit one would wrap at 0xffff and the loop would never
    // end.
    for (int unit = 0; unit <= 0xffff; ++unit) {
        ST_NODE button;
        button.name = QString(QChar(ushort(unit)));
        // Between two letters a surrogate is still unpaired, but now has text on both sides,
        // unlike in the name.
        button.data = "x" + QString(QChar(ushort(unit))) + "y";
        // Hexadecimal padded to five digits, so 0x41 gives "k00041" and the keys sort in code unit
        // order.
        buttons.insert(QStringLiteral("k%1").arg(unit, 5, 16, QLatin1Char('0')), button);
    }
    CJsonOpt opt;
    ASSERT_TRUE(opt.saveButtonJson(buttons));
    // The test sets no separator path, so the expected text is built with a null one.
    EXPECT_EQ(dir.read(kButtonFile), qtserialisation::buttonFile(buttons, QString()));
}

TEST_F(Serialisation, ButtonFileTextMatchesQtForAnyKeysAndFields)
{
    const QStringList texts = trickyTexts();
    // Keys around "separator" in code unit order, and keys that need escapes.
    QStringList keys = {
        "",           "Separator",           "separato",   "separator0",
        "separatoR",  "separatos",           "sep",        QStringLiteral("séparateur"),
        "m_button10", "m_button2",           "\"quoted\"", "a\\b",
        "\n",         QStringLiteral("按钮")};
    // Skips the first six texts, which are plain ASCII or empty, and adds the remaining twelve as
    // keys.
    keys += texts.mid(6);
    // A fixed seed repeats the same rounds on every run, so the round number in the trace is
    // enough to find a failure again.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ButtonMap buttons;
        // Counts run from 0 to 6; round 7 saves a map with no button at all.
        const int count = round % 7;
        for (int i = 0; i < count; ++i) {
            ST_NODE button;
            button.name = texts.at(random() % texts.size());
            button.icon = texts.at(random() % texts.size());
            button.data = texts.at(random() % texts.size());
            button.webData = texts.at(random() % texts.size());
            button.webType = "not written";
            button.used = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
            // Rounds 3 and 4 pin the extremes; INT_MIN has no positive counterpart in an int,
            // which catches a writer that negates first.
            button.opt = round == 3 ? INT_MIN : round == 4 ? INT_MAX : int(random() % 5);
            // The cast comes before the minus, as negating the generator's unsigned value would
            // wrap. The results are 0, -1 and -2.
            button.web = -int(random() % 3);
            // A key drawn twice replaces the earlier button, so the map may hold fewer than count.
            buttons.insert(keys.at(random() % keys.size()), button);
        }
        // Every fifth round a button takes the very key that the separator is written under, so
        // the two compete for one place in the file.
        if (round % 5 == 0)
            buttons.insert("separator", makeNode("in the separator's place"));
        CJsonOpt opt;
        // Replaces whatever path the object holds. With 18 texts and 40 rounds, each text serves
        // as the path at least twice.
        opt.getSeparatorPath() = texts.at(round % texts.size());
        ASSERT_TRUE(opt.saveButtonJson(buttons));
        EXPECT_EQ(dir.read(kButtonFile).toStdString(),
                  qtserialisation::buttonFile(buttons, opt.getSeparatorPath()).toStdString());
    }
}

TEST_F(Serialisation, NavigationFileTextMatchesQtForAnyTreeAndConfigure)
{
    const QStringList texts = trickyTexts();
    // Covers a missing object, an empty one, nested empty containers, numbers beyond the signed
    // 64-bit range, and strings. The raw literals leave the backslashes in place, so the JSON
    // parser decodes the escapes.
    const QList<QByteArray> configures = {
        "{}",
        R"({"configure": {}})",
        R"({"configure": {"a": [], "b": {}, "c": [{}, [], [[1]]], "d": null, "e": true}})",
        R"({"configure": {"n": [0, -0, 2.5, 1e300, -1e-300, 12345678901234567890, 3.0]}})",
        R"({"configure": {"s": "tab\t \"q\" \u0001 \ud800 😀 导航", "z": {"y": {"x": {"w": 1}}}}})",
    };
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const QByteArray current = configures.at(round % configures.size());
        // Written before the save, which has to carry this file's "configure" object over into the
        // new text.
        dir.write(kNavFile, current);
        // A tree of up to four levels, with ids now and then shared.
        NavMap nav;
        int nextId = 0;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(int, int)> grow = [&](int parent, int level) {
            // At level 5 there are no more children, which bounds the recursion; above that each
            // parent gets 0 to 3.
            const int children = level > 4 ? 0 : int(random() % 4);
            int previousSibling = -1;
            for (int i = 0; i < children; ++i) {
                ST_NODE node;
                node.name = texts.at(random() % texts.size());
                node.icon = texts.at(random() % texts.size());
                node.url = texts.at(random() % texts.size());
                node.webType = texts.at(random() % texts.size());
                node.data = texts.at(random() % texts.size());
                node.webData = "not written";
                node.used = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
                node.opt = round == 1 ? INT_MIN : int(random() % 3);
                node.web = round == 2 ? INT_MAX : 1;
                // A sibling's id: never one on the entry's own path.
                const bool shared = previousSibling >= 0 && random() % 6 == 0;
                // For example, siblings 5 and 5 both lead to the list nav[5]. An id taken from an
                // ancestor would instead make a cycle without end.
                const int id = shared ? previousSibling : nextId++;
                previousSibling = id;
                nav[parent].append(qMakePair(id, node));
                // The list under a shared id was already grown for the first sibling; growing it
                // again would append a second set of children to it.
                if (!shared)
                    grow(id, level + 1);
            }
        };
        grow(-1, 1);
        // At most 3 + 9 + 27 + 81 = 120 ids are handed out, so 1000 is never in the tree and this
        // entry has no path from the root.
        nav[1000].append(qMakePair(1001, makeNode("unreached")));

        CJsonOpt opt;
        ASSERT_TRUE(opt.saveNavJson(nav));
        // Taken from the original bytes, not from the saved file. Without a "configure" key this
        // gives an empty object.
        const QJsonObject configure =
            QJsonDocument::fromJson(current).object().value("configure").toObject();
        // Compared as std::string, so that a mismatch is printed as text.
        EXPECT_EQ(dir.read(kNavFile).toStdString(),
                  qtserialisation::navFile(opt, nav, configure).toStdString());
    }
}
