// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_FILECHECK_H
#define NAVCONFIG_EXAMPLES_FILECHECK_H

// What a configuration file loads as, read the way the library reads it,
// and every place where that differs from what the file says: for a person
// who edits the files by hand, since the loader passes over such places
// silently (an unknown member, a value of the wrong type, a fourth level, a
// name given twice, a member that the next save drops).

#include <CJsonOpt.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace navconf {

// A place in the file, line and column counted from 1 (columns in UTF-16
// code units, as Qt's parse errors are given), and what loads there.
struct Finding
{
    int line = 0;
    int column = 0;
    QString message;
};

// parsed is false where Qt's parser rejects the content; nothing loads then.
// A document whose root is not an object loads nothing either, and gives no
// finding (the file's status says so).
struct ButtonFileReading
{
    bool parsed = false;
    QList<Finding> findings;
    QString separatorPath; // null where the file gives none
    QMap<QString, ST_NODE> buttons;
};

struct NavigationFileReading
{
    bool parsed = false;
    QList<Finding> findings;
    QMap<int, QList<QPair<int, ST_NODE>>> nav; // ids as a load hands them out
};

ButtonFileReading readButtonFile(const QByteArray& content);
NavigationFileReading readNavigationFile(const QByteArray& content);

} // namespace navconf

#endif // NAVCONFIG_EXAMPLES_FILECHECK_H
