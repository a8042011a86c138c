// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_EDITPATCH_H
#define NAVCONFIG_EXAMPLES_EDITPATCH_H

// What one edit of navconfig-editor changed, and nothing else: the rows of
// the tree that differ, the buttons that differ, the separator path where
// it differs. An undo step keeps this instead of two copies of the whole
// configuration, so that a long session on a large tree stays small; apply
// and revert turn the configuration before the edit into the one after it
// and back.

#include <CJsonOpt.h>

#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

namespace editor {

// One entry of the tree, in pre-order: its level (1 at the top) and fields.
struct Row
{
    int level = 1;
    ST_NODE node;
};

// The configuration as the window holds it.
struct Snapshot
{
    QVector<Row> rows;
    QMap<QString, ST_NODE> buttons;
    QString separator;
};

bool sameNode(const ST_NODE& a, const ST_NODE& b);
bool sameSnapshot(const Snapshot& a, const Snapshot& b);
// Same levels in the same order, whatever the entries hold.
bool sameShape(const Snapshot& a, const Snapshot& b);

struct Patch
{
    // before's rows [at, at + removed.size()) are after's [at, at + inserted.size()).
    int at = 0;
    QVector<Row> removed;
    QVector<Row> inserted;
    // The buttons that differ, before and after; none where absent.
    QMap<QString, std::optional<ST_NODE>> buttonsBefore;
    QMap<QString, std::optional<ST_NODE>> buttonsAfter;
    std::optional<QString> separatorBefore; // set where the path differs
    std::optional<QString> separatorAfter;

    bool isEmpty() const;
};

Patch diff(const Snapshot& before, const Snapshot& after);
void apply(Snapshot& snapshot, const Patch& patch);
void revert(Snapshot& snapshot, const Patch& patch);

} // namespace editor

#endif // NAVCONFIG_EXAMPLES_EDITPATCH_H
