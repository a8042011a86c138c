// SPDX-License-Identifier: MIT
// The editor's undo steps keep what an edit changed and nothing else: on a
// tree of 30,000 entries, a step holds the rows, buttons and path that the
// edit touched, and turns the configuration before the edit into the one
// after it and back exactly.

#include "EditPatch.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using editor::Patch;
using editor::Row;
using editor::Snapshot;

// A tree of count entries over three levels, and three buttons.
Snapshot large(int count)
{
    Snapshot snapshot;
    for (int i = 0; i < count; ++i) {
        Row row;
        // Levels repeat 1, 2, 3, so each row whose index divides by 3 starts a top-level entry
        // with one child and one grandchild. Rows 3000 to 3002 are thus one whole subtree, which
        // the removal case below relies on.
        row.level = i % 3 + 1;
        row.node.name = QStringLiteral("entry %1").arg(i);
        row.node.url = QStringLiteral("https://intranet.example.com/%1").arg(i);
        snapshot.rows.append(row);
    }
    for (int i = 1; i <= 3; ++i)
        snapshot.buttons.insert(QStringLiteral("m_button%1").arg(i), ST_NODE());
    snapshot.separator = QStringLiteral(":/icons/separator.png");
    return snapshot;
}

// Compares only level, name and opt of a row, and key and name of a button. An edit to another
// member, such as url, would leave this text unchanged and the comparisons below blind to it.
std::string describe(const Snapshot& snapshot)
{
    std::string out;
    for (const Row& row : snapshot.rows)
        out += std::to_string(row.level) + row.node.name.toStdString() + "|" +
               std::to_string(row.node.opt) + "\n";
    for (auto it = snapshot.buttons.constBegin(); it != snapshot.buttons.constEnd(); ++it)
        out += it.key().toStdString() + "=" + it.value().name.toStdString() + "\n";
    return out + snapshot.separator.toStdString();
}

} // namespace

TEST(EditPatch, AStepKeepsOnlyWhatTheEditChanged)
{
    struct Case
    {
        const char* edit;
        std::function<void(Snapshot&)> make;
        // Typing counts 2, the old row and the new one. Swapping rows 9000 and 9003 counts 8: the
        // kept run spans all four rows from 9000 to 9003, on both sides.
        int rows; // rows kept, before and after together
        // Expected of buttonsBefore and buttonsAfter alike, so a button that exists on one side
        // only still has an entry in both.
        int buttons;
        bool separator;
    } const cases[] = {
        {"type into an entry", [](Snapshot& s) { s.rows[15000].node.name += "!"; }, 2, 0, false},
        {"add an entry",
         [](Snapshot& s) {
             // Shifts the 10,000 rows behind it, yet only the new row may be kept.
             s.rows.insert(20000, Row{2, makeNode("new")});
         },
         1, 0, false},
        {"remove an entry with its children", [](Snapshot& s) { s.rows.remove(3000, 3); }, 3, 0,
         false},
        {"move an entry down", [](Snapshot& s) { std::swap(s.rows[9000], s.rows[9003]); }, 8, 0,
         false},
        {"add a button",
         [](Snapshot& s) { s.buttons.insert(QStringLiteral("m_button4"), makeNode("b")); }, 0, 1,
         false},
        {"remove a button", [](Snapshot& s) { s.buttons.remove(QStringLiteral("m_button2")); }, 0,
         1, false},
        {"type a separator path", [](Snapshot& s) { s.separator += "x"; }, 0, 0, true},
        {"change nothing", [](Snapshot&) {}, 0, 0, false},
    };
    const Snapshot before = large(30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Snapshot after = before;
        c.make(after);
        const Patch patch = editor::diff(before, after);
        EXPECT_EQ(patch.removed.size() + patch.inserted.size(), c.rows);
        EXPECT_EQ(patch.buttonsBefore.size(), c.buttons);
        EXPECT_EQ(patch.buttonsAfter.size(), c.buttons);
        EXPECT_EQ(bool(patch.separatorBefore), c.separator);
        // Tied to the label of the last case: rewording it there means rewording it here.
        EXPECT_EQ(patch.isEmpty(), std::string(c.edit) == "change nothing");

        Snapshot redone = before;
        editor::apply(redone, patch);
        EXPECT_EQ(describe(redone), describe(after));
        // Starts from the edited snapshot, not from redone, so a fault in apply cannot hide one in
        // revert.
        Snapshot undone = after;
        editor::revert(undone, patch);
        EXPECT_EQ(describe(undone), describe(before));
    }
}

// Random runs of edits, each kept as a patch: undoing them all in reverse
// gives back the start, and redoing them the end.
TEST(EditPatch, RandomEditsUndoAndRedoExactly)
{
    // The fixed seed gives the same run of edits each time, so a failure repeats.
    std::mt19937 random(26);
    Snapshot state = large(200);
    const Snapshot start = state;
    std::vector<Patch> steps;
    for (int step = 0; step < 300; ++step) {
        Snapshot next = state;
        const int at = int(random() % unsigned(next.rows.size()));
        switch (random() % 5) {
        case 0: next.rows[at].node.opt = int(random() % 100); break;
        case 1: next.rows.insert(at, Row{int(random() % 3) + 1, makeNode("r")}); break;
        case 2:
            // Clamped to the rows that are left: at row 198 of 200, a draw of 4 removes 2.
            next.rows.remove(at, std::min(int(random() % 4) + 1, int(next.rows.size()) - at));
            break;
        case 3:
            // Six possible keys, so a draw may add a button or replace one already there.
            next.buttons.insert(QStringLiteral("m_button%1").arg(random() % 6), makeNode("b"));
            break;
        default: next.separator = QString::number(random() % 7); break;
        }
        // Keeps at least one row, as the next step's draw takes a remainder by the row count.
        if (next.rows.isEmpty())
            next.rows.append(Row{1, makeNode("last")});
        steps.push_back(editor::diff(state, next));
        state = next;
    }
    const Snapshot end = state;
    // Each patch was taken between two neighbouring states, so it fits only the state its edit
    // left behind: last made, first reverted.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        editor::revert(state, *it);
    EXPECT_EQ(describe(state), describe(start));
    for (const Patch& patch : steps)
        editor::apply(state, patch);
    EXPECT_EQ(describe(state), describe(end));
}
