/*
 * Lets the user pick one of the scene's parts from a modal list and returns its index, or -1 when
 * cancelled. The list is filled by the engine's first/next walk over the parts, and a parallel
 * vector maps each row back to its part. The two public functions differ in whether the root part
 * is listed.
 */
#include "partpicker.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

namespace {

int32_t pick(bool withoutRoot) {
    QDialog dialog(mainWindowWidget());
    dialog.setObjectName(QStringLiteral("PartsListForm"));
    dialog.setWindowTitle(QStringLiteral("パーツ選択"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("PartsList"));
    layout->addWidget(list);
    FormButtonRow buttons(&dialog, layout);
    QPushButton* choose = buttons.add("Command(1)", QStringLiteral("選択"), true);
    choose->setEnabled(false);
    QPushButton* cancel = buttons.add("Command(0)", QStringLiteral("ｷｬﾝｾﾙ"));

    std::vector<int32_t> parts;
    // Without the root there is one entry fewer. The top part is still fetched once, with its
    // result dropped, to start the walk, so that the first Qvi_GetNextPartsIndex yields the part
    // after the root.
    int32_t n = Qvi_GetPartsNum() - (withoutRoot ? 1 : 0);
    if (n > 0) {
        if (withoutRoot)
            Qvi_GetTopPartsIndex();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t part =
                k == 0 && !withoutRoot ? Qvi_GetTopPartsIndex() : Qvi_GetNextPartsIndex();
            if (part < 0)
                break;
            EngineString name;
            Qvi_GetPartsName(part, name.ref());
            parts.push_back(part);
            list->addItem(partPickerEntry(name.text(), part));
        }
    }
    // The choose button stays disabled until a row is clicked, whereas a double click picks and
    // accepts in one go. Rows and vector entries are added together, so the row number is a valid
    // index into parts.
    int32_t chosen = -1;
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) {
        chosen = parts[std::size_t(list->row(item))];
        choose->setEnabled(true);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem* item) {
        chosen = parts[std::size_t(list->row(item))];
        dialog.accept();
    });
    QObject::connect(choose, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted ? chosen : -1;
}

} // namespace

QString partPickerEntry(const QString& name, int32_t part) {
    // Part 7 is padded to three blanks and a 7, which keeps the numbers four characters wide;
    // 12345 is cut to 2345.
    return name + QStringLiteral(" | ") + QString::number(part).rightJustified(4).right(4);
}

int32_t PartsListForm::selectPartsIndex() {
    return pick(false);
}

int32_t PartsListForm::selectPartsIndexWithoutRoot() {
    return pick(true);
}
