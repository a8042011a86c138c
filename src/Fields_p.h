// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FIELDS_P_H
#define NAVCONFIG_FIELDS_P_H

// The fields of ST_NODE as both files name them: the one list that the
// loaders, the writers and the tests walk. Not installed.

#include "CJsonOpt.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <string_view>

namespace navconfig {

enum class ConfigFileKind { Buttons, Navigation };

struct Field
{
    std::string_view name; // the member's name in the files, plain ASCII
    QString ST_NODE::*text; // a text field, or
    int ST_NODE::*number; // a number field
    bool inButtonFile;
    bool inNavigationFile;

    constexpr bool keptBy(ConfigFileKind file) const
    {
        return file == ConfigFileKind::Buttons ? inButtonFile : inNavigationFile;
    }
};

// In the order of their names by UTF-16 code unit, the order in which
// QJsonObject keeps members and so the order in which the files hold them.
inline constexpr Field kFields[] = {
    {"data", &ST_NODE::data, nullptr, true, true},
    {"icon", &ST_NODE::icon, nullptr, true, true},
    {"name", &ST_NODE::name, nullptr, true, true},
    {"opt", nullptr, &ST_NODE::opt, true, true},
    {"url", &ST_NODE::url, nullptr, false, true},
    {"used", nullptr, &ST_NODE::used, true, true},
    {"web", nullptr, &ST_NODE::web, true, true},
    {"webData", &ST_NODE::webData, nullptr, true, false},
    {"webType", &ST_NODE::webType, nullptr, false, true},
};
inline constexpr int kFieldCount = int(std::size(kFields));

// An entry of the navigation file holds its children as "items", which goes
// before this field.
inline constexpr int kItemsBeforeField = 2;
static_assert(kFields[kItemsBeforeField - 1].name < "items" &&
                  "items" < kFields[kItemsBeforeField].name,
              "\"items\" stands between these two fields");

constexpr bool fieldsAreSorted()
{
    for (int i = 1; i < kFieldCount; ++i) {
        if (!(kFields[i - 1].name < kFields[i].name))
            return false;
    }
    return true;
}
static_assert(fieldsAreSorted(), "the files hold the fields in the order of their names");

// The index of the last field that the file keeps.
constexpr int lastFieldOf(ConfigFileKind file)
{
    int last = -1;
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFields[i].keptBy(file))
            last = i;
    }
    return last;
}

// The index of the field of that name, or -1.
constexpr int fieldNamed(std::string_view name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFields[i].name == name)
            return i;
    }
    return -1;
}

// The fields that a record of Qt's document gives, as QJsonValue reads
// them: toString() for a text, toInt(0) for a number. A parsed object holds
// each name once, so once as many names were found as it has members, the
// others are absent and need no lookup.
inline void readFields(ST_NODE& node, const QJsonObject& object)
{
    int left = int(object.size());
    for (const Field& field : kFields) {
        if (left == 0)
            return;
        const QJsonValue value =
            object.value(QLatin1String(field.name.data(), int(field.name.size())));
        if (value.isUndefined())
            continue;
        if (field.text)
            node.*field.text = value.toString();
        else
            node.*field.number = value.toInt(0);
        --left;
    }
}

} // namespace navconfig

#endif // NAVCONFIG_FIELDS_P_H
