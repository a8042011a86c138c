// SPDX-License-Identifier: MIT
#include "NavigationTree.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

namespace {

// Written by dragData() and looked for by the drag and drop handlers, which have to agree on it.
const QString kEntryMimeType = QStringLiteral("application/x-navconfig-editor-entry");

// Qt 6 gives a fractional position, while the item look-up takes whole pixels.
QPoint positionOf(const QDropEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

// Expansion is kept by the view, not by the item, so this works only on an item that is already in
// the tree.
void expandSubtree(QTreeWidgetItem* item)
{
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        expandSubtree(item->child(i));
}

// Hands a name typed in place to the tree's owner, which makes the rename
// an edit of its own (an undo step) rather than a change of the item.
class RenameDelegate : public QStyledItemDelegate
{
public:
    RenameDelegate(QObject* parent, std::function<void(const QModelIndex&, const QString&)> renamed)
        : QStyledItemDelegate(parent), m_renamed(std::move(renamed))
    { }

    // The name is renamed in place; the url is edited in the form.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // A null editor keeps the view from editing that column at all.
        return index.column() == 0 ? QStyledItemDelegate::createEditor(parent, option, index)
                                   : nullptr;
    }

    // The base class is not called, so the model keeps the old name until the receiver of the
    // callback changes it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (const auto* edit = qobject_cast<QLineEdit*>(editor))
            m_renamed(index, edit->text());
    }

private:
    std::function<void(const QModelIndex&, const QString&)> m_renamed;
};

} // namespace

NavigationTree::NavigationTree(QWidget* parent) : QTreeWidget(parent)
{
    // Leaves out the view's own double click trigger, which would act on the column clicked
    // instead of on the name.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // A double click anywhere on the row renames: the url beside the name
    // is edited in the form.
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { editItem(item, 0); });
    // The view does not own its delegate; the tree as parent deletes it.
    setItemDelegate(new RenameDelegate(this, [this](const QModelIndex& index, const QString& name) {
        if (QTreeWidgetItem* item = itemFromIndex(index))
            emit entryRenamed(item, name);
    }));
    // A drag carries one entry, the current one, so no more than one can be selected.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Counts the ancestors, starting from 1: an entry with the path {2, 0} is on level 2. The item
// must not be null.
int NavigationTree::levelOf(const QTreeWidgetItem* item)
{
    int level = 1;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        ++level;
    return level;
}

// The deepest branch counts: a child that has a child of its own makes 2, however many leaves lie
// beside it.
int NavigationTree::heightBelow(const QTreeWidgetItem* item)
{
    int height = 0;
    for (int i = 0; i < item->childCount(); ++i)
        height = std::max(height, 1 + heightBelow(item->child(i)));
    return height;
}

bool NavigationTree::fitsUnder(const QTreeWidgetItem* item, const QTreeWidgetItem* parent)
{
    // The walk starts at parent itself, so an item is refused as its own parent as well as below
    // any of its descendants.
    for (const QTreeWidgetItem* up = parent; up; up = up->parent()) {
        if (up == item)
            return false;
    }
    const int parentLevel = parent ? levelOf(parent) : 0;
    // The item's new level plus the levels it brings along: below a level 2 parent a leaf comes to
    // 3 and fits, while an entry with children comes to 4 and does not.
    return parentLevel + 1 + heightBelow(item) <= kLevelsThatLoad;
}

int NavigationTree::indexOf(QTreeWidgetItem* item) const
{
    return item->parent() ? item->parent()->indexOfChild(item) : indexOfTopLevelItem(item);
}

int NavigationTree::siblingCount(QTreeWidgetItem* item) const
{
    return item->parent() ? item->parent()->childCount() : topLevelItemCount();
}

// Neither call deletes the item. It belongs to the caller until it is inserted again.
void NavigationTree::detach(QTreeWidgetItem* item)
{
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
}

void NavigationTree::insertEntry(QTreeWidgetItem* parent, int index, QTreeWidgetItem* item)
{
    if (parent)
        parent->insertChild(index, item);
    else
        insertTopLevelItem(index, item);
}

// The index counts the siblings without the item, since it is taken out first; a caller moving it
// within one parent has to allow for that. Levels are not checked here, so fitsUnder() has to be
// asked before.
void NavigationTree::moveEntry(QTreeWidgetItem* item, QTreeWidgetItem* parent, int index)
{
    detach(item);
    insertEntry(parent, index, item);
    if (parent)
        parent->setExpanded(true);
    // An item taken out of the tree forgets that it was expanded.
    expandSubtree(item);
    // Taking the item out made another one current, so this has to follow the insertion.
    setCurrentItem(item);
}

// Climbs from the item and prepends, so the top-level index comes first: the second child of the
// first entry is {0, 1}. itemAt() is the reverse.
QList<int> NavigationTree::pathOf(const QTreeWidgetItem* item) const
{
    QList<int> path;
    // Qt's look-ups take non-const items, and change nothing.
    for (auto* up = const_cast<QTreeWidgetItem*>(item); up; up = up->parent())
        path.prepend(indexOf(up));
    return path;
}

// An empty path gives null, and so does one that no longer fits the tree, for instance after
// entries were removed.
QTreeWidgetItem* NavigationTree::itemAt(const QList<int>& path) const
{
    QTreeWidgetItem* item = nullptr;
    for (const int index : path) {
        const int count = item ? item->childCount() : topLevelItemCount();
        if (index < 0 || index >= count)
            return nullptr;
        item = item ? item->child(index) : topLevelItem(index);
    }
    return item;
}

QMimeData* NavigationTree::dragData(const QTreeWidgetItem* item) const
{
    // Which process and which tree, so that a drag from another window or
    // another program's copy of this one is not taken for one of ours.
    QByteArray payload = QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                         QByteArray::number(quintptr(this));
    // The path follows the process and the tree as further fields: the third child of the first
    // entry adds " 0 2". dropTarget() reads them in this order.
    for (const int index : pathOf(item))
        payload += ' ' + QByteArray::number(index);
    auto* data = new QMimeData;
    data->setData(kEntryMimeType, payload);
    return data;
}

// The base class's drag handling accepts only the formats listed here.
QStringList NavigationTree::mimeTypes() const
{
    return {kEntryMimeType};
}

Qt::DropActions NavigationTree::supportedDropActions() const
{
    return Qt::MoveAction;
}

// Replaces the base class's version, which removes the dragged rows after a move and would so take
// out an entry that dropEvent() has already placed.
void NavigationTree::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(item));
    // The picture under the pointer is the entry's own row, without its children.
    drag->setPixmap(viewport()->grab(visualItemRect(item)));
    // The drop moves the entry itself; whatever the drag reports, there is
    // nothing left to remove here.
    drag->exec(Qt::MoveAction);
}

// Used both while dragging and for the drop, so both judge the same place. The item, parent and
// index hold a usable place only where it returns true.
bool NavigationTree::dropTarget(QDropEvent* event, QTreeWidgetItem*& item, QTreeWidgetItem*& parent,
                                int& index) const
{
    // Data without this format comes back empty and splits into fewer than three fields. Three are
    // the least: process, tree and one index, as an empty path names no item.
    const QList<QByteArray> payload = event->mimeData()->data(kEntryMimeType).split(' ');
    if (payload.size() < 3 ||
        payload.at(0) != QByteArray::number(QCoreApplication::applicationPid()) ||
        payload.at(1) != QByteArray::number(quintptr(this)))
        return false;
    QList<int> path;
    for (int i = 2; i < payload.size(); ++i)
        path << payload.at(i).toInt();
    item = itemAt(path);
    if (!item)
        return false;
    // The pointer gives the item, the indicator the side of it. The indicator is set by the base
    // class's dragMoveEvent(), and without an item it is disregarded: the entry goes to the end of
    // the top level.
    QTreeWidgetItem* target = itemAt(positionOf(event));
    switch (target ? dropIndicatorPosition() : QAbstractItemView::OnViewport) {
    case QAbstractItemView::OnItem:
        // On an entry means into it, behind its last child.
        parent = target;
        index = target->childCount();
        break;
    case QAbstractItemView::AboveItem:
        parent = target->parent();
        index = indexOf(target);
        break;
    // The place is that of the next sibling, even where the target is expanded and its children
    // are shown right below it.
    case QAbstractItemView::BelowItem:
        parent = target->parent();
        index = indexOf(target) + 1;
        break;
    case QAbstractItemView::OnViewport:
        parent = nullptr;
        index = topLevelItemCount();
        break;
    }
    return true;
}

void NavigationTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(kEntryMimeType)) {
        event->ignore();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
}

void NavigationTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Places the drop indicator, which tells the place of the drop.
    QTreeWidget::dragMoveEvent(event);
    // Where the base class has refused the event, it must not be looked at further, and no
    // dropRefused() goes out.
    if (!event->isAccepted())
        return;
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* parent = nullptr;
    int index = 0;
    if (!dropTarget(event, item, parent, index)) {
        event->ignore();
    } else if (!fitsUnder(item, parent)) {
        // Overrides the base class's acceptance. The signal can come many times in one drag, once
        // for each move over such a place.
        event->ignore();
        emit dropRefused();
    }
}

void NavigationTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* parent = nullptr;
    int index = 0;
    const bool ours = dropTarget(event, item, parent, index);
    // The base class's dropEvent() is not called, so its tidying up is done here: scrolling stops,
    // the dragging state ends and the indicator is painted over. It comes before the returns
    // because a refused drop needs it too.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!ours || !fitsUnder(item, parent)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Taking the item out first moves the later siblings up by one.
    if (item->parent() == parent && indexOf(item) < index)
        --index;
    // With A, B, C, dropping A below B gives index 2, then 1, and A lands between B and C.
    // Dropping A below itself gives 1, then 0, where it already is, so no signal reports a change.
    if (item->parent() == parent && indexOf(item) == index)
        return;
    // Read before the move, after which the path would be that of the new place.
    const QList<int> from = pathOf(item);
    moveEntry(item, parent, index);
    emit entryDropped(from);
}
