// The part hierarchy window "パーツ階層図": a tool window beside the main window, on top of it,
// showing the scene as the part tree in TV, with its menus for the selected node.
#pragma once

#include "keyedtree.h"

#include <QHash>
#include <QMainWindow>
#include <array>
#include <cstdint>

class QLabel;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class Lev_WindowForm : public QMainWindow {
    Q_OBJECT
public:
    // The loaded window, null when none.
    static Lev_WindowForm* current();
    // Loads and shows the window (raises it when loaded already).
    static Lev_WindowForm* showWindow();
    ~Lev_WindowForm() override;

    KeyedTree& tree() { return tv_; }
    QTreeWidget* TV() const { return tv_.widget(); }
    QListWidget* List2() const { return list2_; }
    QLabel* Label2(int index) const { return label2_[index]; }
    // A menu item by its name; null for an unknown name.
    QAction* item(const QString& name) const { return items_.value(name); }
    QMenu* partsAttri2Menu() const { return partsAttri2_; }
    QMenu* lightPopupMenu() const { return lightPopup_; }

    // The whole tree rebuilt from the root part, the root selected, the marks set again.
    void Qvb_FormInit();
    // -1 on top of other windows, -2 not; only while the window is neither minimised nor
    // maximised, and without moving or sizing it.
    void SetWindowPos(int32_t insertAfter);
    void Qvb_AddDir(int32_t part);
    void Qvb_AddDir2(int32_t part);
    // -1 when no editing dialog is open, else 0.
    int16_t Lev_NoEditDialogOpen() const;

    // The window's own commands.
    void PartsEnd_Click();
    void NewData_Click();
    void DispItem_Click();

    // The popup for the selected node (PartsAttri2, the light popup, or null for none).
    QMenu* popupForSelection() const;

    // The clipboard, delete, drag and drop commands of the tree (treeclipboard.cpp,
    // treedrag.cpp).
    void Qvb_copy(int16_t link);
    void Qvb_Cut();
    void Qvb_Paste();
    void Qvb_Delete();
    void DeleteMenu_Click();
    void Lev_SetModelNodeText(int32_t part);
    bool Qvb_DragCheck();
    void Qvb_DragPartsCopy(int16_t link);
    void Qvb_DragModelCopy(int32_t part, int32_t model);
    void TVDragOver(int x, int y);
    void CtrlDragOver(int x, int y);

    int16_t ShiftDown = 0;
    int16_t TreeMouseDown = 0;
    int16_t ExpandSuppressed = 0;
    int DragNode = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Lev_WindowForm();
    void buildMenus();
    void Form_Load();
    void TV_NodeClick(QTreeWidgetItem* node);
    void TV_Expand(QTreeWidgetItem* node);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                     const QString& shortcut = QString());

    QWidget* client_ = nullptr;
    QLabel* label1_ = nullptr;
    std::array<QLabel*, 2> label2_{};
    QLabel* lab1_ = nullptr;
    QListWidget* list2_ = nullptr;
    KeyedTree tv_;
    QHash<QString, QAction*> items_;
    QMenu* partsAttri2_ = nullptr;
    QMenu* lightPopup_ = nullptr;
    int treeRightMargin_ = 0;
    bool closing_ = false;
};

// A dialog of the modeller loads (true) or closes (false): while the window is shown it steps
// below the dialog and comes back on top afterwards.
void Lev_FrameDialog(bool opening);

// The main window's mode application sets the window's "最上層のパーツ階層へ移る(&T)" with its
// own layer moves.
void Lev_SetTopWindowEnabled(bool on);
// ... and, in drag creation, its "上のパーツ階層に移る(&J)".
void Lev_SetMoveUpEnabled(bool on);
