// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <cstring>
#include <sstream>

// Gives tests a temporary tree with a host directory, D/a/b, and a model directory, D/data/model,
// and points testhost at the former while a ConfigDir lives. That setting belongs to testhost, so
// two ConfigDirs alive at once would disturb each other. The free functions build, describe and
// generate configurations, and run code in a forked child whose outcome comes back as one integer
// for describeExit to put into words.
ConfigDir::ConfigDir()
{
    testhost::reset();
    QDir(m_tmp.path()).mkpath(QStringLiteral("D/a/b"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("D/data/model"));
    testhost::setModuleDir((m_tmp.path() + QStringLiteral("/D/a/b")).toStdString());
}

ConfigDir::~ConfigDir()
{
    testhost::reset();
}

QString ConfigDir::root() const
{
    return m_tmp.path() + QStringLiteral("/D");
}

QString ConfigDir::modelDir() const
{
    return root() + QStringLiteral("/data/model");
}

QString ConfigDir::path(const QString& name) const
{
    return modelDir() + QLatin1Char('/') + name;
}

void ConfigDir::write(const QString& name, const QByteArray& bytes) const
{
    writeFile(path(name), bytes);
}

QByteArray ConfigDir::read(const QString& name) const
{
    return readFile(path(name));
}

bool ConfigDir::exists(const QString& name) const
{
    return QFileInfo::exists(path(name));
}

QStringList ConfigDir::entries() const
{
    return QDir(modelDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Another user needs search permission on each directory down to the files, and QTemporaryDir
// creates its own for the owner alone.
void ConfigDir::openToEveryone() const
{
    const QStringList dirs{m_tmp.path(), root(), root() + QStringLiteral("/data"), modelDir()};
    for (const QString& d : dirs)
        ::chmod(QFile::encodeName(d).constData(), 0777);
    for (const QString& name : entries())
        ::chmod(QFile::encodeName(path(name)).constData(), 0666);
}

ModeChange::ModeChange(const QString& path, mode_t mode) : m_path(QFile::encodeName(path))
{
    struct stat info = {};
    if (::stat(m_path.constData(), &info) != 0)
        return;
    // Drops the file type bits: 0100644 becomes 0644.
    m_oldMode = info.st_mode & 07777;
    m_changed = ::chmod(m_path.constData(), mode) == 0;
}

ModeChange::~ModeChange()
{
    if (m_changed)
        ::chmod(m_path.constData(), m_oldMode);
}

// One line per key, such as "0: 1 Home 2 Map". Only ids and names appear, so maps that differ in
// another field give the same text.
std::string describeNav(const NavMap& nav)
{
    std::ostringstream out;
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it) {
        out << it.key() << ':';
        for (const auto& entry : it.value())
            out << ' ' << entry.first << ' ' << entry.second.name.toStdString();
        out << '\n';
    }
    return out.str();
}

std::string describeButtons(const ButtonMap& buttons)
{
    std::ostringstream out;
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        out << it.key().toStdString() << ": " << fieldsOf(it.value()) << '\n';
    return out.str();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::lstat(native(path).constData(), &info);
    return info;
}

// A failed assertion returns from this function only, so the caller goes on unless it checks for
// the failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        << path.toStdString() << ": " << file.errorString().toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

ButtonMap manyButtons(int count, const QString& tag)
{
    ButtonMap buttons;
    for (int i = 0; i < count; ++i) {
        ST_NODE button =
            makeNode(QStringLiteral("按钮 %1 %2 with a name of some length").arg(i).arg(tag));
        button.icon = QStringLiteral(":/icons/button%1.png").arg(i % 50);
        button.webData = QStringLiteral("https://intranet.example.com/buttons/%1").arg(i);
        // Zero padding makes string order follow number order: m_button00009 sorts before
        // m_button00010.
        buttons.insert(QStringLiteral("m_button%1").arg(i, 5, 10, QLatin1Char('0')), button);
    }
    return buttons;
}

ST_NODE makeNode(const QString& name)
{
    ST_NODE node;
    node.name = name;
    return node;
}

// The child works on a copy of memory, so test failures recorded in body never reach the parent;
// only the returned number does, cut to its low eight bits. -1 means that fork or waitpid failed.
int runInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // No child outlives a hang: a test fails rather than waits for ever.
        ::alarm(120);
        ::_exit(body());
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // SIGSEGV, 11, gives 139. A body that returns more than 128 itself would read as a signal too.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int runInChildWithin(unsigned seconds, const std::function<int()>& body)
{
    // A process has one alarm, so this replaces the 120 seconds that runInChild set.
    return runInChild([&]() {
        ::alarm(seconds);
        return body();
    });
}

std::string describeExit(int code)
{
    // Must precede the general case: SIGALRM, 14, arrives as 142, which is also above 128.
    if (code == 128 + SIGALRM)
        return "hung (stopped by the time limit)";
    if (code > 128)
        return std::string("crashed with signal ") + ::strsignal(code - 128);
    return "exited with " + std::to_string(code);
}

// Root passes checks of file permissions that stop other users, so under root body runs as nobody.
// -2 means that there is no such account.
int runUnprivileged(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return runInChild(body);
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return -2;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    return runInChild([&]() {
        // setuid comes last, since giving up root first would take away the right to change the
        // groups. 99 tells that the switch failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return 99;
        return body();
    });
}

QList<QByteArray> generatedConfigFiles(unsigned seed, int count)
{
    std::mt19937 random(seed);
    const QList<QByteArray> values = {
        "\"x\"", "\"\"", "\"导航 😀\"", "\"\\n\\u0041\"", "0",           "-0",     "1",    "-1",
        "3.5",   "3.0",  "1e3",        "2147483648",     "-2147483649", "1e-300", "true", "false",
        "null",  "[]",   "{}",         "[1, \"a\"]",     "{\"x\": 1}"};
    const QList<QByteArray> keys = {"name",    "icon",    "data", "opt",   "used", "web",
                                    "webData", "webType", "url",  "items", "other"};
    const auto value = [&] { return values.at(int(random() % values.size())); };
    std::function<QByteArray(int)> entry = [&](int depth) {
        QByteArray out = "{";
        // Zero to four fields. In the leak-checked build each i has its own pair of keys, 4 giving
        // index 8 or 9 and 1 giving 2 or 3; otherwise a name may occur twice.
        for (int i = int(random() % 5); i > 0; --i) {
#ifdef NAVCONFIG_LEAK_CHECKED
            // Distinct names: Qt leaks a replaced object.
            const QByteArray key = keys.at(i * 2 + int(random() % 2));
#else
            const QByteArray key = keys.at(int(random() % keys.size()));
#endif
            out += "\"" + key + "\": ";
            // Nesting ends at depth 4, where items takes one of the listed values like any other
            // key.
            if (key == "items" && depth < 4) {
                out += "[";
                for (int j = int(random() % 3); j > 0; --j)
                    out += entry(depth + 1) + (j > 1 ? "," : "");
                out += "]";
            } else {
                out += value();
            }
            out += i > 1 ? ", " : "";
        }
        return out + "}";
    };
    QList<QByteArray> files;
    for (int round = 0; round < count; ++round) {
        QByteArray doc = "{\"separator\": " + value() + ", ";
        // Up to three buttons, about one in five a bare value. entry(4) keeps them from nesting
        // entries, and the trailing comma is valid because items follows.
        for (int i = int(random() % 4); i > 0; --i)
            doc += "\"m_button" + QByteArray::number(i) +
                   "\": " + (random() % 5 ? entry(4) : value()) + ", ";
        doc += "\"items\": [" + entry(1) + ", " + entry(1) + "]}";
        files << doc;
    }
    return files;
}
