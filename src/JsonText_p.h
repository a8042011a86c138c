// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_JSONTEXT_P_H
#define NAVCONFIG_JSONTEXT_P_H

// The text of both files, written directly in the layout of
// QJsonDocument::toJson(), for maps that TextMeasure_p.h has measured as
// writable. Not installed; the library and its tests compile it.

#include "TextMeasure_p.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace navconfig {

// The text of the button group file, or nothing where it would be larger
// than maxSize; its size is worked out before any of it is built.
std::optional<QByteArray> buttonFileText(const ButtonMap& buttons, const QString& separatorPath,
                                         qint64 maxSize);

// The same text written into a buffer of the given size, or nothing where
// the text does not fill it exactly: what buttonFileText() writes once it
// has measured the size, apart so that a wrong size can be shown refused.
std::optional<QByteArray> buttonFileTextOfSize(const ButtonMap& buttons,
                                               const QString& separatorPath, qint64 size);

// The text of the navigation file, or nothing where the map cannot be
// written: its walk from -1 would not end, it nests deeper than
// kMaxEntryDepth (the parser could not read the file back), or the text
// would be larger than maxSize. Nothing is built before the map is measured.
std::optional<QByteArray> navigationFileText(const QJsonObject& configure, const NavMap& nav,
                                             qint64 maxSize);

} // namespace navconfig

#endif // NAVCONFIG_JSONTEXT_P_H
