// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_RECORDS_H
#define NAVCONFIG_TESTS_RECORDS_H

// Records and maps as text, for comparisons whose failure says which field
// differs; shared by the tests and the fuzz targets.

#include <CJsonOpt.h>

#include <string>

namespace records {

// One line per record, null strings shown as <null>.
std::string fieldsOf(const ST_NODE& node);

// What a save of each file keeps of a map, as text: buttons without webType
// and url, entries without webData, null texts as empty ones. A map, saved
// and loaded again, gives the same text.
std::string keptButtons(const QMap<QString, ST_NODE>& buttons);
std::string keptNav(const QMap<int, QList<QPair<int, ST_NODE>>>& nav);

// Everything a load gives, as text: the separator path and each button, or
// each entry with its parent and id, with the null-ness of every string.
std::string loadedButtons(const QString& separatorPath, const QMap<QString, ST_NODE>& buttons);
std::string loadedNav(const QMap<int, QList<QPair<int, ST_NODE>>>& nav);

} // namespace records

#endif // NAVCONFIG_TESTS_RECORDS_H
