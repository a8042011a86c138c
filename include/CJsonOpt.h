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

/// \file CJsonOpt.h
/// The navigation configuration library: CJsonOpt and its record, ST_NODE.

/// One button of the button group widget, or one entry of the navigation
/// tree.
///
/// The library gives the fields no meaning of its own: it loads, holds and
/// saves them for the host. A field that a file does not give keeps its
/// default; a field that a file gives with the wrong type reads as an empty
/// (null) string or as 0. The button group file keeps every field but
/// #webType and #url; the navigation file every field but #webData.
struct ST_NODE
{
    /// The text that the widget shows ("name").
    QString name;
    /// "used", 1 by default.
    int used;
    /// "opt", 1 by default.
    int opt;
    /// "icon", as the host names its icons (e.g. a Qt resource path).
    QString icon;
    /// "web", 1 by default.
    int web;
    /// "data".
    QString data;
    /// "webData"; the navigation file does not keep it.
    QString webData;
    /// "webType"; the button group file does not keep it.
    QString webType;
    /// "url"; the button group file does not keep it.
    QString url;

    /// A fresh record: #used, #opt and #web 1, every string empty.
    ///
    /// The strings are empty but not null, so that a host can tell a fresh
    /// record from one whose text a file gave as a non-string.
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

/// The configuration of the navigation widget and of the button group widget.
///
/// Constructing an object loads "ButtonGroupWidget.json" and
/// "NavigationWidget.json" from `data/model` two levels above the directory of
/// the running module. The host edits the maps through the references the
/// accessors hand out and writes them back with the save operations; a save
/// never changes the object, and nothing is saved on destruction.
///
/// **Node ids.** The navigation map files each parent's children, in display
/// order, under the parent's node id; the top-level entries are filed under
/// -1. Ids exist in memory only: each construction numbers the entries it
/// loads afresh, from 0 in pre-order. A host that adds entries keeps each id
/// unique and the entries a tree under -1; a map whose entries lead back to
/// an entry on their own path is refused by the saves.
///
/// **Threads.** All work happens on the caller's thread. An object is used
/// by one thread at a time; a host that shares one serialises all access to
/// it.
///
/// **Errors.** A file that does not load is reported once, at ERROR level, to
/// the host's logger; the saves return false. Where a save returns false it
/// has left its file as it was: it writes the whole new text or nothing.
/// true means the name holds the new text for every process; a failing sync
/// of the directory after that point still returns true, and only the
/// file's survival of a power cut is then not guaranteed. Saves of several
/// hosts at once are linearizable: each returns true only for a text that
/// stands until a later save, and a construction that starts after a save
/// returned true never loads an older file. A construction, and each save,
/// waits at most 10 s in all for other hosts' saves and loads. A save
/// writes only into the directory that the construction read.
///
/// The file formats are in \ref file-formats, and what the host's libraries
/// provide in \ref host-contract.
///
/// \code
/// CJsonOpt config; // loads both files
/// ST_NODE reports;
/// reports.name = QObject::tr("Reports");
/// config.getNavMap()[-1].append(qMakePair(1000, reports)); // an id not yet in the map
/// config.getButtonMap()[QStringLiteral("m_button2")].used = 0;
/// if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
///     qWarning("configuration not saved; both files are as they were");
/// \endcode
class NAVCONFIG_EXPORT CJsonOpt
{
public:
    /// Finds both files and loads them; a file that is missing, unreadable
    /// or not valid JSON loads nothing and is logged. When no button was
    /// loaded, adds the default button "m_button1".
    CJsonOpt();
    /// Copies the paths and the maps; reads no file.
    CJsonOpt(const CJsonOpt& other);
    /// Takes over the paths and the maps; the source is left with empty maps.
    CJsonOpt(CJsonOpt&& other) noexcept;
    /// Saves nothing and touches no file.
    ~CJsonOpt();
    /// Copies the paths and the maps; reads no file.
    CJsonOpt& operator=(const CJsonOpt& other);
    /// Takes over the paths and the maps; the source is left with empty maps.
    CJsonOpt& operator=(CJsonOpt&& other) noexcept;

    /// The button map: button key to button, in key order. The reference is
    /// valid as long as the object.
    QMap<QString, ST_NODE>& getButtonMap();
    /// The navigation map: a parent's node id to its children's (node id,
    /// entry) pairs, in display order; -1 files the top-level entries. The
    /// reference is valid as long as the object.
    QMap<int, QList<QPair<int, ST_NODE>>>& getNavMap();
    /// The separator path that the button group file holds beside the
    /// buttons. The reference is valid as long as the object.
    QString& getSeparatorPath();
    /// A copy of the button filed under \p key, or a fresh ST_NODE where
    /// there is none; adds no key.
    /// \param key the button key, the button's member name in the file
    ST_NODE getStButton(const QString& key);

    /// Writes the map's buttons and the object's separator path to the
    /// button group file.
    ///
    /// \param buttonMap the buttons to write, by button key
    /// \return true when the whole file was written. false, with the file as
    /// it was, where it cannot be written (a missing directory, a read-only
    /// file, a FIFO or a directory in its place, a full disk), where the text
    /// would pass 64 MiB or cost too much memory to load again, or where the
    /// current file does not parse and its bytes cannot first be kept beside
    /// it as "ButtonGroupWidget.json.broken".
    bool saveButtonJson(const QMap<QString, ST_NODE>& buttonMap);
    /// Rewrites the navigation file's entries from the map, walking it from
    /// -1, and keeps the file's "configure" object.
    ///
    /// \param navMap the entries to write: a parent's node id to its
    ///        children's (node id, entry) pairs, -1 for the top level
    /// \return true when the whole file was written. false, with the file as
    /// it was, where the current file is missing or does not parse (logged),
    /// where it cannot be written, where the map's entries lead back to an
    /// entry on their own path or nest deeper than 511 levels, or where the
    /// text would pass 64 MiB or cost too much memory to load again.
    bool saveNavJson(const QMap<int, QList<QPair<int, ST_NODE>>>& navMap);
    /// Writes both files: saveButtonJson(), then saveNavJson().
    ///
    /// \param buttonMap the buttons, as saveButtonJson() takes them
    /// \param navMap the entries, as saveNavJson() takes them
    /// \return true when both were written. false where the button group
    /// file fails (the navigation file is then untouched), or where the
    /// navigation file fails; the button group file then gets back the
    /// file it replaced (kept whole, and locked, until the navigation file
    /// is done, so that putting it back writes nothing), or the bytes it
    /// held before the save where it was written in place, or goes where
    /// the save created it: both files are as they were. The new
    /// button group file stays locked until the navigation file is done, so
    /// that no load sees one file saved without the other.
    bool saveJson(const QMap<QString, ST_NODE>& buttonMap,
                  const QMap<int, QList<QPair<int, ST_NODE>>>& navMap);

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
