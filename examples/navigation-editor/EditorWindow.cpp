// SPDX-License-Identifier: MIT
#include "EditorWindow.h"

#include "ConfigFiles.h"
#include "NavigationTree.h"

#include <navconfig_version.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidgetItemIterator>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <functional>
#include <tuple>

// Shows the navigation entries and buttons read through CJsonOpt as a tree, a row of buttons and
// one shared form, and writes them back on save. While the window is open the working copy is the
// tree's items together with m_buttons and m_separator; m_config gets it back in save(). An edit
// notes selection(), changes the working copy, then calls record(), which diffs it against
// m_recorded and pushes an EditCommand. Undo and redo patch a copy of m_recorded and hand it to
// restore(), which updates the widgets. Apart from that, m_read holds the bytes of each file as
// last loaded or saved, so that changes made by other programs can be told from the window's own.
Q_DECLARE_METATYPE(ST_NODE)

namespace {

using NavMap = QMap<int, QList<QPair<int, ST_NODE>>>;

// Both names serve as file names below m_modelDir and as text in labels and messages.
const QString kButtonFile = QStringLiteral("ButtonGroupWidget.json");
const QString kNavFile = QStringLiteral("NavigationWidget.json");

// The whole record travels in the item, under column 0's user role. What comes back is a copy: a
// change to it needs setNodeOf() to take effect. An item without a record gives a default ST_NODE.
ST_NODE nodeOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).value<ST_NODE>();
}

// Stores the record without touching the texts, icon or colour that the item shows, so callers
// follow it with refreshItem().
void setNodeOf(QTreeWidgetItem* item, const ST_NODE& node)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(node));
}

// Made without a parent; the layout that takes the field gives it one. The object name matters
// beyond lookup: storeForm() cuts its last four characters to name the edited field, so a form
// field's name has to end in "Edit".
QLineEdit* lineEdit(const QString& objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    return edit;
}

// A banner in the palette's colours for notes, which stand out from the
// window on a light palette and a dark one alike.
void bannerLook(QWidget* banner)
{
    // A child widget leaves its background to its parent unless told to fill it, and the role set
    // next would not show.
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::ToolTipBase);
    banner->setForegroundRole(QPalette::ToolTipText);
}

// The full int range matters because a spin box clamps what it is given. With the default range of
// 0 to 99 a loaded 100 would show as 99, and the next edit of another field would store that 99,
// since storeForm() copies the whole form.
QSpinBox* numberEdit(const QString& objectName)
{
    auto* edit = new QSpinBox;
    edit->setObjectName(objectName);
    edit->setRange(INT_MIN, INT_MAX);
    return edit;
}

// The entries of a navigation map in pre-order, down to the levels that
// load.
QVector<editor::Row> rowsOf(const NavMap& nav)
{
    QVector<editor::Row> rows;
    // The map lists, under a parent's id, its children as pairs of id and record. An id without a
    // list gives an empty one, which ends that branch. The level limit also ends the walk if ids
    // in the map should form a loop.
    std::function<void(int, int)> walk = [&](int id, int level) {
        for (const auto& entry : nav.value(id)) {
            rows.append({level, entry.second});
            if (level < NavigationTree::kLevelsThatLoad)
                walk(entry.first, level + 1);
        }
    };
    // Top-level entries are listed under -1, as navigationMap() writes them. With -1: (0, A), (1,
    // B) and 0: (2, C) the rows are A at level 1, C at level 2, B at level 1.
    walk(-1, 1);
    return rows;
}

// One edit: what it changed. The edit is made before the command is
// pushed, so the push's redo has nothing to do; undo and redo work on the
// state that the top of the stack leaves, which the window keeps.
class EditCommand : public QUndoCommand
{
public:
    // Takes the patch and both selections by value and moves them in. An empty mergeKey keeps the
    // edit a step of its own.
    EditCommand(const QString& text, EditorWindow* window, editor::Patch patch,
                EditorWindow::Selection selectedBefore, EditorWindow::Selection selectedAfter,
                QString mergeKey)
        : QUndoCommand(text)
        , m_window(window)
        , m_patch(std::move(patch))
        , m_selectedBefore(std::move(selectedBefore))
        , m_selectedAfter(std::move(selectedAfter))
        , m_mergeKey(std::move(mergeKey))
    { }

    // An id of -1 tells the undo stack not to try merging. All commands with a key share the id 1,
    // so mergeWith() still has to compare the keys.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }

    // Called while the window still records the state before next.
    bool mergeWith(const QUndoCommand* other) override
    {
        // The stack offers a command for merging when the ids are equal, and record() pushes
        // commands of this class, so the cast holds.
        const auto* next = static_cast<const EditCommand*>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        // Two patches become one by way of full states. If the name went from "A" to "Ab" and now
        // to "Abc", the recorded state holds "Ab": reverting this patch gives "A", applying the
        // next one gives "Abc", and the diff of the two is the joined step.
        EditorWindow::State before = m_window->recorded();
        editor::revert(before, m_patch);
        EditorWindow::State after = m_window->recorded();
        editor::apply(after, next->m_patch);
        m_patch = editor::diff(before, after);
        // The selection before stays that of the first edit, so one undo of the joined step
        // returns to where the typing began.
        m_selectedAfter = next->m_selectedAfter;
        // Typed and typed away again: no step at all.
        setObsolete(m_patch.isEmpty());
        // True hands the newer edit over to this command, and the stack then deletes the newer
        // one.
        return true;
    }

    void undo() override
    {
        // The patch fits one state, the one right after this edit. The stack undoes in reverse
        // order, so that is the state recorded when the call comes. Work is done on a copy;
        // restore() makes it the recorded one.
        EditorWindow::State state = m_window->recorded();
        editor::revert(state, m_patch);
        m_window->restore(state, m_selectedBefore);
    }

    void redo() override
    {
        // Pushing a command calls redo() at once. That first call just clears the flag; later
        // ones, after an undo, apply the patch.
        if (m_made) {
            m_made = false;
            return;
        }
        EditorWindow::State state = m_window->recorded();
        editor::apply(state, m_patch);
        m_window->restore(state, m_selectedAfter);
    }

private:
    // Not owned. The stack that holds the commands is a child of this window, so no command
    // outlives the window's base object.
    EditorWindow* m_window;
    editor::Patch m_patch;
    // Selections are kept as index paths and button keys, not as item pointers: restore() may
    // refill the tree, which deletes the items.
    EditorWindow::Selection m_selectedBefore;
    EditorWindow::Selection m_selectedAfter;
    // Names the field and what it belongs to, for example "name /0/2" for the third child of the
    // first entry or "name m_button1" for a button. Edits in a row with equal keys merge.
    QString m_mergeKey;
    bool m_made = true;
};

} // namespace

// The order of construction matters. Banners, tree and form have to exist before buildActions(),
// which adds actions to the tree and the button toolbar, and all of it before load(), which fills
// the widgets and looks actions up by name. The tree's signals are connected before load() too, so
// that selecting the first entry there fills the form.
EditorWindow::EditorWindow(const QDir& modelDir, QWidget* parent)
    : QMainWindow(parent), m_modelDir(modelDir), m_undo(new QUndoStack(this))
{
    showTitle();
    // openHostDirectory() calls this with the parent and the directory to start from; an empty
    // result means that the dialog was dismissed.
    m_chooseDirectory = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(
            parent, tr("Open the Directory of the Host's Program"), start);
    };
    // The handler uses m_actions and m_diskBanner, which are set further down. That works because
    // the stack stays clean, and so emits nothing, until an edit is recorded.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowModified(!clean);
        m_actions.value(QStringLiteral("save"))->setEnabled(!clean);
        // What the changed-on-disk banner offers depends on unsaved edits.
        if (m_diskBanner->isVisible())
            checkDisk();
    });
    // Saves replace the files, so the directory tells of a new file where
    // the watch on the old one ends. Events come in bursts: one look after
    // them.
    m_watcher = new QFileSystemWatcher(this);
    m_diskCheck = new QTimer(this);
    m_diskCheck->setSingleShot(true);
    // Starting a running timer restarts it: events at 0, 40 and 90 ms lead to one check at 190 ms.
    m_diskCheck->setInterval(100);
    connect(m_diskCheck, &QTimer::timeout, this, &EditorWindow::checkDisk);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_diskCheck,
            QOverload<>::of(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_diskCheck,
            QOverload<>::of(&QTimer::start));

    // Has no parent until setCentralWidget() at the end of the layout code hands it to the window.
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    m_problemBanner = new QLabel;
    m_problemBanner->setObjectName(QStringLiteral("loadProblems"));
    m_problemBanner->setWordWrap(true);
    // Background and text colour are set together, so the text stays readable whatever the palette
    // is.
    m_problemBanner->setStyleSheet(QStringLiteral("QLabel { background: #fdecea; color: #8a1c12; "
                                                  "border: 1px solid #e0a39b; padding: 6px; }"));
    layout->addWidget(m_problemBanner);

    m_findingsBanner = new QLabel;
    m_findingsBanner->setObjectName(QStringLiteral("findings"));
    m_findingsBanner->setWordWrap(true);
    // Set explicitly because the text carries links; showFindings() therefore escapes the messages
    // it puts in.
    m_findingsBanner->setTextFormat(Qt::RichText);
    m_findingsBanner->setFrameShape(QFrame::StyledPanel);
    m_findingsBanner->setMargin(6);
    bannerLook(m_findingsBanner);
    // A link reads "finding:3"; the part after the colon is the index into m_findings, which
    // goToFinding() checks against the range.
    connect(m_findingsBanner, &QLabel::linkActivated, this, [this](const QString& link) {
        goToFinding(link.section(QLatin1Char(':'), 1).toInt());
    });
    layout->addWidget(m_findingsBanner);

    m_diskBanner = new QFrame;
    m_diskBanner->setObjectName(QStringLiteral("changedOnDisk"));
    m_diskBanner->setFrameShape(QFrame::StyledPanel);
    bannerLook(m_diskBanner);
    auto* diskLayout = new QHBoxLayout(m_diskBanner);
    m_diskText = new QLabel;
    m_diskText->setWordWrap(true);
    diskLayout->addWidget(m_diskText, 1);
    m_reloadButton = new QPushButton;
    m_reloadButton->setObjectName(QStringLiteral("reloadFromDisk"));
    diskLayout->addWidget(m_reloadButton);
    m_keepButton = new QPushButton(tr("&Keep mine"));
    m_keepButton->setObjectName(QStringLiteral("keepMine"));
    diskLayout->addWidget(m_keepButton);
    m_diskBanner->hide();
    // load() takes its maps from m_config, and the old object may hold what a save assigned to it,
    // so a fresh one goes in first. load() also clears the undo stack, and with it the edits.
    connect(m_reloadButton, &QPushButton::clicked, this, [this] {
        // The button says whether edits go: no second question.
        m_config = CJsonOpt();
        load();
        statusBar()->showMessage(tr("Reloaded %1 and %2").arg(kButtonFile, kNavFile), 5000);
    });
    // Remembers the bytes now on disk, so that checkDisk() stays quiet until a file changes again.
    // m_read is left as it is, and therefore save() still asks before replacing these files.
    connect(m_keepButton, &QPushButton::clicked, this, [this] {
        for (const QString& name : examples::fileNames())
            m_keptOver.insert(name, onDisk(name));
        m_diskBanner->hide();
    });
    layout->addWidget(m_diskBanner);

    // A program outside a host's installation (the packaged editor in
    // /usr/bin, started from the desktop) finds no files: it says where it
    // looked and how to get to a host's.
    m_missingBanner = new QFrame;
    m_missingBanner->setObjectName(QStringLiteral("noHostFiles"));
    m_missingBanner->setFrameShape(QFrame::StyledPanel);
    bannerLook(m_missingBanner);
    auto* missingLayout = new QHBoxLayout(m_missingBanner);
    m_missingText = new QLabel;
    m_missingText->setWordWrap(true);
    m_missingText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    missingLayout->addWidget(m_missingText, 1);
    auto* openButton = new QPushButton(tr("&Open Host Directory…"));
    openButton->setObjectName(QStringLiteral("openHostDirectoryButton"));
    connect(openButton, &QPushButton::clicked, this, &EditorWindow::openHostDirectory);
    missingLayout->addWidget(openButton);
    m_missingBanner->hide();
    layout->addWidget(m_missingBanner);

    auto* buttonBox = new QGroupBox(tr("Button group (%1)").arg(kButtonFile));
    auto* buttonBoxLayout = new QVBoxLayout(buttonBox);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("buttonRow"));
    // rebuildButtonRow() empties and refills this layout; the widget around it stays.
    m_buttonRow = new QHBoxLayout(row);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    // In an exclusive group a click cannot uncheck the checked button. A selection is dropped by
    // clearing m_selectedButton and rebuilding the row instead.
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    buttonBoxLayout->addWidget(row);
    auto* separatorLine = new QHBoxLayout;
    separatorLine->addWidget(new QLabel(tr("Separator path:")));
    m_separatorEdit = lineEdit(QStringLiteral("separatorEdit"));
    // Gives this field the same treatment of the Undo and Redo keys as the form's fields get; see
    // eventFilter().
    m_separatorEdit->installEventFilter(this);
    separatorLine->addWidget(m_separatorEdit, 1);
    // Adding and removing buttons belongs to the button group.
    m_buttonBar = new QToolBar(tr("Buttons"));
    m_buttonBar->setObjectName(QStringLiteral("buttonToolBar"));
    m_buttonBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    separatorLine->addWidget(m_buttonBar);
    buttonBoxLayout->addLayout(separatorLine);
    layout->addWidget(buttonBox);

    auto* splitter = new QSplitter;
    m_tree = new NavigationTree;
    m_tree->setObjectName(QStringLiteral("navigationTree"));
    m_tree->setHeaderLabels({tr("Navigation (%1)").arg(kNavFile), tr("url")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setIconSize(QSize(18, 18));
    splitter->addWidget(m_tree);
    buildForm();
    splitter->addWidget(m_formBox);
    // The stretch factors share out later changes of width, three parts to two; setSizes() sets
    // the widths to start with.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({700, 400});
    layout->addWidget(splitter, 1);

    auto* legend = new QLabel(tr("Entries and buttons in grey are switched off (<i>used</i> is 0). "
                                 "Drag an entry to move it; the tree holds three levels."));
    legend->setObjectName(QStringLiteral("legend"));
    legend->setWordWrap(true);
    layout->addWidget(legend);
    setCentralWidget(central);

    buildActions();
    // The signal comes for changes made by code as well as by the user. selectButton() clears the
    // current item, for one, and so ends up in selectEntry() with null.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { selectEntry(item); });
    // The tree has already moved the entry when this arrives, so the place it came from has to be
    // passed along for undo to select. A drop that changes nothing gives an empty patch, and
    // record() then adds no step.
    connect(m_tree, &NavigationTree::entryDropped, this, [this](const QList<int>& from) {
        record(tr("Move entry"), Selection{from, QString()});
    });
    connect(m_tree, &NavigationTree::dropRefused, this, &EditorWindow::refuseFourthLevel);
    connect(m_tree, &NavigationTree::entryRenamed, this,
            [this](QTreeWidgetItem* item, const QString& name) {
                ST_NODE node = nodeOf(item);
                // Closing the inline editor without a change is no edit.
                if (node.name == name)
                    return;
                // Made current before selection() is taken, so that undo and redo lead back to the
                // renamed entry even if another one was selected.
                m_tree->setCurrentItem(item);
                const Selection before = selection();
                node.name = name;
                setNodeOf(item, node);
                refreshItem(item);
                // The form still shows the old name; left so, the next edit of any field would
                // write it back.
                loadForm(node, false);
                record(tr("Rename entry"), before);
            });
    // textEdited comes from typing and not from setText(), so load() and restore() can set the
    // field without recording an edit. The fixed merge key turns a run of typing into one step.
    // The row is rebuilt because its label and the tooltips of its lines show the path.
    connect(m_separatorEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const Selection before = selection();
        m_separator = text;
        rebuildButtonRow();
        record(tr("Edit separator path"), before, QStringLiteral("separator"));
    });
    load();
    resize(1200, 700);
    // Shown from the start, so that the first message does not move the
    // layout.
    statusBar()->showMessage(QString());
    // Where a person starts: the entries.
    m_tree->setFocus();
}

// Looks for the qtbase translation of the system's language in Qt's own directory, for the texts
// that Qt supplies, such as those of dialog buttons. Where none is found those texts stay as they
// are, without a message.
void EditorWindow::installQtTranslations(QCoreApplication& app)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    // An installed translator has to live as long as it is in use, so the application owns it; one
    // that did not load or install is deleted.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), dir) ||
        !QCoreApplication::installTranslator(translator))
        delete translator;
}

// The base class deletes the stack as a child after m_actions and the other members are gone. A
// stack with unsaved edits emits cleanChanged as it is emptied, and the connected handler would
// then use destroyed members.
EditorWindow::~EditorWindow()
{
    // The undo stack outlives the members, and tells of its end.
    m_undo->disconnect(this);
}

// Has to be called again whenever m_modelDir changes. A directory "/srv/a[*]b" gives
// "/srv/a[*][*]b[*]", of which the last mark is the placeholder that setWindowModified() relies
// on.
void EditorWindow::showTitle()
{
    // The window manager shows "*" for [*] while there are unsaved edits;
    // "[*][*]" is a literal "[*]".
    setWindowTitle(QDir::toNativeSeparators(m_modelDir.path())
                       .replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
                   QStringLiteral("[*]"));
}

// Called after showLoadProblems(), whose banner it hides when the host's directory is missing; in
// the other order both would show.
void EditorWindow::showMissingHostFiles()
{
    // Only for the host's own files: a window opened on a directory of
    // its own has no host to blame.
    const bool missing = !examples::hasHostConfigDir() && m_modelDir == examples::configDir();
    m_missingBanner->setVisible(missing);
    if (!missing)
        return;
    // Which files are missing follows from it: no list of them besides.
    m_problemBanner->hide();
    // Both paths go in with one call of arg(), which fills the places in a single pass. With two
    // calls a path that contains "%2" would itself be filled in.
    m_missingText->setText(
        tr("There are no navigation files here: %1 does not exist, so %2 is not the program "
           "directory of a host installation. Open the directory that holds the host's "
           "program to edit its files.")
            .arg(QDir::toNativeSeparators(examples::hostConfigPath()),
                 QDir::toNativeSeparators(examples::hostDir())));
}

// Nothing changes until a directory is chosen and accepted. Discard in the first question merely
// allows going on, so dismissing the dialog afterwards leaves the files and the unsaved edits in
// place.
bool EditorWindow::openHostDirectory()
{
    if (!maybeSave(tr("Save them before opening another host's files? Otherwise they are "
                      "discarded.")))
        return false;
    const QString chosen = m_chooseDirectory(this, examples::hostDir());
    if (chosen.isEmpty() || !examples::setHostDir(*QCoreApplication::instance(), chosen))
        return false;
    // The library walks from the host directory, which is now the chosen
    // one, as it does at the start with --host-dir.
    m_modelDir = examples::configDir();
    showTitle();
    // watchFiles() adds paths and removes none, so the old directory's watches have to go here.
    // The check for an empty list avoids the warning that removePaths() gives for one.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    // Made after the host directory is set, since a new object is what reads from there.
    m_config = CJsonOpt();
    load();
    statusBar()->showMessage(
        tr("Opened the files in %1").arg(QDir::toNativeSeparators(m_modelDir.path())), 5000);
    return true;
}

// Fills the window from m_config and starts a new history. Callers that want the files read again
// replace m_config first. Unsaved edits are dropped without a question, so asking is the caller's
// part.
void EditorWindow::load()
{
    m_problems.clear();
    m_broken.clear();
    m_findings.clear();
    m_read.clear();
    m_keptOver.clear();
    for (const QString& name : examples::fileNames()) {
        // The same bytes serve as the baseline for later comparison and as the input for the
        // findings, so the two cannot disagree.
        m_read.insert(name, onDisk(name));
        m_findings << editor::findingsIn(name, m_read.value(name));
        const examples::FileStatus status = examples::statusOf(m_modelDir, name);
        if (status.loads)
            continue;
        const QString problem =
            tr("%1: %2", "a file, and why it did not load").arg(name, status.reason);
        m_problems << problem;
        // A file that exists but does not load has content that a save would replace, so save()
        // asks about it. A missing one is listed as a problem but has nothing to lose.
        if (status.exists)
            m_broken << problem;
    }
    // The window edits its own copies; m_config keeps what was loaded until save() assigns them
    // back.
    m_buttons = m_config.getButtonMap();
    m_separator = m_config.getSeparatorPath();
    m_separatorEdit->setText(m_separator);
    // Cleared before the tree and the button row are filled: a key left from the previous files
    // would check a button there or keep the form on it.
    m_selectedButton.clear();
    fillTree(rowsOf(m_config.getNavMap()));
    rebuildButtonRow();
    showLoadProblems();
    showMissingHostFiles();
    showFindings();
    // Hidden before the stack is cleared, because the cleanChanged handler looks at the disk again
    // while this banner is visible.
    m_diskBanner->hide();
    watchFiles();
    // state() reads the tree, the buttons and the separator, so it is taken once all three are
    // filled. The first edit is diffed against it.
    m_recorded = state();
    m_undo->clear();
    // Clearing a stack that is already clean emits no cleanChanged, so at the first load nothing
    // else would switch Save off.
    m_actions.value(QStringLiteral("save"))->setEnabled(false);
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    updateActions();
}

// Gives false when the question was cancelled or the save it asked for did not succeed; the window
// then stays as it was. After a successful save the files just written are read back.
bool EditorWindow::reload()
{
    if (!maybeSave(tr("Save them before reloading? Otherwise the files on disk replace them.")))
        return false;
    m_config = CJsonOpt();
    load();
    statusBar()->showMessage(tr("Reloaded %1 and %2").arg(kButtonFile, kNavFile), 5000);
    return true;
}

void EditorWindow::buildActions()
{
    // Takes the icon of the desktop's theme and falls back to the style's standard one where the
    // theme has none.
    const auto icon = [this](const char* themeName, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(themeName), style()->standardIcon(fallback));
    };
    // iconText: the toolbar's short word, where the menu's text is longer.
    const auto make = [&](const char* name, const QString& text, const QString& iconText,
                          const QIcon& image, const QList<QKeySequence>& keys,
                          const std::function<void()>& run) {
        auto* action = new QAction(image, text, this);
        action->setObjectName(QString::fromLatin1(name));
        // Qt's own icon text keeps a translation's "(&S)" as "(S)".
        QString plain = text;
        // "&Save" becomes "Save", and a translation that ends in "(&S)" loses that part entirely.
        plain.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
        action->setIconText(iconText.isEmpty() ? plain.trimmed() : iconText);
        action->setShortcuts(keys);
        // The tip names the first key alone, as in "Save (Ctrl+S)", though each key in the list
        // triggers the action.
        QString tip = action->text().remove(QLatin1Char('&'));
        if (!keys.isEmpty())
            tip += QStringLiteral(" (%1)").arg(keys.first().toString(QKeySequence::NativeText));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, run);
        // load(), updateActions() and the cleanChanged handler find actions by these names. A name
        // changed here and not there makes the lookup give null, which they use unchecked.
        m_actions.insert(action->objectName(), action);
        return action;
    };
    // The local variable hides the method of the same name, hence this->save() in the lambda;
    // reload is the same.
    QAction* save =
        make("save", tr("&Save"), QString(), icon("document-save", QStyle::SP_DialogSaveButton),
             QKeySequence::keyBindings(QKeySequence::Save), [this] { this->save(); });
    QAction* reload =
        make("reload", tr("&Reload"), QString(), icon("view-refresh", QStyle::SP_BrowserReload),
             QKeySequence::keyBindings(QKeySequence::Refresh), [this] { this->reload(); });
    QAction* openHost =
        make("openHostDirectory", tr("&Open Host Directory…"), QString(),
             icon("document-open", QStyle::SP_DialogOpenButton),
             QKeySequence::keyBindings(QKeySequence::Open), [this] { openHostDirectory(); });
    // Some platforms (offscreen among them) bind no key to Quit.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys << QKeySequence(QStringLiteral("Ctrl+Q"));
    QAction* quit =
        make("quit", tr("&Quit"), QString(), icon("application-exit", QStyle::SP_DialogCloseButton),
             quitKeys, [this] { close(); });
    // The stack keeps this action's text and enabled state up to date, so it is not in m_actions
    // and updateActions() leaves it alone.
    QAction* undo = m_undo->createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setIcon(icon("edit-undo", QStyle::SP_ArrowBack));
    undo->setShortcuts(QKeySequence::Undo);
    // The menu names the step; the toolbar keeps its word.
    undo->setIconText(tr("Undo"));
    QAction* redo = m_undo->createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setIcon(icon("edit-redo", QStyle::SP_ArrowForward));
    redo->setShortcuts(QKeySequence::Redo);
    redo->setIconText(tr("Redo"));

    // Remove entry and Remove button share Delete: only one of them is
    // enabled at a time, for what is selected. Not the platform's other
    // Delete keys: Ctrl+D deletes a character in the form's fields.
    const QList<QAction*> entryActions = {
        make("addEntry", tr("Add &entry"), tr("Add"), icon("list-add", QStyle::SP_FileIcon),
             QKeySequence::keyBindings(QKeySequence::New), [this] { addEntry(); }),
        make("addChildEntry", tr("Add &child"), tr("Child"),
             icon("go-next", QStyle::SP_FileDialogNewFolder),
             {QKeySequence(QStringLiteral("Ctrl+Shift+N"))}, [this] { addChildEntry(); }),
        make("renameEntry", tr("Re&name entry"), tr("Rename"),
             icon("edit-rename", QStyle::SP_FileDialogDetailedView), {QKeySequence(Qt::Key_F2)},
             [this] { renameEntry(); }),
        make("removeEntry", tr("Re&move entry"), tr("Remove"),
             icon("list-remove", QStyle::SP_TrashIcon), {QKeySequence(Qt::Key_Delete)},
             [this] { removeEntry(); }),
        make("moveEntryUp", tr("Move u&p"), tr("Up"), icon("go-up", QStyle::SP_ArrowUp),
             {QKeySequence(QStringLiteral("Ctrl+Shift+Up"))}, [this] { moveEntryUp(); }),
        make("moveEntryDown", tr("Move &down"), tr("Down"), icon("go-down", QStyle::SP_ArrowDown),
             {QKeySequence(QStringLiteral("Ctrl+Shift+Down"))}, [this] { moveEntryDown(); }),
        make("indentEntry", tr("&Indent"), QString(),
             icon("format-indent-more", QStyle::SP_ArrowRight),
             {QKeySequence(QStringLiteral("Ctrl+Shift+Right"))}, [this] { indentEntry(); }),
        make("outdentEntry", tr("&Outdent"), QString(),
             icon("format-indent-less", QStyle::SP_ArrowLeft),
             {QKeySequence(QStringLiteral("Ctrl+Shift+Left"))}, [this] { outdentEntry(); }),
    };
    // The same action objects go into the menu and the toolbar by the separator path, so enabling
    // one in updateActions() shows in both places.
    const QList<QAction*> buttonActions = {
        make("addButton", tr("Add &button"), QString(),
             icon("list-add", QStyle::SP_FileDialogNewFolder), {}, [this] { addButton(); }),
        make("removeButton", tr("Remove bu&tton"), QString(),
             icon("list-remove", QStyle::SP_TrashIcon), {QKeySequence(Qt::Key_Delete)},
             [this] { removeButton(); }),
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addActions({openHost, save, reload});
    file->addSeparator();
    file->addAction(quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addActions({undo, redo});
    edit->addSeparator();
    edit->addActions(entryActions);
    edit->addSeparator();
    edit->addActions(buttonActions);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("&About navconfig editor"));
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("About navconfig editor"),
                           tr("<b>navconfig editor %1</b><p>Edits the navigation tree and the "
                              "button group of the installation in %2.")
                               .arg(QStringLiteral(NAVCONFIG_VERSION_STRING),
                                    QDir::toNativeSeparators(m_modelDir.path()).toHtmlEscaped()));
    });
    QAction* aboutQt = help->addAction(tr("About &Qt"));
    connect(aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);

    QToolBar* bar = addToolBar(tr("Edit"));
    bar->setObjectName(QStringLiteral("editToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(save);
    bar->addSeparator();
    bar->addActions({undo, redo});
    bar->addSeparator();
    bar->addActions(entryActions);
    m_buttonBar->addActions(buttonActions);

    // The entry actions, on the entry under the mouse, as a right click or
    // the menu key gives them.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->addActions(entryActions);
}

// One form serves entries and buttons; loadForm() decides which fields apply and storeForm() where
// an edit goes.
void EditorWindow::buildForm()
{
    m_formBox = new QGroupBox(tr("Selected"));
    m_formBox->setObjectName(QStringLiteral("form"));
    auto* form = new QFormLayout(m_formBox);
    m_keyEdit = lineEdit(QStringLiteral("keyEdit"));
    // The key is what a button is filed under in m_buttons; the form shows it but does not rename
    // it.
    m_keyEdit->setReadOnly(true);
    m_nameEdit = lineEdit(QStringLiteral("nameEdit"));
    m_usedEdit = numberEdit(QStringLiteral("usedEdit"));
    m_optEdit = numberEdit(QStringLiteral("optEdit"));
    m_iconEdit = lineEdit(QStringLiteral("iconEdit"));
    m_webEdit = numberEdit(QStringLiteral("webEdit"));
    m_dataEdit = lineEdit(QStringLiteral("dataEdit"));
    m_webDataEdit = lineEdit(QStringLiteral("webDataEdit"));
    m_webTypeEdit = lineEdit(QStringLiteral("webTypeEdit"));
    m_urlEdit = lineEdit(QStringLiteral("urlEdit"));
    // addRow() also makes the fields children of m_formBox. findChildren() below depends on that,
    // and it reaches the line edits inside the spin boxes as well.
    form->addRow(tr("key"), m_keyEdit);
    form->addRow(tr("name"), m_nameEdit);
    form->addRow(tr("used"), m_usedEdit);
    form->addRow(tr("opt"), m_optEdit);
    form->addRow(tr("icon"), m_iconEdit);
    form->addRow(tr("web"), m_webEdit);
    form->addRow(tr("data"), m_dataEdit);
    form->addRow(tr("webData"), m_webDataEdit);
    form->addRow(tr("webType"), m_webTypeEdit);
    form->addRow(tr("url"), m_urlEdit);
    for (QLineEdit* edit :
         {m_nameEdit, m_iconEdit, m_dataEdit, m_webDataEdit, m_webTypeEdit, m_urlEdit})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { storeForm(edit); });
    // A field that has nothing of its own to undo leaves Undo and Redo to
    // the window.
    for (QLineEdit* edit : m_formBox->findChildren<QLineEdit*>())
        edit->installEventFilter(this);
    // Unlike textEdited, valueChanged also comes when code sets a value, which is why loadForm()
    // raises m_loadingForm.
    for (QSpinBox* edit : {m_usedEdit, m_optEdit, m_webEdit})
        connect(edit, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, edit] { storeForm(edit); });
}

// Runs after load() and after a successful save(), which empties both lists and so hides the
// banner. File names and reasons are escaped because the text is rich text.
void EditorWindow::showLoadProblems()
{
    m_problemBanner->setVisible(!m_problems.isEmpty());
    QString text = tr("<b>Not loaded:</b>");
    for (const QString& problem : m_problems)
        text += QStringLiteral("<br>") + problem.toHtmlEscaped();
    if (!m_broken.isEmpty())
        text += tr("<br>A save replaces what did not load; Save asks first.");
    m_problemBanner->setText(text);
}

QIcon EditorWindow::iconFor(const QString& path)
{
    if (path.isEmpty())
        return QIcon();
    // One icon is made per path and then reused, which matters since the button row is rebuilt on
    // each keystroke in a button's fields.
    const auto known = m_icons.constFind(path);
    if (known != m_icons.constEnd())
        return *known;
    QIcon icon(path);
    // A QIcon built from a path that cannot be read is not null but offers no sizes, so that is
    // what is tested.
    if (icon.availableSizes().isEmpty()) {
        // The sample's icons are resource paths of the real host; stand in
        // for them with a disc of a colour of their own and their initial.
        const QString name = QFileInfo(path).baseName();
        QPixmap pixmap(36, 36);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The remainder lies in 0 to 359, the range of a hue; a hash of 725 gives hue 5. Equal
        // names get equal colours.
        painter.setBrush(QColor::fromHsv(int(qHash(name) % 360), 150, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 34, 34);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(18);
        painter.setFont(font);
        // For ":/img/home.png" the base name is "home" and the letter drawn is "H".
        painter.drawText(pixmap.rect(), Qt::AlignCenter, name.left(1).toUpper());
        icon = QIcon(pixmap);
    }
    m_icons.insert(path, icon);
    return icon;
}

// The item belongs to no tree yet; the caller inserts it and so gives it an owner. The editable
// flag is what lets the tree open its inline editor for a rename.
QTreeWidgetItem* EditorWindow::makeItem(const ST_NODE& node)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setNodeOf(item, node);
    refreshItem(item);
    return item;
}

void EditorWindow::refreshItem(QTreeWidgetItem* item)
{
    const ST_NODE node = nodeOf(item);
    item->setText(0, node.name);
    item->setText(1, node.url);
    item->setIcon(0, iconFor(node.icon));
    // The empty brush takes the grey away again when used goes from 0 to another value.
    const QBrush brush = node.used == 0 ? QBrush(Qt::gray) : QBrush();
    item->setForeground(0, brush);
    item->setForeground(1, brush);
}

// Expects rows in pre-order that go down one level at a time, as rowsOf() and state() produce
// them. Under that condition the slot of the level above holds the right parent. For levels 1, 2,
// 2, 1 the second and third rows go under the first, and the fourth is a new top-level entry.
void EditorWindow::fillTree(const QVector<editor::Row>& rows)
{
    m_tree->clear();
    // The last item of each level so far: the parent of the next deeper row.
    QVector<QTreeWidgetItem*> open(NavigationTree::kLevelsThatLoad + 1, nullptr);
    for (const editor::Row& row : rows) {
        QTreeWidgetItem* item = makeItem(row.node);
        QTreeWidgetItem* parent = row.level > 1 ? open.value(row.level - 1) : nullptr;
        if (parent)
            parent->addChild(item);
        else
            m_tree->addTopLevelItem(item);
        // Levels index the list directly and slot 0 stays unused. A row deeper than the list is
        // still added, but not kept as a parent.
        if (row.level < open.size())
            open[row.level] = item;
    }
    m_tree->expandAll();
}

void EditorWindow::rebuildButtonRow()
{
    // A button may be rebuilt from its own clicked signal: it goes later.
    while (QLayoutItem* child = m_buttonRow->takeAt(0)) {
        if (QWidget* widget = child->widget()) {
            widget->hide();
            // Without a parent the old button is no longer found by name, so findChild() in
            // goToFinding() gets the new one even before the old one is deleted.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller; deleting it does not delete the widget in
        // it.
        delete child;
    }
    bool first = true;
    // The map runs in the order of its keys, compared as text, so m_button10 stands before
    // m_button2.
    for (auto it = m_buttons.constBegin(); it != m_buttons.constEnd(); ++it) {
        if (!first) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setToolTip(tr("separator: %1").arg(m_separator));
            m_buttonRow->addWidget(line);
        }
        first = false;
        auto* button = new QToolButton;
        // goToFinding() looks the button up by this name.
        button->setObjectName(QStringLiteral("button:") + it.key());
        button->setText(it.value().name);
        button->setIcon(iconFor(it.value().icon));
        button->setIconSize(QSize(22, 22));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setChecked(it.key() == m_selectedButton);
        button->setToolTip(it.key());
        if (it.value().used == 0)
            button->setStyleSheet(QStringLiteral("QToolButton { color: gray; }"));
        m_buttonGroup->addButton(button);
        // The key is captured by value because the map may change before the click, and the
        // iterator would not survive that.
        connect(button, &QToolButton::clicked, this, [this, key = it.key()] { selectButton(key); });
        m_buttonRow->addWidget(button);
    }
    m_buttonRow->addStretch(1);
    m_separatorLabel = new QLabel(tr("separator: %1").arg(m_separator));
    m_separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
    // Quieter than the buttons, in the palette's colours: text faded toward
    // the window, which keeps its contrast on a light palette and a dark one.
    QPalette quiet = m_separatorLabel->palette();
    const QColor text = quiet.color(QPalette::WindowText);
    const QColor window = quiet.color(QPalette::Window);
    // qreal under Qt 5, float under Qt 6.
    using Channel = decltype(text.redF());
    // Mixes seven parts text with three parts window: black on white gives 0.3 in each channel,
    // white on black gives 0.7.
    const auto fade = [](Channel ink, Channel paper) {
        return static_cast<Channel>(0.7 * ink + 0.3 * paper);
    };
    quiet.setColor(QPalette::WindowText, QColor::fromRgbF(fade(text.redF(), window.redF()),
                                                          fade(text.greenF(), window.greenF()),
                                                          fade(text.blueF(), window.blueF())));
    m_separatorLabel->setPalette(quiet);
    m_buttonRow->addWidget(m_separatorLabel);
}

// Reached through the tree's currentItemChanged, and directly from restore(). An entry and a
// button are not selected together, so choosing an entry drops the button.
void EditorWindow::selectEntry(QTreeWidgetItem* item)
{
    if (!item) {
        // Nothing selected, unless a button is: an empty, disabled form.
        if (m_selectedButton.isEmpty()) {
            m_formBox->setTitle(tr("Selected"));
            loadForm(ST_NODE(), false);
        }
        updateActions();
        return;
    }
    // Cleared before the row is rebuilt, since that decides which button comes out checked.
    m_selectedButton.clear();
    rebuildButtonRow();
    m_formBox->setTitle(
        tr("Entry (level %1 of the navigation tree)").arg(NavigationTree::levelOf(item)));
    loadForm(nodeOf(item), false);
    updateActions();
}

void EditorWindow::selectButton(const QString& key)
{
    // Set before the tree's current item is cleared. That clearing calls selectEntry() with null,
    // which would empty the form and its title if no button were named yet.
    m_selectedButton = key;
    m_tree->setCurrentItem(nullptr);
    // A tree keeps its current item and its selected items apart; without this an entry could stay
    // highlighted next to the checked button.
    m_tree->clearSelection();
    rebuildButtonRow();
    m_formBox->setTitle(tr("Button %1").arg(key));
    loadForm(m_buttons.value(key), true);
    updateActions();
}

// Has to run after any change of what is selected. An entry counts when no button is selected, so
// removeEntry and removeButton are not enabled together. Adding an entry or a button needs no
// selection and is not touched here.
void EditorWindow::updateActions()
{
    const bool entry = m_selectedButton.isEmpty() && m_tree->currentItem();
    for (const char* name : {"addChildEntry", "removeEntry", "moveEntryUp", "moveEntryDown",
                             "indentEntry", "outdentEntry"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(entry);
    m_actions.value(QStringLiteral("removeButton"))->setEnabled(!m_selectedButton.isEmpty());
    m_actions.value(QStringLiteral("renameEntry"))->setEnabled(entry);
    // With nothing selected there is nothing to type into.
    m_formBox->setEnabled(entry || !m_selectedButton.isEmpty());
}

// For a button, m_selectedButton has to be set already, because the key field shows it. The flag
// holds off storeForm() while the fields are filled: the first spin box to change would otherwise
// store a mix of the new record and the old one in the selected entry or button.
void EditorWindow::loadForm(const ST_NODE& node, bool button)
{
    m_loadingForm = true;
    m_keyEdit->setText(button ? m_selectedButton : QString());
    m_keyEdit->setEnabled(button);
    m_nameEdit->setText(node.name);
    m_usedEdit->setValue(node.used);
    m_optEdit->setValue(node.opt);
    m_iconEdit->setText(node.icon);
    m_webEdit->setValue(node.web);
    m_dataEdit->setText(node.data);
    m_webDataEdit->setText(node.webData);
    m_webTypeEdit->setText(node.webType);
    m_urlEdit->setText(node.url);
    // Each file keeps seven of the nine fields of its records.
    const QString notKept = tr("not kept by %1").arg(button ? kButtonFile : kNavFile);
    m_webDataEdit->setEnabled(button);
    // The tooltip says why the field is disabled, and is emptied again when the other kind of
    // record is shown.
    m_webDataEdit->setToolTip(button ? QString() : notKept);
    m_webTypeEdit->setEnabled(!button);
    m_webTypeEdit->setToolTip(button ? notKept : QString());
    m_urlEdit->setEnabled(!button);
    m_urlEdit->setToolTip(button ? notKept : QString());
    m_loadingForm = false;
}

// Copies the whole form into the selected record, whichever field changed, so the form has to show
// that record in full. The undo step comes out small all the same, since record() keeps what
// differs.
void EditorWindow::storeForm(const QObject* field)
{
    if (m_loadingForm)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    const bool button = !m_selectedButton.isEmpty();
    if (!button && !item)
        return;
    const Selection before = selection();
    // Starts from the stored record, so a field that this kind of record does not take from the
    // form, such as an entry's webData, keeps its value.
    ST_NODE node = button ? m_buttons.value(m_selectedButton) : nodeOf(item);
    node.name = m_nameEdit->text();
    node.used = m_usedEdit->value();
    node.opt = m_optEdit->value();
    node.icon = m_iconEdit->text();
    node.web = m_webEdit->value();
    node.data = m_dataEdit->text();
    if (button) {
        node.webData = m_webDataEdit->text();
        m_buttons.insert(m_selectedButton, node);
        rebuildButtonRow();
    } else {
        node.webType = m_webTypeEdit->text();
        node.url = m_urlEdit->text();
        setNodeOf(item, node);
        refreshItem(item);
    }
    // "nameEdit" edits "name".
    const QString fieldName = field->objectName().chopped(4);
    QString target = m_selectedButton;
    for (const int index : before.entry)
        target += QLatin1Char('/') + QString::number(index);
    record(tr("Edit %1").arg(fieldName), before, fieldName + QLatin1Char(' ') + target);
}

// The reverse of rowsOf(). Ids are given anew in pre-order, so those from the file are not kept. A
// with child C, followed by B, gives -1: (0, A), (2, B) and 0: (1, C).
QMap<int, QList<QPair<int, ST_NODE>>> EditorWindow::navigationMap() const
{
    QMap<int, QList<QPair<int, ST_NODE>>> nav;
    int nextId = 0;
    std::function<void(int, QTreeWidgetItem*)> collect = [&](int parentId, QTreeWidgetItem* item) {
        const int id = nextId++;
        nav[parentId].append(qMakePair(id, nodeOf(item)));
        for (int i = 0; i < item->childCount(); ++i)
            collect(id, item->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        collect(-1, m_tree->topLevelItem(i));
    return nav;
}

// Reads the tree itself, not m_recorded, so it shows an edit as soon as the items hold it. The
// iterator visits items in pre-order, collapsed ones included, which is the order that fillTree()
// expects.
EditorWindow::State EditorWindow::state() const
{
    State state{{}, m_buttons, m_separator};
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        state.rows.append({NavigationTree::levelOf(*it), nodeOf(*it)});
    return state;
}

// A selected button wins over the tree. With nothing selected both parts are empty. Callers take
// it before they edit, while the path still leads to the entry.
EditorWindow::Selection EditorWindow::selection() const
{
    if (!m_selectedButton.isEmpty())
        return {QList<int>(), m_selectedButton};
    QTreeWidgetItem* item = m_tree->currentItem();
    return {item ? m_tree->pathOf(item) : QList<int>(), QString()};
}

// To be called after the edit is made and the new selection is in place, with the selection from
// before it. An edit that leaves everything equal adds no step.
void EditorWindow::record(const QString& text, const Selection& before, const QString& mergeKey)
{
    State after = state();
    editor::Patch patch = editor::diff(m_recorded, after);
    if (patch.isEmpty())
        return;
    // The push comes before m_recorded moves on, because mergeWith() takes it to be the state
    // between the two edits.
    m_undo->push(new EditCommand(text, this, std::move(patch), before, selection(), mergeKey));
    m_recorded = std::move(after);
}

void EditorWindow::restore(const State& state, const Selection& selection)
{
    m_buttons = state.buttons;
    m_separator = state.separator;
    // Setting the text clears the field's own undo history and moves its cursor, so an equal text
    // is left alone.
    if (m_separatorEdit->text() != m_separator)
        m_separatorEdit->setText(m_separator);
    // m_recorded still describes what the tree holds. With the same levels in the same order, row
    // n of the new state belongs to the nth item of the tree.
    if (editor::sameShape(m_recorded, state)) {
        // An edit of fields keeps the tree, its scrolling and what is
        // expanded; only the entries that differ change.
        int row = 0;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it, ++row) {
            if (!editor::sameNode(m_recorded.rows.at(row).node, state.rows.at(row).node)) {
                setNodeOf(*it, state.rows.at(row).node);
                refreshItem(*it);
            }
        }
    } else {
        fillTree(state.rows);
    }
    // Replaced after the comparison above, which needs the old state, and before the selection is
    // restored.
    m_recorded = state;
    if (!selection.button.isEmpty() && m_buttons.contains(selection.button)) {
        selectButton(selection.button);
        return;
    }
    m_selectedButton.clear();
    // Where the path leads to no item, the first top-level entry is taken instead.
    QTreeWidgetItem* item = m_tree->itemAt(selection.entry);
    if (!item && m_tree->topLevelItemCount() > 0)
        item = m_tree->topLevelItem(0);
    // No signal comes if the item is already the current one, and the form would keep the values
    // from before the undo. Hence the direct call of selectEntry().
    m_tree->setCurrentItem(item);
    if (item)
        selectEntry(item);
    else
        rebuildButtonRow();
    updateActions();
}

void EditorWindow::refuseFourthLevel()
{
    statusBar()->showMessage(tr("Entries below the third level are not loaded"), 5000);
}

void EditorWindow::addEntry()
{
    const Selection before = selection();
    ST_NODE node;
    node.name = tr("New entry");
    QTreeWidgetItem* item = makeItem(node);
    QTreeWidgetItem* current = m_tree->currentItem();
    // The new entry becomes the next sibling of the current one. With no current entry, as when a
    // button is selected, it goes to the end of the top level.
    if (current)
        m_tree->insertEntry(current->parent(), m_tree->indexOf(current) + 1, item);
    else
        m_tree->addTopLevelItem(item);
    // Selected before record(), which notes the selection that redo returns to. By way of
    // selectEntry() this also deselects a button.
    m_tree->setCurrentItem(item);
    record(tr("Add entry"), before);
}

void EditorWindow::addChildEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    // rowsOf() stops at this level, so a child below it would be missing after the next load.
    if (!current || NavigationTree::levelOf(current) >= NavigationTree::kLevelsThatLoad) {
        refuseFourthLevel();
        return;
    }
    const Selection before = selection();
    ST_NODE node;
    node.name = tr("New entry");
    QTreeWidgetItem* item = makeItem(node);
    current->addChild(item);
    // A new child under a collapsed entry would not be visible.
    current->setExpanded(true);
    m_tree->setCurrentItem(item);
    record(tr("Add child entry"), before);
}

// Opens the inline editor and nothing more; the new name comes back through entryRenamed, where
// the step is recorded.
void EditorWindow::renameEntry()
{
    if (QTreeWidgetItem* current = m_tree->currentItem()) {
        m_tree->scrollToItem(current);
        m_tree->editItem(current, 0);
    }
}

void EditorWindow::removeEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return;
    // Taken while the entry still exists: its path is what undo selects.
    const Selection before = selection();
    m_tree->detach(current);
    // Deleting an item deletes its children with it, so the recorded step holds the rows of the
    // whole branch and undo brings all of them back.
    delete current;
    record(tr("Remove entry"), before);
}

void EditorWindow::moveEntryUp()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || m_tree->indexOf(current) == 0)
        return;
    const Selection before = selection();
    // Moves among the same siblings; a null parent stands for the top level. The second of three
    // entries goes from index 1 to 0.
    m_tree->moveEntry(current, current->parent(), m_tree->indexOf(current) - 1);
    record(tr("Move entry up"), before);
}

void EditorWindow::moveEntryDown()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    // The last sibling has nowhere to go: with three siblings, index 2 plus 1 reaches the count.
    if (!current || m_tree->indexOf(current) + 1 >= m_tree->siblingCount(current))
        return;
    const Selection before = selection();
    m_tree->moveEntry(current, current->parent(), m_tree->indexOf(current) + 1);
    record(tr("Move entry down"), before);
}

void EditorWindow::indentEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || m_tree->indexOf(current) == 0)
        return;
    QTreeWidgetItem* parent = current->parent();
    const int index = m_tree->indexOf(current);
    // The sibling directly above becomes the new parent, which is why the first of its siblings
    // cannot be indented.
    QTreeWidgetItem* above = parent ? parent->child(index - 1) : m_tree->topLevelItem(index - 1);
    // Tested before anything moves, so a refusal leaves the tree and the undo history as they
    // were.
    if (!NavigationTree::fitsUnder(current, above)) {
        refuseFourthLevel();
        return;
    }
    const Selection before = selection();
    m_tree->moveEntry(current, above, above->childCount());
    record(tr("Indent entry"), before);
}

void EditorWindow::outdentEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || !current->parent())
        return;
    const Selection before = selection();
    QTreeWidgetItem* parent = current->parent();
    // The entry lands right behind its former parent. At level 2 the parent has no parent of its
    // own, and the null passed on means the top level.
    m_tree->moveEntry(current, parent->parent(), m_tree->indexOf(parent) + 1);
    record(tr("Outdent entry"), before);
}

void EditorWindow::addButton()
{
    const Selection before = selection();
    int number = 1;
    // Takes the lowest free number: with m_button1 and m_button3 present the new key is m_button2.
    while (m_buttons.contains(QStringLiteral("m_button%1").arg(number)))
        ++number;
    const QString key = QStringLiteral("m_button%1").arg(number);
    ST_NODE button;
    button.name = tr("New button");
    m_buttons.insert(key, button);
    // The button has to be in the map by now, since this loads the form from it, and selected
    // before record() notes the selection.
    selectButton(key);
    record(tr("Add button"), before);
}

void EditorWindow::removeButton()
{
    if (m_selectedButton.isEmpty())
        return;
    const Selection before = selection();
    m_buttons.remove(m_selectedButton);
    // Cleared before the row is rebuilt and before an entry is selected; a key that is no longer
    // in the map would otherwise count as the selection.
    m_selectedButton.clear();
    rebuildButtonRow();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    updateActions();
    record(tr("Remove button"), before);
}

bool EditorWindow::confirmSaveOverBrokenFiles()
{
    QMessageBox question(QMessageBox::Warning, tr("Replace what did not load?"),
                         tr("These files did not load, and a save replaces them with what "
                            "this window shows:\n\n%1\n\nSave anyway?")
                             .arg(m_broken.join(QStringLiteral("\n"))),
                         QMessageBox::Save | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("confirmSave"));
    // Enter takes the default button, so a hasty answer replaces nothing.
    question.setDefaultButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Save;
}

// True means that the caller may go on. Discard changes nothing here; the edits go when the caller
// loads or closes. After Save the answer is that of save(), so a refused or failed save stops the
// caller as Cancel does.
bool EditorWindow::maybeSave(const QString& question)
{
    if (m_undo->isClean())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Unsaved changes"),
                    tr("The configuration in %1 has changes that are not saved.")
                        .arg(QDir::toNativeSeparators(m_modelDir.path())),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("unsavedChanges"));
    box.setInformativeText(question);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: return save();
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

// A line edit claims the Undo and Redo keys for itself, even with nothing to undo. The event is
// withheld from it in that case. loadForm() sets the texts anew and so empties the fields'
// histories: after another entry is selected, Undo belongs to the window.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (edit && ((key->matches(QKeySequence::Undo) && !edit->isUndoAvailable()) ||
                     (key->matches(QKeySequence::Redo) && !edit->isRedoAvailable()))) {
            // Not taken: the shortcut goes to the window's action.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A cancelled question and a save that did not succeed both keep the window open.
void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (maybeSave(tr("Save them before closing?")))
        event->accept();
    else
        event->ignore();
}

// All questions come before the first write, and a refusal leaves the files as they are. The
// copies are made last, after the other questions are answered, so a refused save leaves none
// behind. Gives true when the files hold what the window shows.
bool EditorWindow::save()
{
    // The files hold what the window shows: a write could only lose what
    // they hold beyond it.
    if (m_undo->isClean()) {
        statusBar()->showMessage(tr("No changes to save"), 5000);
        return true;
    }
    const QStringList changed = changedOnDisk();
    if (!changed.isEmpty() && !confirmReplaceChangedFiles(changed))
        return false;
    if (!m_broken.isEmpty() && !confirmSaveOverBrokenFiles())
        return false;
    if (!m_findings.isEmpty() && (!confirmDropFindings() || !keepDroppedCopies()))
        return false;
    // Kept for reportFailedSave(), which compares them with what is there after the attempt. A
    // file that cannot be read counts as empty.
    const QByteArray buttonsBefore = [&] {
        QFile file(m_modelDir.filePath(kButtonFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QByteArray navBefore = [&] {
        QFile file(m_modelDir.filePath(kNavFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The host's edits go into the object's own maps, which the combined
    // save writes.
    m_config.getButtonMap() = m_buttons;
    m_config.getNavMap() = navigationMap();
    m_config.getSeparatorPath() = m_separator;
    if (m_config.saveJson(m_config.getButtonMap(), m_config.getNavMap())) {
        m_problems.clear();
        m_broken.clear();
        showLoadProblems();
        m_findings.clear();
        m_keptOver.clear();
        for (const QString& name : examples::fileNames()) {
            // The bytes just written become the new baseline. Without this the watcher would
            // report the window's own save as a change on disk.
            m_read.insert(name, onDisk(name));
            m_findings << editor::findingsIn(name, m_read.value(name));
        }
        showFindings();
        // Hidden before setClean(), whose signal would otherwise start another look at the disk.
        m_diskBanner->hide();
        // A save that replaces a file ends the watch on the old one, so it is added again.
        watchFiles();
        // Moves the clean mark to the current step. The signal switches Save off and clears the
        // title's mark, and undoing past this point brings both back.
        m_undo->setClean();
        statusBar()->showMessage(tr("Saved %1 and %2").arg(kButtonFile, kNavFile), 5000);
        return true;
    }
    // The stack is not marked clean, so the edits still count as unsaved and Save stays available.
    reportFailedSave(buttonsBefore, navBefore);
    return false;
}

void EditorWindow::reportFailedSave(const QByteArray& buttonsBefore, const QByteArray& navBefore)
{
    const auto stateOf = [&](const QString& name, const QByteArray& before) {
        QFile file(m_modelDir.filePath(name));
        const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The two files may fare differently: one may be replaced already while the other is as
        // before, so each is judged by its own bytes.
        if (now == before)
            return tr("%1: unchanged").arg(m_modelDir.filePath(name));
        return tr("%1: holds what this window shows").arg(m_modelDir.filePath(name));
    };
    QString reason;
    for (const QString& name : {kButtonFile, kNavFile}) {
        const QFileInfo info(m_modelDir.filePath(name));
        // A reason why the file does not load comes first; whether it can be written is looked at
        // when it loads.
        const examples::FileStatus status = examples::statusOf(m_modelDir, name);
        if (!status.loads)
            reason += QStringLiteral("\n%1 %2").arg(name, status.reason);
        else if (!info.isWritable())
            reason += tr("\n%1 is not writable").arg(name);
    }
    if (!QFileInfo(m_modelDir.path()).isWritable())
        reason += tr("\nthe directory %1 is not writable").arg(m_modelDir.path());
    QMessageBox message(QMessageBox::Critical, tr("Not saved"),
                        tr("The configuration could not be saved.\n\n%1\n%2\n\nWhy:%3\n\nYour "
                           "edits are still here; save again once the files can be written.")
                            .arg(stateOf(kButtonFile, buttonsBefore), stateOf(kNavFile, navBefore),
                                 reason.isEmpty() ? tr(" the write failed") : reason),
                        QMessageBox::Ok, this);
    message.setObjectName(QStringLiteral("saveFailed"));
    message.exec();
}

void EditorWindow::showFindings()
{
    m_findingsBanner->setVisible(!m_findings.isEmpty());
    if (m_findings.isEmpty())
        return;
    // Enough to act on; the rest is a count, and navconf check lists all.
    const int shown = 8;
    QString text = tr("<b>Loaded, but not as written</b> (a save drops or changes this):");
    for (int i = 0; i < m_findings.size() && i < shown; ++i) {
        const editor::FileFinding& finding = m_findings.at(i);
        const QString where =
            QStringLiteral("%1:%2:%3").arg(finding.file).arg(finding.line).arg(finding.column);
        // A finding that belongs to a button or an entry becomes a link. The link carries its
        // index in m_findings, so the banner has to be rebuilt whenever that list changes.
        const bool place = !finding.button.isEmpty() || !finding.entry.isEmpty();
        text += QStringLiteral("<br>") +
                tr("%1: %2", "a finding: its place, and what is wrong there")
                    .arg(place ? QStringLiteral("<a href=\"finding:%1\">%2</a>").arg(i).arg(where)
                               : where,
                         finding.message.toHtmlEscaped());
    }
    if (m_findings.size() > shown)
        text += QStringLiteral("<br>") + tr("and %n more (navconf check lists them all)", nullptr,
                                            int(m_findings.size()) - shown);
    m_findingsBanner->setText(text);
}

// The index comes from a link's text and is checked first. A button that is no longer in the map
// is passed over, and the entry's path is tried.
void EditorWindow::goToFinding(int index)
{
    if (index < 0 || index >= m_findings.size())
        return;
    const editor::FileFinding& finding = m_findings.at(index);
    if (!finding.button.isEmpty() && m_buttons.contains(finding.button)) {
        selectButton(finding.button);
        // Looked up after selectButton(), which rebuilds the row and replaces the buttons in it.
        if (QWidget* button = findChild<QToolButton*>(QStringLiteral("button:") + finding.button))
            button->setFocus();
        return;
    }
    if (QTreeWidgetItem* item = m_tree->itemAt(finding.entry)) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
        m_tree->setFocus();
    }
}

// Lists each file once, in the order of the findings, because a file may have several. The names
// with ".dropped" have to match those that keepDroppedCopies() writes.
bool EditorWindow::confirmDropFindings()
{
    QStringList files;
    QStringList lines;
    for (const editor::FileFinding& finding : m_findings) {
        if (!files.contains(finding.file))
            files << finding.file;
        lines << tr("%1: %2", "a finding: its place, and what is wrong there")
                     .arg(QStringLiteral("%1:%2:%3")
                              .arg(finding.file)
                              .arg(finding.line)
                              .arg(finding.column),
                          finding.message);
    }
    QStringList copies;
    for (const QString& file : files)
        copies << file + QStringLiteral(".dropped");
    QMessageBox question(QMessageBox::Warning, tr("Drop what did not load as written?"),
                         tr("A save writes what loaded, and drops this:"),
                         QMessageBox::Save | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("confirmDrop"));
    question.setInformativeText(
        tr("A copy of the files as they are now is kept as %1. Save anyway?")
            .arg(copies.join(tr(" and "))));
    // The details hold all the findings; the visible text gets the first eight, and three dots if
    // there are more.
    question.setDetailedText(lines.join(QLatin1Char('\n')));
    // The box's text is what a reader sees first: the first findings in it.
    question.setText(question.text() + QStringLiteral("\n\n") +
                     QStringList(lines.mid(0, 8)).join(QLatin1Char('\n')) +
                     (lines.size() > 8 ? QStringLiteral("\n...") : QString()));
    question.setDefaultButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Save;
}

// False stops the save: what did not load as written is not replaced without a copy of it. Copies
// of files handled before the failing one remain.
bool EditorWindow::keepDroppedCopies()
{
    QStringList files;
    for (const editor::FileFinding& finding : m_findings) {
        if (!files.contains(finding.file))
            files << finding.file;
    }
    for (const QString& file : files) {
        const QString copy = m_modelDir.filePath(file + QStringLiteral(".dropped"));
        // Written beside the copy's name and renamed over it: a rename
        // replaces whatever lies there, a symlink too, and never writes
        // through it. The copy is its owner's alone, like the file.
        QTemporaryFile temporary(copy + QStringLiteral(".XXXXXX"));
        // Read now and not taken from m_read, because the file may have changed since it was
        // loaded and the user agreed to replace it.
        const QByteArray bytes = onDisk(file);
        // Each step runs if the one before it succeeded. Permissions are narrowed before any
        // content is written, and flush() brings out an error that buffering would hide.
        const bool written = temporary.open() &&
                             temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                             temporary.write(bytes) == bytes.size() && temporary.flush();
        temporary.close();
        if (!written || std::rename(QFile::encodeName(temporary.fileName()).constData(),
                                    QFile::encodeName(copy).constData()) != 0) {
            QMessageBox message(
                QMessageBox::Critical, tr("Not saved"),
                tr("The copy %1 could not be written, so nothing was saved.").arg(copy),
                QMessageBox::Ok, this);
            message.setObjectName(QStringLiteral("saveFailed"));
            message.exec();
            return false;
        }
        // The temporary name is gone after the rename, so there is nothing left to remove. On the
        // failing path above, the destructor still removes the temporary file.
        temporary.setAutoRemove(false);
    }
    return true;
}

// A missing or unreadable file gives empty bytes. Creating a file with content, or deleting one
// that had some, therefore shows as a change against m_read.
QByteArray EditorWindow::onDisk(const QString& name) const
{
    QFile file(m_modelDir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares content, not times: a file that was merely touched, or changed and put back, is not
// reported.
QStringList EditorWindow::changedOnDisk() const
{
    QStringList changed;
    for (const QString& name : examples::fileNames()) {
        if (onDisk(name) != m_read.value(name))
            changed << name;
    }
    return changed;
}

bool EditorWindow::confirmReplaceChangedFiles(const QStringList& names)
{
    QMessageBox question(QMessageBox::Warning, tr("Replace changes made on disk?"),
                         tr("%1 changed on disk after this window loaded; a save replaces "
                            "what is there now with what this window shows.")
                             .arg(names.join(tr(" and "))),
                         QMessageBox::Save | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("confirmReplace"));
    // Cancel reloads nothing: the edits stay in the window, unsaved.
    question.setInformativeText(
        tr("Save anyway? Cancel saves nothing and keeps your edits in the window."));
    question.setDefaultButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Save;
}

// The directory is watched along with the files, so a file that appears later is noticed too. May
// be called at any time: paths already watched are skipped.
void EditorWindow::watchFiles()
{
    QStringList paths{m_modelDir.path()};
    for (const QString& name : examples::fileNames()) {
        if (QFileInfo::exists(m_modelDir.filePath(name)))
            paths << m_modelDir.filePath(name);
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    for (const QString& path : paths) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

void EditorWindow::checkDisk()
{
    // Watches are renewed before the files are read, so that a change which comes after the
    // reading still raises an event.
    watchFiles();
    QStringList changed;
    for (const QString& name : changedOnDisk()) {
        // Unless it is still what was there when "Keep mine" was chosen.
        if (!m_keptOver.contains(name) || m_keptOver.value(name) != onDisk(name))
            changed << name;
    }
    // Also takes the banner away again when the files are back to what the window loaded.
    if (changed.isEmpty()) {
        m_diskBanner->hide();
        return;
    }
    showDiskBanner(changed);
}

void EditorWindow::showDiskBanner(const QStringList& changed)
{
    // Without unsaved edits there is nothing to keep or discard, so Keep is hidden and the button
    // says just Reload.
    const bool edited = !m_undo->isClean();
    m_diskText->setText(
        edited ? tr("%1 changed on disk. Reload, discarding your unsaved edits, or keep "
                    "yours (a save then asks before replacing what is on disk).")
                     .arg(changed.join(tr(" and ")))
               : tr("%1 changed on disk.").arg(changed.join(tr(" and "))));
    m_reloadButton->setText(edited ? tr("Reload (&discard mine)") : tr("Re&load"));
    m_keepButton->setVisible(edited);
    m_diskBanner->show();
}
