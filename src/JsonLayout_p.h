// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_JSONLAYOUT_P_H
#define NAVCONFIG_JSONLAYOUT_P_H

// The layout of both files, written once: each function emits its piece of
// text into a sink, which either counts it (TextMeasure.cpp) or writes it
// (JsonText.cpp), so the size worked out before a save and the text it
// writes cannot part ways. The layout is that of QJsonDocument::toJson(),
// alike in Qt 5.15 and Qt 6.4: four spaces per level, one member per line,
// members in the order of their names (by UTF-16 code unit, the order of
// QMap<QString> as of QJsonObject), text as UTF-8 with the same escapes; the
// tests hold the two to the same bytes. Not installed.
//
// A sink has raw(const char*, size), raw(char), ascii(const ushort*, size)
// for units below 0x80, indent(level), and items(level, id) for the
// "items" array of the entries filed under id.

#include "Fields_p.h"
#include "Maps_p.h"

#include <QChar>
#include <QString>

#include <string_view>

namespace navconfig::layout {

// Code units that stand for themselves in the text.
inline bool isPlain(ushort unit)
{
    return unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\';
}

// The letter of the two-character escape of a code unit, or 0 for none.
inline char shortEscape(ushort unit)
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

template<class Sink> void emitEscape(Sink& out, ushort unit)
{
    const char* const hex = "0123456789abcdef";
    const char text[6] = {'\\',
                          'u',
                          hex[(unit >> 12) & 0xf],
                          hex[(unit >> 8) & 0xf],
                          hex[(unit >> 4) & 0xf],
                          hex[unit & 0xf]};
    out.raw(text, 6);
}

template<class Sink> void emitString(Sink& out, const QString& text)
{
    out.raw('"');
    // Not utf16(): under Qt 6 it makes a null string empty, so a save would
    // change the strings of the maps it writes. QChar is one UTF-16 unit.
    const ushort* unit = reinterpret_cast<const ushort*>(text.constData());
    const ushort* const end = unit + text.size();
    while (unit != end) {
        const ushort* const run = unit;
        while (unit != end && isPlain(*unit))
            ++unit;
        if (unit != run)
            out.ascii(run, unit - run);
        if (unit == end)
            break;
        const ushort u = *unit++;
        if (u < 0x80) {
            if (const char letter = shortEscape(u)) {
                const char text2[2] = {'\\', letter};
                out.raw(text2, 2);
            } else {
                emitEscape(out, u);
            }
        } else if (u < 0x800) {
            const char bytes[2] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            out.raw(bytes, 2);
        } else if (!QChar::isSurrogate(u)) {
            const char bytes[3] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)),
                                   char(0x80 | (u & 0x3f))};
            out.raw(bytes, 3);
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const uint code = QChar::surrogateToUcs4(u, *unit++);
            const char bytes[4] = {char(0xf0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3f)),
                                   char(0x80 | ((code >> 6) & 0x3f)), char(0x80 | (code & 0x3f))};
            out.raw(bytes, 4);
        } else {
            // A lone surrogate has no UTF-8 form.
            emitEscape(out, u);
        }
    }
    out.raw('"');
}

template<class Sink> void emitNumber(Sink& out, int value)
{
    char digits[12];
    char* first = digits + sizeof digits;
    // In unsigned arithmetic, so that INT_MIN has a magnitude.
    uint rest = value < 0 ? 0u - uint(value) : uint(value);
    do {
        *--first = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        *--first = '-';
    out.raw(first, digits + sizeof digits - first);
}

// `"name": ` at the level; the names of the formats are plain ASCII.
template<class Sink> void emitName(Sink& out, int level, std::string_view name)
{
    out.indent(level);
    out.raw('"');
    out.raw(name.data(), qint64(name.size()));
    out.raw("\": ", 3);
}

// The members of a record that the file keeps, at the level; items(), for
// the navigation file, emits the value of its "items".
template<class Sink, class Items>
void emitMembers(Sink& out, int level, const ST_NODE& node, ConfigFileKind file, Items&& items)
{
    constexpr int lastButtonField = lastFieldOf(ConfigFileKind::Buttons);
    constexpr int lastEntryField = lastFieldOf(ConfigFileKind::Navigation);
    const int last = file == ConfigFileKind::Buttons ? lastButtonField : lastEntryField;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = kFields[i];
        if (!field.keptBy(file))
            continue;
        if (file == ConfigFileKind::Navigation && i == kItemsBeforeField) {
            emitName(out, level, "items");
            items();
            out.raw(",\n", 2);
        }
        emitName(out, level, field.name);
        if (field.text)
            emitString(out, node.*field.text);
        else
            emitNumber(out, node.*field.number);
        if (i == last)
            out.raw('\n');
        else
            out.raw(",\n", 2);
    }
}

// The whole button group file. A button keyed "separator" takes the place
// of the separator path.
template<class Sink>
void emitButtonFile(Sink& out, const ButtonMap& buttons, const QString& separatorPath)
{
    const QLatin1String separator("separator");
    out.raw("{\n", 2);
    bool separatorPending = !buttons.contains(separator);
    const auto emitSeparator = [&]() {
        emitName(out, 1, "separator");
        emitString(out, separatorPath);
        separatorPending = false;
    };
    bool first = true;
    for (auto button = buttons.constBegin(); button != buttons.constEnd(); ++button) {
        if (!first)
            out.raw(",\n", 2);
        first = false;
        if (separatorPending && separator < button.key()) {
            emitSeparator();
            out.raw(",\n", 2);
        }
        out.indent(1);
        emitString(out, button.key());
        out.raw(": {\n", 4);
        emitMembers(out, 2, button.value(), ConfigFileKind::Buttons, []() {});
        out.indent(1);
        out.raw('}');
    }
    if (separatorPending) {
        if (!first)
            out.raw(",\n", 2);
        emitSeparator();
    }
    out.raw("\n}\n", 3);
}

// An "items" array of entries (none for a null list) as the value of a
// member at the level; each entry's own "items" goes through the sink.
template<class Sink> void emitEntryList(Sink& out, int level, const NavList* entries)
{
    out.raw("[\n", 2);
    if (entries != nullptr && !entries->isEmpty()) {
        bool first = true;
        for (const QPair<int, ST_NODE>& entry : *entries) {
            if (!first)
                out.raw(",\n", 2);
            first = false;
            out.indent(level + 1);
            out.raw("{\n", 2);
            emitMembers(out, level + 2, entry.second, ConfigFileKind::Navigation,
                        [&]() { out.items(level + 2, entry.first); });
            out.indent(level + 1);
            out.raw('}');
        }
        out.raw('\n');
    }
    out.indent(level);
    out.raw(']');
}

// The frame of the navigation file; configure() emits the value of
// "configure", and the sink the top-level "items".
template<class Sink, class Configure> void emitNavigationFile(Sink& out, Configure&& configure)
{
    out.raw("{\n", 2);
    emitName(out, 1, "configure");
    configure();
    out.raw(",\n", 2);
    emitName(out, 1, "items");
    out.items(1, -1);
    out.raw("\n}\n", 3);
}

} // namespace navconfig::layout

#endif // NAVCONFIG_JSONLAYOUT_P_H
