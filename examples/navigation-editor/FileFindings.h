// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_FILEFINDINGS_H
#define NAVCONFIG_EXAMPLES_FILEFINDINGS_H

// What navconf's check finds in one of the two files, for the editor: each
// finding with the button or the entry of the tree that it lies in, so that
// a click on it can show that place. A save writes what loaded, so each
// finding is content that the next save drops or changes.

#include <QByteArray>
#include <QList>
#include <QString>

namespace editor {

struct FileFinding
{
    QString file; // "ButtonGroupWidget.json" or "NavigationWidget.json"
    int line = 0;
    int column = 0;
    QString message;
    QString button; // the button it lies in, where it lies in one
    QList<int> entry; // the loaded entry it lies in, as a place in the tree
};

// The findings in content, the bytes of the file called name; none where
// the content does not parse at all (nothing loads then, which the window
// says otherwise).
QList<FileFinding> findingsIn(const QString& name, const QByteArray& content);

} // namespace editor

#endif // NAVCONFIG_EXAMPLES_FILEFINDINGS_H
