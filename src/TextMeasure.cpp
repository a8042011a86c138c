// SPDX-License-Identifier: MIT
#include "TextMeasure_p.h"

#include "JsonText_p.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

// The sizes here follow the writer in JsonText.cpp piece by piece; the tests
// hold each size to the length of the text built for the same map.

namespace navconfig {

namespace {

// Bytes of indentation per level.
constexpr qint64 kIndentWidth = 4;

qint64 capped(qint64 size)
{
    return std::min(size, kSizeCeiling);
}

qint64 stringSize(const QString& text)
{
    qint64 size = 2;
    // Not utf16(), which makes a null string empty under Qt 6.
    const QChar* unit = text.constData();
    const QChar* const end = unit + text.size();
    while (unit != end) {
        const ushort u = (unit++)->unicode();
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\')
            size += 1;
        else if (u < 0x80)
            size += shortEscape(u) ? 2 : 6;
        else if (u < 0x800)
            size += 2;
        else if (!QChar::isSurrogate(u))
            size += 3;
        else if (QChar::isHighSurrogate(u) && unit != end && unit->isLowSurrogate())
            size += 4, ++unit;
        else
            size += 6;
    }
    return size;
}

qint64 numberSize(int value)
{
    qint64 size = value < 0 ? 2 : 1;
    for (qint64 rest = value < 0 ? -qint64(value) : value; rest >= 10; rest /= 10)
        ++size;
    return size;
}

// `"name": ` without its indentation.
qint64 nameSize(const char* name)
{
    return qint64(std::strlen(name)) + 4;
}

// A member line without its indentation, ",\n" included.
qint64 textMemberSize(const char* name, const QString& value)
{
    return nameSize(name) + stringSize(value) + 2;
}

qint64 numberMemberSize(const char* name, int value)
{
    return nameSize(name) + numberSize(value) + 2;
}

qint64 buttonSize(int level, const ST_NODE& node)
{
    const int inner = level + 1;
    return 2 + 6 * kIndentWidth * inner + textMemberSize("data", node.data) +
           textMemberSize("icon", node.icon) + textMemberSize("name", node.name) +
           numberMemberSize("opt", node.opt) + numberMemberSize("used", node.used) +
           numberMemberSize("web", node.web) + kIndentWidth * inner + nameSize("webData") +
           stringSize(node.webData) + 1 + kIndentWidth * level + 1;
}

// An "items" array as a text at level 0: its bytes, and how many indented
// lines it holds, each of which takes four bytes more per level deeper that
// the array is written. An id carried by several entries at different levels
// is measured once this way.
struct ArrayMeasure
{
    qint64 bytes = 0;
    qint64 indents = 0;
    int depth = 0;
};

constexpr ArrayMeasure kLeafItems{3, 1, 0}; // "[\n", the indented "]"

// One entry of the array, without its own "items" array.
void addEntry(ArrayMeasure& array, const ST_NODE& node, bool afterAnother)
{
    // Two lines at the entry's level one deeper than the array, nine at the
    // level of its members, two deeper.
    const qint64 indentation = 2 * kIndentWidth * 1 + 9 * kIndentWidth * 2;
    const qint64 members = textMemberSize("data", node.data) + textMemberSize("icon", node.icon) +
                           nameSize("items") + 2 + textMemberSize("name", node.name) +
                           numberMemberSize("opt", node.opt) + textMemberSize("url", node.url) +
                           numberMemberSize("used", node.used) + numberMemberSize("web", node.web) +
                           nameSize("webType") + stringSize(node.webType) + 1;
    array.bytes = capped(array.bytes + (afterAnother ? 2 : 0) + 2 + members + 1 + indentation);
    array.indents = capped(array.indents + 11);
}

// The "items" of the entry added last, two levels deeper than the array.
void addItems(ArrayMeasure& array, const ArrayMeasure& items)
{
    array.bytes = capped(array.bytes + items.bytes + kIndentWidth * 2 * items.indents);
    array.indents = capped(array.indents + items.indents);
    array.depth = std::max(array.depth, items.depth);
}

void closeArray(ArrayMeasure& array, int entries)
{
    array.bytes = capped(array.bytes + 2 + (entries > 0 ? 1 : 0) + 1);
    array.indents = capped(array.indents + 1);
    if (entries > 0)
        ++array.depth;
}

// At least the size of QJsonDocument::toJson() of the value, written with
// its closing bracket at the given level.
qint64 qtTextSizeBound(const QJsonValue& value, int level)
{
    const qint64 brackets = 3 + kIndentWidth * level;
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        qint64 size = brackets;
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            size = capped(size + kIndentWidth * (level + 1) + stringSize(member.key()) + 2 +
                          qtTextSizeBound(member.value(), level + 1) + 2);
        }
        return size;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        qint64 size = brackets;
        for (const auto& element : array)
            size =
                capped(size + kIndentWidth * (level + 1) + qtTextSizeBound(element, level + 1) + 2);
        return size;
    }
    case QJsonValue::String: return stringSize(value.toString());
    // The longest shortest form of a double, "-2.2250738585072014e-308",
    // with room to spare.
    case QJsonValue::Double: return 32;
    case QJsonValue::Bool: return 5;
    case QJsonValue::Null: return 4;
    case QJsonValue::Undefined: return 0;
    }
    return 0;
}

} // namespace

qint64 buttonFileSize(const ButtonMap& buttons, const QString& separatorPath)
{
    const QLatin1String separator("separator");
    const qint64 separatorSize = 4 + nameSize("separator") + stringSize(separatorPath);
    bool separatorPending = !buttons.contains(separator);
    qint64 size = 2;
    bool first = true;
    for (auto button = buttons.constBegin(); button != buttons.constEnd(); ++button) {
        if (!first)
            size += 2;
        first = false;
        if (separatorPending && separator < button.key()) {
            size += separatorSize + 2;
            separatorPending = false;
        }
        size = capped(size + 4 + stringSize(button.key()) + 2 + buttonSize(1, button.value()));
    }
    if (separatorPending)
        size += (first ? 0 : 2) + separatorSize;
    return capped(size + 3);
}

TreeMeasure measureTree(const NavMap& nav)
{
    struct Level
    {
        int parentId;
        const NavList* entries;
        int next;
        ArrayMeasure measure;
    };

    TreeMeasure result;
    const auto top = nav.constFind(-1);
    if (top == nav.constEnd() || top->isEmpty()) {
        ArrayMeasure empty;
        closeArray(empty, 0);
        result.itemsSize = empty.bytes + kIndentWidth * empty.indents;
        return result;
    }

    // The lists measured so far, and the ids whose lists are open on the
    // path from the top.
    QHash<int, ArrayMeasure> measured;
    QSet<int> onPath{-1};
    std::vector<Level> path{{-1, &*top, 0, ArrayMeasure()}};
    while (true) {
        Level& level = path.back();
        if (level.next == level.entries->size()) {
            closeArray(level.measure, level.next);
            const ArrayMeasure done = level.measure;
            onPath.remove(level.parentId);
            measured.insert(level.parentId, done);
            path.pop_back();
            if (path.empty()) {
                result.depth = done.depth;
                result.itemsSize = capped(done.bytes + kIndentWidth * done.indents);
                return result;
            }
            addItems(path.back().measure, done);
            continue;
        }
        const QPair<int, ST_NODE>& entry = level.entries->at(level.next++);
        addEntry(level.measure, entry.second, level.next > 1);
        const int id = entry.first;
        const auto children = nav.constFind(id);
        if (children == nav.constEnd() || children->isEmpty()) {
            addItems(level.measure, kLeafItems);
            continue;
        }
        if (onPath.contains(id)) {
            result.endsEverywhere = false;
            return result;
        }
        const auto known = measured.constFind(id);
        if (known != measured.constEnd()) {
            addItems(level.measure, *known);
            continue;
        }
        if (int(path.size()) >= kMaxEntryDepth) {
            result.depth = kMaxEntryDepth + 1;
            return result;
        }
        path.push_back({id, &*children, 0, ArrayMeasure()});
        onPath.insert(id);
    }
}

qint64 navigationFileSizeBound(const QJsonObject& configure, const TreeMeasure& tree)
{
    const qint64 configureSize = qtTextSizeBound(configure, 1);
    return capped(2 + 4 + nameSize("configure") + configureSize + 2 + 4 + nameSize("items") +
                  tree.itemsSize + 3);
}

} // namespace navconfig
