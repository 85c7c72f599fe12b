/*
 * Offers the ten item kinds in two lists, shown and hidden, and turns the shown list into the
 * switches of LevItemVisible on OK. The constructor reads the array and not the registry, so
 * GetLevViewItem has to run first. Until OK the moves change nothing but the lists; OK then
 * updates the array, saves it and sets clickOKCmd, from which the caller learns the answer.
 */
#include "levitemselectform.h"

#include "parttree.h"

#include "common/enginetext.h"
#include "common/regsettings.h"

#include "vendra.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const char* const kItemCaptions[10] = {"配置位置", "ｾﾝｻｰ", "ﾙｰﾄ",    "属性",     "動作",
                                       "ｱﾝｶｰ",     "ｲﾝﾗｲﾝ", "ﾘﾝｸﾌｧｲﾙ", "ﾃｸｽﾁｬ", "色"};

// Gives the registry name of a switch, such as LevItemVisible3 for kind 3.
QByteArray valueName(int kind) {
    return QByteArray("LevItemVisible") + QByteArray::number(kind);
}

} // namespace

void Lev_ItemSelectForm::GetLevViewItem() {
    RegKeyHandle environment("Environment");
    for (int kind = 0; kind < 10; ++kind) {
        int32_t value = 0;
        Qvb_GetRegLong(environment.handle(), valueName(kind).constData(), value, 0);
        LevItemVisible[std::size_t(kind)] = value != 0 ? -1 : 0;
    }
}

void Lev_ItemSelectForm::SetLevViewItem() {
    RegKeyHandle environment("Environment");
    for (int kind = 0; kind < 10; ++kind) {
        EngineString name{std::string_view(valueName(kind).constData())};
        Qvi_RegSetValueLong(environment.handle(), name.ref(), LevItemVisible[std::size_t(kind)]);
    }
}

Lev_ItemSelectForm::Lev_ItemSelectForm(QWidget* parent)
    : QDialog(parent), list1_(new QListWidget(this)), list2_(new QListWidget(this)) {
    setObjectName(QStringLiteral("Lev_ItemSelectForm"));
    setWindowTitle(QStringLiteral("表示項目の設定"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    list1_->setObjectName(QStringLiteral("List1"));
    list2_->setObjectName(QStringLiteral("List2"));
    for (int kind = 0; kind < 10; ++kind) {
        auto* entry = new QListWidgetItem(QString::fromUtf8(kItemCaptions[kind]));
        entry->setData(Qt::UserRole, kind);
        (LevItemVisible[std::size_t(kind)] == -1 ? list1_ : list2_)->addItem(entry);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("表示"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("非表示"), this), 0, 2);
    grid->addWidget(list1_, 1, 0, 4, 1);
    grid->addWidget(list2_, 1, 2, 4, 1);
    const char* const captions[4] = {">", ">>", "<<", "<"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("CmdSelect%1").arg(i));
        grid->addWidget(button, 1 + i, 1);
        // Buttons 0 and 1 take entries out of the shown list, 2 and 3 bring them back; the two in
        // the middle, 1 and 2, move all of them.
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (i < 2)
                move(list1_, list2_, i == 1);
            else
                move(list2_, list1_, i == 2);
        });
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    grid->addWidget(ok, 5, 0);
    grid->addWidget(cancel, 5, 2);
    connect(ok, &QPushButton::clicked, this, &Lev_ItemSelectForm::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &Lev_ItemSelectForm::CancelCmd_Click);
    // The flag is static and outlives the form, so a new form has to clear the answer of the one
    // before it.
    clickOKCmd = 0;
}

// Going up from the bottom keeps the rows still to be visited in place while entries are taken
// out. takeItem gives up the entry and addItem hands it to the other list, so the same object
// moves with its kind number. Within this class the name hides QWidget::move.
void Lev_ItemSelectForm::move(QListWidget* from, QListWidget* to, bool all) {
    for (int row = from->count() - 1; row >= 0; --row)
        if (all || from->item(row)->isSelected())
            to->addItem(from->takeItem(row));
}

void Lev_ItemSelectForm::OKCmd_Click() {
    // The shown list alone decides: a kind without an entry there keeps the 0 set here.
    LevItemVisible.fill(0);
    for (int row = 0; row < list1_->count(); ++row)
        LevItemVisible[std::size_t(list1_->item(row)->data(Qt::UserRole).toInt())] = -1;
    hide();
    SetLevViewItem();
    clickOKCmd = 1;
    accept();
}

void Lev_ItemSelectForm::CancelCmd_Click() {
    hide();
    clickOKCmd = 0;
    reject();
}
