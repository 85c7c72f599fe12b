// The hierarchy window's menu items connected to their commands.
#include "treecommands.h"

#include "levwindowform.h"

#include "common/mainstate.h"

#include <QAction>
#include <QGuiApplication>

// Ties each tree menu item to its command by the item's name and then hands the window to
// installTreeDrag. Cut, copy, paste and delete call the form directly; the names in the two lists
// go on to Lev_ObjectCommand or Lev_LayerCommand, so a name must be spelled alike in the form, the
// list and the dispatcher.
void installTreeDrag(Lev_WindowForm& form);

void restoreIfMaximised(Lev_WindowForm& form) {
    if (form.windowState() & Qt::WindowMaximized)
        form.setWindowState(form.windowState() & ~Qt::WindowMaximized);
}

void defaultPointer() {
    // Override cursors stack up and one restore removes just the top one, so the loop runs until
    // none is left.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void installTreeCommands(Lev_WindowForm& form) {
    Lev_WindowForm* f = &form;
    // A name without an action is skipped silently. The form is the connection's context object,
    // so Qt drops the connection when the form is destroyed.
    auto on = [f](const char* name, std::function<void()> run) {
        if (QAction* action = f->item(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, f, std::move(run));
    };
    on("Copy", [f] { f->Qvb_copy(0); });
    on("LInkCopy", [f] { f->Qvb_copy(1); });
    on("PartsCut", [f] {
        f->Qvb_Cut();
        SceneModified = 1;
    });
    on("Paste", [f] {
        f->Qvb_Paste();
        SceneModified = 1;
    });
    on("DeleteMenu", [f] { f->DeleteMenu_Click(); });
    for (const char* name :
         {"ShapeEdit", "SetPositionMenu", "SetDispMenu", "LockMenu", "LightOnOffMenu",
          "SetColorMenu", "SetTextureMenu", "VrmlAnchorMenu", "VRMLInlineMenu", "SetAttributeMenu",
          "SetObjectMenu", "ModelActionMenu", "RuteMenu", "SenserMenu", "PartsAttri"})
        on(name, [f, name] { Lev_ObjectCommand(*f, QString::fromLatin1(name)); });
    for (const char* name : {"NameEdit", "PartsSelect", "CreateChildPartsMenu", "TopWindow",
                             "MoveUpMenu", "PartsWindow", "AddPartsToListMenu"})
        on(name, [f, name] { Lev_LayerCommand(*f, QString::fromLatin1(name)); });
    installTreeDrag(form);
}
