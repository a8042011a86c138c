// SPDX-License-Identifier: MIT
#include "JsonText_p.h"

#include <QJsonDocument>
#include <QJsonValue>

// The layout reproduced here is that of QJsonDocument::toJson(), which Qt
// 5.15 and Qt 6 (measured on 6.4) lay out alike; the tests hold the two to
// the same bytes under the Qt they are built with.
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) && QT_VERSION < QT_VERSION_CHECK(7, 0, 0),
              "the file text follows the layout of QJsonDocument::toJson() of Qt 5.15 and Qt 6");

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
    const int width = 4 * level;
    out.append(width, ' ');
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

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    // Not utf16(): under Qt 6 it makes a null string empty, so a save would
    // change the strings of the maps it writes.
    const QChar* unit = text.constData();
    const QChar* const end = unit + text.size();
    while (unit != end) {
        const ushort u = (unit++)->unicode();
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
        } else if (QChar::isHighSurrogate(u) && unit != end && unit->isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(u, (unit++)->unicode());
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

} // namespace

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
