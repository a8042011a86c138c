// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_CONFIGFILES_H
#define NAVCONFIG_EXAMPLES_CONFIGFILES_H

// What both example hosts need to know about the two files beyond what the
// library tells: the host whose files they are, where they lie, whether each
// loads and why not, and the tools' translations.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include "Words.h"

namespace examples {

// The directory of the host program whose files the tools edit: the one
// that setHostDir() named (--host-dir), else the tool's own, where the
// executable really lies. The tools answer the library's getCurModuleDir()
// with it (HostModuleDir.cpp), so that the library and the tools' own
// reading walk from the same place.
QString hostDir();

// Makes dir, which must exist, the host directory of app, as an absolute
// path without symbolic links (what a host finds of its own executable).
// Returns false, changing nothing, where dir is no directory.
bool setHostDir(QCoreApplication& app, const QString& dir);

// The directory in which the library looks for the files: data/model two
// levels above the host directory, as the library walks it.
QDir configDir();

// Where a host's files would be: data/model two levels above the host
// directory, whether it is there or not. Where it is not, the library's walk
// stops short of it, and configDir() is the last step that exists.
QString hostConfigPath();
// Whether the host directory has its data/model, where the library finds
// the files.
bool hasHostConfigDir();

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
// default from where the tools' install puts them relative to the program
// (share/navconfig-tools/translations of its prefix), else from the build
// tree's translations/ beside the program's directory. The library names
// its default button with QObject::tr(), so this comes before constructing
// CJsonOpt. Returns the translator, owned by app, or null where none of the
// languages has a translation.
QTranslator* installTranslations(QCoreApplication& app, const QString& dir = QString());

} // namespace examples

#endif // NAVCONFIG_EXAMPLES_CONFIGFILES_H
