// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_BENCH_CORPUS_H
#define NAVCONFIG_BENCH_CORPUS_H

#include <QString>

// Deterministic configuration files of a given size, as a host keeps them:
// `entries` buttons in the button group file and `entries` entries in a
// three-level navigation tree, with names partly in Chinese and texts of the
// sample's length, icons, urls and a "configure" object.
//
// Writes D/data/model/{ButtonGroupWidget,NavigationWidget}.json below root
// and returns D/a/b, the module directory from which the library finds them.
QString writeCorpus(const QString& root, int entries);

QString buttonFileOf(const QString& moduleDir);
QString navFileOf(const QString& moduleDir);

#endif // NAVCONFIG_BENCH_CORPUS_H
