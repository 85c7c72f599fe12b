/*
 * Lets the user choose the item kinds the tree shows by moving entries between a shown and a
 * hidden list. The shared array LevItemVisible holds the state: GetLevViewItem fills it from the
 * registry, the constructor sorts the kinds into the lists by it, and OK rebuilds it from the
 * shown list and saves it. The switches must therefore be read before a dialog is built. Moving
 * entries touches the lists alone, so Cancel leaves array and registry as they were.
 */
#include "levitemform.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

namespace {

// The index is the item kind, so the order must stay that of LevItemVisible.
const char* const kKindTexts[] = {"配置位置", "ｾﾝｻｰ",  "ﾙｰﾄ",     "属性",  "動作",
                                  "ｱﾝｶｰ",     "ｲﾝﾗｲﾝ", "ﾘﾝｸﾌｧｲﾙ", "ﾃｸｽﾁｬ", "色"};

std::string valueName(int kind) {
    return "LevItemVisible" + std::to_string(kind);
}

// Moves the entries (all, or the selected ones) from one list to the end of the other, in
// list order.
void moveItems(QListWidget* from, QListWidget* to, bool all) {
    // Copying from the top keeps the list order; deleting afterwards from the bottom keeps the row
    // numbers still to be visited valid. With A and C selected in A, B, C, first A and then C is
    // added, then row 2 and row 0 are deleted. A copy takes over the text and the kind number.
    for (int row = 0; row < from->count(); ++row) {
        QListWidgetItem* item = from->item(row);
        if (all || item->isSelected()) {
            auto* moved = new QListWidgetItem(item->text());
            moved->setData(Qt::UserRole, item->data(Qt::UserRole));
            to->addItem(moved);
        }
    }
    for (int row = from->count() - 1; row >= 0; --row)
        if (all || from->item(row)->isSelected())
            delete from->takeItem(row);
}

} // namespace

void Lev_ItemSelectForm::GetLevViewItem() {
    RegKeyHandle environment("Environment");
    for (int kind = 0; kind < 10; ++kind) {
        int32_t value = 0;
        Qvb_GetRegLong(environment.handle(), valueName(kind).c_str(), value, 0);
        // Any nonzero registry value becomes -1, so reading leaves just -1 and 0 in the array.
        LevItemVisible[std::size_t(kind)] = value != 0 ? -1 : 0;
    }
}

void Lev_ItemSelectForm::SetLevViewItem() {
    RegKeyHandle environment("Environment");
    for (int kind = 0; kind < 10; ++kind) {
        EngineString name{std::string_view(valueName(kind))};
        Qvi_RegSetValueLong(environment.handle(), name.ref(), LevItemVisible[std::size_t(kind)]);
    }
}

Lev_ItemSelectForm::Lev_ItemSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Lev_ItemSelectForm"));
    setWindowTitle(QStringLiteral("表示項目の設定"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* shownLabel = new QLabel(QStringLiteral("表示"), this);
    shownLabel->setObjectName(QStringLiteral("Label1(0)"));
    auto* hiddenLabel = new QLabel(QStringLiteral("非表示"), this);
    hiddenLabel->setObjectName(QStringLiteral("Label1(1)"));
    shown_ = new QListWidget(this);
    shown_->setObjectName(QStringLiteral("List1"));
    hidden_ = new QListWidget(this);
    hidden_->setObjectName(QStringLiteral("List2"));
    for (QListWidget* list : {shown_, hidden_})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* moves = new QVBoxLayout;
    const char* captions[] = {">", ">>", "<<", "<"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QStringLiteral("CmdSelect(%1)").arg(i));
        // Without this, Enter would press the move button that has the focus.
        b->setAutoDefault(false);
        moves->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { moveEntries(i); });
    }
    grid->addWidget(shownLabel, 0, 0);
    grid->addWidget(hiddenLabel, 0, 2);
    grid->addWidget(shown_, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(hidden_, 1, 2);
    layout->addLayout(grid);
    const auto [ok, cancel] =
        addOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(ok, &QPushButton::clicked, this, &Lev_ItemSelectForm::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        clickOKCmd = 0;
        reject();
    });
    for (int kind = 0; kind < 10; ++kind) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kKindTexts[kind]));
        // The kind number stays with the entry, so OK can tell the kinds apart in whatever order
        // they were moved.
        item->setData(Qt::UserRole, kind);
        (LevItemVisible[std::size_t(kind)] != 0 ? shown_ : hidden_)->addItem(item);
    }
}

// The command is the button's place in the constructor's captions: 0 and 1 hide the selected or
// all entries, 2 and 3 show all or the selected ones.
void Lev_ItemSelectForm::moveEntries(int command) {
    switch (command) {
    case 0:
        moveItems(shown_, hidden_, false);
        break;
    case 1:
        moveItems(shown_, hidden_, true);
        break;
    case 2:
        moveItems(hidden_, shown_, true);
        break;
    default:
        moveItems(hidden_, shown_, false);
        break;
    }
}

void Lev_ItemSelectForm::OKCmd_Click() {
    // Clearing first leaves -1 just for the kinds found in the shown list: with kinds 0 and 9
    // there, the other eight end as 0.
    LevItemVisible.fill(0);
    for (int row = 0; row < shown_->count(); ++row) {
        const int kind = shown_->item(row)->data(Qt::UserRole).toInt();
        if (kind >= 0 && kind < 10)
            LevItemVisible[std::size_t(kind)] = -1;
    }
    SetLevViewItem();
    clickOKCmd = 1;
    accept();
}

int16_t Lev_ItemSelectForm::showModal() {
    Lev_ItemSelectForm form(mainWindowWidget());
    form.exec();
    // The member starts at 0, so a dialog left by Escape returns 0 just as after Cancel.
    return form.clickOKCmd;
}
