// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TEXTMEASURE_P_H
#define NAVCONFIG_TEXTMEASURE_P_H

// The size of both files' text, worked out from a map before any of it is
// built by counting what the writer's emitter (JsonLayout_p.h) gives, and
// what a navigation map's walk reaches. Not installed; the
// library and its tests compile it.

#include "Maps_p.h"

#include <QJsonObject>
#include <QString>

namespace navconfig {

// The deepest level of entries whose file the JSON parser still reads back:
// the root object and its "items" array take two of the parser's 1024
// levels, and every level of entries two more (the entry and its "items").
constexpr int kMaxEntryDepth = 511;

// Sizes that reach this are all too large to write; the arithmetic stops
// growing there, so that a map whose text would be astronomically large (ids
// shared at every level double it per level) cannot overflow it.
constexpr qint64 kSizeCeiling = qint64(1) << 40;

// The exact size of the button group file's text, at most kSizeCeiling.
qint64 buttonFileSize(const ButtonMap& buttons, const QString& separatorPath);

// What one walk over a navigation map found: whether the writer's walk from
// -1 ends (no entry carries -1 or the id of an entry on its own path), how
// many levels of entries it reaches, and the exact size of the "items" text
// it writes, at most kSizeCeiling. The walk visits each id once; an id that
// several entries carry is measured once and counted below each of them.
struct TreeMeasure
{
    bool endsEverywhere = true;
    int depth = 0;
    qint64 itemsSize = 0;
};

// Stops early, with the depth past kMaxEntryDepth, on a map too deep to
// write.
TreeMeasure measureTree(const NavMap& nav);

// The exact size of the navigation file's text for a map of that measure
// and a "configure" text of that size, at most kSizeCeiling.
qint64 navigationFileSize(const TreeMeasure& tree, qint64 configureSize);

// At least the size of the navigation file's text for a map of that measure
// (exact for the entries, an upper bound for "configure", whose text Qt
// writes), at most kSizeCeiling.
qint64 navigationFileSizeBound(const QJsonObject& configure, const TreeMeasure& tree);

} // namespace navconfig

#endif // NAVCONFIG_TEXTMEASURE_P_H
