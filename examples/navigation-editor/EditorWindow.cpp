// SPDX-License-Identifier: MIT
#include "EditorWindow.h"

#include "ConfigFiles.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <functional>

Q_DECLARE_METATYPE(ST_NODE)

namespace {

// The deepest level of entries that the library loads.
constexpr int kLevelsThatLoad = 3;

const QString kButtonFile = QStringLiteral("ButtonGroupWidget.json");
const QString kNavFile = QStringLiteral("NavigationWidget.json");

ST_NODE nodeOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).value<ST_NODE>();
}

void setNodeOf(QTreeWidgetItem* item, const ST_NODE& node)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(node));
}

// 1 for a top-level entry.
int levelOf(const QTreeWidgetItem* item)
{
    int level = 1;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        ++level;
    return level;
}

// Levels below the item, 0 for a leaf.
int heightBelow(const QTreeWidgetItem* item)
{
    int height = 0;
    for (int i = 0; i < item->childCount(); ++i)
        height = std::max(height, 1 + heightBelow(item->child(i)));
    return height;
}

// Takes the item out of wherever it lies, keeping its subtree.
void detach(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
}

void insertAt(QTreeWidget* tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* item)
{
    if (parent)
        parent->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
}

int indexIn(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return item->parent() ? item->parent()->indexOfChild(item) : tree->indexOfTopLevelItem(item);
}

int siblingCount(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return item->parent() ? item->parent()->childCount() : tree->topLevelItemCount();
}

QLineEdit* lineEdit(const QString& objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    return edit;
}

QSpinBox* numberEdit(const QString& objectName)
{
    auto* edit = new QSpinBox;
    edit->setObjectName(objectName);
    edit->setRange(INT_MIN, INT_MAX);
    return edit;
}

} // namespace

EditorWindow::EditorWindow(const QDir& modelDir, QWidget* parent)
    : QMainWindow(parent), m_modelDir(modelDir)
{
    setWindowTitle(tr("navconfig editor — %1").arg(QDir::toNativeSeparators(modelDir.path())));
    for (const QString& name : examples::fileNames()) {
        const examples::FileStatus status = examples::statusOf(modelDir, name);
        if (status.loads)
            continue;
        m_problems << name + QStringLiteral(": ") + status.reason;
        if (status.exists)
            m_broken << name + QStringLiteral(": ") + status.reason;
    }
    m_buttons = m_config.getButtonMap();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    m_problemBanner = new QLabel;
    m_problemBanner->setObjectName(QStringLiteral("loadProblems"));
    m_problemBanner->setWordWrap(true);
    m_problemBanner->setStyleSheet(QStringLiteral("QLabel { background: #fdecea; color: #8a1c12; "
                                                  "border: 1px solid #e0a39b; padding: 6px; }"));
    layout->addWidget(m_problemBanner);

    auto* buttonBox = new QGroupBox(tr("Button group (%1)").arg(kButtonFile));
    auto* buttonBoxLayout = new QVBoxLayout(buttonBox);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow = new QHBoxLayout(row);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    buttonBoxLayout->addWidget(row);
    auto* separatorLine = new QHBoxLayout;
    separatorLine->addWidget(new QLabel(tr("Separator path:")));
    m_separatorEdit = lineEdit(QStringLiteral("separatorEdit"));
    m_separatorEdit->setText(m_config.getSeparatorPath());
    separatorLine->addWidget(m_separatorEdit, 1);
    buttonBoxLayout->addLayout(separatorLine);
    layout->addWidget(buttonBox);

    auto* splitter = new QSplitter;
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("navigationTree"));
    m_tree->setHeaderLabels({tr("Navigation (%1)").arg(kNavFile), tr("url")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setIconSize(QSize(18, 18));
    splitter->addWidget(m_tree);
    buildForm();
    splitter->addWidget(m_formBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({700, 400});
    layout->addWidget(splitter, 1);

    auto* legend = new QLabel(
        tr("Greyed out: entries and buttons whose <i>used</i> is 0. That is this example's own "
           "reading; the library gives the fields no meaning and keeps them as plain values."));
    legend->setWordWrap(true);
    layout->addWidget(legend);
    setCentralWidget(central);

    buildActions();
    fillTree();
    rebuildButtonRow();
    showLoadProblems();

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { selectEntry(item); });
    connect(m_separatorEdit, &QLineEdit::textEdited, this, [this] { rebuildButtonRow(); });
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    resize(1200, 700);
}

void EditorWindow::buildActions()
{
    QToolBar* bar = addToolBar(tr("Edit"));
    bar->setMovable(false);
    const auto add = [&](const QString& name, const QString& text, void (EditorWindow::*slot)()) {
        QAction* action = bar->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction* saveAction = bar->addAction(tr("Save"));
    saveAction->setObjectName(QStringLiteral("save"));
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    bar->addSeparator();
    add(QStringLiteral("addEntry"), tr("Add entry"), &EditorWindow::addEntry);
    add(QStringLiteral("addChildEntry"), tr("Add child"), &EditorWindow::addChildEntry);
    add(QStringLiteral("removeEntry"), tr("Remove entry"), &EditorWindow::removeEntry);
    add(QStringLiteral("moveEntryUp"), tr("Up"), &EditorWindow::moveEntryUp);
    add(QStringLiteral("moveEntryDown"), tr("Down"), &EditorWindow::moveEntryDown);
    add(QStringLiteral("indentEntry"), tr("Indent"), &EditorWindow::indentEntry);
    add(QStringLiteral("outdentEntry"), tr("Outdent"), &EditorWindow::outdentEntry);
    bar->addSeparator();
    add(QStringLiteral("addButton"), tr("Add button"), &EditorWindow::addButton);
    add(QStringLiteral("removeButton"), tr("Remove button"), &EditorWindow::removeButton);
}

void EditorWindow::buildForm()
{
    m_formBox = new QGroupBox(tr("Selected"));
    m_formBox->setObjectName(QStringLiteral("form"));
    auto* form = new QFormLayout(m_formBox);
    m_keyEdit = lineEdit(QStringLiteral("keyEdit"));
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
        connect(edit, &QLineEdit::textEdited, this, [this] { storeForm(); });
    for (QSpinBox* edit : {m_usedEdit, m_optEdit, m_webEdit})
        connect(edit, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { storeForm(); });
}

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
    const auto known = m_icons.constFind(path);
    if (known != m_icons.constEnd())
        return *known;
    QIcon icon(path);
    if (icon.availableSizes().isEmpty()) {
        // The sample's icons are resource paths of the real host; stand in
        // for them with a disc of a colour of their own and their initial.
        const QString name = QFileInfo(path).baseName();
        QPixmap pixmap(36, 36);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromHsv(int(qHash(name) % 360), 150, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 34, 34);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, name.left(1).toUpper());
        icon = QIcon(pixmap);
    }
    m_icons.insert(path, icon);
    return icon;
}

QTreeWidgetItem* EditorWindow::makeItem(const ST_NODE& node)
{
    auto* item = new QTreeWidgetItem;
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
    const QBrush brush = node.used == 0 ? QBrush(Qt::gray) : QBrush();
    item->setForeground(0, brush);
    item->setForeground(1, brush);
}

void EditorWindow::fillTree()
{
    const auto& nav = m_config.getNavMap();
    std::function<void(QTreeWidgetItem*, int, int)> fill = [&](QTreeWidgetItem* parent, int id,
                                                               int level) {
        for (const auto& entry : nav.value(id)) {
            QTreeWidgetItem* item = makeItem(entry.second);
            if (parent)
                parent->addChild(item);
            else
                m_tree->addTopLevelItem(item);
            if (level < kLevelsThatLoad)
                fill(item, entry.first, level + 1);
        }
    };
    fill(nullptr, -1, 1);
    m_tree->expandAll();
}

void EditorWindow::rebuildButtonRow()
{
    // A button may be rebuilt from its own clicked signal: it goes later.
    while (QLayoutItem* child = m_buttonRow->takeAt(0)) {
        if (QWidget* widget = child->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete child;
    }
    bool first = true;
    for (auto it = m_buttons.constBegin(); it != m_buttons.constEnd(); ++it) {
        if (!first) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setToolTip(tr("separator: %1").arg(m_separatorEdit->text()));
            m_buttonRow->addWidget(line);
        }
        first = false;
        auto* button = new QToolButton;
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
        connect(button, &QToolButton::clicked, this, [this, key = it.key()] { selectButton(key); });
        m_buttonRow->addWidget(button);
    }
    m_buttonRow->addStretch(1);
    m_separatorLabel = new QLabel(tr("separator: %1").arg(m_separatorEdit->text()));
    m_separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
    m_separatorLabel->setStyleSheet(QStringLiteral("QLabel { color: #555; }"));
    m_buttonRow->addWidget(m_separatorLabel);
}

void EditorWindow::selectEntry(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_selectedButton.clear();
    rebuildButtonRow();
    m_formBox->setTitle(tr("Entry (level %1 of the navigation tree)").arg(levelOf(item)));
    loadForm(nodeOf(item), false);
}

void EditorWindow::selectButton(const QString& key)
{
    m_selectedButton = key;
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
    rebuildButtonRow();
    m_formBox->setTitle(tr("Button %1").arg(key));
    loadForm(m_buttons.value(key), true);
}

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
    m_webDataEdit->setToolTip(button ? QString() : notKept);
    m_webTypeEdit->setEnabled(!button);
    m_webTypeEdit->setToolTip(button ? notKept : QString());
    m_urlEdit->setEnabled(!button);
    m_urlEdit->setToolTip(button ? notKept : QString());
    m_loadingForm = false;
}

void EditorWindow::storeForm()
{
    if (m_loadingForm)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    const bool button = !m_selectedButton.isEmpty();
    if (!button && !item)
        return;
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
}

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

void EditorWindow::addEntry()
{
    ST_NODE node;
    node.name = tr("New entry");
    QTreeWidgetItem* item = makeItem(node);
    QTreeWidgetItem* current = m_tree->currentItem();
    if (current)
        insertAt(m_tree, current->parent(), indexIn(m_tree, current) + 1, item);
    else
        m_tree->addTopLevelItem(item);
    m_tree->setCurrentItem(item);
}

void EditorWindow::addChildEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || levelOf(current) >= kLevelsThatLoad) {
        statusBar()->showMessage(tr("Entries below the third level are not loaded"), 5000);
        return;
    }
    ST_NODE node;
    node.name = tr("New entry");
    QTreeWidgetItem* item = makeItem(node);
    current->addChild(item);
    current->setExpanded(true);
    m_tree->setCurrentItem(item);
}

void EditorWindow::removeEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current)
        return;
    detach(m_tree, current);
    delete current;
}

void EditorWindow::moveEntryUp()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || indexIn(m_tree, current) == 0)
        return;
    QTreeWidgetItem* parent = current->parent();
    const int index = indexIn(m_tree, current);
    detach(m_tree, current);
    insertAt(m_tree, parent, index - 1, current);
    current->setExpanded(true);
    m_tree->setCurrentItem(current);
}

void EditorWindow::moveEntryDown()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || indexIn(m_tree, current) + 1 >= siblingCount(m_tree, current))
        return;
    QTreeWidgetItem* parent = current->parent();
    const int index = indexIn(m_tree, current);
    detach(m_tree, current);
    insertAt(m_tree, parent, index + 1, current);
    current->setExpanded(true);
    m_tree->setCurrentItem(current);
}

void EditorWindow::indentEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || indexIn(m_tree, current) == 0)
        return;
    if (levelOf(current) + 1 + heightBelow(current) > kLevelsThatLoad) {
        statusBar()->showMessage(tr("Entries below the third level are not loaded"), 5000);
        return;
    }
    QTreeWidgetItem* parent = current->parent();
    QTreeWidgetItem* above = parent ? parent->child(indexIn(m_tree, current) - 1)
                                    : m_tree->topLevelItem(indexIn(m_tree, current) - 1);
    detach(m_tree, current);
    above->addChild(current);
    above->setExpanded(true);
    current->setExpanded(true);
    m_tree->setCurrentItem(current);
}

void EditorWindow::outdentEntry()
{
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || !current->parent())
        return;
    QTreeWidgetItem* parent = current->parent();
    detach(m_tree, current);
    insertAt(m_tree, parent->parent(), indexIn(m_tree, parent) + 1, current);
    current->setExpanded(true);
    m_tree->setCurrentItem(current);
}

void EditorWindow::addButton()
{
    int number = 1;
    while (m_buttons.contains(QStringLiteral("m_button%1").arg(number)))
        ++number;
    const QString key = QStringLiteral("m_button%1").arg(number);
    ST_NODE button;
    button.name = tr("New button");
    m_buttons.insert(key, button);
    selectButton(key);
}

void EditorWindow::removeButton()
{
    if (m_selectedButton.isEmpty())
        return;
    m_buttons.remove(m_selectedButton);
    m_selectedButton.clear();
    rebuildButtonRow();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

bool EditorWindow::confirmSaveOverBrokenFiles()
{
    QMessageBox question(QMessageBox::Warning, tr("Replace what did not load?"),
                         tr("These files did not load, and a save replaces them with what "
                            "this window shows:\n\n%1\n\nSave anyway?")
                             .arg(m_broken.join(QStringLiteral("\n"))),
                         QMessageBox::Save | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("confirmSave"));
    question.setDefaultButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Save;
}

bool EditorWindow::save()
{
    if (!m_broken.isEmpty() && !confirmSaveOverBrokenFiles())
        return false;
    const QByteArray buttonsBefore = [&] {
        QFile file(m_modelDir.filePath(kButtonFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QByteArray navBefore = [&] {
        QFile file(m_modelDir.filePath(kNavFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    storeForm();
    // The host's edits go into the object's own maps, which the combined
    // save writes.
    m_config.getButtonMap() = m_buttons;
    m_config.getNavMap() = navigationMap();
    m_config.getSeparatorPath() = m_separatorEdit->text();
    if (m_config.saveJson(m_config.getButtonMap(), m_config.getNavMap())) {
        m_problems.clear();
        m_broken.clear();
        showLoadProblems();
        statusBar()->showMessage(tr("Saved %1 and %2").arg(kButtonFile, kNavFile), 5000);
        return true;
    }
    reportFailedSave(buttonsBefore, navBefore);
    return false;
}

void EditorWindow::reportFailedSave(const QByteArray& buttonsBefore, const QByteArray& navBefore)
{
    const auto stateOf = [&](const QString& name, const QByteArray& before) {
        QFile file(m_modelDir.filePath(name));
        const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (now == before)
            return tr("%1: unchanged").arg(m_modelDir.filePath(name));
        return tr("%1: holds what this window shows").arg(m_modelDir.filePath(name));
    };
    QString reason;
    for (const QString& name : {kButtonFile, kNavFile}) {
        const QFileInfo info(m_modelDir.filePath(name));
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
