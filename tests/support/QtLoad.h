// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_QTLOAD_H
#define NAVCONFIG_TESTS_QTLOAD_H

// What Qt's loader makes of a file's bytes, as the library's loaders do it
// with QJsonDocument alone: the reference that the fast reader is held to.

#include <CJsonOpt.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace qtload {

struct Buttons
{
    bool parsed = false; // false: the parse-error record
    QString separatorPath; // null where the file gives none
    QMap<QString, ST_NODE> buttons;
};

struct Navigation
{
    bool parsed = false;
    QMap<int, QList<QPair<int, ST_NODE>>> nav;
    QJsonObject configure; // what a save carries over
};

Buttons buttonFile(const QByteArray& content);
Navigation navigationFile(const QByteArray& content);

} // namespace qtload

#endif // NAVCONFIG_TESTS_QTLOAD_H
