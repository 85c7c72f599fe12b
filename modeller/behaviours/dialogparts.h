// Pieces the behaviour dialogs share: their window kind (a fixed tool window without minimise
// or maximise button), their command buttons (common/dialogbuttons.h), and the modal showing
// from a menu, while which the part hierarchy window steps below the dialog.
#pragma once

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "parts/levwindowform.h"

#include <QBoxLayout>
#include <QPushButton>
#include <utility>

inline constexpr Qt::WindowFlags kBehaviourDialogFlags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The dialog is made with the arguments and the main window as its parent.
template <class Dialog, class... Args> void execBehaviourDialog(Args&&... args) {
    Lev_FrameDialog(true);
    {
        Dialog dialog(std::forward<Args>(args)..., mainWindowWidget());
        dialog.exec();
    }
    Lev_FrameDialog(false);
}
