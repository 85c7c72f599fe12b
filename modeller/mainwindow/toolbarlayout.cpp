// The arrangement of the standard toolbar as the stored layouts describe it: the shown buttons
// in their order with the separators between them; the buttons left out are kept, not shown.
#include "mainwindow.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

// A button's entry in a stored layout: 99 + its place in the full list.
int32_t layoutEntryOf(const QToolButton* button) {
    return 99 + button->property("Position").toInt();
}

} // namespace

std::vector<int32_t> MainWindow::toolbarLayout() const {
    std::vector<int32_t> layout;
    for (QAction* action : mainToolbar_->actions()) {
        if (action->isSeparator()) {
            layout.push_back(-1);
            continue;
        }
        if (const auto* button = qobject_cast<QToolButton*>(mainToolbar_->widgetForAction(action)))
            layout.push_back(layoutEntryOf(button));
    }
    return layout;
}

void MainWindow::applyToolbarLayout(const std::vector<int32_t>& layout) {
    if (layout.empty())
        return;
    // Every button's action by its entry: those shown now and those the last layout left out.
    QHash<int32_t, QAction*> actions = hiddenButtonActions_;
    hiddenButtonActions_.clear();
    for (QAction* action : mainToolbar_->actions()) {
        if (const auto* button = qobject_cast<QToolButton*>(mainToolbar_->widgetForAction(action)))
            actions.insert(layoutEntryOf(button), action);
        mainToolbar_->removeAction(action);
        if (action->isSeparator())
            delete action;
    }
    for (int32_t entry : layout) {
        if (entry == -1) {
            mainToolbar_->addSeparator();
            continue;
        }
        if (QAction* action = actions.take(entry))
            mainToolbar_->addAction(action);
    }
    hiddenButtonActions_ = actions;
}
