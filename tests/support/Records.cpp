// SPDX-License-Identifier: MIT
#include "Records.h"

#include "Fields_p.h"

#include <functional>
#include <sstream>

namespace records {

namespace {

// Null is shown without quotes, so a string whose content is the word <null> still reads
// differently, as "<null>" in quotes.
std::string text(const QString& value)
{
    if (value.isNull())
        return "<null>";
    return '"' + value.toStdString() + '"';
}

// Both files keep every number; a text that a file does not keep, or a null
// one, reads back empty.
ST_NODE kept(ST_NODE node, bool button)
{
    // The node is taken by value, so blanking its fields leaves the caller's record untouched.
    const auto file =
        button ? navconfig::ConfigFileKind::Buttons : navconfig::ConfigFileKind::Navigation;
    for (const navconfig::Field& field : navconfig::kFields) {
        // Number fields have no text pointer and pass through unchanged. The replacement is empty
        // but not null, so it prints as "" and never as <null>.
        if (field.text && ((node.*field.text).isNull() || !field.keptBy(file)))
            node.*field.text = QLatin1String("");
    }
    return node;
}

} // namespace

std::string fieldsOf(const ST_NODE& node)
{
    std::ostringstream out;
    for (const navconfig::Field& field : navconfig::kFields) {
        // Comparing with the first table entry's name leaves out the space before the first field
        // alone, giving name=value pairs parted by single spaces.
        out << (field.name == navconfig::kFields[0].name ? "" : " ") << field.name << '=';
        if (field.text)
            out << text(node.*field.text);
        else
            out << node.*field.number;
    }
    return out.str();
}

namespace {

// Each record as text, after the given projection.
std::string buttonsText(const QMap<QString, ST_NODE>& buttons,
                        const std::function<ST_NODE(const ST_NODE&)>& projection)
{
    std::string out;
    // QMap iterates in key order, so equal maps give equal text however they were filled.
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        out += it.key().toStdString() + ": " + fieldsOf(projection(it.value())) + "\n";
    return out;
}

std::string navText(const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                    const std::function<ST_NODE(const ST_NODE&)>& projection)
{
    std::string out;
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it) {
        // Entries follow their list order, so the same entries in another order give different
        // text. An entry with id 5 under key 2 starts its line with "2 5 ".
        for (const auto& entry : it.value())
            out += std::to_string(it.key()) + " " + std::to_string(entry.first) + " " +
                   fieldsOf(projection(entry.second)) + "\n";
    }
    return out;
}

// The identity projection: nothing is blanked, so null texts stay visible as <null>.
ST_NODE asLoaded(const ST_NODE& node)
{
    return node;
}

} // namespace

std::string keptButtons(const QMap<QString, ST_NODE>& buttons)
{
    return buttonsText(buttons, [](const ST_NODE& node) { return kept(node, true); });
}

std::string keptNav(const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    return navText(nav, [](const ST_NODE& node) { return kept(node, false); });
}

std::string loadedButtons(const QString& separatorPath, const QMap<QString, ST_NODE>& buttons)
{
    return "separator " + text(separatorPath) + "\n" + buttonsText(buttons, asLoaded);
}

std::string loadedNav(const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    return navText(nav, asLoaded);
}

} // namespace records
