// SPDX-License-Identifier: MIT
// navconf: shows, checks and edits the navigation and button group
// configuration of the installation it runs in, as a host does, through
// navconfig alone. It checks both files before every command, and no edit
// drops what the check finds without --force, which keeps the file's text
// beside it. Its command line is a shell's: GNU options, help, exit statuses
// that scripts test, findings in the form editors follow.

#include "ConfigFiles.h"
#include "FileCheck.h"

#include <CJsonOpt.h>
#include <navconfig_version.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QTextStream>

#include "ConfigFile_p.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace examples;

namespace {

using NavMap = QMap<int, QList<QPair<int, ST_NODE>>>;
using ButtonMap = QMap<QString, ST_NODE>;

// navconf's own words, in the interface's language; lupdate finds them by
// this name.
QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                  int n = -1)
{
    return Words().translate(context, source, disambiguation, n);
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Exit statuses: a command that could not do what it was asked, and a
// command line that is wrong whatever the files hold.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Beside a file that a forced edit saved although it loaded otherwise than
// written: its text as it was.
constexpr const char* kDroppedSuffix = ".dropped";

int fail(const QString& message)
{
    err() << "navconf: " << message << Qt::endl;
    return kFailed;
}

int usageError(const QString& message)
{
    err() << "navconf: " << message << Qt::endl;
    return kUsageError;
}

// A value as a JSON string: a quote, a backslash or a line break in it
// cannot be taken for the end of the value.
QString quoted(const QString& text)
{
    return navconf::jsonString(text);
}

// A button's key as it is, or quoted where it would not read as one word.
QString keyShown(const QString& key)
{
    const bool plain = !key.isEmpty() && quoted(key) == QLatin1Char('"') + key + QLatin1Char('"') &&
                       std::none_of(key.begin(), key.end(), [](QChar c) {
                           return c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char('"');
                       });
    return plain ? key : quoted(key);
}

// ----- check ------------------------------------------------------------

// What check finds in one file: its status, and where its bytes were read,
// every finding. A file past the library's limits parses, but loads
// nothing: its first error makes it a file that does not load.
struct Inspection
{
    QString name;
    QString path;
    FileStatus status;
    QList<navconf::Finding> findings;

    bool hasWarnings() const
    {
        return std::any_of(findings.begin(), findings.end(), [](const navconf::Finding& f) {
            return f.severity == navconf::Severity::Warning;
        });
    }
};

QString severityName(navconf::Severity severity)
{
    return severity == navconf::Severity::Error ? QStringLiteral("error")
                                                : QStringLiteral("warning");
}

// PATH:LINE:COLUMN: SEVERITY: MESSAGE, the line that compilers print and
// editors (vim's quickfix, VS Code's problem matchers, Emacs) follow.
QString findingLine(const QString& path, const navconf::Finding& finding)
{
    return QStringLiteral("%1:%2:%3: %4: %5")
        .arg(path)
        .arg(finding.line)
        .arg(finding.column)
        .arg(severityName(finding.severity), finding.message);
}

// Everything in language: the interface's for the text, English for the
// machine formats.
Inspection inspect(const QString& name, Language language)
{
    Inspection inspection;
    inspection.name = name;
    inspection.path = configDir().filePath(name);
    inspection.status = statusOf(name, language);
    if (!inspection.status.read)
        return inspection;
    QFile file(inspection.path);
    if (!file.open(QIODevice::ReadOnly))
        return inspection;
    inspection.findings = navconf::checkContent(
        file.readAll(),
        name == fileNames().at(0) ? navconf::FileKind::Buttons : navconf::FileKind::Navigation,
        language);
    for (const navconf::Finding& finding : inspection.findings) {
        if (finding.severity != navconf::Severity::Error)
            continue;
        inspection.status.loads = false;
        inspection.status.reason = Words(language)
                                       .translate("navconf", "%1 (line %2, column %3)")
                                       .arg(finding.message)
                                       .arg(finding.line)
                                       .arg(finding.column);
        break;
    }
    return inspection;
}

QList<Inspection> inspectBoth(Language language = Language::Interface)
{
    QList<Inspection> both;
    for (const QString& name : fileNames())
        both << inspect(name, language);
    return both;
}

// Says whether a file loads and, where it does, every place that loads
// otherwise than the file says. True where the file loads as written.
bool printCheck(const Inspection& file)
{
    if (!file.status.read) {
        out() << translate("navconf", "%1: %2").arg(file.name, file.status.reason) << "\n";
        return false;
    }
    if (file.findings.isEmpty()) {
        out() << translate("navconf", "%1: loads").arg(file.name) << "\n";
        return true;
    }
    if (!file.status.loads)
        out() << translate("navconf", "%1: does not load:").arg(file.name) << "\n";
    else
        out() << translate("navconf",
                           "%1: loads, but not as written in %n {place|places}:", nullptr,
                           int(file.findings.size()))
                     .arg(file.name)
              << "\n";
    for (const navconf::Finding& finding : file.findings)
        out() << findingLine(file.path, finding) << "\n";
    return false;
}

// The findings as a JSON array of objects, one a finding, for programs: a
// file that was not read at all is one error without a place.
QByteArray findingsAsJson(const QList<Inspection>& files)
{
    QJsonArray list;
    for (const Inspection& file : files) {
        if (!file.status.read) {
            list.append(
                QJsonObject{{"path", file.path},
                            {"line", QJsonValue::Null},
                            {"column", QJsonValue::Null},
                            {"severity", "error"},
                            {"message", file.status.reason},
                            {"loads-as", file.name == fileNames().at(0) ? "the default button"
                                                                        : "no entries"}});
            continue;
        }
        for (const navconf::Finding& finding : file.findings)
            list.append(
                QJsonObject{{"path", file.path},
                            {"line", finding.line},
                            {"column", finding.column},
                            {"severity", severityName(finding.severity)},
                            {"message", finding.message},
                            {"loads-as", finding.loadsAs.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                   : QJsonValue(finding.loadsAs)}});
    }
    return QJsonDocument(list).toJson();
}

// A file that is there but does not load would be replaced by what the
// library holds instead of it (nothing, or the default button): edits are
// refused until it is repaired, or --force is given.
QStringList filesAnEditWouldLose(const QList<Inspection>& files)
{
    QStringList broken;
    for (const Inspection& file : files) {
        if (file.status.exists && !file.status.loads)
            broken << translate("navconf", "%1: %2").arg(file.name, file.status.reason);
    }
    return broken;
}

// The findings as a SARIF 2.1.0 log, which CI systems and code review
// tools read; SARIF's columns count UTF-16 code units by default, as
// check's do.
QByteArray findingsAsSarif(const QList<Inspection>& files)
{
    QJsonArray results;
    const auto result = [&](const Inspection& file, const QString& level, const QString& message,
                            int line, int column) {
        QJsonObject location{
            {"artifactLocation", QJsonObject{{"uri", QUrl::fromLocalFile(file.path).toString()}}}};
        if (line > 0)
            location.insert("region", QJsonObject{{"startLine", line}, {"startColumn", column}});
        results.append(
            QJsonObject{{"level", level},
                        {"message", QJsonObject{{"text", message}}},
                        {"locations", QJsonArray{QJsonObject{{"physicalLocation", location}}}}});
    };
    for (const Inspection& file : files) {
        if (!file.status.read) {
            result(file, QStringLiteral("error"), file.status.reason, 0, 0);
            continue;
        }
        for (const navconf::Finding& finding : file.findings)
            result(file, severityName(finding.severity), finding.message, finding.line,
                   finding.column);
    }
    const QJsonObject driver{{"name", "navconf"},
                             {"version", QCoreApplication::applicationVersion()}};
    const QJsonObject run{{"tool", QJsonObject{{"driver", driver}}},
                          {"columnKind", "utf16CodeUnits"},
                          {"results", results}};
    return QJsonDocument(QJsonObject{{"version", "2.1.0"}, {"runs", QJsonArray{run}}}).toJson();
}

enum class Format { Text, Json, Sarif };

int check(Format format)
{
    // The machine formats are English whatever the locale, so that what a
    // script or a CI baseline compares does not change with the machine.
    const QList<Inspection> files =
        inspectBoth(format == Format::Text ? Language::Interface : Language::English);
    bool asWritten = true;
    for (const Inspection& file : files)
        asWritten = asWritten && file.status.read && file.findings.isEmpty();
    if (format != Format::Text) {
        const QByteArray text =
            format == Format::Json ? findingsAsJson(files) : findingsAsSarif(files);
        out() << text << (text.endsWith('\n') ? "" : "\n");
        return asWritten ? 0 : kFailed;
    }
    for (const Inspection& file : files)
        printCheck(file);
    const QStringList broken = filesAnEditWouldLose(files);
    if (!broken.isEmpty())
        out() << translate("navconf", "Edits and save are refused (they would replace what did "
                                      "not load; --force overrides):")
              << "\n  " << broken.join(QStringLiteral("\n  ")) << "\n";
    return asWritten ? 0 : kFailed;
}

// The library reports a missing file as the parse error of an empty text;
// right after its record, say what it is.
void sayWhichFilesAreMissing()
{
    for (const QString& name : fileNames()) {
        if (statusOf(name).exists)
            continue;
        err() << "navconf: "
              << (name == fileNames().at(0)
                      ? translate("navconf", "%1 does not exist in %2; the library starts from its "
                                             "default button instead")
                      : translate("navconf", "%1 does not exist in %2; the library starts with no "
                                             "entries instead"))
                     .arg(name, QDir::toNativeSeparators(configDir().path()))
              << Qt::endl;
    }
}

// One run of a command: the configuration as the library loaded it, what
// check found in each file just before, and whether --force was given.
struct Session
{
    CJsonOpt& config;
    QList<Inspection> files; // the button group file, the navigation file
    bool force;
};

// Which files a command saves.
enum Saves { kSavesNothing = 0, kSavesButtons = 1, kSavesNavigation = 2, kSavesBoth = 3 };

// ----- show -------------------------------------------------------------

void showButtons(CJsonOpt& config)
{
    out() << translate("navconf", "Button group (%1)")
                 .arg(configDir().filePath(QStringLiteral("ButtonGroupWidget.json")))
          << "\n";
    out() << "  separator: " << quoted(config.getSeparatorPath()) << "\n";
    const ButtonMap& buttons = config.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        const ST_NODE& b = it.value();
        out() << "  " << keyShown(it.key()) << ": " << quoted(b.name) << "\n"
              << "      used=" << b.used << " opt=" << b.opt << " web=" << b.web
              << " icon=" << quoted(b.icon) << " data=" << quoted(b.data)
              << " webData=" << quoted(b.webData) << "\n";
    }
}

void showEntries(const NavMap& nav, int parentId, int depth, QSet<int>& onPath)
{
    for (const auto& entry : nav.value(parentId)) {
        const ST_NODE& e = entry.second;
        out() << QString(2 * depth + 2, QLatin1Char(' ')) << "[" << entry.first << "] "
              << quoted(e.name);
        if (!e.icon.isEmpty())
            out() << "  icon=" << quoted(e.icon);
        if (!e.url.isEmpty())
            out() << "  url=" << quoted(e.url);
        if (!e.used)
            out() << "  " << translate("navconf", "(unused)");
        out() << "\n";
        if (onPath.contains(entry.first))
            continue;
        onPath.insert(entry.first);
        showEntries(nav, entry.first, depth + 1, onPath);
        onPath.remove(entry.first);
    }
}

// What check finds in a file that loads otherwise than written, on the
// error stream, so that what is shown is not taken for what the file says.
void warnOfFindings(const QList<Inspection>& files)
{
    for (const Inspection& file : files) {
        if (!file.status.loads || !file.hasWarnings())
            continue;
        for (const navconf::Finding& finding : file.findings)
            err() << findingLine(file.path, finding) << "\n";
        err() << "navconf: "
              << translate("navconf",
                           "%1 loads, but not as written in %n {place|places}; an edit that "
                           "saves it is refused without --force",
                           nullptr, int(file.findings.size()))
                     .arg(file.name)
              << Qt::endl;
    }
}

int show(Session& session)
{
    CJsonOpt& config = session.config;
    showButtons(config);
    out() << "\n"
          << translate("navconf", "Navigation (%1)")
                 .arg(configDir().filePath(QStringLiteral("NavigationWidget.json")))
          << "\n";
    if (config.getNavMap().value(-1).isEmpty())
        out() << "  " << translate("navconf", "(no entries)") << "\n";
    QSet<int> onPath{-1};
    showEntries(config.getNavMap(), -1, 0, onPath);
    bool allLoaded = true;
    for (const Inspection& file : session.files) {
        // A missing file was named as the configuration was loaded.
        if (!file.status.loads && file.status.exists)
            err() << "navconf: "
                  << translate("navconf", "%1 did not load: %2; what is shown for it is what "
                                          "the library holds instead")
                         .arg(file.name, file.status.reason)
                  << Qt::endl;
        allLoaded = allLoaded && file.status.loads;
    }
    warnOfFindings(session.files);
    return allLoaded ? 0 : kFailed;
}

// ----- fields -----------------------------------------------------------

bool parseInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

bool isNumberField(const QString& field)
{
    return field == QLatin1String("used") || field == QLatin1String("opt") ||
           field == QLatin1String("web");
}

// A value that an edit set, as the file now holds it: a number as a
// number, a text as a JSON string.
QString shownValue(const QString& field, const QString& value)
{
    int number = 0;
    return isNumberField(field) && parseInt(value, number) ? QString::number(number)
                                                           : quoted(value);
}

// Sets a field of a record by its JSON name; false with a message where the
// field is not one the file keeps or the value does not fit.
bool setField(ST_NODE& node, const QString& field, const QString& value, const QStringList& kept,
              QString& error)
{
    if (!kept.contains(field)) {
        error =
            translate("navconf", "unknown field \"%1\" (one of: %2)").arg(field, kept.join(", "));
        return false;
    }
    int* number = !isNumberField(field) ? nullptr
                  : field == "used"     ? &node.used
                  : field == "opt"      ? &node.opt
                                        : &node.web;
    if (number) {
        if (!parseInt(value, *number)) {
            error = translate("navconf", "field \"%1\" takes a whole number, not \"%2\"")
                        .arg(field, value);
            return false;
        }
        return true;
    }
    QString* text = field == "name"      ? &node.name
                    : field == "icon"    ? &node.icon
                    : field == "data"    ? &node.data
                    : field == "webData" ? &node.webData
                    : field == "webType" ? &node.webType
                                         : &node.url;
    *text = value;
    return true;
}

QStringList buttonFields()
{
    return {"name", "used", "opt", "icon", "web", "data", "webData"};
}

QStringList entryFields()
{
    return {"name", "used", "opt", "icon", "web", "data", "webType", "url"};
}

// ----- navigation edits -------------------------------------------------

// The list and index that hold the entry with this id, or nullptr.
QList<QPair<int, ST_NODE>>* findEntry(NavMap& nav, int id, int& index)
{
    for (auto it = nav.begin(); it != nav.end(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            if (it.value().at(i).first == id) {
                index = i;
                return &it.value();
            }
        }
    }
    return nullptr;
}

// The level of an entry: 1 for a top-level entry; 0 when it is not reached.
int levelOf(const NavMap& nav, int id)
{
    std::function<int(int, int)> search = [&](int parent, int level) -> int {
        if (level > 3)
            return 0;
        for (const auto& entry : nav.value(parent)) {
            if (entry.first == id)
                return level;
            if (const int found = search(entry.first, level + 1))
                return found;
        }
        return 0;
    };
    return search(-1, 1);
}

int nextFreeId(const NavMap& nav)
{
    int highest = -1;
    for (const auto& list : nav)
        for (const auto& entry : list)
            highest = std::max(highest, entry.first);
    return highest + 1;
}

void removeSubtree(NavMap& nav, int id)
{
    const auto children = nav.take(id);
    for (const auto& child : children)
        removeSubtree(nav, child.first);
}

// The edits that would drop what check found in a file that they save:
// refused, the findings printed.
int refuseDroppingFindings(Saves saves, const QList<Inspection>& files)
{
    QStringList refused;
    for (int i = 0; i < files.size(); ++i) {
        const Inspection& file = files.at(i);
        if (!(saves & (i == 0 ? kSavesButtons : kSavesNavigation)) || !file.hasWarnings())
            continue;
        for (const navconf::Finding& finding : file.findings)
            err() << findingLine(file.path, finding) << "\n";
        refused << file.name;
    }
    if (refused.isEmpty())
        return 0;
    QStringList copies;
    for (const QString& name : refused)
        copies << name + QLatin1String(kDroppedSuffix);
    return fail(translate("navconf", "refused: %1 loads otherwise than written (the lines above), "
                                     "and a save writes what loaded, dropping the rest; repair it, "
                                     "or give --force to save anyway and keep its text as it was "
                                     "in %2")
                    .arg(refused.join(translate("navconf", " and ")),
                         copies.join(translate("navconf", " and "))));
}

// A save that would replace a file that did not load, or drop what check
// found in one that it saves, is refused unless --force: true, the reason
// printed, where it is. Asked when the edit is about to be saved, so that
// a command line that is wrong is a usage error whatever the files hold.
bool saveRefused(const Session& session, Saves saves)
{
    if (session.force)
        return false;
    const QStringList broken = filesAnEditWouldLose(session.files);
    if (!broken.isEmpty()) {
        fail(translate("navconf", "refused: a save would replace a file that did not "
                                  "load; repair it or give --force:\n  %1")
                 .arg(broken.join(QStringLiteral("\n  "))));
        return true;
    }
    return refuseDroppingFindings(saves, session.files) != 0;
}

// Why a save of the file failed, as far as one can tell from outside.
QString whySaveFailed(const QString& name)
{
    const QString path = configDir().filePath(name);
    const QFileInfo info(path);
    const FileStatus status = statusOf(name);
    if (!info.exists()) {
        if (name == fileNames().at(1))
            return translate("navconf", "%1 does not exist; a save takes its \"configure\" from it")
                .arg(path);
        return translate("navconf", "the directory %1 does not take a new file")
            .arg(info.absolutePath());
    }
    if (!status.loads)
        return translate("navconf", "%1 %2").arg(path, status.reason);
    if (!info.isWritable())
        return translate("navconf", "%1 is not writable").arg(path);
    return translate("navconf",
                     "the write of %1 failed (a full disk, or a file the system keeps from "
                     "being changed)")
        .arg(path);
}

// Keeps the file's present text beside it, as the library keeps the text
// of a file that did not parse, before a forced save drops what check
// found in it; false, and nothing is to be saved, where no copy is kept.
bool keepWhatTheSaveDrops(const Inspection& file)
{
    if (!file.hasWarnings())
        return true;
    bool kept = false;
    // The library's own save, refused once the copy is made: the copy is
    // made as the library makes its copies (its owner's alone, never
    // written through a link), of the bytes under the save's lock.
    navconfig::saveFile(file.path, [&](navconfig::FileSave& save) -> std::optional<QByteArray> {
        if (save.current().kind == navconfig::FileState::Regular)
            kept = save.keepCopy(save.current().content, kDroppedSuffix);
        return std::nullopt;
    });
    if (kept)
        err() << "navconf: "
              << translate("navconf", "%1 saved with --force: its text as it was is kept in %2")
                     .arg(file.name, file.path + QLatin1String(kDroppedSuffix))
              << Qt::endl;
    else
        err() << "navconf: "
              << translate("navconf", "could not keep a copy of %1 in %2; nothing saved")
                     .arg(file.path, file.path + QLatin1String(kDroppedSuffix))
              << Qt::endl;
    return kept;
}

bool saveNav(Session& session)
{
    CJsonOpt& config = session.config;
    if (saveRefused(session, kSavesNavigation) || !keepWhatTheSaveDrops(session.files.at(1)))
        return false;
    if (config.saveNavJson(config.getNavMap()))
        return true;
    err() << "navconf: "
          << translate("navconf", "could not save: %1; the file is unchanged")
                 .arg(whySaveFailed(fileNames().at(1)))
          << Qt::endl;
    return false;
}

bool saveButtons(Session& session)
{
    CJsonOpt& config = session.config;
    if (saveRefused(session, kSavesButtons) || !keepWhatTheSaveDrops(session.files.at(0)))
        return false;
    if (config.saveButtonJson(config.getButtonMap()))
        return true;
    err() << "navconf: "
          << translate("navconf", "could not save: %1; the file is unchanged")
                 .arg(whySaveFailed(fileNames().at(0)))
          << Qt::endl;
    return false;
}

// The id that an entry will have from the next load on: its place in
// pre-order among the three levels that load.
int idAfterReload(const NavMap& nav, int id)
{
    int next = 0;
    std::function<int(int, int)> walk = [&](int parent, int level) -> int {
        for (const auto& entry : nav.value(parent)) {
            const int position = next++;
            if (entry.first == id)
                return position;
            if (level < 3) {
                if (const int found = walk(entry.first, level + 1); found >= 0)
                    return found;
            }
        }
        return -1;
    };
    return walk(-1, 1);
}

int parseId(const QString& text, int& id)
{
    if (!parseInt(text, id))
        return usageError(translate("navconf", "\"%1\" is not an entry id").arg(text));
    return 0;
}

int addEntry(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 2)
        return usageError(translate("navconf", "usage: %1  (PARENT-ID -1 for a top-level entry)")
                              .arg(QLatin1String("add-entry PARENT-ID NAME")));
    int parent = 0;
    if (const int status = parseId(args.at(0), parent))
        return status;
    NavMap& nav = config.getNavMap();
    if (parent != -1) {
        const int level = levelOf(nav, parent);
        if (level == 0)
            return fail(translate("navconf", "no entry with id %1").arg(parent));
        if (level >= 3)
            return fail(translate("navconf", "entry %1 is on the third level; entries below it are "
                                             "not loaded")
                            .arg(parent));
    }
    const int id = nextFreeId(nav);
    ST_NODE entry;
    entry.name = args.at(1);
    nav[parent].append(qMakePair(id, entry));
    if (!saveNav(session))
        return kFailed;
    out() << translate("navconf", "added entry %1 under %2").arg(idAfterReload(nav, id)).arg(parent)
          << "\n";
    return 0;
}

int removeEntry(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 1)
        return usageError(translate("navconf", "usage: %1").arg(QLatin1String("remove-entry ID")));
    int id = 0;
    if (const int status = parseId(args.at(0), id))
        return status;
    NavMap& nav = config.getNavMap();
    int index = 0;
    QList<QPair<int, ST_NODE>>* list = findEntry(nav, id, index);
    if (!list)
        return fail(translate("navconf", "no entry with id %1").arg(id));
    list->removeAt(index);
    removeSubtree(nav, id);
    if (!saveNav(session))
        return kFailed;
    out() << translate("navconf", "removed entry %1 and the entries below it; the entries after "
                                  "it have new ids")
                 .arg(id)
          << "\n";
    return 0;
}

int setEntry(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 3)
        return usageError(
            translate("navconf", "usage: %1").arg(QLatin1String("set-entry ID FIELD VALUE")));
    int id = 0;
    if (const int status = parseId(args.at(0), id))
        return status;
    int index = 0;
    QList<QPair<int, ST_NODE>>* list = findEntry(config.getNavMap(), id, index);
    if (!list)
        return fail(translate("navconf", "no entry with id %1").arg(id));
    QString error;
    if (!setField((*list)[index].second, args.at(1), args.at(2), entryFields(), error))
        return usageError(error);
    if (!saveNav(session))
        return kFailed;
    out() << translate("navconf", "entry %1: %2 = %3")
                 .arg(QString::number(id), args.at(1), shownValue(args.at(1), args.at(2)))
          << "\n";
    return 0;
}

// ----- button edits -----------------------------------------------------

int setButton(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 3)
        return usageError(
            translate("navconf", "usage: %1").arg(QLatin1String("set-button KEY FIELD VALUE")));
    ButtonMap& buttons = config.getButtonMap();
    if (!buttons.contains(args.at(0)))
        return fail(translate("navconf", "no button \"%1\"").arg(args.at(0)));
    QString error;
    if (!setField(buttons[args.at(0)], args.at(1), args.at(2), buttonFields(), error))
        return usageError(error);
    if (!saveButtons(session))
        return kFailed;
    out() << translate("navconf", "button %1: %2 = %3")
                 .arg(keyShown(args.at(0)), args.at(1), shownValue(args.at(1), args.at(2)))
          << "\n";
    return 0;
}

int addButton(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 2)
        return usageError(
            translate("navconf", "usage: %1").arg(QLatin1String("add-button KEY NAME")));
    const QString& key = args.at(0);
    if (key.isEmpty() || key == "separator")
        return usageError(translate("navconf", "\"%1\" cannot be a button key").arg(key));
    ButtonMap& buttons = config.getButtonMap();
    if (buttons.contains(key))
        return fail(translate("navconf", "a button \"%1\" exists already").arg(key));
    ST_NODE button;
    button.name = args.at(1);
    buttons.insert(key, button);
    if (!saveButtons(session))
        return kFailed;
    out() << translate("navconf", "added button %1").arg(keyShown(key)) << "\n";
    return 0;
}

int removeButton(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 1)
        return usageError(
            translate("navconf", "usage: %1").arg(QLatin1String("remove-button KEY")));
    if (!config.getButtonMap().remove(args.at(0)))
        return fail(translate("navconf", "no button \"%1\"").arg(args.at(0)));
    if (!saveButtons(session))
        return kFailed;
    out() << translate("navconf", "removed button %1").arg(keyShown(args.at(0))) << "\n";
    return 0;
}

int setSeparator(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (args.size() != 1)
        return usageError(
            translate("navconf", "usage: %1").arg(QLatin1String("set-separator PATH")));
    config.getSeparatorPath() = args.at(0);
    if (!saveButtons(session))
        return kFailed;
    out() << "separator = " << quoted(args.at(0)) << "\n";
    return 0;
}

// Saves both files in one call, as a host does after an editing session.
int saveAll(Session& session, const QStringList& args)
{
    CJsonOpt& config = session.config;
    if (!args.isEmpty())
        return usageError(translate("navconf", "usage: %1").arg(QLatin1String("save")));
    if (saveRefused(session, kSavesBoth) || !keepWhatTheSaveDrops(session.files.at(0)) ||
        !keepWhatTheSaveDrops(session.files.at(1)))
        return kFailed;
    if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
        return fail(translate("navconf", "could not save both files; the navigation file is "
                                         "unchanged and the "
                                         "button group file holds the loaded buttons"));
    out() << translate("navconf", "saved both files") << "\n";
    return 0;
}

struct Command
{
    const char* name;
    const char* arguments;
    const char* summary; // translated where it is shown
    std::function<int(Session&, const QStringList&)> run; // null for check and help
};

const QList<Command>& commands()
{
    static const QList<Command> table = {
        {"show", "",
         QT_TRANSLATE_NOOP("navconf",
                           "show the button group and the navigation tree with entry ids"),
         [](Session& s, const QStringList& args) {
             return args.isEmpty()
                        ? show(s)
                        : usageError(
                              translate("navconf", "usage: %1").arg(QLatin1String("navconf show")));
         }},
        {"check", "",
         QT_TRANSLATE_NOOP(
             "navconf",
             "say whether each file loads, and every place that loads otherwise than written "
             "(exit 1 where one does)"),
         nullptr},
        {"add-entry", "PARENT-ID NAME",
         QT_TRANSLATE_NOOP("navconf", "add an entry (PARENT-ID -1: top level)"), addEntry},
        {"remove-entry", "ID",
         QT_TRANSLATE_NOOP("navconf", "remove an entry and the entries below it"), removeEntry},
        {"set-entry", "ID FIELD VALUE",
         QT_TRANSLATE_NOOP("navconf", "set name, icon, data, url, webType, used, opt or web"),
         setEntry},
        {"add-button", "KEY NAME", QT_TRANSLATE_NOOP("navconf", "add a button"), addButton},
        {"remove-button", "KEY", QT_TRANSLATE_NOOP("navconf", "remove a button"), removeButton},
        {"set-button", "KEY FIELD VALUE",
         QT_TRANSLATE_NOOP("navconf", "set name, icon, data, webData, used, opt or web"),
         setButton},
        {"set-separator", "PATH", QT_TRANSLATE_NOOP("navconf", "set the separator path"),
         setSeparator},
        {"save", "", QT_TRANSLATE_NOOP("navconf", "write both files back as loaded"), saveAll},
        {"help", "[COMMAND]", QT_TRANSLATE_NOOP("navconf", "show this help, or a command's"),
         nullptr},
    };
    return table;
}

const Command* commandNamed(const QString& name)
{
    for (const Command& command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

struct Option
{
    const char* names;
    const char* summary; // translated where it is shown
};

// The options, as --help and the manual page list them.
const QList<Option>& options()
{
    static const QList<Option> table = {
        {"--force",
         QT_TRANSLATE_NOOP("navconf",
                           "edit and save even where a file does not load, replacing it, or loads "
                           "otherwise than written, keeping its text in FILE.dropped")},
        {"--format=FORMAT",
         QT_TRANSLATE_NOOP("navconf", "check's output: text (the default); json, a list of the "
                                      "findings; or sarif, a SARIF 2.1.0 log of them")},
        {"--json", QT_TRANSLATE_NOOP("navconf", "the same as --format=json")},
        {"--host-dir=DIR",
         QT_TRANSLATE_NOOP("navconf",
                           "the directory of the host's program: the files are where that host "
                           "finds them, in data/model two levels above it (by default, this "
                           "program's own directory)")},
        {"-h, --help", QT_TRANSLATE_NOOP("navconf", "show this help and exit")},
        {"-v, --version", QT_TRANSLATE_NOOP("navconf", "show the version and exit")},
    };
    return table;
}

QString helpText()
{
    QString text =
        translate("navconf", "Usage: %1")
            .arg(QLatin1String("navconf [OPTIONS] COMMAND [ARGUMENTS]")) +
        QStringLiteral("\n\n") +
        translate("navconf", "Shows and edits the navigation and button group configuration in %1.")
            .arg(QDir::toNativeSeparators(configDir().path())) +
        QStringLiteral("\n\n") + translate("navconf", "Commands:") + QStringLiteral("\n");
    for (const Command& command : commands())
        text += QStringLiteral("  %1%2\n      %3\n")
                    .arg(QLatin1String(command.name),
                         *command.arguments ? QLatin1Char(' ') + QLatin1String(command.arguments)
                                            : QString(),
                         translate("navconf", command.summary));
    text += QStringLiteral("\n") +
            translate("navconf", "Options (anywhere on the line; -- ends them):") +
            QStringLiteral("\n");
    for (const Option& option : options())
        text += QStringLiteral("  %1\n      %2\n")
                    .arg(QLatin1String(option.names), translate("navconf", option.summary));
    text +=
        QStringLiteral("\n") +
        translate(
            "navconf",
            "Every edit saves its file at once. Entry ids are positions: the entries are "
            "numbered\nfrom 0 in the order show lists them, afresh at every load, so an edit that "
            "adds\nor removes an entry renumbers the entries after it. While a file is there but "
            "does\nnot load, edits and save are refused, since they would replace it; --force "
            "edits\nanyway. An edit that would save a file that loads otherwise than written "
            "(what\ncheck reports: a misspelt member, an entry below the third level, an escape "
            "that\nJSON does not know) is refused as well, the findings printed; with --force "
            "the\nfile's text as it was is kept beside it, in FILE.dropped.\n");
    text +=
        QStringLiteral("\n") +
        translate(
            "navconf",
            "check prints each finding as PATH:LINE:COLUMN: error: MESSAGE where the file "
            "loads\nnothing, and PATH:LINE:COLUMN: warning: MESSAGE where it loads otherwise "
            "than\nwritten; lines and columns count from 1, columns in UTF-16 code units. With\n"
            "--format=json it prints a JSON array of objects with the members path, line,\n"
            "column, severity (\"error\" or \"warning\"), message and loads-as (what loads "
            "instead,\nor null); a file that could not be read has a null line and column. "
            "With\n--format=sarif it prints the same as a SARIF 2.1.0 log, for CI systems. "
            "The\nmessages follow the interface's language (LANGUAGE, LANG); the words error "
            "and\nwarning, and the JSON and SARIF output, stay English whatever the locale, for "
            "the\neditors and scripts that read them.\n");
    text +=
        QStringLiteral("\n") +
        translate(
            "navconf",
            "Exit status: 0 when the command did what it was asked; 1 when it could not (a "
            "file\nthat does not load, no such entry or button, a refused edit, a failed save, "
            "an\noutput that could not be written); 2 for a usage error (an unknown command or\n"
            "option, missing or extra arguments, a field or value that the command does not "
            "take).\n");
    return text;
}

// The command line as GNU programs read it: options anywhere, "--" ends
// them; an argument that begins with '-' and a digit is a number (the
// parent id -1), not an option.
struct CommandLine
{
    bool force = false;
    Format format = Format::Text;
    QString hostDir; // empty: the program's own
    bool help = false;
    bool version = false;
    QStringList arguments;
    QString error; // a usage error
};

CommandLine parseCommandLine(QStringList words)
{
    CommandLine line;
    words.removeFirst();
    bool optionsEnded = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const bool number = word.size() > 1 && word.at(1).isDigit();
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-") ||
            number) {
            line.arguments << word;
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--force")) {
            line.force = true;
        } else if (word == QLatin1String("--json")) {
            line.format = Format::Json;
        } else if (word == QLatin1String("--format") || word.startsWith("--format=")) {
            QString format;
            if (word.contains(QLatin1Char('=')))
                format = word.mid(word.indexOf(QLatin1Char('=')) + 1);
            else if (i + 1 < words.size())
                format = words.at(++i);
            else
                line.error = translate("navconf", "--format takes text, json or sarif");
            if (format == QLatin1String("json"))
                line.format = Format::Json;
            else if (format == QLatin1String("sarif"))
                line.format = Format::Sarif;
            else if (format == QLatin1String("text"))
                line.format = Format::Text;
            else if (line.error.isEmpty())
                line.error = translate("navconf",
                                       "unknown format \"%1\": --format takes text, json or sarif")
                                 .arg(format);
        } else if (word == QLatin1String("--host-dir") || word.startsWith("--host-dir=")) {
            if (word.contains(QLatin1Char('=')))
                line.hostDir = word.mid(word.indexOf(QLatin1Char('=')) + 1);
            else if (i + 1 < words.size())
                line.hostDir = words.at(++i);
            if (line.hostDir.isEmpty() && line.error.isEmpty())
                line.error = translate("navconf", "--host-dir takes a directory");
        } else if (word == QLatin1String("-h") || word == QLatin1String("--help") ||
                   word == QLatin1String("-?")) {
            line.help = true;
        } else if (word == QLatin1String("-v") || word == QLatin1String("--version")) {
            line.version = true;
        } else if (line.error.isEmpty()) {
            line.error = translate("navconf", "unknown option \"%1\"; see navconf help").arg(word);
        }
    }
    return line;
}

int help(const QStringList& args)
{
    if (args.isEmpty()) {
        out() << helpText();
        return 0;
    }
    const Command* command = args.size() == 1 ? commandNamed(args.at(0)) : nullptr;
    if (!command)
        return usageError(
            args.size() == 1
                ? translate("navconf", "unknown command \"%1\"; see navconf help").arg(args.at(0))
                : translate("navconf", "usage: %1").arg(QLatin1String("navconf help [COMMAND]")));
    out() << translate("navconf", "Usage: %1")
                 .arg(QStringLiteral("navconf [OPTIONS] ") + QLatin1String(command->name) +
                      (*command->arguments ? QLatin1Char(' ') + QLatin1String(command->arguments)
                                           : QString()))
          << "\n\n"
          << translate("navconf", command->summary) << "\n";
    return 0;
}

// Output that did not reach its file (a full disk, a closed pipe) is a
// failure, as it is for every program that writes to a shell.
int flushed(int status)
{
    out().flush();
    if (out().status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err() << "navconf: "
              << translate("navconf", "cannot write the output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)))
              << Qt::endl;
        return status == 0 ? kFailed : status;
    }
    return status;
}

int run()
{
    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    if (!line.error.isEmpty())
        return usageError(line.error);
    // Before anything asks where the files are: the library asks it too.
    if (!line.hostDir.isEmpty() && !setHostDir(*QCoreApplication::instance(), line.hostDir))
        return usageError(
            translate("navconf", "--host-dir: \"%1\" is no directory").arg(line.hostDir));
    if (line.help)
        return help({});
    if (line.version) {
        out() << "navconf " << QCoreApplication::applicationVersion() << "\n";
        return 0;
    }

    // Where data/model is missing the library's walk stops short of it (a
    // program in /usr/bin ends at /): say where the files would be.
    if (!hasHostConfigDir())
        err() << "navconf: warning: "
              << translate("navconf", "%1 does not exist; using %2")
                     .arg(QDir::toNativeSeparators(hostConfigPath()),
                          QDir::toNativeSeparators(configDir().path()))
              << Qt::endl;

    QStringList args = line.arguments;
    if (args.isEmpty()) {
        err() << helpText();
        return kUsageError;
    }
    const QString name = args.takeFirst();
    const Command* command = commandNamed(name);
    if (!command)
        return usageError(
            translate("navconf", "unknown command \"%1\"; see navconf help").arg(name));
    if (name == QLatin1String("help"))
        return help(args);
    if (name == QLatin1String("check"))
        return args.isEmpty()
                   ? check(line.format)
                   : usageError(
                         translate("navconf", "usage: %1").arg(QLatin1String("navconf check")));
    if (line.format != Format::Text)
        return usageError(translate("navconf", "only check takes --format"));

    const QList<Inspection> files = inspectBoth();
    CJsonOpt config;
    sayWhichFilesAreMissing();
    Session session{config, files, line.force};
    return command->run(session, args);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("navconf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NAVCONFIG_VERSION_STRING));
    installTranslations(app);
    return flushed(run());
}
