// Pieces the behaviour dialogs share: their window kind (a fixed tool window without minimise
// or maximise button), their command buttons, and the modal showing from a menu, while which
// the part hierarchy window steps below the dialog.
#pragma once

#include "common/commonhost.h"
#include "parts/levwindowform.h"

#include <QBoxLayout>
#include <QPushButton>
#include <utility>

inline constexpr Qt::WindowFlags kBehaviourDialogFlags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A button named after its control, added to the row; Enter in a box does not press it.
inline QPushButton* commandButton(QWidget* parent, QBoxLayout* row, const char* name,
                                  const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    if (row)
        row->addWidget(b);
    return b;
}

// The dialog is made with the arguments and the main window as its parent.
template <class Dialog, class... Args> void execBehaviourDialog(Args&&... args) {
    Lev_FrameDialog(true);
    {
        Dialog dialog(std::forward<Args>(args)..., mainWindowWidget());
        dialog.exec();
    }
    Lev_FrameDialog(false);
}
