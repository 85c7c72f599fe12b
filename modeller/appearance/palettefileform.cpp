/*
 * Runs a dialog that edits three lists of palette folders, one per kind, and keeps them in the
 * settings. The constructor fills the lists through readPaletteFolders, and the combo box picks
 * which list of the stack is in front. Add, change and delete act on that list alone and touch
 * only the widgets, so cancelling has nothing to undo. The first edit enables OK, which writes all
 * three lists back, calls Mai_UpdateTab and sets the result that SetPaletteDir returns.
 */
#include "palettefileform.h"

#include "palettefolders.h"

#include "appearance/palettestrip.h"
#include "common/messagebox.h"
#include "files/getdir.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

Pal_FileForm::Pal_FileForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Pal_FileForm"));
    setWindowTitle(QStringLiteral("パレット設定"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("種別："), this), 0, 0);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("Combo1"));
    combo_->addItems(
        {QStringLiteral("色"), QStringLiteral("テクスチャ"), QStringLiteral("パーツ")});
    grid->addWidget(combo_, 0, 1);
    stack_ = new QStackedWidget(this);
    for (int k = 0; k < 3; ++k) {
        lists_[k] = new QListWidget(stack_);
        lists_[k]->setObjectName(QStringLiteral("List1"));
        lists_[k]->setProperty("Index", k);
        // Loading: each list as the user root holds it, no copy from the machine root.
        lists_[k]->addItems(readPaletteFolders(k));
        stack_->addWidget(lists_[k]);
    }
    grid->addWidget(stack_, 1, 0, 4, 2);
    auto button = [this, grid](const char* name, const char* caption, int row) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        grid->addWidget(b, row, 2);
        return b;
    };
    QPushButton* add = button("AddCmd", "追加", 1);
    QPushButton* update = button("UpdtCmd", "変更", 2);
    QPushButton* remove = button("DelCmd", "削除", 3);
    ok_ = button("OKCmd", "ＯＫ", 5);
    QPushButton* cancel = button("CancelCmd", "ｷｬﾝｾﾙ", 6);
    // OK stays off until changed() runs, and Cancel is the default button, so Enter in an
    // untouched dialog closes it without writing.
    ok_->setEnabled(false);
    cancel->setDefault(true);
    connect(combo_, &QComboBox::currentIndexChanged, stack_, &QStackedWidget::setCurrentIndex);
    connect(add, &QPushButton::clicked, this, &Pal_FileForm::AddCmd_Click);
    connect(update, &QPushButton::clicked, this, &Pal_FileForm::UpdtCmd_Click);
    connect(remove, &QPushButton::clicked, this, &Pal_FileForm::DelCmd_Click);
    connect(ok_, &QPushButton::clicked, this, &Pal_FileForm::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        okResult_ = 0;
        reject();
    });
}

void Pal_FileForm::selectKind(int kind) {
    // A kind outside 0 to 2 falls back to 0, so 5 selects the colour list.
    combo_->setCurrentIndex(kind >= 0 && kind <= 2 ? kind : 0);
    stack_->setCurrentIndex(combo_->currentIndex());
}

QListWidget* Pal_FileForm::current() const {
    // A combo box without a current entry reports -1, which the cast would turn into a huge index;
    // max() maps it to list 0.
    return lists_[std::size_t(std::max(0, combo_->currentIndex()))];
}

void Pal_FileForm::changed() {
    changed_ = true;
    ok_->setEnabled(true);
}

void Pal_FileForm::AddCmd_Click() {
    QListWidget* list = current();
    // The limit is tested before the folder prompt, so the user isn't asked for a folder that
    // can't be added.
    if (list->count() >= kPaletteFolderMax) {
        showMessageBox(QStringLiteral("設定できるフォルダ数は9個です。"), QString(), QV_MB_OK);
        return;
    }
    QString folder;
    if (GetDir(folder, QString()) != 1)
        return;
    list->addItem(folder);
    changed();
}

void Pal_FileForm::UpdtCmd_Click() {
    QListWidget* list = current();
    const int s = list->currentRow();
    if (s < 0)
        return;
    QString folder;
    if (GetDir(folder, list->item(s)->text()) != 1)
        return;
    list->item(s)->setText(folder);
    changed();
}

void Pal_FileForm::DelCmd_Click() {
    QListWidget* list = current();
    const int s = list->currentRow();
    if (s < 0)
        return;
    // takeItem() hands ownership of the item to the caller, so it must be deleted here.
    delete list->takeItem(s);
    changed();
}

void Pal_FileForm::OKCmd_Click() {
    // Every kind is written, including lists that weren't edited or aren't in front.
    for (int k = 0; k < 3; ++k) {
        QStringList folders;
        for (int i = 0; i < lists_[k]->count(); ++i)
            folders << lists_[k]->item(i)->text();
        writePaletteFolders(k, folders);
    }
    okResult_ = 1;
    // The refresh comes after the loop so that the new folders are already stored when it runs.
    Mai_UpdateTab();
    accept();
}

int16_t SetPaletteDir(int16_t kind) {
    Pal_FileForm form(QApplication::activeWindow());
    form.selectKind(kind);
    // With the hook set the dialog is shown without blocking, and the result is 1 only if the hook
    // got OKCmd_Click to run.
    if (Pal_FileForm::showHook) {
        form.show();
        Pal_FileForm::showHook(&form);
    } else {
        form.exec();
    }
    return form.okResult();
}
