/*
 * Edits a part's linked files on a copy held in the list widget. The constructor goes from the
 * part to its model and on to the model's attribute, then fills the list; adding and deleting
 * change the list alone, and OK writes it back as a whole. model_ and attribute_ carry the
 * engine's indices from opening to OK, where attribute_ is -2 for an unusable model and -1 for a
 * model that has no attribute yet. countAtOpening_ tells OK whether old entries have to be deleted
 * first.
 */
#include "linkedfiles.h"

#include "behaviourdialogs.h"
#include "dialogparts.h"

#include "common/edition.h"
#include "common/fileutil.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/runprogram.h"
#include "files/etcfileform.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Run_ObjectRelSetFormDialog::Run_ObjectRelSetFormDialog(int32_t part, QWidget* parent)
    : QDialog(parent, kBehaviourDialogFlags), part_(part) {
    setObjectName(QStringLiteral("Run_ObjectRelSetForm"));
    setWindowTitle(QStringLiteral("リンクファイルの設定"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ObjectList"));
    list_->setMinimumWidth(360);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto button = [&](const char* name, const QString& caption) {
        return commandButton(this, name, caption, row);
    };
    QPushButton* add = button("AddCommand", QStringLiteral("追加"));
    QPushButton* del = button("DelCommand", QStringLiteral("削除"));
    QPushButton* check = button("CheckCommand", QStringLiteral("確認"));
    row->addStretch();
    QPushButton* ok = button("OKCommand", QStringLiteral("ＯＫ"));
    QPushButton* cancel = button("CancelCommand", QStringLiteral("ｷｬﾝｾﾙ"));
    connect(add, &QPushButton::clicked, this, [this] { AddCommand_Click(); });
    connect(del, &QPushButton::clicked, this, [this] { DelCommand_Click(); });
    connect(check, &QPushButton::clicked, this, [this] { CheckCommand_Click(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { CheckCommand_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { OKCommand_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a selected part there is nothing to link to: an empty list that OK leaves alone.
    if (part_ < 0)
        return;
    // The attribute hangs on a model, so a part without one gets it here, before anything is
    // listed.
    model_ = Qvi_GetPartsModelIndex(part_);
    if (model_ == -1) {
        model_ = Qvi_CreateModel();
        Qvi_AddModel(part_, model_);
    }
    // A negative model index is folded into -2, so one message covers both failures and OK later
    // closes without writing. An answer of -1 shows no message: the list starts empty and OK makes
    // the attribute when it is needed.
    attribute_ = model_ < 0 ? -2 : Qvi_GetAttributeIndex(model_);
    if (attribute_ == -2) {
        showMessageBox(QStringLiteral("モデルインデックスが不正です。"),
                       QString::fromUtf8(currentEdition().productName), QV_MB_OK);
    } else if (attribute_ >= 0) {
        // A negative count becomes 0, so that OK treats it as nothing to delete.
        countAtOpening_ = std::max<int32_t>(Qvi_GetObjectNum(attribute_), 0);
        Mdl_ObjectFrmSet();
    }
}

void Run_ObjectRelSetFormDialog::Mdl_ObjectFrmSet() {
    list_->clear();
    const int32_t n = Qvi_GetObjectNum(attribute_);
    for (int32_t m = 0; m < n; ++m) {
        EngineString name;
        Qvi_GetObject(attribute_, m, name.ref());
        // An entry may carry NUL characters behind the name.
        QString text = name.text();
        // The cut comes before the trim: blanks standing between the name and the NUL become
        // trailing ones only then, and are removed with it.
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        list_->addItem(text.trimmed());
    }
}

// The comparison is case-sensitive, so "A.txt" and "a.txt" are both kept. Trimming serves the
// comparison alone; the path is listed as given.
bool Run_ObjectRelSetFormDialog::addPath(const QString& path) {
    const QString trimmed = path.trimmed();
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->text().trimmed() == trimmed)
            return false;
    list_->addItem(path);
    return true;
}

void Run_ObjectRelSetFormDialog::AddCommand_Click() {
    QString path;
    // The result of addPath is dropped, so a file already listed is passed over without a message.
    if (Qvb_AskFileName(path))
        addPath(path);
}

void Run_ObjectRelSetFormDialog::DelCommand_Click() {
    const int row = list_->currentRow();
    // A current row can be unselected, hence both tests above. takeItem hands the item over to the
    // caller, which has to delete it.
    if (row >= 0 && list_->currentItem() && list_->currentItem()->isSelected())
        delete list_->takeItem(row);
}

void Run_ObjectRelSetFormDialog::CheckCommand_Click() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected())
        return;
    Qvb_OpenLinkedFile(item->text().trimmed());
}

void Run_ObjectRelSetFormDialog::OKCommand_Click() {
    const int count = list_->count();
    // model_ is still -1 when no part was selected, so this closes that case too.
    if (model_ < 0 || attribute_ == -2) {
        accept();
        return;
    }
    // The linked files are saved with the scene; a list that was and stays empty changes none.
    if (countAtOpening_ > 0 || count > 0)
        SceneModified = 1;
    // Three entries at opening and none now: delete only. Three and then two: delete, ask for the
    // attribute again, write entries 0 and 1. None and then two: create the attribute if there is
    // none, then write.
    if (countAtOpening_ > 0 && count == 0) {
        Qvi_DelObejectInf(attribute_);
    } else if (count > 0) {
        if (countAtOpening_ > 0) {
            Qvi_DelObejectInf(attribute_);
            // The engine lets go of an attribute left without texts and entries.
            attribute_ = Qvi_GetAttributeIndex(model_);
        }
        // The index is -1 either because the model never had an attribute or because the deletion
        // above released it.
        if (attribute_ == -1) {
            // Any negative answer is a failure (the engine has shown why); the list stays.
            const int32_t created = Qvi_CreateAttribute();
            if (created < 0)
                return;
            attribute_ = created;
            Qvi_AddAttribute(model_, attribute_);
        }
        if (attribute_ < 0)
            return;
        // Entries are numbered by list row from 0, so the list order is the stored order.
        for (int i = 0; i < count; ++i) {
            EngineString entry(list_->item(i)->text());
            Qvi_SetObject(attribute_, i, entry.ref());
        }
    }
    accept();
}

void Run_ObjectRelSetForm() {
    // The main window is added as parent by the template, so the part is the one argument given
    // here.
    execBehaviourDialog<Run_ObjectRelSetFormDialog>(SelectionState.parts);
}
