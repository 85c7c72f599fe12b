// What the shared procedures, and every area through them, ask of the main window, which only it
// does: its menu entries and their handlers, the mode brought to its menus and bars, its title,
// its layout and drawing areas, the tool windows that follow it, the standard toolbar's layout,
// the editing interface, the view commands of common/viewmenus.h and the save of the scene in
// the fatal-error exit. Each area above asks what only it needs through an interface of its own.
// The main window installs itself here while it exists (setCommonHost); without it the
// procedures leave the window alone.
#pragma once

#include "installedhost.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CSplitCtrl;
class QAction;
class QComboBox;
class QToolButton;
class QWidget;

class CommonHost {
public:
    virtual ~CommonHost() = default;
    // The main window itself, the owner of the dialogs opened for it.
    virtual QWidget* hostWidget() = 0;
    // A menu item (or a menu's own entry) by its name and its index within a control array;
    // null when there is none.
    virtual QAction* item(const QString& name, int index = -1) const = 0;
    virtual void setItemEnabled(const char* name, int index, bool on) = 0;
    virtual void setItemChecked(const char* name, int index, bool on) = 0;
    virtual bool itemChecked(const char* name, int index = -1) const = 0;
    // The Click of a menu item: what the menu, the bars, the popup and the keys all run; and the
    // handler that Click runs.
    virtual void menuClick(const QString& name, int index = -1) = 0;
    virtual void setMenuHandler(const QString& name, std::function<void(int)> handler) = 0;
    // The mode brought to every menu item, bar button and selector (the mode word set), and
    // the check marks of the layout entries for SplitMode.
    virtual void applyUiState(int16_t mode) = 0;
    virtual void updateLayoutMenus() = 0;
    virtual void enableFileCommands(bool on) = 0;
    virtual void updateViewOutputMenus() = 0;
    // The standard toolbar or the ribbons copy the menus' states; the toolbar pictures follow.
    virtual void mirrorStandardToolbar() = 0;
    virtual void mirrorRibbons() = 0;
    virtual void mapToolbarImages() = 0;
    virtual void updateLayerSpinImages() = 0;
    // The window title from the edition and the scene state.
    virtual void updateTitle() = 0;
    // The layout of the drawing areas (SplitMode: 0 to 3 one view, 4 all four), the splitter
    // they lie over, an area by its view, the placement of the areas again, and the window's own
    // placement for its inner size.
    virtual int16_t splitMode() const = 0;
    virtual CSplitCtrl* splitter() const = 0;
    virtual QWidget* drawArea(int view) const = 0;
    virtual void Mai_LayoutViews() = 0;
    virtual void layOutWindow() = 0;
    // A window hidden and shown with the main window while open() says it is open.
    virtual void addToolWindow(QWidget* window, std::function<bool()> open) = 0;
    // The standard toolbar's buttons in the full list's order, and the layout it shows (key
    // numbers 100 to 208, -1 a separator).
    virtual const std::vector<QToolButton*>& toolbarButtons() const = 0;
    virtual std::vector<int32_t> toolbarLayout() const = 0;
    virtual void applyToolbarLayout(const std::vector<int32_t>& layout) = 0;
    // False while the walk-only interface is shown.
    virtual void setEditingUiShown(bool shown) = 0;
    // Save (index 0) or Save As (1); -1 when cancelled or failed, 0 when saved.
    virtual int16_t Mai_WriteQzFile(int16_t index) = 0;
    // The view commands of common/viewmenus.h.
    virtual void fixedViewChange(int index) = 0;
    virtual void chooseViewName(const QComboBox* combo, int entry) = 0;
    virtual void viewPointToMenu() = 0;
    virtual void syncDisplayMenus() = 0;
};

inline void setCommonHost(CommonHost* host) {
    InstalledHost<CommonHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline CommonHost* commonHost() {
    return InstalledHost<CommonHost>::get();
}
// The main window as the owner of a dialog, null when none is loaded.
QWidget* mainWindowWidget();
