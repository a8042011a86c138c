// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_FIXTURES_H
#define NAVCONFIG_TESTS_FIXTURES_H

#include "QtPrinters.h"
#include "Records.h"
#include "TestHost.h"

#include <CJsonOpt.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

using NavMap = QMap<int, QList<QPair<int, ST_NODE>>>;
using ButtonMap = QMap<QString, ST_NODE>;

inline const QString kButtonFile = QStringLiteral("ButtonGroupWidget.json");
inline const QString kNavFile = QStringLiteral("NavigationWidget.json");

// A host installation in a temporary directory: the module runs in D/a/b and
// its configuration lies in D/data/model. The test doubles report D/a/b as
// the module directory while the object lives.
class ConfigDir
{
public:
    ConfigDir();
    ~ConfigDir();

    QString root() const; // D
    QString modelDir() const; // D/data/model
    QString path(const QString& name) const;

    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    // The names in the model directory, sorted; shows stray temporary files.
    QStringList entries() const;
    // Lets every user into D/data/model and its files, for a child that runs
    // unprivileged.
    void openToEveryone() const;

private:
    QTemporaryDir m_tmp;
};

// Gives a path another mode for the scope and puts the old one back when the
// scope ends, also when an assertion ends the test early, so that a temporary
// directory is never left where its cleanup cannot remove it.
class ModeChange
{
public:
    ModeChange(const QString& path, mode_t mode);
    ~ModeChange();
    ModeChange(const ModeChange&) = delete;
    ModeChange& operator=(const ModeChange&) = delete;

    bool changed() const { return m_changed; }

private:
    QByteArray m_path;
    mode_t m_oldMode = 0;
    bool m_changed = false;
};

class ConfigTest : public ::testing::Test
{
protected:
    ConfigDir dir;
};

using records::fieldsOf;
// "parent: id name, id name" per key, in key order.
std::string describeNav(const NavMap& nav);
std::string describeButtons(const ButtonMap& buttons);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// A path as the system calls take it.
inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// What lies at a path, a link itself rather than its target; all zero where
// nothing does.
struct stat statOf(const QString& path);

ST_NODE makeNode(const QString& name);
// count buttons of some length, keyed m_button00000 on, their names tagged.
ButtonMap manyButtons(int count, const QString& tag);

// Random documents that serve as either file: a separator, buttons and a
// tree of entries, members of every node type and of none, numbers of every
// kind, names given twice (distinct names under the leak checker, since Qt
// leaks an object that a later member of the same name replaces).
QList<QByteArray> generatedConfigFiles(unsigned seed, int count);

// Runs body in a forked child and returns its exit code, or 128 plus the
// signal that ended it. The child never returns into the test, and one that
// hangs is ended by SIGALRM after 120 s.
int runInChild(const std::function<int()>& body);

// Runs body in a forked child that a hang cannot keep: after the given
// seconds the child is ended by SIGALRM. Returns as runInChild.
int runInChildWithin(unsigned seconds, const std::function<int()>& body);
// What runInChild's code means, for a failure message.
std::string describeExit(int code);

// Runs body in a child that holds no privileges: as "nobody" when the test
// runs as root, as the test's own user otherwise. Returns -2 when root cannot
// drop to "nobody" (no such user).
int runUnprivileged(const std::function<int()>& body);

#endif // NAVCONFIG_TESTS_FIXTURES_H
