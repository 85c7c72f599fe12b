/*
 * Edits the list of parts to which a part's action is passed on. route_ holds the part numbers and
 * routeList_ shows the same entries as text; both must change together and keep the same order,
 * because a deletion uses the list row as index into route_. The engine's route is read in the
 * constructor and replaced on OK, so Cancel has nothing to undo. A new entry is tested against
 * route_ for duplicates and by the engine for loops before it enters either list.
 */
#include "propagationform.h"

#include "behaviourdialogs.h"
#include "dialogparts.h"

#include "common/mainstate.h"
#include "common/messagebox.h"
#include "parts/levwindowform.h"
#include "parts/partpicker.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kAddTitle = QStringLiteral("動作伝播経路の追加");

QString partName(int32_t part) {
    EngineString name;
    Qvi_GetPartsName(part, name.ref());
    return name.text();
}

} // namespace

// The number fills four columns: 12 gives "  12 | name". Of a longer number the last four digits
// remain, 12345 giving "2345", so the line is for display and the full number has to come from
// route_.
QString routeLine(int32_t part, const QString& name) {
    return QString::number(part).rightJustified(7).right(4) + QStringLiteral(" | ") + name;
}

RouteDialog::RouteDialog(int32_t part, QWidget* parent)
    : QDialog(parent, kBehaviourDialogFlags), part_(part) {
    setObjectName(QStringLiteral("RouteForm"));
    setWindowTitle(QStringLiteral("動作伝播ルートの設定"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    left->addWidget(new QLabel(QStringLiteral("ダブルクリック時に動作が伝播するパーツ"), this));
    routeList_ = new QListWidget(this);
    routeList_->setObjectName(QStringLiteral("RouteList"));
    left->addWidget(routeList_);
    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto button = [&](const char* name, const QString& caption) {
        return commandButton(this, name, caption, right);
    };
    QPushButton* ok = button("OKCommand", QStringLiteral("ＯＫ"));
    QPushButton* cancel = button("CancelCommand", QStringLiteral("ｷｬﾝｾﾙ"));
    QPushButton* add = button("AddCommand", QStringLiteral("追加..."));
    delCommand_ = button("DelCommand", QStringLiteral("削除"));
    clearCommand_ = button("ClearCommand", QStringLiteral("クリア"));
    right->addStretch();
    connect(ok, &QPushButton::clicked, this, [this] { OKCommand_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { AddCommand_Click(); });
    connect(delCommand_, &QPushButton::clicked, this, [this] { DelCommand_Click(); });
    connect(clearCommand_, &QPushButton::clicked, this, [this] { ClearCommand_Click(); });
    connect(routeList_, &QListWidget::itemClicked, this, [this] { delCommand_->setEnabled(true); });

    // Delete stays disabled until a row is clicked, Clear until the route has an entry.
    delCommand_->setEnabled(false);
    clearCommand_->setEnabled(false);
    add->setEnabled(part_ >= 0);
    // Without a part the engine is not asked and the route stays empty; Add is disabled as well.
    const int32_t count = part_ >= 0 ? Qvi_GetActionRouteNum(part_) : 0;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t entry = Qvi_GetActionRoute(part_, n);
        // Number and line are appended in the same pass, which puts entry n at row n in both.
        route_.push_back(entry);
        routeList_->addItem(routeLine(entry, partName(entry)));
    }
    if (count > 0)
        clearCommand_->setEnabled(true);
}

// Returns true when the candidate was appended; a refusal shows its reason and leaves both lists
// as they were. Duplicates are looked for in route_, which also has the entries added since
// opening, while the engine receives those with OK.
bool RouteDialog::addCandidate(int32_t candidate) {
    const QString name = partName(candidate);
    const QString which = QStringLiteral("パーツ") + QString::number(candidate) +
                          QStringLiteral("(") + name + QStringLiteral(")は、");
    if (std::find(route_.begin(), route_.end(), candidate) != route_.end()) {
        showMessageBox(which + QStringLiteral("すでに登録されています。"), kAddTitle,
                       QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    // The engine answers 1 for a loop and a negative code for a part it does not know; either
    // refuses the candidate.
    if (Qvi_checkLoopActionRoute(part_, candidate) != 0) {
        showMessageBox(which + QStringLiteral("\n動作の伝播がループするので登録できません。"),
                       kAddTitle, QV_MB_OK | QV_MB_ICONWARNING);
        return false;
    }
    route_.push_back(candidate);
    routeList_->addItem(routeLine(candidate, name));
    clearCommand_->setEnabled(true);
    return true;
}

void RouteDialog::AddCommand_Click() {
    const int32_t candidate = PartsListForm::selectPartsIndex();
    // A negative number stands for no part and ends the command without a message.
    if (candidate < 0)
        return;
    addCandidate(candidate);
}

void RouteDialog::DelCommand_Click() {
    const int row = routeList_->currentRow();
    // The row is checked against route_ because it indexes the vector below; with no current row
    // it is -1.
    if (row < 0 || row >= int(route_.size()))
        return;
    delete routeList_->takeItem(row);
    route_.erase(route_.begin() + row);
    if (route_.empty()) {
        delCommand_->setEnabled(false);
        clearCommand_->setEnabled(false);
        return;
    }
    // The next entry moves up into the deleted row and becomes current, so Delete can be repeated.
    // Deleting row 2 of three leaves two entries, and min(2, 1) selects the new last row.
    routeList_->setCurrentRow(std::min(row, int(route_.size()) - 1));
}

void RouteDialog::ClearCommand_Click() {
    // Any answer but Yes keeps the route. Even after Yes the engine's route stays until OK.
    if (showMessageBox(QStringLiteral("動作伝播経路を全て削除します。\nよろしいですか。"),
                       QStringLiteral("動作伝播経路のクリア"),
                       QV_MB_YESNO | QV_MB_ICONWARNING) != QV_IDYES)
        return;
    routeList_->clear();
    route_.clear();
    delCommand_->setEnabled(false);
    clearCommand_->setEnabled(false);
}

void RouteDialog::OKCommand_Click() {
    if (part_ < 0) {
        accept();
        return;
    }
    // The entries are added one by one, so the old route has to go first or it would remain in
    // front of them. An emptied list therefore leaves the part without a route.
    Qvi_clearActionRoute(part_);
    for (int32_t entry : route_)
        Qvi_addActionRoute(part_, entry);
    // Set on every OK with a part, even when the route is unchanged.
    SceneModified = 1;
    accept();
}

void RouteForm() {
    execBehaviourDialog<RouteDialog>(SelectionState.parts);
}
