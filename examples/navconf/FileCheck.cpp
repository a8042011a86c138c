// SPDX-License-Identifier: MIT
#include "FileCheck.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include "ConfigFile_p.h"
#include "Words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace navconf {

namespace {

// One JSON value of the text: where it lies, and for a member where its
// name lies. Qt's document holds what loads but neither places nor the
// members that a later one of the same name replaced; this keeps both.
struct Node
{
    int start = 0;
    int end = 0;
    int keyStart = -1; // the opening quote of the member's name
    int keyEnd = -1;
    std::vector<int> children; // members or elements, in file order
};

// Something in a string or a number that JSON does not allow but Qt's
// parser takes: where it is, and what it is.
struct Lenience
{
    enum Kind { Escape, Control, Number };
    Kind kind;
    int offset; // the backslash, the character, or the number's start
    int start; // the string or number that holds it
    int end;
    char character; // the control character, or the letter after the backslash
    int more; // further ones of the same kind in the same string
};

// Splits text that Qt has parsed into nodes. Qt has checked the grammar, so
// this only needs to find where each value and name begins and ends, and
// what Qt took that JSON does not allow.
class Scanner
{
public:
    explicit Scanner(const QByteArray& text) : m_text(text)
    {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    std::vector<Node> scan()
    {
        value();
        return std::move(m_nodes);
    }

    std::vector<Lenience> lenience;

private:
    char at(int pos) const { return pos < m_text.size() ? m_text.at(pos) : '\0'; }

    void skipSpace()
    {
        while (at(m_pos) == ' ' || at(m_pos) == '\t' || at(m_pos) == '\n' || at(m_pos) == '\r')
            ++m_pos;
    }

    static bool endsScalar(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}';
    }

    // Qt takes a backslash before any character, as that character, and a
    // raw control character as itself; JSON allows neither.
    void skipString()
    {
        const int start = m_pos;
        const size_t first = lenience.size();
        int escape = -1;
        int control = -1;
        ++m_pos;
        while (m_pos < m_text.size() && at(m_pos) != '"') {
            const auto c = static_cast<unsigned char>(at(m_pos));
            if (c == '\\') {
                if (!std::strchr("\"\\/bfnrtu", at(m_pos + 1)) || at(m_pos + 1) == '\0') {
                    if (escape < 0) {
                        escape = int(lenience.size());
                        lenience.push_back({Lenience::Escape, m_pos, start, 0, at(m_pos + 1), 0});
                    } else {
                        ++lenience[size_t(escape)].more;
                    }
                }
                m_pos += 2;
                continue;
            }
            if (c < 0x20) {
                if (control < 0) {
                    control = int(lenience.size());
                    lenience.push_back({Lenience::Control, m_pos, start, 0, char(c), 0});
                } else {
                    ++lenience[size_t(control)].more;
                }
            }
            ++m_pos;
        }
        ++m_pos;
        for (size_t i = first; i < lenience.size(); ++i)
            lenience[i].end = m_pos;
    }

    // Qt takes a number with nothing before or after its point ("1.",
    // ".5"); JSON wants digits on both sides.
    void checkNumber(int start, int end)
    {
        int i = start;
        if (at(i) == '-')
            ++i;
        const bool before = i < end && std::isdigit(static_cast<unsigned char>(at(i)));
        while (i < end && std::isdigit(static_cast<unsigned char>(at(i))))
            ++i;
        bool after = true;
        if (i < end && at(i) == '.') {
            ++i;
            after = i < end && std::isdigit(static_cast<unsigned char>(at(i)));
        }
        if (!before || !after)
            lenience.push_back({Lenience::Number, start, start, end, '\0', 0});
    }

    int value()
    {
        skipSpace();
        const int index = int(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes[size_t(index)].start = m_pos;
        const char c = at(m_pos);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_pos;
            skipSpace();
            while (m_pos < m_text.size() && at(m_pos) != close) {
                int keyStart = -1;
                int keyEnd = -1;
                if (c == '{') {
                    keyStart = m_pos;
                    skipString();
                    keyEnd = m_pos;
                    skipSpace();
                    ++m_pos; // ':'
                }
                const int child = value();
                m_nodes[size_t(child)].keyStart = keyStart;
                m_nodes[size_t(child)].keyEnd = keyEnd;
                m_nodes[size_t(index)].children.push_back(child);
                skipSpace();
                if (at(m_pos) == ',') {
                    ++m_pos;
                    skipSpace();
                }
            }
            ++m_pos;
        } else if (c == '"') {
            skipString();
        } else {
            while (m_pos < m_text.size() && !endsScalar(at(m_pos)))
                ++m_pos;
            if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c)))
                checkNumber(m_nodes[size_t(index)].start, m_pos);
        }
        m_nodes[size_t(index)].end = m_pos;
        return index;
    }

    const QByteArray& m_text;
    int m_pos = 0;
    std::vector<Node> m_nodes;
};

// Lines and columns of byte offsets, each found in time independent of the
// line's length: the UTF-16 units before every 64th byte are counted once,
// so that a file of one long line costs no more than a pretty-printed one.
class Places
{
public:
    explicit Places(const QByteArray& text) : m_text(text)
    {
        int units = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (i % kStep == 0)
                m_units.push_back(units);
            units += unitsOf(text.at(i));
            if (text.at(i) == '\n')
                m_lineStarts.push_back(i + 1);
        }
        m_units.push_back(units);
    }

    // Line and column, both from 1, of offset.
    QPair<int, int> at(int offset) const
    {
        offset = std::min(std::max(offset, 0), int(m_text.size()));
        const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        return qMakePair(int(next - m_lineStarts.begin()),
                         unitsBefore(offset) - unitsBefore(*(next - 1)) + 1);
    }

private:
    static constexpr int kStep = 64;

    // UTF-16 units that a UTF-8 byte begins: none for a continuation byte,
    // two for the first of four.
    static int unitsOf(char byte)
    {
        const auto c = static_cast<unsigned char>(byte);
        return (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
    }

    int unitsBefore(int offset) const
    {
        int units = m_units[size_t(offset / kStep)];
        for (int i = offset / kStep * kStep; i < offset; ++i)
            units += unitsOf(m_text.at(i));
        return units;
    }

    const QByteArray& m_text;
    std::vector<int> m_units;
    std::vector<int> m_lineStarts{0};
};

enum class Holder { Button, Entry };

struct KnownField
{
    const char* key;
    QString ST_NODE::*text;
    int ST_NODE::*number;
};

// The members that the loader reads into a record, in the order it reads
// them.
const KnownField kFields[] = {
    {"name", &ST_NODE::name, nullptr},       {"icon", &ST_NODE::icon, nullptr},
    {"data", &ST_NODE::data, nullptr},       {"opt", nullptr, &ST_NODE::opt},
    {"used", nullptr, &ST_NODE::used},       {"web", nullptr, &ST_NODE::web},
    {"webData", &ST_NODE::webData, nullptr}, {"webType", &ST_NODE::webType, nullptr},
    {"url", &ST_NODE::url, nullptr},
};

// Optimal string alignment distance: a swap of two neighbours counts once,
// so "nmae" is one step from "name".
int distance(const QString& a, const QString& b)
{
    const int n = int(a.size());
    const int m = int(b.size());
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (int i = 0; i <= n; ++i)
        d[size_t(i)][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

// The known name that a misspelt one most likely meant, or an empty string.
QString nearest(const QString& name, const QStringList& known)
{
    // The distance costs the product of the lengths: a long name is no typo.
    if (name.size() > 40)
        return QString();
    const QString folded = name.toLower();
    QString best;
    int bestDistance = folded.size() >= 5 ? 3 : 2;
    for (const QString& candidate : known) {
        const int d = distance(folded, candidate.toLower());
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

QString suggestion(const examples::Words& words, const QString& name, const QStringList& known)
{
    const QString close = nearest(name, known);
    return close.isEmpty() ? QString()
                           : words.translate("FileCheck", " (did you mean \"%1\"?)").arg(close);
}

QStringList knownNames(Holder holder)
{
    QStringList names;
    for (const KnownField& field : kFields)
        names << QLatin1String(field.key);
    if (holder == Holder::Entry)
        names << QStringLiteral("items");
    return names;
}

// Reads the nodes of one file against Qt's document of the same text.
class Reader
{
public:
    Reader(const QByteArray& text, examples::Language language)
        : words(language), m_text(text), m_places(text)
    {
        Scanner scanner(text);
        m_nodes = scanner.scan();
        for (const Lenience& lenient : scanner.lenience)
            reportLenience(lenient);
    }

    // The language of the findings' messages.
    const examples::Words words;
    QList<Finding> findings;

    // A member of an object as it loads: its name, the occurrence whose
    // value loads, and that value; found is whether a lookup by that name
    // finds it, as the loader's lookups of a record's members do (Qt lists a
    // name that begins with U+FEFF without it, but does not find it so).
    struct Member
    {
        QString name;
        int node;
        QJsonValue value;
        bool found = true;
    };

    // The members of an object node in file order, each name once. Where a
    // name is given more than once, only one value loads (which one is
    // Qt's choice, read off its document); the others are reported.
    std::vector<Member> membersOf(int index, const QJsonObject& loaded)
    {
        QHash<QString, QJsonValue> listed;
        for (auto member = loaded.constBegin(); member != loaded.constEnd(); ++member)
            listed.insert(member.key(), member.value());
        std::vector<Member> members;
        std::vector<std::vector<int>> occurrences;
        QHash<QString, size_t> position;
        for (const int child : node(index).children) {
            const QString name = nameOf(node(child));
            const auto known = position.constFind(name);
            if (known == position.constEnd()) {
                position.insert(name, members.size());
                members.push_back(
                    {name, child, listed.value(name), !loaded.value(name).isUndefined()});
                occurrences.push_back({child});
            } else {
                occurrences[*known].push_back(child);
            }
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (occurrences[i].size() < 2)
                continue;
            Member& member = members[i];
            member.node = occurrences[i].back();
            for (const int occurrence : occurrences[i]) {
                if (valueOf(node(occurrence)) == member.value)
                    member.node = occurrence;
            }
            for (const int occurrence : occurrences[i]) {
                if (occurrence == member.node)
                    continue;
                report(
                    node(occurrence).keyStart,
                    words.translate("FileCheck", "\"%1\" is given more than once in this object")
                        .arg(member.name),
                    words
                        .translate("FileCheck", "this value does not load, the one at %1 does (%2)")
                        .arg(placeOf(node(member.node).keyStart),
                             textOf(node(member.node), member.value)));
            }
        }
        return members;
    }

    const Node& node(int index) const { return m_nodes[size_t(index)]; }

    // A warning at offset: what the file holds there, and what loads.
    void report(int offset, const QString& what, const QString& loadsAs)
    {
        Finding finding;
        const auto place = m_places.at(offset);
        finding.line = place.first;
        finding.column = place.second;
        finding.message = words.translate("FileCheck", "%1: %2").arg(what, loadsAs);
        finding.loadsAs = loadsAs;
        findings.append(finding);
    }

    // "line 3, column 9" of an offset.
    QString placeOf(int offset) const
    {
        const auto place = m_places.at(offset);
        return words.translate("FileCheck", "line %1, column %2")
            .arg(place.first)
            .arg(place.second);
    }

    // A character of ASCII as it is where it prints, else by its code.
    static QString characterShown(char c)
    {
        return c > 0x20 && c < 0x7F
                   ? QString(QLatin1Char(c))
                   : QStringLiteral("U+%1").arg(QString::number(static_cast<unsigned char>(c), 16)
                                                    .toUpper()
                                                    .rightJustified(4, QLatin1Char('0')));
    }

    // An escape, a control character or a number that Qt takes and JSON
    // does not, with what Qt reads it as.
    void reportLenience(const Lenience& lenient)
    {
        const QByteArray token = m_text.mid(lenient.start, lenient.end - lenient.start);
        const QJsonValue loaded = QJsonDocument::fromJson("[" + token + "]").array().at(0);
        const QString more = lenient.more == 0
                                 ? QString()
                                 : words.translate("FileCheck", " (and %n more in this text)",
                                                   nullptr, lenient.more);
        if (lenient.kind == Lenience::Number) {
            const QByteArray shown =
                QJsonDocument(QJsonArray{loaded}).toJson(QJsonDocument::Compact);
            report(lenient.offset,
                   words
                       .translate("FileCheck",
                                  "%1 is not a JSON number (JSON wants a digit on both sides of "
                                  "the point)")
                       .arg(QString::fromUtf8(token)),
                   words.translate("FileCheck", "loads as %1")
                       .arg(QString::fromUtf8(shown.mid(1, shown.size() - 2))));
            return;
        }
        const QString text = loaded.toString();
        const QString shown =
            jsonString(text.size() > 60 ? text.left(57) + QStringLiteral("...") : text);
        if (lenient.kind == Lenience::Escape) {
            report(lenient.offset,
                   words
                       .translate("FileCheck",
                                  "\"\\%1\" is not a JSON escape%2, and Qt drops its backslash "
                                  "(a backslash is written \"\\\\\")")
                       .arg(characterShown(lenient.character), more),
                   words.translate("FileCheck", "loads as %1").arg(shown));
            return;
        }
        static const char* const names[] = {QT_TRANSLATE_NOOP("FileCheck", "NUL"),
                                            QT_TRANSLATE_NOOP("FileCheck", "tab"),
                                            QT_TRANSLATE_NOOP("FileCheck", "line feed"),
                                            QT_TRANSLATE_NOOP("FileCheck", "carriage return")};
        const auto c = static_cast<unsigned char>(lenient.character);
        const int known = c == 0 ? 0 : c == '\t' ? 1 : c == '\n' ? 2 : c == '\r' ? 3 : -1;
        const QString name =
            known >= 0
                ? words.translate("FileCheck", names[known])
                : words.translate("FileCheck", "control character U+%1")
                      .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        report(lenient.offset,
               words
                   .translate("FileCheck",
                              "a raw %1 inside a string, which JSON does not allow (write it %2)%3")
                   .arg(name, jsonString(QString(QChar(c))), more),
               words.translate("FileCheck", "loads as %1, the character kept").arg(shown));
    }

    // What the file holds at a node, with its type where a string or a
    // number alone would not say it.
    QString shown(const Node& at, const QJsonValue& value) const
    {
        QString text = textOf(at, value);
        if (value.isString())
            return text + words.translate("FileCheck", ", a string");
        if (value.isDouble())
            return text + words.translate("FileCheck", ", a number");
        return text;
    }

    // What the file holds at a node, as a person reads it: the text of a
    // scalar (cut short where long), "an object" or "an array" otherwise.
    QString textOf(const Node& at, const QJsonValue& value) const
    {
        if (value.isObject())
            return words.translate("FileCheck", "an object");
        if (value.isArray())
            return words.translate("FileCheck", "an array");
        // Only the start is shown, so only the start is decoded.
        QString text =
            QString::fromUtf8(m_text.constData() + at.start, std::min(at.end - at.start, 200));
        if (text.size() > 40)
            text = text.left(37) + QStringLiteral("...");
        return text;
    }

    // Reports a member whose value is not of the type that loads, and says
    // what loads instead.
    void wrongType(const Member& member, const QString& expected, const QString& instead)
    {
        report(node(member.node).start,
               words.translate("FileCheck", "\"%1\" holds %2, not %3")
                   .arg(member.name, shown(node(member.node), member.value), expected),
               instead);
    }

    void unknown(const Member& member, const QString& of, const QStringList& known)
    {
        report(node(member.node).keyStart,
               words.translate("FileCheck", "\"%1\" is not a member of %2%3")
                   .arg(member.name, of, suggestion(words, member.name, known)),
               words.translate("FileCheck", "ignored, and the next save drops it"));
    }

    // Reads the members of a button or an entry into node as the loader
    // does; returns the member "items" of an entry, if it has one.
    const Member* readRecord(ST_NODE& record, int index, const QJsonObject& loaded, Holder holder)
    {
        m_members.push_back(membersOf(index, loaded));
        const std::vector<Member>& members = m_members.back();
        const Member* items = nullptr;
        for (const Member& member : members) {
            if (!member.found) {
                notFound(member);
                continue;
            }
            const auto field =
                std::find_if(std::begin(kFields), std::end(kFields), [&](const KnownField& known) {
                    return member.name == QLatin1String(known.key);
                });
            if (field == std::end(kFields)) {
                if (holder == Holder::Entry && member.name == QLatin1String("items"))
                    items = &member;
                else
                    unknown(member,
                            holder == Holder::Button ? words.translate("FileCheck", "a button")
                                                     : words.translate("FileCheck", "an entry"),
                            knownNames(holder));
                continue;
            }
            readField(record, *field, member);
            const bool dropped =
                holder == Holder::Button
                    ? member.name == QLatin1String("webType") || member.name == QLatin1String("url")
                    : member.name == QLatin1String("webData");
            if (dropped)
                report(node(member.node).keyStart,
                       words.translate("FileCheck", "\"%1\" loads, but the next save drops it")
                           .arg(member.name),
                       words.translate("FileCheck", "the %1 file keeps no \"%2\"")
                           .arg(holder == Holder::Button
                                    ? words.translate("FileCheck", "button group")
                                    : words.translate("FileCheck", "navigation"),
                                member.name));
        }
        return items;
    }

    // A member whose name begins with U+FEFF, which a lookup does not find.
    void notFound(const Member& member)
    {
        report(node(member.node).keyStart,
               words
                   .translate("FileCheck",
                              "\"%1\" begins with an invisible U+FEFF (a byte order mark)")
                   .arg(member.name),
               words.translate("FileCheck",
                               "a member of that name is not found, so it does not load"));
    }

    // Reports a name or a text that begins with U+FEFF, which Qt drops.
    void markDropped(int start, const QString& what, const QString& loaded)
    {
        if (m_text.mid(start, 4) == "\"\xEF\xBB\xBF")
            report(start,
                   words
                       .translate("FileCheck",
                                  "%1 begins with an invisible U+FEFF (a byte order mark), "
                                  "which does not load")
                       .arg(what),
                   words.translate("FileCheck", "loads as \"%1\"").arg(loaded));
    }

    // A text member as it loads, with what differs from the file.
    QString readText(const Member& member, const QString& instead)
    {
        if (!member.value.isString())
            wrongType(member, words.translate("FileCheck", "a string"), instead);
        else
            markDropped(node(member.node).start,
                        words.translate("FileCheck", "the text of \"%1\"").arg(member.name),
                        member.value.toString());
        return member.value.toString();
    }

    void readField(ST_NODE& record, const KnownField& field, const Member& member)
    {
        const QJsonValue& value = member.value;
        if (field.text) {
            record.*field.text = readText(member, words.translate("FileCheck", "loads as \"\""));
            return;
        }
        record.*field.number = value.toInt(0);
        if (!value.isDouble()) {
            wrongType(member, words.translate("FileCheck", "a whole number"),
                      words.translate("FileCheck", "loads as 0"));
        } else if (record.*field.number == 0 && value.toDouble() != 0) {
            const double number = value.toDouble();
            const bool whole = std::isfinite(number) && std::floor(number) == number;
            report(node(member.node).start,
                   words.translate("FileCheck", "\"%1\" holds %2, %3")
                       .arg(member.name, textOf(node(member.node), value),
                            whole ? words.translate("FileCheck",
                                                    "outside the range of int (-2147483648 to "
                                                    "2147483647)")
                                  : words.translate("FileCheck", "not a whole number")),
                   words.translate("FileCheck", "loads as 0"));
        }
    }

    // Names a place where a later one of the same name replaced a value
    // below a node that a save carries over as it loads ("configure").
    void reportRepeatsBelow(int index, const QJsonValue& loaded)
    {
        if (loaded.isObject()) {
            for (const Member& member : membersOf(index, loaded.toObject()))
                reportRepeatsBelow(member.node, member.value);
        } else if (loaded.isArray()) {
            const QJsonArray elements = loaded.toArray();
            for (int i = 0; i < elements.size(); ++i)
                reportRepeatsBelow(node(index).children[size_t(i)], elements.at(i));
        }
    }

private:
    // A member's name as Qt reads it: escapes, and a leading U+FEFF that Qt
    // drops, are Qt's business.
    QString nameOf(const Node& member) const
    {
        const QByteArray token = m_text.mid(member.keyStart, member.keyEnd - member.keyStart);
        const bool plain = std::all_of(token.cbegin(), token.cend(), [](char c) {
            return c != '\\' && static_cast<unsigned char>(c) < 0x80;
        });
        if (plain)
            return QString::fromLatin1(token.mid(1, token.size() - 2));
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }

    // The value of one occurrence as Qt reads it on its own.
    QJsonValue valueOf(const Node& at) const
    {
        return QJsonDocument::fromJson("[" + m_text.mid(at.start, at.end - at.start) + "]")
            .array()
            .at(0);
    }

    const QByteArray& m_text;
    Places m_places;
    std::vector<Node> m_nodes;
    // Keeps the members that readRecord hands out a pointer into.
    std::vector<std::vector<Member>> m_members;
};

QList<Finding> inFileOrder(QList<Finding> findings)
{
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return findings;
}

// Reads the root members of content with read, where its root is an
// object; the findings come out in file order.
template<typename Reading, typename Read>
Reading readDocument(const QByteArray& content, examples::Language language, const Read& read)
{
    Reading reading;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    reading.parsed = error.error == QJsonParseError::NoError;
    if (!document.isObject())
        return reading;
    Reader reader(content, language);
    read(reader, reading, reader.membersOf(0, document.object()));
    reading.findings = inFileOrder(reader.findings);
    return reading;
}

class NavigationReader
{
public:
    NavigationReader(Reader& reader, NavigationFileReading& reading)
        : m_reader(reader), m_reading(reading)
    { }

    // The entries of one "items" array, filed under parentId; level 1 is
    // the top level. The loader reads three levels.
    void readEntries(const Reader::Member& items, int parentId, int level)
    {
        const QString below =
            level == 1
                ? m_reader.words.translate("FileCheck", "no entries load")
                : m_reader.words.translate("FileCheck", "no entries load below this entry, and "
                                                        "the next save writes an empty \"items\"");
        if (!items.value.isArray()) {
            m_reader.wrongType(items, m_reader.words.translate("FileCheck", "an array"), below);
            return;
        }
        const QJsonArray entries = items.value.toArray();
        if (level > 3) {
            if (!entries.isEmpty())
                m_reader.report(m_reader.node(items.node).start,
                                m_reader.words.translate("FileCheck",
                                                         "%n {entry|entries} below the third level",
                                                         nullptr, int(entries.size())),
                                m_reader.words.translate(
                                    "FileCheck", "not loaded, and the next save drops {it|them}",
                                    nullptr, int(entries.size())));
            return;
        }
        const std::vector<int>& elements = m_reader.node(items.node).children;
        for (int i = 0; i < entries.size(); ++i) {
            const Reader::Member element{QString(), elements[size_t(i)], entries.at(i)};
            const int id = m_nextId++;
            ST_NODE entry;
            const Reader::Member* children = nullptr;
            if (element.value.isObject())
                children = m_reader.readRecord(entry, element.node, element.value.toObject(),
                                               Holder::Entry);
            else
                m_reader.report(
                    m_reader.node(element.node).start,
                    m_reader.words
                        .translate("FileCheck", "an element of \"items\" holds %1, not an object")
                        .arg(m_reader.shown(m_reader.node(element.node), element.value)),
                    m_reader.words.translate(
                        "FileCheck", "loads as an entry with every default, and the next save "
                                     "writes it as one"));
            m_reading.nav[parentId].append(qMakePair(id, entry));
            if (children)
                readEntries(*children, id, level + 1);
        }
    }

private:
    Reader& m_reader;
    NavigationFileReading& m_reading;
    int m_nextId = 0;
};

} // namespace

ButtonFileReading readButtonFile(const QByteArray& content, examples::Language language)
{
    return readDocument<ButtonFileReading>(
        content, language,
        [](Reader& reader, ButtonFileReading& reading, const std::vector<Reader::Member>& root) {
            for (const Reader::Member& member : root) {
                reader.markDropped(
                    reader.node(member.node).keyStart,
                    reader.words.translate("FileCheck", "the name \"%1\"").arg(member.name),
                    member.name);
                if (member.name == QLatin1String("separator")) {
                    reading.separatorPath = reader.readText(
                        member,
                        reader.words.translate("FileCheck", "loads as an empty separator path"));
                    continue;
                }
                ST_NODE button;
                if (member.value.isObject()) {
                    reader.readRecord(button, member.node, member.value.toObject(), Holder::Button);
                } else {
                    reader.report(
                        reader.node(member.node).start,
                        reader.words
                            .translate("FileCheck", "button \"%1\" holds %2, not an object%3")
                            .arg(member.name, reader.shown(reader.node(member.node), member.value),
                                 suggestion(reader.words, member.name,
                                            {QStringLiteral("separator")})),
                        reader.words.translate("FileCheck",
                                               "loads as a button with every default"));
                }
                reading.buttons.insert(member.name, button);
            }
        });
}

NavigationFileReading readNavigationFile(const QByteArray& content, examples::Language language)
{
    return readDocument<NavigationFileReading>(
        content, language,
        [](Reader& reader, NavigationFileReading& reading,
           const std::vector<Reader::Member>& root) {
            NavigationReader entries(reader, reading);
            const QStringList known = {QStringLiteral("configure"), QStringLiteral("items")};
            for (const Reader::Member& member : root) {
                if (!member.found) {
                    reader.notFound(member);
                } else if (member.name == QLatin1String("items")) {
                    entries.readEntries(member, -1, 1);
                } else if (member.name == QLatin1String("configure")) {
                    // Not read, but carried over by every save as it loads.
                    if (!member.value.isObject())
                        reader.wrongType(
                            member, reader.words.translate("FileCheck", "an object"),
                            reader.words.translate("FileCheck",
                                                   "the next save writes an empty \"configure\""));
                    reader.reportRepeatsBelow(member.node, member.value);
                } else {
                    reader.unknown(
                        member, reader.words.translate("FileCheck", "the navigation file"), known);
                }
            }
        });
}

namespace {

// Where text that Qt's parser refuses first breaks JSON's grammar, and why,
// in words that say what to write instead. It follows Qt where Qt is
// lenient (any escape, raw control characters, "1." and ".5"), so that it
// finds no fault where Qt finds none; it reads Qt's own message only where
// it finds none (a document nested too deeply).
class Grammar
{
public:
    Grammar(const QByteArray& text, const examples::Words& language) : words(language), m_text(text)
    {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    const examples::Words& words;
    int offset = -1;
    QString message;

    // False where the text breaks the grammar; offset and message say where.
    bool document()
    {
        if (!space())
            return false;
        if (atEnd())
            return fail(0,
                        words.translate("FileCheck", "the file is empty: it holds no JSON object"));
        if (!value())
            return false;
        if (!space())
            return false;
        if (!atEnd())
            return fail(m_pos, words.translate("FileCheck",
                                               "text after the end of the document: the object "
                                               "that the file holds ends before it"));
        return true;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    unsigned char at(int pos) const
    {
        return pos < m_text.size() ? static_cast<unsigned char>(m_text.at(pos)) : 0;
    }

    bool fail(int at, const QString& why)
    {
        offset = at;
        message = why;
        return false;
    }

    // Typographic quotes, as a word processor or a chat client puts them
    // in: U+2018, U+2019, U+201C, U+201D.
    bool smartQuote(int pos) const
    {
        return at(pos) == 0xE2 && at(pos + 1) == 0x80 &&
               (at(pos + 2) == 0x98 || at(pos + 2) == 0x99 || at(pos + 2) == 0x9C ||
                at(pos + 2) == 0x9D);
    }

    static bool wordCharacter(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; }

    QString wordAt(int pos) const
    {
        int end = pos;
        while (end < m_text.size() && end - pos < 40 && wordCharacter(at(end)))
            ++end;
        return QString::fromLatin1(m_text.mid(pos, end - pos));
    }

    // Skips JSON's white space; false at a comment, which JSON has not.
    bool space()
    {
        while (!atEnd()) {
            const unsigned char c = at(m_pos);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else if ((c == '/' && (at(m_pos + 1) == '/' || at(m_pos + 1) == '*')) || c == '#') {
                return fail(m_pos,
                            words.translate("FileCheck", "comments are not allowed in JSON"));
            } else {
                break;
            }
        }
        return true;
    }

    // A quote that is not JSON's, where a string begins.
    bool wrongQuote()
    {
        if (at(m_pos) == '\'')
            return fail(m_pos, words.translate("FileCheck",
                                               "strings take double quotes (\"), not single ones"));
        if (smartQuote(m_pos))
            return fail(m_pos, words
                                   .translate("FileCheck", "strings take straight double "
                                                           "quotes (\"), not typographic "
                                                           "ones (%1)")
                                   .arg(QStringLiteral("\u201C \u201D")));
        return true;
    }

    bool value()
    {
        if (!space())
            return false;
        if (atEnd())
            return fail(m_pos,
                        words.translate("FileCheck", "the text ends where a value is expected"));
        const unsigned char c = at(m_pos);
        if (c == '{')
            return object();
        if (c == '[')
            return array();
        if (c == '"')
            return string();
        if (c == '-' || c == '.' || std::isdigit(c))
            return number();
        if (!wrongQuote())
            return false;
        if (c == '+')
            return fail(m_pos, words.translate("FileCheck", "a number takes no '+' sign"));
        if (c == '}' || c == ']' || c == ',')
            return fail(m_pos, words.translate("FileCheck", "expected a value before '%1'")
                                   .arg(QLatin1Char(char(c))));
        if (std::isalpha(c) || c == '_') {
            const QString word = wordAt(m_pos);
            for (const char* literal : {"true", "false", "null"}) {
                if (word == QLatin1String(literal))
                    return literalAt(literal);
                if (word.compare(QLatin1String(literal), Qt::CaseInsensitive) == 0)
                    return fail(m_pos,
                                words.translate("FileCheck", "%1 is written in lower case: %2")
                                    .arg(word, QLatin1String(literal)));
            }
            if (word == QLatin1String("NaN") || word == QLatin1String("Infinity"))
                return fail(m_pos, words.translate("FileCheck", "JSON has no %1").arg(word));
            return fail(m_pos,
                        words
                            .translate("FileCheck", "expected a value, not %1: a text takes double "
                                                    "quotes (\"%1\")")
                            .arg(word));
        }
        return fail(m_pos, words.translate("FileCheck",
                                           "expected a value: an object, an array, a string in "
                                           "double quotes, a number, true, false or null"));
    }

    bool literalAt(const char* literal)
    {
        m_pos += int(std::strlen(literal));
        return true;
    }

    bool object()
    {
        if (!deeper())
            return false;
        ++m_pos;
        if (!space())
            return false;
        if (at(m_pos) == '}') {
            ++m_pos;
            --m_depth;
            return true;
        }
        for (;;) {
            if (!name())
                return false;
            if (!space())
                return false;
            if (at(m_pos) != ':')
                return fail(
                    m_pos, atEnd() ? words.translate("FileCheck", "the text ends inside an object: "
                                                                  "expected ':' after a name")
                                   : words.translate("FileCheck", "expected ':' after a name"));
            ++m_pos;
            if (!value() || !space())
                return false;
            if (at(m_pos) == ',') {
                ++m_pos;
                if (!space())
                    return false;
                if (at(m_pos) == '}')
                    return fail(m_pos, words.translate("FileCheck",
                                                       "'}' after a comma: JSON takes no comma "
                                                       "after the last member"));
                continue;
            }
            if (at(m_pos) == '}') {
                ++m_pos;
                --m_depth;
                return true;
            }
            return fail(m_pos,
                        atEnd()
                            ? words.translate("FileCheck", "the text ends inside an object: "
                                                           "expected ',' or '}' after a member")
                            : words.translate("FileCheck", "expected ',' or '}' after a member"));
        }
    }

    bool name()
    {
        if (atEnd())
            return fail(m_pos, words.translate("FileCheck",
                                               "the text ends where a member's name is expected"));
        const unsigned char c = at(m_pos);
        if (c == '"')
            return string();
        if (!wrongQuote())
            return false;
        if (wordCharacter(c))
            return fail(m_pos,
                        words.translate("FileCheck", "a name must be a quoted string (\"%1\")")
                            .arg(wordAt(m_pos)));
        return fail(m_pos, words.translate("FileCheck",
                                           "expected a member's name, a string in double quotes"));
    }

    bool array()
    {
        if (!deeper())
            return false;
        ++m_pos;
        if (!space())
            return false;
        if (at(m_pos) == ']') {
            ++m_pos;
            --m_depth;
            return true;
        }
        for (;;) {
            if (!value() || !space())
                return false;
            if (at(m_pos) == ',') {
                ++m_pos;
                if (!space())
                    return false;
                if (at(m_pos) == ']')
                    return fail(m_pos, words.translate("FileCheck",
                                                       "']' after a comma: JSON takes no comma "
                                                       "after the last element"));
                continue;
            }
            if (at(m_pos) == ']') {
                ++m_pos;
                --m_depth;
                return true;
            }
            return fail(m_pos,
                        atEnd()
                            ? words.translate("FileCheck", "the text ends inside an array: "
                                                           "expected ',' or ']' after an element")
                            : words.translate("FileCheck", "expected ',' or ']' after an element"));
        }
    }

    // The length of the UTF-8 sequence at pos, 0 where it is not one.
    int sequenceAt(int pos) const
    {
        const unsigned char c = at(pos);
        const int length = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        for (int i = 1; i < length; ++i) {
            if ((at(pos + i) & 0xC0) != 0x80)
                return 0;
        }
        return length;
    }

    bool string()
    {
        const int start = m_pos;
        ++m_pos;
        while (!atEnd()) {
            const unsigned char c = at(m_pos);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c == '\\' && at(m_pos + 1) == 'u') {
                for (int i = 2; i < 6; ++i) {
                    if (!std::isxdigit(at(m_pos + i)))
                        return fail(m_pos,
                                    words.translate("FileCheck", "\\u takes four hex digits"));
                }
                m_pos += 6;
            } else if (c == '\\' && m_pos + 1 < m_text.size() && at(m_pos + 1) < 0x80) {
                m_pos += 2;
            } else if (c == '\\' && m_pos + 1 < m_text.size()) {
                return fail(m_pos, words.translate("FileCheck",
                                                   "a backslash before a character outside ASCII, "
                                                   "which no escape takes (a backslash is written "
                                                   "\"\\\\\")"));
            } else if (c < 0x80) {
                // A backslash as the text's last byte, too, which the
                // loop's end names.
                ++m_pos;
            } else if (const int length = sequenceAt(m_pos)) {
                m_pos += length;
            } else {
                return fail(m_pos, words.translate("FileCheck",
                                                   "bytes that are not UTF-8: the file may be "
                                                   "saved in another encoding (such as Latin-1 "
                                                   "or GBK); save it as UTF-8"));
            }
        }
        return fail(start, words.translate("FileCheck",
                                           "this string is never closed: the text ends inside it"));
    }

    bool number()
    {
        const int start = m_pos;
        if (at(m_pos) == '-')
            ++m_pos;
        if (at(m_pos) == '0' && std::isdigit(at(m_pos + 1)))
            return fail(start, words.translate("FileCheck",
                                               "a number does not begin with 0 unless it is 0 "
                                               "or begins \"0.\""));
        int digits = 0;
        while (std::isdigit(at(m_pos))) {
            ++m_pos;
            ++digits;
        }
        if (at(m_pos) == '.') {
            ++m_pos;
            while (std::isdigit(at(m_pos))) {
                ++m_pos;
                ++digits;
            }
        }
        if (digits == 0)
            return fail(start, words.translate("FileCheck", "a number needs a digit"));
        if (at(m_pos) == 'e' || at(m_pos) == 'E') {
            ++m_pos;
            if (at(m_pos) == '+' || at(m_pos) == '-')
                ++m_pos;
            if (!std::isdigit(at(m_pos)))
                return fail(m_pos, words.translate("FileCheck", "an exponent needs a digit"));
            while (std::isdigit(at(m_pos)))
                ++m_pos;
        }
        if (wordCharacter(at(m_pos)))
            return fail(start,
                        words.translate("FileCheck", "not a number JSON knows (JSON's numbers are "
                                                     "decimal, such as 12, -3.5 or 1e6)"));
        return true;
    }

    // Qt's parser reads 1024 levels of objects and arrays; the walk goes no
    // deeper either, which bounds its recursion.
    bool deeper()
    {
        if (++m_depth <= kDeepest)
            return true;
        return fail(m_pos,
                    words
                        .translate("FileCheck", "nested more deeply than Qt reads (%1 levels of "
                                                "objects and arrays)")
                        .arg(kDeepest));
    }

    static constexpr int kDeepest = 1024;
    const QByteArray& m_text;
    int m_pos = 0;
    int m_depth = 0;
};

Finding errorAt(const examples::Words& words, const Places& places, int offset,
                const QString& message)
{
    Finding finding;
    const auto place = places.at(offset);
    finding.line = place.first;
    finding.column = place.second;
    finding.severity = Severity::Error;
    finding.message = message;
    finding.loadsAs = words.translate("FileCheck", "nothing");
    return finding;
}

// The encoding of a file that is not UTF-8 but one of the other encodings
// of Unicode (as Windows Notepad's "Unicode" saves UTF-16 LE with a byte
// order mark), told by its byte order mark or, without one, by where the
// zero bytes of its first ASCII characters fall; empty for anything else.
QString otherUnicodeEncoding(const examples::Words& words, const QByteArray& text)
{
    const auto b = [&](int i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 1; };
    if (text.startsWith(QByteArray("\xFF\xFE\0\0", 4)))
        return words.translate("FileCheck", "UTF-32 LE, with a byte order mark");
    if (text.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return words.translate("FileCheck", "UTF-32 BE, with a byte order mark");
    if (text.startsWith("\xFF\xFE"))
        return words.translate("FileCheck", "UTF-16 LE, with a byte order mark");
    if (text.startsWith("\xFE\xFF"))
        return words.translate("FileCheck", "UTF-16 BE, with a byte order mark");
    if (text.size() >= 4 && b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0)
        return words.translate("FileCheck", "UTF-32 BE, without a byte order mark");
    if (text.size() >= 4 && b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0)
        return words.translate("FileCheck", "UTF-32 LE, without a byte order mark");
    if (text.size() >= 2 && b(0) == 0 && b(1) != 0)
        return words.translate("FileCheck", "UTF-16 BE, without a byte order mark");
    if (text.size() >= 2 && b(0) != 0 && b(1) == 0)
        return words.translate("FileCheck", "UTF-16 LE, without a byte order mark");
    return QString();
}

} // namespace

QList<Finding> checkContent(const QByteArray& content, FileKind kind, examples::Language language)
{
    const examples::Words words(language);
    const Places places(content);
    // The library's own limits, decided by its own functions: a file past
    // them is neither loaded nor written.
    if (content.size() > navconfig::kMaxFileSize)
        return {errorAt(words, places, 0,
                        words
                            .translate("FileCheck",
                                       "the file is larger than the library reads (%1 MiB): "
                                       "it loads nothing")
                            .arg(navconfig::kMaxFileSize / (qint64(1024) * 1024)))};
    if (!navconfig::fitsLoadBudget(content))
        return {errorAt(words, places, 0,
                        words
                            .translate("FileCheck",
                                       "loading the file would pass the library's memory "
                                       "budget (%1 GiB, by its estimate from the file's bytes "
                                       "and its commas and brackets): it loads nothing")
                            .arg(navconfig::kLoadMemoryBudget / (qint64(1024) * 1024 * 1024)))};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        const QString encoding = otherUnicodeEncoding(words, content);
        if (!encoding.isEmpty())
            return {errorAt(words, places, 0,
                            words
                                .translate("FileCheck",
                                           "the file is %1, not UTF-8, which alone the library "
                                           "reads: it loads nothing; save it as UTF-8")
                                .arg(encoding))};
        Grammar grammar(content, words);
        // Qt's code and message, as the library's log gives them.
        const QString qt = words.translate("FileCheck", " (Qt error %1: %2)")
                               .arg(int(error.error))
                               .arg(error.errorString());
        if (!grammar.document())
            return {errorAt(words, places, grammar.offset, grammar.message + qt)};
        // Qt's offset lies just past the token at which it stopped.
        return {errorAt(words, places, std::max(0, error.offset - 1),
                        words.translate("FileCheck", "does not parse") + qt)};
    }
    if (!document.isObject()) {
        int start = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (start < content.size() && std::isspace(static_cast<unsigned char>(content[start])))
            ++start;
        return {errorAt(
            words, places, start,
            words.translate("FileCheck", "the document is %1, not an object: it loads nothing")
                .arg(document.isArray() ? words.translate("FileCheck", "an array")
                                        : words.translate("FileCheck", "a single value")))};
    }
    QList<Finding> findings = kind == FileKind::Buttons
                                  ? readButtonFile(content, language).findings
                                  : readNavigationFile(content, language).findings;
    if (content.startsWith("\xEF\xBB\xBF")) {
        Finding mark;
        mark.line = 1;
        mark.column = 1;
        mark.loadsAs =
            words.translate("FileCheck", "loads, and the next save writes the file without it");
        mark.message = words.translate("FileCheck", "%1: %2")
                           .arg(words.translate("FileCheck", "the file begins with a UTF-8 byte "
                                                             "order mark, which JSON text does "
                                                             "not carry"),
                                mark.loadsAs);
        findings.prepend(mark);
    }
    return findings;
}

QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace navconf
