// SPDX-License-Identifier: MIT
#include "EditPatch.h"

#include <tuple>

namespace editor {

namespace {

bool sameRow(const Row& a, const Row& b)
{
    return a.level == b.level && sameNode(a.node, b.node);
}

bool sameButton(const std::optional<ST_NODE>& a, const std::optional<ST_NODE>& b)
{
    // The first test already rules out one side being empty, so the dereference is reached only
    // when both hold a node; two empty values count as equal.
    return a.has_value() == b.has_value() && (!a || sameNode(*a, *b));
}

// Replaces rows [at, at + out.size()) by in, and the buttons and the path
// by the side's values.
void change(Snapshot& snapshot, int at, const QVector<Row>& out, const QVector<Row>& in,
            const QMap<QString, std::optional<ST_NODE>>& buttons,
            const std::optional<QString>& separator)
{
    // Only the length of out matters here, its rows are not compared with what gets cut. The
    // snapshot must therefore be in the state the patch expects.
    snapshot.rows = snapshot.rows.mid(0, at) + in + snapshot.rows.mid(at + out.size());
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        // An empty optional means the key does not exist on this side, so it is removed rather
        // than set to a blank node.
        if (it.value())
            snapshot.buttons.insert(it.key(), *it.value());
        else
            snapshot.buttons.remove(it.key());
    }
    // No value means the path did not change; an empty string is still a value and gets written.
    if (separator)
        snapshot.separator = *separator;
}

} // namespace

bool sameNode(const ST_NODE& a, const ST_NODE& b)
{
    const auto fields = [](const ST_NODE& n) {
        // A field missing from this list is invisible to diff(), so a change to it alone yields no
        // patch.
        return std::tie(n.name, n.used, n.opt, n.icon, n.web, n.data, n.webData, n.webType, n.url);
    };
    return fields(a) == fields(b);
}

bool sameShape(const Snapshot& a, const Snapshot& b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    for (int i = 0; i < a.rows.size(); ++i) {
        if (a.rows.at(i).level != b.rows.at(i).level)
            return false;
    }
    return true;
}

bool sameSnapshot(const Snapshot& a, const Snapshot& b)
{
    return diff(a, b).isEmpty();
}

bool Patch::isEmpty() const
{
    // Testing the before side is enough for a patch from diff(), which fills both button maps with
    // the same keys and sets both separators together.
    return removed.isEmpty() && inserted.isEmpty() && buttonsBefore.isEmpty() && !separatorBefore;
}

// Trims the common head and tail and keeps the middle as one replaced block. Rows A B C D against
// A X D give head 1 and tail 1, so at is 1, removed is B C and inserted is X.
Patch diff(const Snapshot& before, const Snapshot& after)
{
    Patch patch;
    const int common = int(std::min(before.rows.size(), after.rows.size()));
    int head = 0;
    while (head < common && sameRow(before.rows.at(head), after.rows.at(head)))
        ++head;
    int tail = 0;
    // Stopping at common - head keeps a row from counting in both head and tail. For A A against
    // A, head is 1 and tail stays 0, so one A is removed at 1.
    while (tail < common - head && sameRow(before.rows.at(before.rows.size() - 1 - tail),
                                           after.rows.at(after.rows.size() - 1 - tail)))
        ++tail;
    patch.at = head;
    patch.removed = before.rows.mid(head, before.rows.size() - head - tail);
    patch.inserted = after.rows.mid(head, after.rows.size() - head - tail);

    QStringList keys = before.buttons.keys();
    for (const QString& key : after.buttons.keys()) {
        if (!before.buttons.contains(key))
            keys << key;
    }
    for (const QString& key : keys) {
        const auto was = before.buttons.contains(key)
                             ? std::optional<ST_NODE>(before.buttons.value(key))
                             : std::nullopt;
        const auto is = after.buttons.contains(key)
                            ? std::optional<ST_NODE>(after.buttons.value(key))
                            : std::nullopt;
        if (sameButton(was, is))
            continue;
        patch.buttonsBefore.insert(key, was);
        patch.buttonsAfter.insert(key, is);
    }
    if (before.separator != after.separator) {
        patch.separatorBefore = before.separator;
        patch.separatorAfter = after.separator;
    }
    return patch;
}

void apply(Snapshot& snapshot, const Patch& patch)
{
    change(snapshot, patch.at, patch.removed, patch.inserted, patch.buttonsAfter,
           patch.separatorAfter);
}

// The same position works in both directions because the rows before it are identical on both
// sides.
void revert(Snapshot& snapshot, const Patch& patch)
{
    change(snapshot, patch.at, patch.inserted, patch.removed, patch.buttonsBefore,
           patch.separatorBefore);
}

} // namespace editor
