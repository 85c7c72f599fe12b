// A tree control whose nodes are reached by unique string keys and by their position in the
// order of adding, as the part hierarchy keeps them: positions count from 1 over the whole tree,
// and removing a node removes its subtree and moves every later position down. Each node has a
// text and an image index (1 to the size of the image list, 0 none); one node can carry the
// drop highlight besides the selection.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QVector>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class KeyedTree {
public:
    explicit KeyedTree(QTreeWidget* tree);

    QTreeWidget* widget() const { return tree_; }

    // The image list: icons i1 .. iN, index 1 the first.
    void setImages(QVector<QIcon> images) { images_ = std::move(images); }
    int imageCount() const { return int(images_.size()); }
    // Loads i1.png .. i<count>.png of a folder; a missing file gives an empty icon.
    void loadImages(const QString& folder, int count);

    int count() const { return int(order_.size()); }
    // Adds a node as the last child of the node keyed relative (empty: at the top level). Its
    // position, or 0 when the relative is missing or the key is already in the tree.
    int add(const QString& relative, const QString& key, const QString& text, int image);
    // Removes the node at that position with its subtree.
    void remove(int position);
    void clear();

    // The position of the node with that key, 0 when there is none.
    int find(const QString& key) const;
    QString key(int position) const;
    QString text(int position) const;
    void setText(int position, const QString& text);
    int image(int position) const;
    void setImage(int position, int image);
    // The parent's position, 0 for a top-level node.
    int parent(int position) const;
    int childCount(int position) const;
    // The children's positions in their order.
    std::vector<int> children(int position) const;

    void setExpanded(int position, bool on);
    bool isExpanded(int position) const;
    // Expands every ancestor so that the node can be seen.
    void ensureVisible(int position);

    int selected() const;
    void select(int position);
    int dropHighlight() const;
    void setDropHighlight(int position);

    // The node under a point of the tree's viewport, 0 when none.
    int hitTest(const QPoint& point) const;

    QTreeWidgetItem* item(int position) const;
    int positionOf(const QTreeWidgetItem* item) const;

private:
    void forget(QTreeWidgetItem* item);
    QTreeWidget* tree_;
    std::vector<QTreeWidgetItem*> order_;
    QHash<QString, QTreeWidgetItem*> keys_;
    QTreeWidgetItem* dropHighlight_ = nullptr;
    QVector<QIcon> images_;
};
