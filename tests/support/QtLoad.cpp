// SPDX-License-Identifier: MIT
#include "QtLoad.h"

#include "Fields_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace qtload {

namespace {

// Ids follow the order of a depth-first walk: an entry with two children takes 0, the children 1
// and 2, and its next sibling 3. nextId is passed by reference so that ids stay unique across
// levels.
void readLevel(QMap<int, QList<QPair<int, ST_NODE>>>& nav, int parentId, const QJsonArray& entries,
               int levelsLeft, int& nextId)
{
    for (const QJsonValue& value : entries) {
        // An entry that is not an object becomes an empty one, yet still takes an id and a place
        // in the list.
        const QJsonObject object = value.toObject();
        const int id = nextId++;
        ST_NODE node;
        navconfig::readFields(node, object);
        nav[parentId].append(qMakePair(id, node));
        const QJsonArray children = object.value(QLatin1String("items")).toArray();
        // Starting from 3, levelsLeft reaches 1 at the third level, whose own "items" are ignored.
        if (levelsLeft > 1 && !children.isEmpty())
            readLevel(nav, id, children, levelsLeft - 1, nextId);
    }
}

} // namespace

Buttons buttonFile(const QByteArray& content)
{
    Buttons result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    result.parsed = error.error == QJsonParseError::NoError;
    if (!result.parsed)
        return result;
    // Valid JSON with an array at its root gives an empty object here: parsed stays true, with no
    // buttons.
    const QJsonObject root = document.object();
    for (auto member = root.constBegin(); member != root.constEnd(); ++member) {
        if (member.key() == QLatin1String("separator")) {
            result.separatorPath = member.value().toString();
            continue;
        }
        ST_NODE node;
        navconfig::readFields(node, member.value().toObject());
        result.buttons.insert(member.key(), node);
    }
    return result;
}

Navigation navigationFile(const QByteArray& content)
{
    Navigation result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    result.parsed = error.error == QJsonParseError::NoError;
    if (!result.parsed)
        return result;
    result.configure = document.object().value(QLatin1String("configure")).toObject();
    const QJsonArray top = document.object().value(QLatin1String("items")).toArray();
    int nextId = 0;
    // Top-level entries hang under -1, which no entry can have as its id since ids count up from
    // 0.
    if (!top.isEmpty())
        readLevel(result.nav, -1, top, 3, nextId);
    return result;
}

} // namespace qtload
