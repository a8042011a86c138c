// SPDX-License-Identifier: MIT
#include "FileCheck.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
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

// Splits text that Qt has parsed into nodes. Qt has checked the grammar, so
// this only needs to find where each value and name begins and ends.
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

    void skipString()
    {
        ++m_pos;
        while (m_pos < m_text.size() && at(m_pos) != '"')
            m_pos += at(m_pos) == '\\' ? 2 : 1;
        ++m_pos;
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
        }
        m_nodes[size_t(index)].end = m_pos;
        return index;
    }

    const QByteArray& m_text;
    int m_pos = 0;
    std::vector<Node> m_nodes;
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

QString suggestion(const QString& name, const QStringList& known)
{
    const QString close = nearest(name, known);
    return close.isEmpty() ? QString() : QStringLiteral(" (did you mean \"%1\"?)").arg(close);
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
    explicit Reader(const QByteArray& text) : m_text(text), m_nodes(Scanner(text).scan())
    {
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == '\n')
                m_lineStarts.push_back(i + 1);
        }
    }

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
                report(node(occurrence).keyStart,
                       QStringLiteral("\"%1\" is given more than once in this object: this value "
                                      "does not load, the one at %2 does (%3)")
                           .arg(member.name, placeOf(node(member.node).keyStart),
                                textOf(node(member.node), member.value)));
            }
        }
        return members;
    }

    const Node& node(int index) const { return m_nodes[size_t(index)]; }

    void report(int offset, const QString& message)
    {
        Finding finding = placeAt(offset);
        finding.message = message;
        findings.append(finding);
    }

    // "line 3, column 9" of an offset.
    QString placeOf(int offset) const
    {
        const Finding place = placeAt(offset);
        return QStringLiteral("line %1, column %2").arg(place.line).arg(place.column);
    }

    // What the file holds at a node, with its type where a string or a
    // number alone would not say it.
    QString shown(const Node& at, const QJsonValue& value) const
    {
        QString text = textOf(at, value);
        if (value.isString())
            return text + QStringLiteral(", a string");
        if (value.isDouble())
            return text + QStringLiteral(", a number");
        return text;
    }

    // What the file holds at a node, as a person reads it: the text of a
    // scalar (cut short where long), "an object" or "an array" otherwise.
    QString textOf(const Node& at, const QJsonValue& value) const
    {
        if (value.isObject())
            return QStringLiteral("an object");
        if (value.isArray())
            return QStringLiteral("an array");
        QString text = QString::fromUtf8(m_text.constData() + at.start, at.end - at.start);
        if (text.size() > 40)
            text = text.left(37) + QStringLiteral("...");
        return text;
    }

    // Reports a member whose value is not of the type that loads, and says
    // what loads instead.
    void wrongType(const Member& member, const QString& expected, const QString& instead)
    {
        report(node(member.node).start,
               QStringLiteral("\"%1\" holds %2, not %3: %4")
                   .arg(member.name, shown(node(member.node), member.value), expected, instead));
    }

    void unknown(const Member& member, const QString& of, const QStringList& known)
    {
        report(node(member.node).keyStart,
               QStringLiteral("\"%1\" is not a member of %2%3: ignored, and the next save drops it")
                   .arg(member.name, of, suggestion(member.name, known)));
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
                            holder == Holder::Button ? QStringLiteral("a button")
                                                     : QStringLiteral("an entry"),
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
                       QStringLiteral("\"%1\" loads, but the next save drops it: the %2 file "
                                      "keeps no \"%1\"")
                           .arg(member.name, holder == Holder::Button
                                                 ? QStringLiteral("button group")
                                                 : QStringLiteral("navigation")));
        }
        return items;
    }

    // A member whose name begins with U+FEFF, which a lookup does not find.
    void notFound(const Member& member)
    {
        report(node(member.node).keyStart,
               QStringLiteral("\"%1\" begins with an invisible U+FEFF (a byte order mark): a "
                              "member of that name is not found, so it does not load")
                   .arg(member.name));
    }

    // Reports a name or a text that begins with U+FEFF, which Qt drops.
    void markDropped(int start, const QString& what, const QString& loaded)
    {
        if (m_text.mid(start, 4) == "\"\xEF\xBB\xBF")
            report(start, QStringLiteral("%1 begins with an invisible U+FEFF (a byte order "
                                         "mark), which does not load: loads as \"%2\"")
                              .arg(what, loaded));
    }

    // A text member as it loads, with what differs from the file.
    QString readText(const Member& member, const QString& instead)
    {
        if (!member.value.isString())
            wrongType(member, QStringLiteral("a string"), instead);
        else
            markDropped(node(member.node).start,
                        QStringLiteral("the text of \"%1\"").arg(member.name),
                        member.value.toString());
        return member.value.toString();
    }

    void readField(ST_NODE& record, const KnownField& field, const Member& member)
    {
        const QJsonValue& value = member.value;
        if (field.text) {
            record.*field.text = readText(member, QStringLiteral("loads as \"\""));
            return;
        }
        record.*field.number = value.toInt(0);
        if (!value.isDouble()) {
            wrongType(member, QStringLiteral("a whole number"), QStringLiteral("loads as 0"));
        } else if (record.*field.number == 0 && value.toDouble() != 0) {
            const double number = value.toDouble();
            const bool whole = std::isfinite(number) && std::floor(number) == number;
            report(node(member.node).start,
                   QStringLiteral("\"%1\" holds %2, %3: loads as 0")
                       .arg(member.name, textOf(node(member.node), value),
                            whole ? QStringLiteral("outside the range of int (-2147483648 to "
                                                   "2147483647)")
                                  : QStringLiteral("not a whole number")));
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
    Finding placeAt(int offset) const
    {
        const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        const int lineStart = *(next - 1);
        const auto column =
            QString::fromUtf8(m_text.constData() + lineStart, offset - lineStart).size();
        return {int(next - m_lineStarts.begin()), int(column) + 1, QString()};
    }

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
    std::vector<Node> m_nodes;
    std::vector<int> m_lineStarts{0};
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
Reading readDocument(const QByteArray& content, const Read& read)
{
    Reading reading;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    reading.parsed = error.error == QJsonParseError::NoError;
    if (!document.isObject())
        return reading;
    Reader reader(content);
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
        const QString below = level == 1
                                  ? QStringLiteral("no entries load")
                                  : QStringLiteral("no entries load below this entry, and "
                                                   "the next save writes an empty \"items\"");
        if (!items.value.isArray()) {
            m_reader.wrongType(items, QStringLiteral("an array"), below);
            return;
        }
        const QJsonArray entries = items.value.toArray();
        if (level > 3) {
            if (!entries.isEmpty())
                m_reader.report(
                    m_reader.node(items.node).start,
                    QStringLiteral("%1 below the third level: not loaded, and the "
                                   "next save drops %2")
                        .arg(entries.size() == 1 ? QStringLiteral("1 entry")
                                                 : QStringLiteral("%1 entries").arg(entries.size()),
                             entries.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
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
                    QStringLiteral("an element of \"items\" holds %1, not an object: "
                                   "loads as an entry with every default, and the "
                                   "next save writes it as one")
                        .arg(m_reader.shown(m_reader.node(element.node), element.value)));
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

ButtonFileReading readButtonFile(const QByteArray& content)
{
    return readDocument<ButtonFileReading>(content, [](Reader& reader, ButtonFileReading& reading,
                                                       const std::vector<Reader::Member>& root) {
        for (const Reader::Member& member : root) {
            reader.markDropped(reader.node(member.node).keyStart,
                               QStringLiteral("the name \"%1\"").arg(member.name), member.name);
            if (member.name == QLatin1String("separator")) {
                reading.separatorPath =
                    reader.readText(member, QStringLiteral("loads as an empty separator path"));
                continue;
            }
            ST_NODE button;
            if (member.value.isObject()) {
                reader.readRecord(button, member.node, member.value.toObject(), Holder::Button);
            } else {
                reader.report(reader.node(member.node).start,
                              QStringLiteral("button \"%1\" holds %2, not an object%3: loads as a "
                                             "button with every default")
                                  .arg(member.name,
                                       reader.shown(reader.node(member.node), member.value),
                                       suggestion(member.name, {QStringLiteral("separator")})));
            }
            reading.buttons.insert(member.name, button);
        }
    });
}

NavigationFileReading readNavigationFile(const QByteArray& content)
{
    return readDocument<NavigationFileReading>(
        content, [](Reader& reader, NavigationFileReading& reading,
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
                            member, QStringLiteral("an object"),
                            QStringLiteral("the next save writes an empty \"configure\""));
                    reader.reportRepeatsBelow(member.node, member.value);
                } else {
                    reader.unknown(member, QStringLiteral("the navigation file"), known);
                }
            }
        });
}

} // namespace navconf
