// SPDX-License-Identifier: MIT
#include "CJsonOpt.h"

#include "ConfigFile_p.h"
#include "file/PathWalk_p.h"
#include "FastRead_p.h"
#include "Fields_p.h"
#include "JsonText_p.h"

#include <CFileUtil.h>
#include <NuvLogger.h>

#include <log4cplus/loggingmacros.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1Char>
#include <QObject>

#include <algorithm>
#include <optional>
#include <utility>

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

using navconfig::childrenOf;
using navconfig::FileState;
using navconfig::NavList;
using navconfig::NavMap;

// A file that is missing, cannot be read, is too large or is no regular
// file gives no content, which then fails to parse like any other bad
// content.
QByteArray contentOf(FileState&& file)
{
    return file.kind == FileState::Regular ? std::move(file.content) : QByteArray();
}

QByteArray contentToLoad(const QString& path)
{
    return contentOf(navconfig::readFileState(path));
}

// The root object of the content's document, empty when the root is an
// array; parseError tells whether it parsed. The bytes are gone before the
// caller walks the document.
QJsonObject rootOf(QByteArray&& content, QJsonParseError& parseError)
{
    const QByteArray bytes = std::move(content);
    return QJsonDocument::fromJson(bytes, &parseError).object();
}

bool isBlank(const QByteArray& content)
{
    return std::all_of(content.cbegin(), content.cend(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

// A save replaces the button group file whole, so whatever it holds that the
// object never loaded would be gone: a content that does not parse, or one
// that parses where the object loaded nothing of it (its separator path is
// null then, as it is after any load that set none) and holds what the map
// being saved does not carry. That map may be the object's own or a copy of
// it (a host that edits a copy of what a failed load gave): either way the
// file's content is kept beside it first, and the save is refused where it
// cannot be. A spare copy is cheap; a lost file is not. Blank content holds
// nothing to keep.
bool keepUnloadedButtons(navconfig::FileSave& save, const QString& separatorPath,
                         const navconfig::ButtonMap& saved, const QByteArray& text)
{
    const FileState& current = save.current();
    if (current.kind != FileState::Regular || isBlank(current.content))
        return true;
    // A file that holds the new text already (a save that changed nothing)
    // loses nothing.
    if (current.content == text)
        return true;
    const bool loadedNothing = separatorPath.isNull();
    // Otherwise, where the object loaded the file, whether it parses is all
    // that counts, and the parse fills nothing.
    if (!loadedNothing &&
        navconfig::FastReader().checkParses(current.content) == navconfig::FastRead::Loaded)
        return true;
    QJsonParseError parseError;
    const QJsonObject root = QJsonDocument::fromJson(current.content, &parseError).object();
    bool unloaded = parseError.error != QJsonParseError::NoError;
    if (!unloaded && loadedNothing) {
        // What the load would have given: a separator path, or a button
        // that the map being saved does not hold.
        for (auto member = root.constBegin(); member != root.constEnd() && !unloaded; ++member)
            unloaded = member.key() == QLatin1String("separator")
                           ? !member.value().toString().isEmpty()
                           : !saved.contains(member.key());
    }
    return !unloaded || save.keepCopy(current.content, ".broken");
}

// saveButtonJson within a session.
bool saveButtons(const QString& path, const QString& separatorPath,
                 const navconfig::ButtonMap& buttons, navconfig::SaveSession& session)
{
    const std::optional<QByteArray> text =
        navconfig::buttonFileText(buttons, separatorPath, navconfig::kMaxFileSize);
    // A file that the next load would refuse is not written.
    if (!text || !navconfig::fitsLoadBudget(*text))
        return false;
    return navconfig::saveFile(
        path,
        [&](navconfig::FileSave& save) -> std::optional<QByteArray> {
            if (!keepUnloadedButtons(save, separatorPath, buttons, *text))
                return std::nullopt;
            return *text;
        },
        session);
}

// saveNavJson within a session: loaded is the object's own map.
// failedParse: the current file's parse error, for the caller to log.
bool saveNavigation(const QString& path, const NavMap& loaded, const NavMap& nav,
                    navconfig::SaveSession& session, std::optional<QJsonParseError>& failedParse)
{
    // The file must hold a document that parses; a missing one reads as
    // empty, which does not. Nothing is created, so a failed save leaves
    // nothing behind.
    return navconfig::saveFile(
        path,
        [&](navconfig::FileSave& save) -> std::optional<QByteArray> {
            const FileState& current = save.current();
            if (current.kind != FileState::Regular && current.kind != FileState::Missing)
                return std::nullopt;
            // "configure" and whether the file holds entries, in one pass.
            QJsonObject configure;
            bool holdsEntries = false;
            if (navconfig::FastReader().readConfigure(current.content, configure, holdsEntries) !=
                navconfig::FastRead::Loaded) {
                QJsonParseError parseError;
                const QJsonObject root =
                    QJsonDocument::fromJson(current.content, &parseError).object();
                if (parseError.error != QJsonParseError::NoError) {
                    failedParse = parseError;
                    return std::nullopt;
                }
                configure = root.value(QLatin1String("configure")).toObject();
                holdsEntries = !root.value(QLatin1String("items")).toArray().isEmpty();
            }
            // The object's own map holding no entry, as after a load that
            // failed, means it loaded nothing of the file: whichever map the
            // host saves (its own, or a copy of it with entries added), the
            // file's entries are kept beside it first.
            const bool keepEntries = loaded.isEmpty() && holdsEntries;
            if (keepEntries && !save.keepCopy(current.content, ".broken"))
                return std::nullopt;
            std::optional<QByteArray> text =
                navconfig::navigationFileText(configure, nav, navconfig::kMaxFileSize);
            if (text && !navconfig::fitsLoadBudget(*text))
                return std::nullopt;
            return text;
        },
        session);
}

} // namespace

CJsonOpt::CJsonOpt()
{
    // The walk to data/model stops only at a step that does not exist; a
    // host that changes its working directory later still saves where it
    // loaded from. A save creates a missing file only in data/model.
    bool isModelDir = false;
    navconfig::FileDescriptor modelDir;
    const QString dir = navconfig::configDirectory(
        QString::fromStdString(nuv_public::CFileUtil::getCurModuleDir()), isModelDir, &modelDir);
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');

    // One deadline for both files, which Qt's loader, reading again what
    // the fast reader cannot prove that Qt reads alike, shares; the
    // directory that the walk opened is where both are looked up.
    navconfig::LoadContext context;
    if (modelDir.isOpen())
        context.adoptDirectory(dir, std::move(modelDir));
    navconfig::FastReader reader;
    FileState buttons =
        navconfig::readFileState(prefix + QLatin1String("ButtonGroupWidget.json"), context);
    m_btnJsonPath = navconfig::taggedPath(prefix + QLatin1String("ButtonGroupWidget.json"), buttons,
                                          isModelDir);
    if (reader.readButtonFile(contentOf(std::move(buttons)), m_separatorPath, m_buttonMap) !=
        navconfig::FastRead::Loaded)
        readBtnJson(navconfig::withDeadline(m_btnJsonPath, context.deadline()));
    FileState entries =
        navconfig::readFileState(prefix + QLatin1String("NavigationWidget.json"), context);
    m_navJsonPath =
        navconfig::taggedPath(prefix + QLatin1String("NavigationWidget.json"), entries, isModelDir);
    if (reader.readNavigationFile(contentOf(std::move(entries)), m_navMap) !=
        navconfig::FastRead::Loaded)
        readNavJson(navconfig::withDeadline(m_navJsonPath, context.deadline()));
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
    navconfig::readFields(node, object);
}

void CJsonOpt::onFirst()
{
    if (!m_buttonMap.isEmpty())
        return;

    // One "1" per top-level entry, joined with commas. Built as one string:
    // a list of a string per entry would cost six times as much memory as
    // the entries themselves for a tree of millions. Without entries it is
    // null, as the join of an empty list is.
    const int topLevelCount = int(m_navMap.value(-1, NavList()).size());
    QString data;
    const int textSize = 2 * topLevelCount;
    if (topLevelCount > 0)
        data.reserve(textSize);
    for (int i = 0; i < topLevelCount; ++i)
        data.append(i == 0 ? QLatin1String("1") : QLatin1String(",1"));

    ST_NODE button;
    button.name = QObject::tr("自定义项目");
    button.opt = 2;
    button.data = data;
    m_buttonMap.insert(QLatin1String("m_button1"), button);
}

void CJsonOpt::readBtnJson(const QString& path)
{
    QJsonParseError parseError;
    const QJsonObject root = rootOf(contentToLoad(path), parseError);
    if (parseError.error != QJsonParseError::NoError) {
        NAVCONFIG_LOG_PARSE_ERROR(parseError);
        return;
    }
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
    navconfig::SaveSession session;
    return saveButtons(m_btnJsonPath, m_separatorPath, buttons, session);
}

void CJsonOpt::readNavJson(const QString& path)
{
    QJsonParseError parseError;
    const QJsonObject root = rootOf(contentToLoad(path), parseError);
    if (parseError.error != QJsonParseError::NoError) {
        NAVCONFIG_LOG_PARSE_ERROR(parseError);
        return;
    }
    const QJsonValue items = root.value(QLatin1String("items"));
    if (items.isUndefined())
        return;
    const QJsonArray topLevel = items.toArray();
    if (topLevel.isEmpty())
        return;

    // Three levels are read, as one "items" array each. Ids are handed out
    // in pre-order, and every entry is filled where it lies in its parent's
    // list.
    int nextId = 0;
    const auto readLevel = [this, &nextId](const auto& readBelow, int parentId,
                                           const QJsonArray& entries, int levelsLeft) -> void {
        NavList& list = childrenOf(m_navMap, parentId, int(entries.size()));
        // auto: Qt 6's QJsonArray hands out references, Qt 5's values.
        for (const auto& value : entries) {
            const QJsonObject object = value.toObject();
            const int id = nextId++;
            list.append(qMakePair(id, ST_NODE()));
            makeStButton(list.last().second, object);
            if (levelsLeft == 1)
                continue;
            const QJsonArray children = object.value(QLatin1String("items")).toArray();
            if (!children.isEmpty())
                readBelow(readBelow, id, children, levelsLeft - 1);
        }
    };
    readLevel(readLevel, -1, topLevel, 3);
}

// The entries under parentId as the JSON array that the navigation file
// holds for them. saveNavJson writes the same array as text directly.
QJsonArray CJsonOpt::getSaveItems(const QMap<int, QList<QPair<int, ST_NODE>>>& nav, int parentId)
{
    const NavList entries = nav.value(parentId, NavList());
    QJsonArray items;
    for (const QPair<int, ST_NODE>& entry : entries) {
        const ST_NODE& node = entry.second;
        QJsonObject object;
        for (int i = 0; i < navconfig::kFieldCount; ++i) {
            const navconfig::Field& field = navconfig::kFields[i];
            if (!field.keptBy(navconfig::ConfigFileKind::Navigation))
                continue;
            if (i == navconfig::kItemsBeforeField)
                object.insert(QLatin1String("items"), getSaveItems(nav, entry.first));
            const QLatin1String name(field.name.data(), int(field.name.size()));
            if (field.text)
                object.insert(name, node.*field.text);
            else
                object.insert(name, node.*field.number);
        }
        items.append(object);
    }
    return items;
}

bool CJsonOpt::saveNavJson(const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    navconfig::SaveSession session;
    std::optional<QJsonParseError> failedParse;
    const bool saved = saveNavigation(m_navJsonPath, m_navMap, nav, session, failedParse);
    if (failedParse)
        NAVCONFIG_LOG_PARSE_ERROR(*failedParse);
    return saved;
}

bool CJsonOpt::saveJson(const QMap<QString, ST_NODE>& buttons,
                        const QMap<int, QList<QPair<int, ST_NODE>>>& nav)
{
    // One deadline for both files, and the new button group file held
    // locked until the navigation file is done, so that no load sees the
    // one without the other.
    navconfig::SaveSession session(true);
    if (!saveButtons(m_btnJsonPath, m_separatorPath, buttons, session))
        return false;
    std::optional<QJsonParseError> failedParse;
    if (saveNavigation(m_navJsonPath, m_navMap, nav, session, failedParse))
        return true;
    if (failedParse)
        NAVCONFIG_LOG_PARSE_ERROR(*failedParse);
    // The navigation file keeps its old content; the button group file gets
    // back the file it replaced (kept at a temporary name: an exchange of
    // names, no write), or the bytes it held before where it was written in
    // place, or goes where this save created it.
    navconfig::undoLastSave(session);
    return false;
}
