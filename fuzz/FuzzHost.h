// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FUZZ_FUZZHOST_H
#define NAVCONFIG_FUZZ_FUZZHOST_H

// What the fuzz targets share beyond the test host (tests/support): a host
// installation in a temporary directory, the files in it, the text of what a
// save keeps of each file, and a comparison that stops the run with both
// texts. The targets compare two loads, and the saved bytes with Qt's.

#include <CJsonOpt.h>

#include <QByteArray>
#include <QString>

namespace fuzzhost {

// Sets up the installation on first use and forgets the log records of the
// runs before; each run starts with it.
void startRun();

// The installation's model directory.
const QString& modelDir();

void writeFile(const QString& name, const QByteArray& bytes);
QByteArray readFile(const QString& name);
void removeFile(const QString& name);

// A text of everything that a save of the file keeps (tests/support's
// records), the separator path included.
QByteArray keptButtons(CJsonOpt& config);
QByteArray keptNav(CJsonOpt& config);

// Whether any text that the object holds, a key or the separator path
// included, begins with U+FEFF. Qt's parser drops a raw U+FEFF at the start
// of a string, and its serialiser writes one raw, so such a text loses one at
// every save and reload: in Qt's own round trip as in navconfig's.
bool holdsLeadingByteOrderMark(CJsonOpt& config);

// Stops the run with both texts when they differ.
void expectSame(const QByteArray& first, const QByteArray& second, const char* what);

} // namespace fuzzhost

#endif // NAVCONFIG_FUZZ_FUZZHOST_H
