// SPDX-License-Identifier: MIT
#include "FastRead_p.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QPair>
#include <QVarLengthArray>
#include <QVector>

#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

// Where Qt's parser and simdjson part ways (Qt 5.15 and Qt 6.4, simdjson
// 3.0.1), and how each is kept out of the maps; the two Qts read alike but
// where a rule names one:
// - inputs that only Qt accepts (a byte order mark, lone surrogates, raw
//   control characters, unknown escapes, "1.", integers past 64 bits)
//   fail simdjson's parse: Unsure;
// - a scalar root, which Qt rejects: Unsure;
// - numbers that underflow to zero, which Qt rejects, parse in simdjson as
//   0.0, like a written zero: any double that is zero makes it Unsure;
// - a string or name that begins with U+FEFF, which Qt drops when it was
//   raw and keeps when it was escaped: Unsure;
// - duplicate names: Qt 5 keeps an occurrence that depends on the object's
//   size, Qt 6 the last; Unsure under both;
// - nesting past kMaxDepth, far below Qt's 1024: Unsure;
// - numbers: Qt 5 holds every number as a double; Qt 6 holds integers
//   within 64 bits exactly, and whole doubles within qint64 as integers
//   (qtNumberOf). QJsonValue::toInt() gives the same under both, so the
//   records read alike; only "configure", which a save writes back, sees
//   the difference.

namespace navconfig {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr size_t kMaxDepth = 256;

bool startsWithByteOrderMark(std::string_view text)
{
    return text.size() >= 3 && text.substr(0, 3) == std::string_view("\xef\xbb\xbf", 3);
}

bool hasDuplicateNames(const object& members)
{
    // Not a std::vector: its instantiation for a std type would be exported.
    QVarLengthArray<std::string_view, 32> names;
    for (const auto member : members)
        names.append(member.key);
    // The comparisons are lambdas, local types: an algorithm instantiated for
    // std types alone would be exported, as the std namespace is.
    std::sort(names.begin(), names.end(),
              [](std::string_view a, std::string_view b) { return a < b; });
    return std::adjacent_find(names.begin(), names.end(),
                              [](std::string_view a, std::string_view b) { return a == b; }) !=
           names.end();
}

// Whether Qt reads the value exactly as simdjson did, everywhere below it.
bool readsAlike(const element& value)
{
    switch (value.type()) {
    case element_type::OBJECT: {
        const object members = value.get_object().value_unsafe();
        if (members.size() > 1 && hasDuplicateNames(members))
            return false;
        for (const auto member : members) {
            if (startsWithByteOrderMark(member.key) || !readsAlike(member.value))
                return false;
        }
        return true;
    }
    case element_type::ARRAY: {
        const array items = value.get_array().value_unsafe();
        for (const element item : items) {
            if (!readsAlike(item))
                return false;
        }
        return true;
    }
    case element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        return !startsWithByteOrderMark(text);
    }
    case element_type::DOUBLE: return value.get_double().value_unsafe() != 0.0;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::BOOL:
    case element_type::NULL_VALUE: return true;
    }
    return false;
}

// QJsonValue::toString(): the text of a string, a null string otherwise; a
// parsed "" is empty but not null.
QString textOf(const element& value)
{
    if (value.type() != element_type::STRING)
        return QString();
    const std::string_view text = value.get_string().value_unsafe();
    if (text.empty())
        return QLatin1String("");
    return QString::fromUtf8(text.data(), int(text.size()));
}

// QJsonValue::toInt(0): a whole number within int, 0 otherwise.
int numberOf(const element& value)
{
    switch (value.type()) {
    case element_type::INT64: {
        const int64_t number = value.get_int64().value_unsafe();
        return number >= INT_MIN && number <= INT_MAX ? int(number) : 0;
    }
    case element_type::UINT64: {
        const uint64_t number = value.get_uint64().value_unsafe();
        return number <= uint64_t(INT_MAX) ? int(number) : 0;
    }
    case element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        return number >= INT_MIN && number <= INT_MAX && std::trunc(number) == number ? int(number)
                                                                                      : 0;
    }
    default: return 0;
    }
}

// makeStButton on a value taken as an object: the members that the value
// carries overwrite their fields.
void fillRecord(ST_NODE& node, const element& value)
{
    if (value.type() != element_type::OBJECT)
        return;
    const object members = value.get_object().value_unsafe();
    for (const auto member : members) {
        const std::string_view name = member.key;
        if (name == "name")
            node.name = textOf(member.value);
        else if (name == "icon")
            node.icon = textOf(member.value);
        else if (name == "data")
            node.data = textOf(member.value);
        else if (name == "opt")
            node.opt = numberOf(member.value);
        else if (name == "used")
            node.used = numberOf(member.value);
        else if (name == "web")
            node.web = numberOf(member.value);
        else if (name == "webData")
            node.webData = textOf(member.value);
        else if (name == "webType")
            node.webType = textOf(member.value);
        else if (name == "url")
            node.url = textOf(member.value);
    }
}

// The member of that name, where the value is an object that has it.
bool memberOf(const element& value, std::string_view name, element& member)
{
    if (value.type() != element_type::OBJECT)
        return false;
    const object members = value.get_object().value_unsafe();
    return members.at_key(name).get(member) == simdjson::SUCCESS;
}

// A number as QJsonDocument::fromJson() holds it, which toJson() writes
// back. Qt 5 keeps every number as a double, integers beyond 2^53 rounded
// as a conversion rounds them. Qt 6 keeps an integer within 64 bits exactly,
// and a number whose double is whole and within qint64 as that integer
// (1e18 is written back as 1000000000000000000, not as 1e+18); any other
// number is a double.
QJsonValue qtNumberOf(const element& value)
{
    switch (value.type()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    case element_type::INT64: return qint64(value.get_int64().value_unsafe());
    case element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        if (std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63)
            return qint64(number);
        return number;
    }
#else
    case element_type::INT64: return double(value.get_int64().value_unsafe());
    case element_type::DOUBLE: return value.get_double().value_unsafe();
#endif
    // Past INT64_MAX: a double under either Qt.
    case element_type::UINT64: return double(value.get_uint64().value_unsafe());
    default: return QJsonValue();
    }
}

// The value as QJsonDocument::fromJson() holds it.
QJsonValue qtValueOf(const element& value)
{
    switch (value.type()) {
    case element_type::OBJECT: {
        // QJsonObject keeps its members sorted, and an insert before the end
        // moves all that follow: members in descending order would take
        // quadratic time (hours at a few million). Sorted first, each insert
        // appends. The reader has made sure that no name occurs twice.
        const simdjson::dom::object object = value.get_object().value_unsafe();
        QVector<QPair<QString, QJsonValue>> members;
        members.reserve(int(object.size()));
        for (const auto member : object) {
            const std::string_view name = member.key;
            members.append(qMakePair(QString::fromUtf8(name.data(), int(name.size())),
                                     qtValueOf(member.value)));
        }
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QJsonObject result;
        for (const auto& member : members)
            result.insert(member.first, member.second);
        return result;
    }
    case element_type::ARRAY: {
        QJsonArray array;
        const simdjson::dom::array items = value.get_array().value_unsafe();
        for (const element item : items)
            array.append(qtValueOf(item));
        return array;
    }
    case element_type::STRING: return textOf(value);
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return qtNumberOf(value);
    case element_type::BOOL: return value.get_bool().value_unsafe();
    case element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue();
}

// The document, where simdjson parses it, its root is an object or an
// array (Qt rejects any other root), and Qt reads every value alike.
bool parseAlike(simdjson::dom::parser& parser, const QByteArray& content, element& root)
{
    if (parser.allocate(size_t(content.size()), kMaxDepth) != simdjson::SUCCESS)
        return false;
    if (parser.parse(content.constData(), size_t(content.size()), true).get(root) !=
        simdjson::SUCCESS)
        return false;
    const element_type type = root.type();
    return (type == element_type::OBJECT || type == element_type::ARRAY) && readsAlike(root);
}

} // namespace

FastRead readButtonFileFast(const QByteArray& content, QString& separatorPath, ButtonMap& buttons)
{
    simdjson::dom::parser parser;
    element root;
    if (!parseAlike(parser, content, root))
        return FastRead::Unsure;
    // Past parseAlike nothing is unsure: the maps are filled directly.
    if (root.type() == element_type::OBJECT) {
        const object members = root.get_object().value_unsafe();
        for (const auto member : members) {
            const std::string_view name = member.key;
            if (name == "separator") {
                separatorPath = textOf(member.value);
                continue;
            }
            const QString key = name.empty() ? QString(QLatin1String(""))
                                             : QString::fromUtf8(name.data(), int(name.size()));
            // Files that this library wrote hold their buttons in key
            // order, so the end of the map is where most go; QMap checks the
            // hint. No name occurs twice, so no button is replaced.
            fillRecord(*buttons.insert(buttons.constEnd(), key, ST_NODE()), member.value);
        }
    }
    return FastRead::Loaded;
}

FastRead readNavigationFileFast(const QByteArray& content, NavMap& nav)
{
    simdjson::dom::parser parser;
    element root;
    if (!parseAlike(parser, content, root))
        return FastRead::Unsure;
    element items;
    if (!memberOf(root, "items", items) || items.type() != element_type::ARRAY)
        return FastRead::Loaded;
    const array topLevel = items.get_array().value_unsafe();
    if (topLevel.size() == 0)
        return FastRead::Loaded;

    int nextId = 0;
    const auto readLevel = [&nav, &nextId](const auto& readBelow, int parentId,
                                           const array& entries, int levelsLeft) -> void {
        NavList& list = childrenOf(nav, parentId, int(entries.size()));
        for (const element value : entries) {
            const int id = nextId++;
            list.append(qMakePair(id, ST_NODE()));
            fillRecord(list.last().second, value);
            element children;
            if (levelsLeft == 1 || !memberOf(value, "items", children) ||
                children.type() != element_type::ARRAY)
                continue;
            const array below = children.get_array().value_unsafe();
            if (below.size() > 0)
                readBelow(readBelow, id, below, levelsLeft - 1);
        }
    };
    readLevel(readLevel, -1, topLevel, 3);
    return FastRead::Loaded;
}

FastRead checkParsesFast(const QByteArray& content)
{
    simdjson::dom::parser parser;
    element root;
    return parseAlike(parser, content, root) ? FastRead::Loaded : FastRead::Unsure;
}

FastRead readConfigureFast(const QByteArray& content, QJsonObject& configure)
{
    simdjson::dom::parser parser;
    element root;
    if (!parseAlike(parser, content, root))
        return FastRead::Unsure;
    element value;
    configure = memberOf(root, "configure", value) && value.type() == element_type::OBJECT
                    ? qtValueOf(value).toObject()
                    : QJsonObject();
    return FastRead::Loaded;
}

} // namespace navconfig
