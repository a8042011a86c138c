// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_EDITORWINDOW_H
#define NAVCONFIG_EXAMPLES_EDITORWINDOW_H

// The main window of navconfig-editor: the navigation tree as a navigation
// widget shows it, the button group as a row of buttons, a form for the
// fields of what is selected, and Save, all through one CJsonOpt. Every
// edit goes on an undo stack; closing or reloading with unsaved edits asks
// first. What navconf's check finds in the files is shown above the tree,
// and a save that would drop it asks first and keeps a copy of each such
// file; a change of the files on disk while the window is open is shown,
// and a save over it asks first. It opens the files of another host
// installation on request, and says so where its host has none.

#include "EditPatch.h"
#include "FileFindings.h"

#include <CJsonOpt.h>

#include <QDir>
#include <QHash>
#include <QIcon>
#include <QMainWindow>

#include <functional>

class NavigationTree;
class QAction;
class QButtonGroup;
class QCoreApplication;
class QFileSystemWatcher;
class QFormLayout;
class QFrame;
class QPushButton;
class QTimer;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;
class QTreeWidgetItem;
class QUndoStack;

class EditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the configuration as the host would; modelDir is where the
    // library finds the files, for telling which of them did not load.
    explicit EditorWindow(const QDir& modelDir, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // What the window holds, as the next save writes it: the navigation map
    // with ids in pre-order, as the next load will number them; the buttons;
    // the separator path.
    QMap<int, QList<QPair<int, ST_NODE>>> navigationMap() const;
    QMap<QString, ST_NODE> buttonMap() const { return m_buttons; }
    QString separatorPath() const { return m_separator; }

    QUndoStack* undoStack() const { return m_undo; }

    // Installs Qt's own translations (the buttons of message boxes, the
    // line edits' menus) for the user's UI languages, where the system has
    // them; the editor's own come from examples::installTranslations.
    static void installQtTranslations(QCoreApplication& app);

    // What is selected: an entry by its place in the tree, or a button.
    struct Selection
    {
        QList<int> entry;
        QString button;
    };

    // The configuration as the window holds it, what an edit changes.
    using State = editor::Snapshot;

    // The state that the top of the undo stack leaves.
    const State& recorded() const { return m_recorded; }

    // Shows state and selection, as an undo or a redo does.
    void restore(const State& state, const Selection& selection);

    // Asks for the directory of a host's program, starting in the given
    // one; empty where the person chose none. By default the platform's
    // directory dialog; a test answers it without one.
    using DirectoryChooser = std::function<QString(QWidget* parent, const QString& start)>;
    void setDirectoryChooser(DirectoryChooser chooser) { m_chooseDirectory = std::move(chooser); }

public slots:
    bool save();
    // Loads the files again, after asking where there are unsaved edits.
    bool reload();
    // Asks for the directory of a host's program, after asking where there
    // are unsaved edits, and loads that host's files.
    bool openHostDirectory();
    void addEntry();
    void addChildEntry();
    // Opens the name of the current entry for editing in place.
    void renameEntry();
    void removeEntry();
    void moveEntryUp();
    void moveEntryDown();
    void indentEntry();
    void outdentEntry();
    void addButton();
    void removeButton();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void showTitle();
    void showMissingHostFiles();
    void buildActions();
    void buildForm();
    void showLoadProblems();
    void fillTree(const QVector<editor::Row>& rows);
    QTreeWidgetItem* makeItem(const ST_NODE& node);
    void refreshItem(QTreeWidgetItem* item);
    void rebuildButtonRow();
    void selectEntry(QTreeWidgetItem* item);
    void selectButton(const QString& key);
    void loadForm(const ST_NODE& node, bool button);
    void storeForm(const QObject* field);
    void updateActions();
    QIcon iconFor(const QString& path);
    bool confirmSaveOverBrokenFiles();
    // Save, Discard or Cancel where there are unsaved edits; true where the
    // window may go on to what it was asked (after saving, if so chosen).
    bool maybeSave(const QString& question);
    void reportFailedSave(const QByteArray& buttonsBefore, const QByteArray& navBefore);
    void refuseFourthLevel();

    void showFindings();
    void goToFinding(int index);
    bool confirmDropFindings();
    // Keeps each file with findings, as it is now, as NAME.dropped beside it.
    bool keepDroppedCopies();
    QByteArray onDisk(const QString& name) const;
    // The files whose bytes differ from what the window read.
    QStringList changedOnDisk() const;
    bool confirmReplaceChangedFiles(const QStringList& names);
    // Watches the files and their directory again: a save replaces a file,
    // which ends the watch on it.
    void watchFiles();
    void checkDisk();
    void showDiskBanner(const QStringList& changed);

    State state() const;
    Selection selection() const;
    // Puts the edit just made on the undo stack, as a change from what the
    // window held before it; edits with the same merge key in a row (typing
    // into one field) become one step.
    void record(const QString& text, const Selection& before, const QString& mergeKey = QString());

    QDir m_modelDir;
    CJsonOpt m_config;
    QMap<QString, ST_NODE> m_buttons;
    QString m_separator;
    State m_recorded;
    QStringList m_problems; // "name: reason" of each file that did not load
    QStringList m_broken; // those of them that are there, which a save replaces
    QList<editor::FileFinding> m_findings;
    QHash<QString, QByteArray> m_read; // each file as the window read it
    QHash<QString, QByteArray> m_keptOver; // on disk when "Keep mine" was chosen
    QHash<QString, QIcon> m_icons;
    bool m_loadingForm = false;

    QUndoStack* m_undo = nullptr;
    QHash<QString, QAction*> m_actions;
    QLabel* m_problemBanner = nullptr;
    QLabel* m_findingsBanner = nullptr;
    QFrame* m_diskBanner = nullptr;
    QFrame* m_missingBanner = nullptr;
    QLabel* m_missingText = nullptr;
    DirectoryChooser m_chooseDirectory;
    QLabel* m_diskText = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_keepButton = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_diskCheck = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QButtonGroup* m_buttonGroup = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QLineEdit* m_separatorEdit = nullptr;
    QToolBar* m_buttonBar = nullptr;
    NavigationTree* m_tree = nullptr;
    QGroupBox* m_formBox = nullptr;
    QString m_selectedButton;
    QLineEdit* m_keyEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QSpinBox* m_usedEdit = nullptr;
    QSpinBox* m_optEdit = nullptr;
    QLineEdit* m_iconEdit = nullptr;
    QSpinBox* m_webEdit = nullptr;
    QLineEdit* m_dataEdit = nullptr;
    QLineEdit* m_webDataEdit = nullptr;
    QLineEdit* m_webTypeEdit = nullptr;
    QLineEdit* m_urlEdit = nullptr;
};

#endif // NAVCONFIG_EXAMPLES_EDITORWINDOW_H
