// SPDX-License-Identifier: MIT
// navconf: shows and edits the navigation and button group configuration of
// the installation it runs in, as a host does, through navconfig alone.

#include "ConfigFiles.h"
#include "FileCheck.h"

#include <CJsonOpt.h>
#include <navconfig_version.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace examples;

namespace {

using NavMap = QMap<int, QList<QPair<int, ST_NODE>>>;
using ButtonMap = QMap<QString, ST_NODE>;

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

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// ----- check ------------------------------------------------------------

// Says whether a file loads and, where it does, every place that loads
// otherwise than the file says, as PATH:LINE:COLUMN: lines that editors
// follow. True where the file loads as written.
bool checkFile(const QString& name)
{
    const FileStatus status = statusOf(name);
    if (!status.loads) {
        out() << name << ": " << status.reason << "\n";
        return false;
    }
    const QString path = configDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out() << name << ": cannot be read: " << file.errorString() << " (" << path << ")\n";
        return false;
    }
    const QByteArray content = file.readAll();
    const QList<navconf::Finding> findings = name == fileNames().at(0)
                                                 ? navconf::readButtonFile(content).findings
                                                 : navconf::readNavigationFile(content).findings;
    if (findings.isEmpty()) {
        out() << name << ": loads\n";
        return true;
    }
    out() << name << ": loads, but not as written in " << findings.size()
          << (findings.size() == 1 ? " place" : " places") << ":\n";
    for (const navconf::Finding& finding : findings)
        out() << path << ":" << finding.line << ":" << finding.column << ": " << finding.message
              << "\n";
    return false;
}

// A file that is there but does not load would be replaced by what the
// library holds instead of it (nothing, or the default button): edits are
// refused until it is repaired, or --force is given.
QStringList filesAnEditWouldLose()
{
    QStringList broken;
    for (const QString& name : fileNames()) {
        const FileStatus status = statusOf(name);
        if (status.exists && !status.loads)
            broken << name + QStringLiteral(": ") + status.reason;
    }
    return broken;
}

int check()
{
    const bool buttons = checkFile(fileNames().at(0));
    const bool nav = checkFile(fileNames().at(1));
    const QStringList broken = filesAnEditWouldLose();
    if (!broken.isEmpty())
        out() << "Edits and save are refused (they would replace what did not load; --force "
                 "overrides):\n  "
              << broken.join(QStringLiteral("\n  ")) << "\n";
    return buttons && nav ? 0 : 1;
}

// The library reports a missing file as the parse error of an empty text;
// right after its record, say what it is.
void sayWhichFilesAreMissing()
{
    for (const QString& name : fileNames()) {
        if (statusOf(name).exists)
            continue;
        err() << "navconf: " << name << " does not exist in "
              << QDir::toNativeSeparators(configDir().path())
              << (name == fileNames().at(0) ? "; the library starts from its default button instead"
                                            : "; the library starts with no entries instead")
              << Qt::endl;
    }
}

// ----- show -------------------------------------------------------------

void showButtons(CJsonOpt& config)
{
    out() << "Button group (" << configDir().filePath(QStringLiteral("ButtonGroupWidget.json"))
          << ")\n";
    out() << "  separator: " << quoted(config.getSeparatorPath()) << "\n";
    const ButtonMap& buttons = config.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        const ST_NODE& b = it.value();
        out() << "  " << it.key() << ": " << b.name << "\n"
              << "      used=" << b.used << " opt=" << b.opt << " web=" << b.web
              << " icon=" << quoted(b.icon) << " data=" << quoted(b.data)
              << " webData=" << quoted(b.webData) << "\n";
    }
}

void showEntries(const NavMap& nav, int parentId, int depth, QSet<int>& onPath)
{
    for (const auto& entry : nav.value(parentId)) {
        const ST_NODE& e = entry.second;
        out() << QString(2 * depth + 2, QLatin1Char(' ')) << "[" << entry.first << "] " << e.name;
        if (!e.icon.isEmpty())
            out() << "  icon=" << e.icon;
        if (!e.url.isEmpty())
            out() << "  url=" << e.url;
        if (!e.used)
            out() << "  (unused)";
        out() << "\n";
        if (onPath.contains(entry.first))
            continue;
        onPath.insert(entry.first);
        showEntries(nav, entry.first, depth + 1, onPath);
        onPath.remove(entry.first);
    }
}

int show(CJsonOpt& config)
{
    showButtons(config);
    out() << "\nNavigation (" << configDir().filePath(QStringLiteral("NavigationWidget.json"))
          << ")\n";
    if (config.getNavMap().value(-1).isEmpty())
        out() << "  (no entries)\n";
    QSet<int> onPath{-1};
    showEntries(config.getNavMap(), -1, 0, onPath);
    bool allLoaded = true;
    for (const QString& name : fileNames()) {
        const FileStatus status = statusOf(name);
        // A missing file was named as the configuration was loaded.
        if (!status.loads && status.exists)
            err() << "navconf: " << name << " did not load: " << status.reason
                  << "; what is shown for it is what the library holds instead" << Qt::endl;
        allLoaded = allLoaded && status.loads;
    }
    return allLoaded ? 0 : kFailed;
}

// ----- fields -----------------------------------------------------------

bool parseInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Sets a field of a record by its JSON name; false with a message where the
// field is not one the file keeps or the value does not fit.
bool setField(ST_NODE& node, const QString& field, const QString& value, const QStringList& kept,
              QString& error)
{
    if (!kept.contains(field)) {
        error = QStringLiteral("unknown field \"%1\" (one of: %2)").arg(field, kept.join(", "));
        return false;
    }
    int* number = field == "used"  ? &node.used
                  : field == "opt" ? &node.opt
                  : field == "web" ? &node.web
                                   : nullptr;
    if (number) {
        if (!parseInt(value, *number)) {
            error =
                QStringLiteral("field \"%1\" takes a whole number, not \"%2\"").arg(field, value);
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

// Why a save of the file failed, as far as one can tell from outside.
QString whySaveFailed(const QString& name)
{
    const QString path = configDir().filePath(name);
    const QFileInfo info(path);
    const FileStatus status = statusOf(name);
    if (!info.exists()) {
        if (name == fileNames().at(1))
            return QStringLiteral("%1 does not exist; a save takes its \"configure\" from it")
                .arg(path);
        return QStringLiteral("the directory %1 does not take a new file").arg(info.absolutePath());
    }
    if (!status.loads)
        return QStringLiteral("%1 %2").arg(path, status.reason);
    if (!info.isWritable())
        return QStringLiteral("%1 is not writable").arg(path);
    return QStringLiteral("the write of %1 failed (a full disk, or a file the system keeps from "
                          "being changed)")
        .arg(path);
}

bool saveNav(CJsonOpt& config)
{
    if (config.saveNavJson(config.getNavMap()))
        return true;
    err() << "navconf: could not save: " << whySaveFailed(fileNames().at(1))
          << "; the file is unchanged" << Qt::endl;
    return false;
}

bool saveButtons(CJsonOpt& config)
{
    if (config.saveButtonJson(config.getButtonMap()))
        return true;
    err() << "navconf: could not save: " << whySaveFailed(fileNames().at(0))
          << "; the file is unchanged" << Qt::endl;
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
        return usageError(QStringLiteral("\"%1\" is not an entry id").arg(text));
    return 0;
}

int addEntry(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 2)
        return usageError("usage: add-entry PARENT-ID NAME  (PARENT-ID -1 for a top-level entry)");
    int parent = 0;
    if (const int status = parseId(args.at(0), parent))
        return status;
    NavMap& nav = config.getNavMap();
    if (parent != -1) {
        const int level = levelOf(nav, parent);
        if (level == 0)
            return fail(QStringLiteral("no entry with id %1").arg(parent));
        if (level >= 3)
            return fail(QStringLiteral("entry %1 is on the third level; entries below it are "
                                       "not loaded")
                            .arg(parent));
    }
    const int id = nextFreeId(nav);
    ST_NODE entry;
    entry.name = args.at(1);
    nav[parent].append(qMakePair(id, entry));
    if (!saveNav(config))
        return kFailed;
    out() << "added entry " << idAfterReload(nav, id) << " under " << parent << "\n";
    return 0;
}

int removeEntry(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 1)
        return usageError("usage: remove-entry ID");
    int id = 0;
    if (const int status = parseId(args.at(0), id))
        return status;
    NavMap& nav = config.getNavMap();
    int index = 0;
    QList<QPair<int, ST_NODE>>* list = findEntry(nav, id, index);
    if (!list)
        return fail(QStringLiteral("no entry with id %1").arg(id));
    list->removeAt(index);
    removeSubtree(nav, id);
    if (!saveNav(config))
        return kFailed;
    out() << "removed entry " << id
          << " and the entries below it; the entries after it have new ids\n";
    return 0;
}

int setEntry(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 3)
        return usageError("usage: set-entry ID FIELD VALUE");
    int id = 0;
    if (const int status = parseId(args.at(0), id))
        return status;
    int index = 0;
    QList<QPair<int, ST_NODE>>* list = findEntry(config.getNavMap(), id, index);
    if (!list)
        return fail(QStringLiteral("no entry with id %1").arg(id));
    QString error;
    if (!setField((*list)[index].second, args.at(1), args.at(2), entryFields(), error))
        return usageError(error);
    if (!saveNav(config))
        return kFailed;
    out() << "entry " << id << ": " << args.at(1) << " = " << quoted(args.at(2)) << "\n";
    return 0;
}

// ----- button edits -----------------------------------------------------

int setButton(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 3)
        return usageError("usage: set-button KEY FIELD VALUE");
    ButtonMap& buttons = config.getButtonMap();
    if (!buttons.contains(args.at(0)))
        return fail(QStringLiteral("no button \"%1\"").arg(args.at(0)));
    QString error;
    if (!setField(buttons[args.at(0)], args.at(1), args.at(2), buttonFields(), error))
        return usageError(error);
    if (!saveButtons(config))
        return kFailed;
    out() << "button " << args.at(0) << ": " << args.at(1) << " = " << quoted(args.at(2)) << "\n";
    return 0;
}

int addButton(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 2)
        return usageError("usage: add-button KEY NAME");
    const QString& key = args.at(0);
    if (key.isEmpty() || key == "separator")
        return usageError(QStringLiteral("\"%1\" cannot be a button key").arg(key));
    ButtonMap& buttons = config.getButtonMap();
    if (buttons.contains(key))
        return fail(QStringLiteral("a button \"%1\" exists already").arg(key));
    ST_NODE button;
    button.name = args.at(1);
    buttons.insert(key, button);
    if (!saveButtons(config))
        return kFailed;
    out() << "added button " << key << "\n";
    return 0;
}

int removeButton(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 1)
        return usageError("usage: remove-button KEY");
    if (!config.getButtonMap().remove(args.at(0)))
        return fail(QStringLiteral("no button \"%1\"").arg(args.at(0)));
    if (!saveButtons(config))
        return kFailed;
    out() << "removed button " << args.at(0) << "\n";
    return 0;
}

int setSeparator(CJsonOpt& config, const QStringList& args)
{
    if (args.size() != 1)
        return usageError("usage: set-separator PATH");
    config.getSeparatorPath() = args.at(0);
    if (!saveButtons(config))
        return kFailed;
    out() << "separator = " << quoted(args.at(0)) << "\n";
    return 0;
}

// Saves both files in one call, as a host does after an editing session.
int saveAll(CJsonOpt& config, const QStringList& args)
{
    if (!args.isEmpty())
        return usageError("usage: save");
    if (!config.saveJson(config.getButtonMap(), config.getNavMap()))
        return fail("could not save both files; the navigation file is unchanged and the "
                    "button group file holds the loaded buttons");
    out() << "saved both files\n";
    return 0;
}

struct Command
{
    const char* name;
    const char* summary;
    std::function<int(CJsonOpt&, const QStringList&)> run;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("navconf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NAVCONFIG_VERSION_STRING));
    installTranslations(app);

    // Read-only commands take no arguments.
    const auto readOnly = [](const char* usage, const std::function<int(CJsonOpt&)>& run) {
        return [usage, run](CJsonOpt& config, const QStringList& args) {
            return args.isEmpty() ? run(config)
                                  : usageError(QStringLiteral("usage: %1").arg(usage));
        };
    };
    const QList<Command> commands = {
        {"show", "show the button group and the navigation tree with entry ids",
         readOnly("show", [](CJsonOpt& c) { return show(c); })},
        {"check",
         "say whether each file loads, and every place that loads otherwise than written "
         "(exit 1 where one does)",
         nullptr},
        {"add-entry", "PARENT-ID NAME: add an entry (PARENT-ID -1: top level)", addEntry},
        {"remove-entry", "ID: remove an entry and the entries below it", removeEntry},
        {"set-entry", "ID FIELD VALUE: set name, icon, data, url, webType, used, opt or web",
         setEntry},
        {"add-button", "KEY NAME: add a button", addButton},
        {"remove-button", "KEY: remove a button", removeButton},
        {"set-button", "KEY FIELD VALUE: set name, icon, data, webData, used, opt or web",
         setButton},
        {"set-separator", "PATH: set the separator path", setSeparator},
        {"save", "write both files back as loaded", saveAll},
    };

    QString description =
        QStringLiteral(
            "Shows and edits the navigation and button group configuration in %1.\n\nCommands:\n")
            .arg(QDir::toNativeSeparators(configDir().path()));
    for (const Command& command : commands)
        description += QStringLiteral("  %1  %2\n").arg(command.name, -14).arg(command.summary);
    description += QStringLiteral(
        "\nEvery edit saves its file at once. Entry ids are positions: the entries are "
        "numbered\nfrom 0 in the order show lists them, afresh at every load, so an edit that "
        "adds\nor removes an entry renumbers the entries after it. While a file is there but "
        "does\nnot load, edits and save are refused, since they would replace it; --force "
        "edits\nanyway.\n"
        "\nExit status: 0 when the command did what it was asked; 1 when it could not (a "
        "file\nthat does not load, no such entry or button, a refused edit, a failed save); 2 "
        "for a\nusage error (an unknown command or option, missing or extra arguments, a "
        "field or\nvalue that the command does not take).\n");

    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Edit even where a file does not load, "
                                                  "replacing it."));
    parser.addOption(force);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("what to do"));
    parser.addPositionalArgument(QStringLiteral("arguments"), QStringLiteral("its arguments"),
                                 QStringLiteral("[arguments...]"));
    // Entry ids such as -1 are arguments, not options.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText() + QStringLiteral(" See --help."));
    // Help and version: printed, and the program ends here.
    parser.process(app);

    // Where data/model is missing the library's walk stops short of it (a
    // program in /usr/bin ends at /): say where the files would be.
    QDir expected(QCoreApplication::applicationDirPath());
    expected.cdUp();
    expected.cdUp();
    if (!QFileInfo(expected.filePath(QStringLiteral("data/model"))).isDir())
        err() << "navconf: warning: "
              << QDir::toNativeSeparators(expected.filePath(QStringLiteral("data/model")))
              << " does not exist; using " << QDir::toNativeSeparators(configDir().path())
              << Qt::endl;

    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err() << parser.helpText();
        return kUsageError;
    }
    const QString name = args.takeFirst();
    for (const Command& command : commands) {
        if (name != QLatin1String(command.name))
            continue;
        if (!command.run)
            return args.isEmpty() ? check() : usageError(QStringLiteral("usage: check"));
        const bool edits = name != QLatin1String("show");
        if (edits && !parser.isSet(force)) {
            const QStringList broken = filesAnEditWouldLose();
            if (!broken.isEmpty())
                return fail(QStringLiteral("refused: a save would replace a file that did not "
                                           "load; repair it or give --force:\n  %1")
                                .arg(broken.join(QStringLiteral("\n  "))));
        }
        CJsonOpt config;
        sayWhichFilesAreMissing();
        return command.run(config, args);
    }
    return usageError(QStringLiteral("unknown command \"%1\"; see --help").arg(name));
}
