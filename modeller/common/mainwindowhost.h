// What the shared procedures ask of the main window, which only it does: its menu entries, its
// standard toolbar, the editing interface and the save of the scene in the fatal-error exit.
// The main window puts itself here while it exists; without it the procedures leave the window
// alone.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class QAction;
class QToolButton;
class QWidget;

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The main window itself, the owner of the dialogs opened for it.
    virtual QWidget* hostWidget() = 0;
    // A menu item (or a menu's own entry) by its name and its index within a control array;
    // null when there is none.
    virtual QAction* item(const QString& name, int index = -1) const = 0;
    virtual void setItemEnabled(const char* name, int index, bool on) = 0;
    // The standard toolbar's buttons in the full list's order, and the layout it shows (key
    // numbers 100 to 208, -1 a separator).
    virtual const std::vector<QToolButton*>& toolbarButtons() const = 0;
    virtual std::vector<int32_t> toolbarLayout() const = 0;
    virtual void applyToolbarLayout(const std::vector<int32_t>& layout) = 0;
    // False while the walk-only interface is shown.
    virtual void setEditingUiShown(bool shown) = 0;
    // Save (index 0) or Save As (1); -1 when cancelled or failed, 0 when saved.
    virtual int16_t Mai_WriteQzFile(int16_t index) = 0;
};

void setMainWindowHost(MainWindowHost* host);
// The main window of this run, null when none is loaded.
MainWindowHost* mainWindowHost();
