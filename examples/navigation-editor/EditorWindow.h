// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_EDITORWINDOW_H
#define NAVCONFIG_EXAMPLES_EDITORWINDOW_H

// The main window of navconfig-editor: the navigation tree as a navigation
// widget shows it, the button group as a row of buttons, a form for the
// fields of what is selected, and Save, all through one CJsonOpt.

#include <CJsonOpt.h>

#include <QDir>
#include <QHash>
#include <QIcon>
#include <QMainWindow>

class QAbstractButton;
class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class EditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the configuration as the host would; modelDir is where the
    // library finds the files, for telling which of them did not load.
    explicit EditorWindow(const QDir& modelDir, QWidget* parent = nullptr);

    // The navigation map that the tree shows, with ids in pre-order, as the
    // next load will number them.
    QMap<int, QList<QPair<int, ST_NODE>>> navigationMap() const;

public slots:
    bool save();
    void addEntry();
    void addChildEntry();
    void removeEntry();
    void moveEntryUp();
    void moveEntryDown();
    void indentEntry();
    void outdentEntry();
    void addButton();
    void removeButton();

private:
    void buildActions();
    void buildForm();
    void showLoadProblems();
    void fillTree();
    QTreeWidgetItem* makeItem(const ST_NODE& node);
    void refreshItem(QTreeWidgetItem* item);
    void rebuildButtonRow();
    void selectEntry(QTreeWidgetItem* item);
    void selectButton(const QString& key);
    void loadForm(const ST_NODE& node, bool button);
    void storeForm();
    QIcon iconFor(const QString& path);
    bool confirmSaveOverBrokenFiles();
    void reportFailedSave(const QByteArray& buttonsBefore, const QByteArray& navBefore);

    QDir m_modelDir;
    CJsonOpt m_config;
    QMap<QString, ST_NODE> m_buttons;
    QStringList m_problems; // "name: reason" of each file that did not load
    QStringList m_broken; // those of them that are there, which a save replaces
    QHash<QString, QIcon> m_icons;
    bool m_loadingForm = false;

    QLabel* m_problemBanner = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QButtonGroup* m_buttonGroup = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QLineEdit* m_separatorEdit = nullptr;
    QTreeWidget* m_tree = nullptr;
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
