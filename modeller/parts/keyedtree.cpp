/*
 * Keeps a numbering and a key index beside a tree widget. order_ holds the nodes in the order of
 * adding, so a position is an index plus 1, and keys_ maps each key to its node. The widget owns
 * the nodes, while order_, keys_ and dropHighlight_ only point at them, so removing and clearing
 * must update all three. Position 0 means no node: lookups return it, and methods given it or a
 * position out of range change nothing or return an empty value, except that setDropHighlight then
 * takes the highlight away.
 */
#include "keyedtree.h"

#include <QApplication>
#include <QPalette>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
} // namespace

KeyedTree::KeyedTree(QTreeWidget* tree) : tree_(tree) {
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setSortingEnabled(false);
}

void KeyedTree::loadImages(const QString& folder, int count) {
    QVector<QIcon> images;
    images.reserve(count);
    for (int i = 1; i <= count; ++i)
        images.push_back(QIcon(folder + QStringLiteral("/i%1.png").arg(i)));
    images_ = std::move(images);
}

int KeyedTree::add(const QString& relative, const QString& key, const QString& text, int image) {
    // Checked before a node is created, so a refused key leaves the tree as it was.
    if (keys_.contains(key))
        return 0;
    // Changes made by code are not the user's: the current-node signal stays quiet.
    const QSignalBlocker quiet(tree_);
    QTreeWidgetItem* parentItem = nullptr;
    if (!relative.isEmpty()) {
        parentItem = keys_.value(relative);
        if (!parentItem)
            return 0;
    }
    auto* node = new QTreeWidgetItem;
    node->setData(0, kKeyRole, key);
    node->setText(0, text);
    if (parentItem)
        parentItem->addChild(node);
    else
        tree_->addTopLevelItem(node);
    keys_.insert(key, node);
    order_.push_back(node);
    // The image is set by position, so the node must already be in order_.
    setImage(int(order_.size()), image);
    return int(order_.size());
}

// Drops the keys of the whole subtree, and the highlight if it lies there. It reads the nodes, so
// it must run before they are deleted.
void KeyedTree::forget(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i)
        forget(node->child(i));
    keys_.remove(node->data(0, kKeyRole).toString());
    if (node == dropHighlight_)
        dropHighlight_ = nullptr;
}

void KeyedTree::remove(int position) {
    QTreeWidgetItem* node = item(position);
    if (!node)
        return;
    const QSignalBlocker quiet(tree_);
    forget(node);
    // The subtree's nodes need not be neighbours in order_, since other nodes may have been added
    // in between. They are collected first and taken out in one pass: if A, B, C, D are 1 to 4 and
    // B and D are under A, removing A leaves C as 1.
    QSet<QTreeWidgetItem*> gone;
    std::vector<QTreeWidgetItem*> pending{node};
    while (!pending.empty()) {
        QTreeWidgetItem* next = pending.back();
        pending.pop_back();
        gone.insert(next);
        for (int i = 0; i < next->childCount(); ++i)
            pending.push_back(next->child(i));
    }
    std::erase_if(order_, [&gone](QTreeWidgetItem* n) { return gone.contains(n); });
    delete node; // takes its children and leaves its parent
}

void KeyedTree::clear() {
    const QSignalBlocker quiet(tree_);
    // The pointers go before the widget deletes the nodes they point at. The image list stays.
    order_.clear();
    keys_.clear();
    dropHighlight_ = nullptr;
    tree_->clear();
}

int KeyedTree::find(const QString& key) const {
    const QTreeWidgetItem* node = keys_.value(key);
    return node ? positionOf(node) : 0;
}

QTreeWidgetItem* KeyedTree::item(int position) const {
    if (position < 1 || position > int(order_.size()))
        return nullptr;
    return order_[position - 1];
}

// Searches order_ from the start, so the time grows with the number of nodes; a null node gives 0,
// which is how a top-level node gets parent 0.
int KeyedTree::positionOf(const QTreeWidgetItem* node) const {
    if (!node)
        return 0;
    const auto at = std::find(order_.begin(), order_.end(), node);
    return at == order_.end() ? 0 : int(at - order_.begin()) + 1;
}

QString KeyedTree::key(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QString KeyedTree::text(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node ? node->text(0) : QString();
}

void KeyedTree::setText(int position, const QString& text) {
    if (QTreeWidgetItem* node = item(position))
        node->setText(0, text);
}

int KeyedTree::image(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node ? node->data(0, kImageRole).toInt() : 0;
}

void KeyedTree::setImage(int position, int image) {
    QTreeWidgetItem* node = item(position);
    if (!node)
        return;
    // The index is kept even when no image has it: with 3 images, 3 shows images_[2], while 5
    // shows no icon but image() still returns 5. The icon is taken now, so a list loaded later
    // does not change nodes already set.
    node->setData(0, kImageRole, image);
    node->setIcon(0, image >= 1 && image <= images_.size() ? images_[image - 1] : QIcon());
}

int KeyedTree::parent(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node ? positionOf(node->parent()) : 0;
}

int KeyedTree::childCount(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node ? node->childCount() : 0;
}

// Follows the order under the parent, but the numbers count over the whole tree, so they can have
// gaps.
std::vector<int> KeyedTree::children(int position) const {
    std::vector<int> result;
    if (const QTreeWidgetItem* node = item(position))
        for (int i = 0; i < node->childCount(); ++i)
            result.push_back(positionOf(node->child(i)));
    return result;
}

// Expanding by code is not the user's Expand: the tree's signals stay quiet.
void KeyedTree::setExpanded(int position, bool on) {
    const QSignalBlocker quiet(tree_);
    if (QTreeWidgetItem* node = item(position))
        node->setExpanded(on);
}

bool KeyedTree::isExpanded(int position) const {
    const QTreeWidgetItem* node = item(position);
    return node && node->isExpanded();
}

void KeyedTree::ensureVisible(int position) {
    QTreeWidgetItem* node = item(position);
    if (!node)
        return;
    const QSignalBlocker quiet(tree_);
    // Starts at the parent: the node itself is not expanded.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
}

int KeyedTree::selected() const {
    return positionOf(tree_->currentItem());
}

// Making a node current scrolls it into view, which expands its ancestors: not the user's
// Expand either.
void KeyedTree::select(int position) {
    const QSignalBlocker quiet(tree_);
    if (QTreeWidgetItem* node = item(position))
        tree_->setCurrentItem(node);
}

int KeyedTree::dropHighlight() const {
    return positionOf(dropHighlight_);
}

// The highlight stays visible while other windows have the focus, unlike the selection's.
void KeyedTree::setDropHighlight(int position) {
    // The old node gets empty brushes, which bring back its normal colours, before the new one is
    // coloured; otherwise two nodes would look highlighted.
    if (dropHighlight_) {
        dropHighlight_->setBackground(0, QBrush());
        dropHighlight_->setForeground(0, QBrush());
    }
    dropHighlight_ = item(position);
    if (dropHighlight_) {
        const QPalette palette = tree_->palette();
        dropHighlight_->setBackground(0, palette.brush(QPalette::Active, QPalette::Highlight));
        dropHighlight_->setForeground(0,
                                      palette.brush(QPalette::Active, QPalette::HighlightedText));
    }
}

// The point must be in viewport coordinates, as itemAt expects; empty space gives a null item and
// so 0.
int KeyedTree::hitTest(const QPoint& point) const {
    return positionOf(tree_->itemAt(point));
}
