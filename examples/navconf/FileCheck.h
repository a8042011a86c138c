// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_FILECHECK_H
#define NAVCONFIG_EXAMPLES_FILECHECK_H

// What a configuration file loads as, read the way the library reads it,
// and every place where that differs from what the file says: for a person
// who edits the files by hand, since the loader passes over such places
// silently (an unknown member, a value of the wrong type, a fourth level, a
// name given twice, a member that the next save drops, an escape or a
// character that JSON does not allow but Qt's parser takes), and where the
// file loads nothing at all, why, in words a person acts on. Linear in the
// file's size on any layout.

#include "Words.h"

#include <CJsonOpt.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace navconf {

// An error: the file loads nothing (the library holds its default
// instead). A warning: it loads, but otherwise than written.
enum class Severity { Error, Warning };

// A place in the file, line and column counted from 1 (columns in UTF-16
// code units, as Qt counts a string, on the offending character), what is
// wrong there and what loads instead (empty where nothing is to be said
// beyond the message, which ends with it).
struct Finding
{
    int line = 0;
    int column = 0;
    QString message;
    Severity severity = Severity::Warning;
    QString loadsAs;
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

// The findings' messages are in language: the interface's for a person, or
// English for the machine formats.
ButtonFileReading readButtonFile(const QByteArray& content,
                                 examples::Language language = examples::Language::Interface);
NavigationFileReading
readNavigationFile(const QByteArray& content,
                   examples::Language language = examples::Language::Interface);

enum class FileKind { Buttons, Navigation };

// Everything check finds in a file's bytes, in file order: errors where
// nothing loads (an encoding other than UTF-8, a file past the library's
// limits, text that does not parse, a document that is not an object), and
// otherwise warnings where it loads otherwise than written.
QList<Finding> checkContent(const QByteArray& content, FileKind kind,
                            examples::Language language = examples::Language::Interface);

// text as a JSON string, quotes and escapes included.
QString jsonString(const QString& text);

} // namespace navconf

#endif // NAVCONFIG_EXAMPLES_FILECHECK_H
