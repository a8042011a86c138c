#include "CJsonOpt.h"

#include <CFileUtil.h>
#include <NuvLogger.h>

#include <log4cplus/loggingmacros.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1Char>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

#include <vector>

// A macro rather than a function so that the record carries the file, line
// and function of the operation whose parse failed.
#define NAVCONFIG_LOG_PARSE_ERROR(parseError)                                                      \
    do {                                                                                           \
        bool loggerUsable = false;                                                                 \
        log4cplus::Logger& sharedLogger = nuv_public::getLogger(loggerUsable);                     \
        if (loggerUsable) {                                                                        \
            LOG4CPLUS_ERROR_FMT(sharedLogger, LOG4CPLUS_TEXT("CJsonReader error: %d, string: %s"), \
                                static_cast<int>((parseError).error),                              \
                                (parseError).errorString().toStdString().c_str());                 \
        }                                                                                          \
    } while (false)

namespace {

using NavMap = QMap<int, QList<QPair<int, ST_NODE>>>;
using NavList = QList<QPair<int, ST_NODE>>;

// A file that is missing or cannot be read gives no content, which then fails
// to parse like any other bad content.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Reads the navigation file that is about to be rewritten. Fails where the
// file exists but cannot be opened for reading and writing, or where its
// directory is missing. A missing file in an existing directory reads as
// empty, which fails to parse; it is not created, so a failed save leaves
// nothing behind.
bool readFileToRewrite(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        content = file.readAll();
        return true;
    }
    content.clear();
    return !file.exists() && QFileInfo(path).absoluteDir().exists();
}

// Replaces the whole content of the file at path with bytes. The new content
// goes to a temporary file beside the old one, which is renamed over it only
// once every byte is written, so the file is always either the old or the new
// content whole. QSaveFile writes through a symlink and keeps the file's mode.
bool replaceFileContent(const QString& path, const QByteArray& bytes, QIODevice::OpenMode extraMode)
{
    QSaveFile file(path);
    // A directory that takes no new file but holds a writable one: write that
    // file in place, as saving did before it went through a temporary file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return false;
    // commit() alone reports success after a short write (file size limit)
    // or a failed flush (full disk) and would put the cut file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The list of a parent's children, added when the parent has none yet. The
// loader numbers parents in ascending order, so a new list goes at the end of
// the map, which takes no search.
NavList& childrenOf(NavMap& nav, int parentId)
{
    if (nav.isEmpty() || nav.lastKey() < parentId)
        return *nav.insert(nav.constEnd(), parentId, NavList());
    return nav[parentId];
}

// Reads the members of one parsed object into the fields of a record. A
// parsed object holds each name once, so once as many names were found as the
// object has members, the others are absent and need no lookup.
class MemberReader
{
public:
    explicit MemberReader(const QJsonObject& object) : m_object(object), m_left(object.size()) { }

    void text(QString& field, QLatin1String key)
    {
        if (m_left == 0)
            return;
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return;
        field = value.toString();
        --m_left;
    }

    void number(int& field, QLatin1String key)
    {
        if (m_left == 0)
            return;
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return;
        field = value.toInt(0);
        --m_left;
    }

private:
    const QJsonObject& m_object;
    int m_left;
};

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

QByteArray buttonFileText(const QMap<QString, ST_NODE>& buttons, const QString& separatorPath)
{
    const QLatin1String separator("separator");
    QByteArray out;
    out.reserve(64 + buttons.size() * 224);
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

// The entries under parentId as the value of a member at the given level,
// each with the entries below it. The map has passed isWritableTree.
void appendEntries(QByteArray& out, int level, const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                   int parentId)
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

QByteArray navigationFileText(const QJsonObject& configure,
                              const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    QByteArray out = "{\n";
    appendName(out, 1, "configure");
    // "configure" is carried over as Qt serialises it, one level deeper.
    const QByteArray configureText = QJsonDocument(configure).toJson();
    out += configureText.left(configureText.size() - 1).replace("\n", "\n    ");
    out += ",\n";
    appendName(out, 1, "items");
    appendEntries(out, 1, nav, -1);
    out += "\n}\n";
    return out;
}

// The deepest level of entries whose file the JSON parser still reads back:
// the root object and its "items" array take two of the parser's 1024
// levels, and every level of entries two more (the entry and its "items").
int maxEntryDepth()
{
    return 511;
}

// Whether the map can be written. The writer's walk from -1 never ends where
// an entry carries -1 or the id of an entry on its own path, and a file
// nested deeper than the parser reads would load nothing at the next start.
bool isWritableTree(const NavMap& nav)
{
    struct Level
    {
        int parentId;
        const NavList* entries;
        int next;
    };

    const auto top = nav.constFind(-1);
    if (top == nav.constEnd() || top->isEmpty())
        return true;

    std::vector<Level> path{{-1, &*top, 0}};
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next == level.entries->size()) {
            path.pop_back();
            continue;
        }
        const int id = level.entries->at(level.next++).first;
        const auto children = nav.constFind(id);
        if (children == nav.constEnd() || children->isEmpty())
            continue;
        for (const Level& above : path) {
            if (above.parentId == id)
                return false;
        }
        if (static_cast<int>(path.size()) >= maxEntryDepth())
            return false;
        path.push_back({id, &*children, 0});
    }
    return true;
}

} // namespace

CJsonOpt::CJsonOpt()
{
    QDir dir(QString::fromStdString(nuv_public::CFileUtil::getCurModuleDir()));
    // A step that cannot be taken leaves the directory where it is; the
    // files are then looked for from there.
    dir.cdUp();
    dir.cdUp();
    dir.cd(QLatin1String("data"));
    dir.cd(QLatin1String("model"));
    m_btnJsonPath = dir.filePath(QLatin1String("ButtonGroupWidget.json"));
    m_navJsonPath = dir.filePath(QLatin1String("NavigationWidget.json"));

    readBtnJson(m_btnJsonPath);
    readNavJson(m_navJsonPath);
    onFirst();
}

CJsonOpt::CJsonOpt(const CJsonOpt&) = default;
CJsonOpt::CJsonOpt(CJsonOpt&&) noexcept = default;
CJsonOpt::~CJsonOpt() = default;
CJsonOpt& CJsonOpt::operator=(const CJsonOpt&) = default;
CJsonOpt& CJsonOpt::operator=(CJsonOpt&&) noexcept = default;

QMap<QString, ST_NODE>& CJsonOpt::getButtonMap()
{
    return m_buttonMap;
}

QMap<int, QList<QPair<int, ST_NODE>>>& CJsonOpt::getNavMap()
{
    return m_navMap;
}

QString& CJsonOpt::getSeparatorPath()
{
    return m_separatorPath;
}

ST_NODE CJsonOpt::getStButton(const QString& key)
{
    return m_buttonMap.value(key, ST_NODE());
}

void CJsonOpt::makeStButton(ST_NODE& node, const QJsonObject& object)
{
    MemberReader members(object);
    members.text(node.name, QLatin1String("name"));
    members.text(node.icon, QLatin1String("icon"));
    members.text(node.data, QLatin1String("data"));
    members.number(node.opt, QLatin1String("opt"));
    members.number(node.used, QLatin1String("used"));
    members.number(node.web, QLatin1String("web"));
    members.text(node.webData, QLatin1String("webData"));
    members.text(node.webType, QLatin1String("webType"));
    members.text(node.url, QLatin1String("url"));
}

void CJsonOpt::onFirst()
{
    if (!m_buttonMap.isEmpty())
        return;

    QStringList topLevelEntries;
    const int topLevelCount = m_navMap.value(-1, NavList()).size();
    for (int i = 0; i < topLevelCount; ++i)
        topLevelEntries.append(QLatin1String("1"));

    ST_NODE button;
    button.name = QObject::tr("自定义项目");
    button.opt = 2;
    button.data = topLevelEntries.join(QLatin1Char(','));
    m_buttonMap.insert(QLatin1String("m_button1"), button);
}

void CJsonOpt::readBtnJson(const QString& path)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(readWholeFile(path), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        NAVCONFIG_LOG_PARSE_ERROR(parseError);
        return;
    }

    const QJsonObject root = document.object();
    for (auto member = root.constBegin(); member != root.constEnd(); ++member) {
        const QString key = member.key();
        if (key == QLatin1String("separator")) {
            m_separatorPath = member.value().toString();
            continue;
        }
        // Members come in key order, so each button goes at the end of the
        // map; it is filled where it lies rather than copied in.
        const auto button = m_buttonMap.insert(m_buttonMap.constEnd(), key, ST_NODE());
        makeStButton(*button, member.value().toObject());
    }
}

bool CJsonOpt::saveButtonJson(const QMap<QString, ST_NODE>& buttons)
{
    return replaceFileContent(m_btnJsonPath, buttonFileText(buttons, m_separatorPath),
                              QIODevice::Text);
}

void CJsonOpt::readNavJson(const QString& path)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(readWholeFile(path), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        NAVCONFIG_LOG_PARSE_ERROR(parseError);
        return;
    }

    const QJsonObject root = document.object();
    const QJsonValue items = root.value(QLatin1String("items"));
    if (items.isUndefined())
        return;
    const QJsonArray topLevel = items.toArray();
    if (topLevel.isEmpty())
        return;

    // Three levels are read. Ids are handed out in pre-order and every entry
    // is filled where it lies in its parent's list.
    int nextId = 0;
    NavList& topEntries = childrenOf(m_navMap, -1);
    for (const QJsonValue& topValue : topLevel) {
        const QJsonObject topObject = topValue.toObject();
        const int topId = nextId++;
        topEntries.append(qMakePair(topId, ST_NODE()));
        makeStButton(topEntries.last().second, topObject);

        const QJsonArray children = topObject.value(QLatin1String("items")).toArray();
        if (children.isEmpty())
            continue;
        NavList& childEntries = childrenOf(m_navMap, topId);
        for (const QJsonValue& childValue : children) {
            const QJsonObject childObject = childValue.toObject();
            const int childId = nextId++;
            childEntries.append(qMakePair(childId, ST_NODE()));
            makeStButton(childEntries.last().second, childObject);

            const QJsonArray grandchildren = childObject.value(QLatin1String("items")).toArray();
            if (grandchildren.isEmpty())
                continue;
            NavList& grandchildEntries = childrenOf(m_navMap, childId);
            for (const QJsonValue& grandchildValue : grandchildren) {
                grandchildEntries.append(qMakePair(nextId++, ST_NODE()));
                makeStButton(grandchildEntries.last().second, grandchildValue.toObject());
            }
        }
    }
}

// The entries under parentId as the JSON array that the navigation file
// holds for them. saveNavJson writes the same array as text directly.
QJsonArray CJsonOpt::getSaveItems(const QMap<int, QList<QPair<int, ST_NODE>>>& nav, int parentId)
{
    const NavList entries = nav.value(parentId, NavList());
    QJsonArray items;
    for (const QPair<int, ST_NODE>& entry : entries) {
        const ST_NODE& node = entry.second;
        // In the order QJsonObject keeps the members, so that each insert
        // appends.
        QJsonObject object;
        object.insert(QLatin1String("data"), node.data);
        object.insert(QLatin1String("icon"), node.icon);
        object.insert(QLatin1String("items"), getSaveItems(nav, entry.first));
        object.insert(QLatin1String("name"), node.name);
        object.insert(QLatin1String("opt"), node.opt);
        object.insert(QLatin1String("url"), node.url);
        object.insert(QLatin1String("used"), node.used);
        object.insert(QLatin1String("web"), node.web);
        object.insert(QLatin1String("webType"), node.webType);
        items.append(object);
    }
    return items;
}

bool CJsonOpt::saveNavJson(const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    QJsonObject configure;
    {
        QByteArray current;
        if (!readFileToRewrite(m_navJsonPath, current))
            return false;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(current, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            NAVCONFIG_LOG_PARSE_ERROR(parseError);
            return false;
        }
        configure = document.object().value(QLatin1String("configure")).toObject();
    }

    if (!isWritableTree(nav))
        return false;

    return replaceFileContent(m_navJsonPath, navigationFileText(configure, nav),
                              QIODevice::NotOpen);
}

bool CJsonOpt::saveJson(const QMap<QString, ST_NODE>& buttons,
                        const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    if (!saveButtonJson(buttons))
        return false;
    if (saveNavJson(nav))
        return true;
    // The navigation file keeps its old content; put the button group file
    // back to the object's own buttons.
    saveButtonJson(m_buttonMap);
    return false;
}
