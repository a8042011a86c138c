// SPDX-License-Identifier: MIT
#include "JsonText_p.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

// The layout reproduced here is that of Qt 5.15's QJsonDocument::toJson();
// the tests hold the two to the same bytes.
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) && QT_VERSION < QT_VERSION_CHECK(6, 0, 0),
              "the file text follows the layout of Qt 5.15's QJsonDocument::toJson()");

namespace navconfig {

namespace {

// No text is built past this, whatever the caller allows: QByteArray holds
// less than 2 GiB.
constexpr qint64 kLargestText = qint64(1) << 30;

// The files are written as QJsonDocument::toJson() lays a document out:
// four spaces per level, one member per line, members in the order of their
// names (by UTF-16 code unit, the order of QMap<QString> as of QJsonObject),
// text as UTF-8 with the same escapes. The library writes this text directly
// rather than building a QJsonObject tree to serialise it, which costs as
// much again as the serialisation; the tests hold the two to the same bytes.

void appendIndent(QByteArray& out, int level)
{
    out.append(4 * level, ' ');
}

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendEscape(QByteArray& out, ushort unit)
{
    out += "\\u";
    out += hexDigit((unit >> 12) & 0xf);
    out += hexDigit((unit >> 8) & 0xf);
    out += hexDigit((unit >> 4) & 0xf);
    out += hexDigit(unit & 0xf);
}

// The letter of the two-character escape of a character, or 0 for none.
char shortEscape(ushort unit)
{
    switch (unit) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
    }
}

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    const ushort* unit = text.utf16();
    const ushort* const end = unit + text.size();
    while (unit != end) {
        const ushort u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out += char(u);
        } else if (u < 0x80) {
            if (const char letter = shortEscape(u)) {
                out += '\\';
                out += letter;
            } else {
                appendEscape(out, u);
            }
        } else if (u < 0x800) {
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const uint code = QChar::surrogateToUcs4(u, *unit++);
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form.
            appendEscape(out, u);
        }
    }
    out += '"';
}

// `"name": ` at the given level; the names of the formats are plain ASCII.
void appendName(QByteArray& out, int level, const char* name)
{
    appendIndent(out, level);
    out += '"';
    out += name;
    out += "\": ";
}

void appendTextMember(QByteArray& out, int level, const char* name, const QString& value)
{
    appendName(out, level, name);
    appendString(out, value);
    out += ",\n";
}

void appendNumberMember(QByteArray& out, int level, const char* name, int value)
{
    appendName(out, level, name);
    out += QByteArray::number(value);
    out += ",\n";
}

// The seven members that the button group file keeps of a button, as the
// value of a member at the given level.
void appendButton(QByteArray& out, int level, const ST_NODE& node)
{
    out += "{\n";
    appendTextMember(out, level + 1, "data", node.data);
    appendTextMember(out, level + 1, "icon", node.icon);
    appendTextMember(out, level + 1, "name", node.name);
    appendNumberMember(out, level + 1, "opt", node.opt);
    appendNumberMember(out, level + 1, "used", node.used);
    appendNumberMember(out, level + 1, "web", node.web);
    appendName(out, level + 1, "webData");
    appendString(out, node.webData);
    out += '\n';
    appendIndent(out, level);
    out += '}';
}

// The entries under parentId as the value of a member at the given level,
// each with the entries below it.
void appendEntries(QByteArray& out, int level, const NavMap& nav, int parentId)
{
    const auto entries = nav.constFind(parentId);
    out += "[\n";
    if (entries != nav.constEnd()) {
        bool first = true;
        for (const QPair<int, ST_NODE>& entry : *entries) {
            if (!first)
                out += ",\n";
            first = false;
            const ST_NODE& node = entry.second;
            const int inner = level + 2;
            appendIndent(out, level + 1);
            out += "{\n";
            appendTextMember(out, inner, "data", node.data);
            appendTextMember(out, inner, "icon", node.icon);
            appendName(out, inner, "items");
            appendEntries(out, inner, nav, entry.first);
            out += ",\n";
            appendTextMember(out, inner, "name", node.name);
            appendNumberMember(out, inner, "opt", node.opt);
            appendTextMember(out, inner, "url", node.url);
            appendNumberMember(out, inner, "used", node.used);
            appendNumberMember(out, inner, "web", node.web);
            appendName(out, inner, "webType");
            appendString(out, node.webType);
            out += '\n';
            appendIndent(out, level + 1);
            out += '}';
        }
        if (!first)
            out += '\n';
    }
    appendIndent(out, level);
    out += ']';
}

// The sizes below follow the writers above piece by piece; the tests hold
// each size to the length of the text built for the same map.

// Bytes of indentation per level.
constexpr qint64 kIndentWidth = 4;

qint64 capped(qint64 size)
{
    return std::min(size, kSizeCeiling);
}

qint64 stringSize(const QString& text)
{
    qint64 size = 2;
    const ushort* unit = text.utf16();
    const ushort* const end = unit + text.size();
    while (unit != end) {
        const ushort u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\')
            size += 1;
        else if (u < 0x80)
            size += shortEscape(u) ? 2 : 6;
        else if (u < 0x800)
            size += 2;
        else if (!QChar::isSurrogate(u))
            size += 3;
        else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit))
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

const ArrayMeasure kLeafItems{3, 1, 0}; // "[\n", the indented "]"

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
        for (const QJsonValue& element : array)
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

std::optional<QByteArray> buttonFileText(const ButtonMap& buttons, const QString& separatorPath,
                                         qint64 maxSize)
{
    const qint64 size = buttonFileSize(buttons, separatorPath);
    if (size > maxSize || size > kLargestText)
        return std::nullopt;
    const QLatin1String separator("separator");
    QByteArray out;
    out.reserve(int(size));
    out += "{\n";
    // A button keyed "separator" takes the place of the separator path.
    bool separatorPending = !buttons.contains(separator);
    auto appendSeparator = [&]() {
        appendName(out, 1, "separator");
        appendString(out, separatorPath);
        separatorPending = false;
    };
    bool first = true;
    for (auto button = buttons.constBegin(); button != buttons.constEnd(); ++button) {
        if (!first)
            out += ",\n";
        first = false;
        if (separatorPending && separator < button.key()) {
            appendSeparator();
            out += ",\n";
        }
        appendIndent(out, 1);
        appendString(out, button.key());
        out += ": ";
        appendButton(out, 1, button.value());
    }
    if (separatorPending) {
        if (!first)
            out += ",\n";
        appendSeparator();
    }
    out += "\n}\n";
    return out;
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

std::optional<QByteArray> navigationFileText(const QJsonObject& configure, const NavMap& nav,
                                             qint64 maxSize)
{
    const TreeMeasure tree = measureTree(nav);
    if (!tree.endsEverywhere || tree.depth > kMaxEntryDepth)
        return std::nullopt;
    const qint64 sizeBound = navigationFileSizeBound(configure, tree);
    if (sizeBound > maxSize || sizeBound > kLargestText)
        return std::nullopt;

    QByteArray out;
    out.reserve(int(sizeBound));
    out += "{\n";
    appendName(out, 1, "configure");
    // "configure" is carried over as Qt serialises it, one level deeper.
    // Every raw line feed in toJson()'s output is layout (a line feed in a
    // string is written as \n), so indenting after each one is safe.
    const QByteArray configureText = QJsonDocument(configure).toJson();
    out += configureText.left(configureText.size() - 1).replace("\n", "\n    ");
    out += ",\n";
    appendName(out, 1, "items");
    appendEntries(out, 1, nav, -1);
    out += "\n}\n";
    return out;
}

} // namespace navconfig
