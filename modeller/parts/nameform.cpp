/*
 * Asks for a name in a modal dialog, creates a child part with that name and makes it the current
 * layer. Both entry points share createLevel and differ in the parent they hand it: the current
 * layer or a part given by the caller. After the engine calls, the views, the hierarchy tree if
 * shown, the layer list and the status displays are brought in line with the new layer.
 */
#include "nameform.h"

#include "cp932field.h"
#include "parttree.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/selectionstate.h"
#include "common/statuspanels.h"
#include "layerlist.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

int32_t createLevel(bool givenParent, int32_t given) {
    QDialog dialog(mainWindowWidget());
    dialog.setObjectName(QStringLiteral("Prt_NameForm"));
    dialog.setWindowTitle(QStringLiteral("新規パーツの作成"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("新規パーツ名"), &dialog);
    label->setObjectName(QStringLiteral("NewNameLabel"));
    layout->addWidget(label);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("NewNameText"));
    limitToCp932Bytes(name, 30);
    name->setText(QStringLiteral("新規パーツ"));
    layout->addWidget(name);
    const auto [ok, cancel] =
        addOkCancel(&dialog, layout, QStringLiteral("ＯＫ"), QStringLiteral("ｷｬﾝｾﾙ"));
    // The clicks merely end the dialog; the scene changes after exec returns, so a cancelled
    // dialog creates no part and just goes back to selecting.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        Qvb_ApplyUiState(UiMode::Selecting);
        Qvb_RedrawViews();
        return -1;
    }
    UndoKind = UndoEdit::ChildPart;
    // The parent is fixed before CurrentLayerPart is overwritten below; the tree node further down
    // is hung under it as well.
    const int32_t parent = givenParent ? given : CurrentLayerPart;
    const int32_t part = Qvi_CreateChildParts(parent);
    if (part <= 0)
        return -1;
    CurrentLayerPart = part;
    EngineString text(name->text());
    Qvi_SetPartsName(part, text.ref());
    Vector3 centre{}, rotation{}, scale{1, 1, 1};
    Qvi_GetTheCenter(&centre);
    Qvi_SetPartsOffset(part, &centre, &rotation, &scale);
    if (Qvi_SetCurrentParts(part) == 0) {
        Qvi_ViewInitialize();
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
    Qvb_RedrawViews();
    // The name is read back from the engine so the tree shows what was stored. The node has to be
    // added before marking, because Qvb_TreeMarkParts searches the tree for the part's node.
    if (PartTreeShown) {
        EngineString stored;
        Qvi_GetPartsName(part, stored.ref());
        Qvb_TreeAddPartNode(parent, part, stored.text());
        Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
    }
    Qvb_SelectLayerCombo(-1);
    Mai_PrintGridInterval();
    Mai_PrintBaseSize();
    if (!PartTreeShown)
        Qvb_ApplyUiState(UiMode::Viewing);
    else
        // The mode stays as the hierarchy window keeps it; the status bar names the new
        // current layer all the same.
        Qvb_ShowStatusPanels(InteractionMode);
    return part;
}

} // namespace

int32_t Prt_NameForm() {
    return createLevel(false, 0);
}

int32_t Prt_NameFormIn(int32_t parent) {
    return createLevel(true, parent);
}
