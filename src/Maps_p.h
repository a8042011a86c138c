// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_MAPS_P_H
#define NAVCONFIG_MAPS_P_H

// The two maps as the private units name them, and how a loader fills the
// navigation map. Not installed.

#include "CJsonOpt.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace navconfig {

using ButtonMap = QMap<QString, ST_NODE>;
using NavList = QList<QPair<int, ST_NODE>>;
using NavMap = QMap<int, NavList>;

// The list of a parent's children, added when the parent has none yet, with
// room for count more. The loaders number parents in ascending order, so a
// new list goes at the end of the map, which takes no search. Qt 6's QList
// holds its elements in one block, which growing by doubling would leave up
// to half unused (a million entries would take twice their memory).
inline NavList& childrenOf(NavMap& nav, int parentId, int count)
{
    NavList& list = nav.isEmpty() || nav.lastKey() < parentId
                        ? *nav.insert(nav.constEnd(), parentId, NavList())
                        : nav[parentId];
    list.reserve(list.size() + count);
    return list;
}

} // namespace navconfig

#endif // NAVCONFIG_MAPS_P_H
