// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_QTSERIALISATION_H
#define NAVCONFIG_TESTS_QTSERIALISATION_H

// The bytes that QJsonDocument::toJson() gives for the document each file
// describes. The library writes the files' text itself; the tests and the
// fuzz targets hold it to these bytes.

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
        const ST_NODE& node = it.value();
        root.insert(it.key(), QJsonObject{{"name", node.name},
                                          {"used", node.used},
                                          {"opt", node.opt},
                                          {"icon", node.icon},
                                          {"web", node.web},
                                          {"data", node.data},
                                          {"webData", node.webData}});
    }
    return QJsonDocument(root).toJson();
}

inline QJsonArray items(const QMap<int, QList<QPair<int, ST_NODE>>>& nav, int parentId)
{
    QJsonArray array;
    for (const auto& entry : nav.value(parentId)) {
        const ST_NODE& node = entry.second;
        array.append(QJsonObject{{"data", node.data},
                                 {"icon", node.icon},
                                 {"name", node.name},
                                 {"used", node.used},
                                 {"opt", node.opt},
                                 {"web", node.web},
                                 {"webType", node.webType},
                                 {"url", node.url},
                                 {"items", items(nav, entry.first)}});
    }
    return array;
}

inline QByteArray navFile(const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                          const QJsonObject& configure)
{
    return QJsonDocument(QJsonObject{{"configure", configure}, {"items", items(nav, -1)}}).toJson();
}

} // namespace qtserialisation

#endif // NAVCONFIG_TESTS_QTSERIALISATION_H
