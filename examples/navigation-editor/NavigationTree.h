// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_NAVIGATIONTREE_H
#define NAVCONFIG_EXAMPLES_NAVIGATIONTREE_H

// The navigation tree of navconfig-editor: a QTreeWidget whose entries move
// by drag and drop within it, never below the three levels that the library
// loads, and are renamed in place (F2, a double click), which the tree
// reports instead of changing the item.

#include <QTreeWidget>

class QMimeData;

class NavigationTree : public QTreeWidget
{
    Q_OBJECT

public:
    // The deepest level of entries that the library loads.
    static constexpr int kLevelsThatLoad = 3;

    explicit NavigationTree(QWidget* parent = nullptr);

    // 1 for a top-level entry.
    static int levelOf(const QTreeWidgetItem* item);
    // Levels below the item, 0 for a leaf.
    static int heightBelow(const QTreeWidgetItem* item);
    // Whether the item with its subtree can go below parent (null: the top
    // level) without leaving the levels that load or going into itself.
    static bool fitsUnder(const QTreeWidgetItem* item, const QTreeWidgetItem* parent);

    int indexOf(QTreeWidgetItem* item) const;
    int siblingCount(QTreeWidgetItem* item) const;
    // Puts the item with its subtree at index among parent's children (null:
    // the top level), expanded, and makes it current.
    void moveEntry(QTreeWidgetItem* item, QTreeWidgetItem* parent, int index);
    void insertEntry(QTreeWidgetItem* parent, int index, QTreeWidgetItem* item);
    // Takes the item out of wherever it lies, keeping its subtree.
    void detach(QTreeWidgetItem* item);

    // The place of an item: the indices from the top level down.
    QList<int> pathOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemAt(const QList<int>& path) const;
    using QTreeWidget::itemAt;

    // What a drag of the item carries: where it lies in this tree. Only this
    // tree takes it.
    QMimeData* dragData(const QTreeWidgetItem* item) const;

signals:
    // An entry was dropped in a new place, from the place given; the tree
    // is already changed.
    void entryDropped(const QList<int>& from);
    // A drop would put entries below the third level.
    void dropRefused();
    // The name typed in place for an entry; the item is unchanged.
    void entryRenamed(QTreeWidgetItem* item, const QString& name);

protected:
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The dragged item and, at the event's position, the parent and index
    // it would go to; false where the drop is not one of this tree's.
    bool dropTarget(QDropEvent* event, QTreeWidgetItem*& item, QTreeWidgetItem*& parent,
                    int& index) const;
};

#endif // NAVCONFIG_EXAMPLES_NAVIGATIONTREE_H
