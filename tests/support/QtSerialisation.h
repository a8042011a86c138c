// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_QTSERIALISATION_H
#define NAVCONFIG_TESTS_QTSERIALISATION_H

// The bytes that QJsonDocument::toJson() gives for the document each file
// describes. The library writes the files' text itself; the tests and the
// fuzz targets hold it to these bytes. The navigation file's entries come
// from the library's getSaveItems, so that one Qt-side form of them exists.

#include "Fields_p.h"

#include <CJsonOpt.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qtserialisation {

inline QByteArray buttonFile(const QMap<QString, ST_NODE>& buttons, const QString& separator)
{
    QJsonObject root;
    root.insert("separator", separator);
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        QJsonObject button;
        for (const navconfig::Field& field : navconfig::kFields) {
            if (!field.keptBy(navconfig::ConfigFileKind::Buttons))
                continue;
            const QLatin1String name(field.name.data(), int(field.name.size()));
            if (field.text)
                button.insert(name, it.value().*field.text);
            else
                button.insert(name, it.value().*field.number);
        }
        root.insert(it.key(), button);
    }
    return QJsonDocument(root).toJson();
}

// The navigation file as Qt writes it: the entries from the library's own
// Qt-side form of them, CJsonOpt::getSaveItems (which reads nothing of the
// object it is called on).
QByteArray navFile(CJsonOpt& opt, const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                   const QJsonObject& configure);

} // namespace qtserialisation

#endif // NAVCONFIG_TESTS_QTSERIALISATION_H
