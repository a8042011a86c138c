// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FUZZ_FUZZHOST_H
#define NAVCONFIG_FUZZ_FUZZHOST_H

// What the fuzz targets share: a host installation in a temporary directory
// that the library finds through the targets' own CFileUtil, a logger that
// takes every record and shows none, and the comparison of two loads.

#include <CJsonOpt.h>

#include <QByteArray>
#include <QString>

namespace fuzzhost {

// Sets up the installation on first use and returns its model directory.
const QString& modelDir();

void writeFile(const QString& name, const QByteArray& bytes);
QByteArray readFile(const QString& name);
void removeFile(const QString& name);

// A text of everything that a save of the file keeps: buttons without webType
// and url, entries without webData, null texts as empty ones.
QByteArray keptButtons(CJsonOpt& config);
QByteArray keptNav(CJsonOpt& config);

// Stops the run with both texts when they differ.
void expectSame(const QByteArray& first, const QByteArray& second, const char* what);

} // namespace fuzzhost

#endif // NAVCONFIG_FUZZ_FUZZHOST_H
