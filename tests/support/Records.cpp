// SPDX-License-Identifier: MIT
#include "Records.h"

#include <functional>
#include <sstream>

namespace records {

namespace {

std::string text(const QString& value)
{
    if (value.isNull())
        return "<null>";
    return '"' + value.toStdString() + '"';
}

ST_NODE kept(ST_NODE node, bool button)
{
    for (QString* field :
         {&node.name, &node.icon, &node.data, &node.webData, &node.webType, &node.url}) {
        if (field->isNull())
            *field = QLatin1String("");
    }
    if (button) {
        node.webType = QLatin1String("");
        node.url = QLatin1String("");
    } else {
        node.webData = QLatin1String("");
    }
    return node;
}

} // namespace

std::string fieldsOf(const ST_NODE& node)
{
    std::ostringstream out;
    out << "name=" << text(node.name) << " used=" << node.used << " opt=" << node.opt
        << " icon=" << text(node.icon) << " web=" << node.web << " data=" << text(node.data)
        << " webData=" << text(node.webData) << " webType=" << text(node.webType)
        << " url=" << text(node.url);
    return out.str();
}

namespace {

// Each record as text, after the given projection.
std::string buttonsText(const QMap<QString, ST_NODE>& buttons,
                        const std::function<ST_NODE(const ST_NODE&)>& projection)
{
    std::string out;
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        out += it.key().toStdString() + ": " + fieldsOf(projection(it.value())) + "\n";
    return out;
}

std::string navText(const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                    const std::function<ST_NODE(const ST_NODE&)>& projection)
{
    std::string out;
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it) {
        for (const auto& entry : it.value())
            out += std::to_string(it.key()) + " " + std::to_string(entry.first) + " " +
                   fieldsOf(projection(entry.second)) + "\n";
    }
    return out;
}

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
