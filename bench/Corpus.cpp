// SPDX-License-Identifier: MIT
#include "Corpus.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every top-level entry has three children with two grandchildren each.
constexpr int kChildren = 3;
constexpr int kGrandchildren = 2;
// Works out to 1 + 3 * (1 + 2) = 10 entries for each top-level tree.
constexpr int kPerTopLevel = 1 + kChildren * (1 + kGrandchildren);

// Builds one record whose varying fields depend on the id alone, so the same size gives the same
// file on each run. For id 10, "data" is filled (10 % 5 is 0), "opt" is 2, "used" is 1 and "web"
// is 0.
QJsonObject entry(int id, const QJsonArray& items)
{
    QJsonObject object;
    object.insert("data", id % 5 == 0 ? QStringLiteral("1,0,1") : QString());
    object.insert("icon", QStringLiteral(":/icons/nav%1.png").arg(id % 40));
    object.insert("items", items);
    object.insert("name", QStringLiteral("设备管理 条目 %1 Device entry").arg(id));
    object.insert("opt", 1 + id % 3);
    object.insert(
        "url",
        QStringLiteral("https://intranet.example.com/portal/devices/page/%1?view=list").arg(id));
    object.insert("used", id % 7 == 0 ? 0 : 1);
    object.insert("web", id % 2);
    object.insert("webType", QStringLiteral("page"));
    return object;
}

// Writes whole trees only, as the division rounds down: 63 gives 6 trees with 60 entries, and
// fewer than 10 gives an empty "items" array.
QByteArray navigationFile(int entries)
{
    QJsonArray top;
    int id = 0;
    for (int t = 0; t < entries / kPerTopLevel; ++t) {
        // Ids are taken parent first, although the parent's object is built last because it needs
        // its finished children. The first tree gets 0 for the top, 1 for its first child, 2 and 3
        // for the grandchildren, then 4 for the next child.
        const int topId = id++;
        QJsonArray children;
        for (int c = 0; c < kChildren; ++c) {
            const int childId = id++;
            QJsonArray grandchildren;
            for (int g = 0; g < kGrandchildren; ++g)
                grandchildren.append(entry(id++, QJsonArray()));
            children.append(entry(childId, grandchildren));
        }
        top.append(entry(topId, children));
    }
    QJsonObject configure;
    configure.insert("collapsible", true);
    configure.insert("iconSize", 24);
    configure.insert("theme", QStringLiteral("light"));
    configure.insert("width", 220);
    QJsonObject root;
    root.insert("configure", configure);
    root.insert("items", top);
    return QJsonDocument(root).toJson();
}

QByteArray buttonFile(int entries)
{
    QJsonObject root;
    for (int i = 0; i < entries; ++i) {
        QJsonObject button;
        button.insert("data", QStringLiteral("1,1,0"));
        button.insert("icon", QStringLiteral(":/icons/button%1.png").arg(i % 40));
        button.insert("name", QStringLiteral("快捷按钮 %1 Quick button").arg(i));
        button.insert("opt", 1 + i % 3);
        button.insert("used", 1);
        button.insert("web", i % 2);
        button.insert("webData",
                      QStringLiteral("https://intranet.example.com/portal/buttons/%1").arg(i));
        // Padding to six digits makes the sorted order of the object's keys match the numeric
        // order: without it, 10 would come before 2.
        root.insert(QStringLiteral("m_button%1").arg(i, 6, 10, QLatin1Char('0')), button);
    }
    // A plain string among the button objects, so the root holds one key more than there are
    // buttons.
    root.insert("separator", QStringLiteral(":/icons/separator.png"));
    return QJsonDocument(root).toJson();
}

// Ends the process on a failed open or a short write, so no benchmark runs on a missing corpus.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

QString writeCorpus(const QString& root, int entries)
{
    const QString top = root + QStringLiteral("/D%1").arg(entries);
    // Nothing is written into a/b, but it must exist for the "/../.." in the paths below to
    // resolve.
    QDir().mkpath(top + "/a/b");
    QDir().mkpath(top + "/data/model");
    // Below 100 entries, the realistic size: a host with a tree of 63
    // entries has 20 buttons.
    write(top + "/data/model/ButtonGroupWidget.json", buttonFile(entries < 100 ? 20 : entries));
    write(top + "/data/model/NavigationWidget.json", navigationFile(entries));
    return top + "/a/b";
}

// Climbs from D/a/b back to D, so it expects the directory that writeCorpus returns.
QString buttonFileOf(const QString& moduleDir)
{
    return moduleDir + "/../../data/model/ButtonGroupWidget.json";
}

QString navFileOf(const QString& moduleDir)
{
    return moduleDir + "/../../data/model/NavigationWidget.json";
}
