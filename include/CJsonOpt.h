// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_CJSONOPT_H
#define NAVCONFIG_CJSONOPT_H

#include "navconfig_export.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// One button of the button group or one entry of the navigation tree.
struct ST_NODE
{
    QString name;
    int used;
    int opt;
    QString icon;
    int web;
    QString data;
    QString webData;
    QString webType;
    QString url;

    // The strings are empty but not null, so that a host can tell a fresh
    // record from one whose text a file gave as a non-string.
    ST_NODE()
    {
        name = QLatin1String("");
        used = 1;
        opt = 1;
        icon = QLatin1String("");
        web = 1;
        data = QLatin1String("");
        webData = QLatin1String("");
        webType = QLatin1String("");
        url = QLatin1String("");
    }
};

// The configuration of the navigation widget and of the button group widget.
//
// Constructing an object loads "ButtonGroupWidget.json" and
// "NavigationWidget.json" from data/model two levels above the running
// module. The host edits the maps through the references the accessors hand
// out and writes them back with the save operations; a save never changes the
// object.
class NAVCONFIG_EXPORT CJsonOpt
{
public:
    CJsonOpt();
    CJsonOpt(const CJsonOpt&);
    CJsonOpt(CJsonOpt&&) noexcept;
    ~CJsonOpt();
    CJsonOpt& operator=(const CJsonOpt&);
    CJsonOpt& operator=(CJsonOpt&&) noexcept;

    QMap<QString, ST_NODE>& getButtonMap();
    QMap<int, QList<QPair<int, ST_NODE>>>& getNavMap();
    QString& getSeparatorPath();
    ST_NODE getStButton(const QString&);

    // The saves return false, and leave the files as they were, where they
    // cannot write the whole text: a file that cannot be written, a text
    // past 512 MiB, or what the single saves below refuse.

    // Writes the map's buttons and the object's separator path. Refuses a
    // button group file that does not parse where its bytes cannot first be
    // kept beside it as "ButtonGroupWidget.json.broken".
    bool saveButtonJson(const QMap<QString, ST_NODE>&);
    // Rewrites the entries reached from -1, keeping the file's "configure".
    // Refuses where the current file does not parse, and a map whose entries
    // lead back to an entry on their own path or nest deeper than 511 levels.
    bool saveNavJson(const QMap<int, QList<QPair<int, ST_NODE>>>&);
    // Both files; where the navigation file fails, writes the button group
    // file again from the object's own buttons and returns false.
    bool saveJson(const QMap<QString, ST_NODE>&, const QMap<int, QList<QPair<int, ST_NODE>>>&);

private:
    void readBtnJson(const QString&);
    void readNavJson(const QString&);
    QJsonArray getSaveItems(const QMap<int, QList<QPair<int, ST_NODE>>>&, int);
    void makeStButton(ST_NODE&, const QJsonObject&);
    void onFirst();

    QString m_btnJsonPath;
    QString m_navJsonPath;
    QString m_separatorPath;
    QMap<QString, ST_NODE> m_buttonMap;
    QMap<int, QList<QPair<int, ST_NODE>>> m_navMap;
};

#endif // NAVCONFIG_CJSONOPT_H
