// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FASTREAD_P_H
#define NAVCONFIG_FASTREAD_P_H

// Both files read with simdjson straight into the maps, for every input that
// this reader can prove Qt reads the same way; for every other input it
// says Unsure, and Qt's loader reads the file. Not installed; the library
// and its tests compile it.

#include "Maps_p.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace navconfig {

enum class FastRead { Loaded, Unsure };

// On Loaded, separatorPath is set where the file gives "separator" and
// buttons holds the file's buttons; on Unsure both are as they were.
FastRead readButtonFileFast(const QByteArray& content, QString& separatorPath, ButtonMap& buttons);

// On Loaded, nav holds the three levels of entries with their ids in
// pre-order, as readNavJson files them; on Unsure it is as it was.
FastRead readNavigationFileFast(const QByteArray& content, NavMap& nav);

// On Loaded, Qt parses the content without an error.
FastRead checkParsesFast(const QByteArray& content);

// For a save: on Loaded, the content parses as Qt parses it, and configure
// holds its "configure" object as Qt would (empty where there is none); on
// Unsure configure is as it was.
FastRead readConfigureFast(const QByteArray& content, QJsonObject& configure);

} // namespace navconfig

#endif // NAVCONFIG_FASTREAD_P_H
