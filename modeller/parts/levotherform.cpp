/*
 * Lists the combo entries the layer menu has no room for and switches to a layer as soon as it is
 * clicked. The combo stays the source of both texts and part numbers; a row of the dialog is just
 * an offset into it. The layer current at the opening is remembered, so that Cancel can undo the
 * switches made meanwhile.
 */
#include "levotherform.h"

#include "partshost.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "layerlist.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Row 0 stands for combo entry 15, row 3 for entry 18. An index past the end leaves the combo
// without a choice, and then no layer is switched.
void chooseLayer(QComboBox* combo, int entry) {
    combo->setCurrentIndex(entry + kLayerMenuEntries);
    if (combo->currentIndex() >= 0)
        Mai_DispSelectLevel(combo->currentData().toInt());
}

} // namespace

bool Lev_OtherForm::showModal() {
    PartsHost* window = partsHost();
    QComboBox* combo = window ? window->partsLayerCombo() : nullptr;
    if (!combo)
        return false;
    QDialog dialog(mainWindowWidget());
    dialog.setObjectName(QStringLiteral("Lev_OtherForm"));
    dialog.setWindowTitle(QStringLiteral("その他の階層"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("PartsLayerList"));
    layout->addWidget(list);
    const auto [ok, cancel] =
        addOkCancel(&dialog, layout, QStringLiteral("ＯＫ"), QStringLiteral("ｷｬﾝｾﾙ"));
    ok->setEnabled(false);

    const int32_t remembered = CurrentLayerPart;
    for (int entry = kLayerMenuEntries; entry < combo->count(); ++entry)
        list->addItem(combo->itemText(entry));
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) {
        ok->setEnabled(true);
        chooseLayer(combo, list->row(item));
        Qvb_RedrawViews();
    });
    // The first click of the pair has already enabled OK; click() does nothing on a disabled
    // button.
    QObject::connect(list, &QListWidget::itemDoubleClicked, ok, &QPushButton::click);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // The arrow keys move the current row without an itemClicked, so OK chooses the row once
        // more.
        if (list->currentRow() >= 0)
            chooseLayer(combo, list->currentRow());
        dialog.accept();
    });
    // Cancel and a close from the frame both end exec as Rejected; this flag tells them apart.
    bool cancelled = false;
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
        cancelled = true;
        dialog.reject();
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Closing from the frame keeps the layer last clicked; only Cancel goes back.
    if (cancelled) {
        Mai_DispSelectLevel(remembered);
        Qvb_SelectLayerCombo(remembered);
        Qvb_RedrawViews();
    }
    return accepted;
}
