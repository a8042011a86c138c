// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_CONFIGFILES_H
#define NAVCONFIG_EXAMPLES_CONFIGFILES_H

// What both example hosts need to know about the two files beyond what the
// library tells: where they lie, whether each loads and why not, and the
// host's translations.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include "Words.h"

namespace examples {

// The directory in which the library looks for the files: data/model two
// levels above the program, as the library walks it.
QDir configDir();

// "ButtonGroupWidget.json", "NavigationWidget.json".
QStringList fileNames();

// Whether a file loads, and where it does not, why: missing, unreadable,
// where it breaks (line and column), or a document that is not an object.
struct FileStatus
{
    bool exists = false;
    bool loads = false;
    // The file's bytes were read: where it does not load, the reason lies
    // in them.
    bool read = false;
    QString reason;
};

// The reason is in language.
FileStatus statusOf(const QDir& dir, const QString& name, Language language = Language::Interface);
// In configDir().
FileStatus statusOf(const QString& name, Language language = Language::Interface);

// Installs the host's translations for the user's UI languages
// (QLocale::system().uiLanguages(): LANGUAGE, LC_ALL, LANG), from dir, by
// default translations/ beside the program's directory. The library names
// its default button with QObject::tr(), so this comes before constructing
// CJsonOpt. Returns the translator, owned by app, or null where none of the
// languages has a translation.
QTranslator* installTranslations(QCoreApplication& app, const QString& dir = QString());

} // namespace examples

#endif // NAVCONFIG_EXAMPLES_CONFIGFILES_H
