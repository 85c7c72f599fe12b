/*
 * Edits the attribute record of the model a part stands for, held by the engine as fixed-width
 * CP932 bytes and shown here as four box texts. The constructor looks up model and attribute,
 * reads the record once into text_ and include_ and fills the boxes; restoring goes back to that
 * copy without asking the engine again. Nothing reaches the scene before OK or Delete. In
 * attribute_, -2 means that the engine refused the part and -1 that there is no attribute yet.
 */
#include "attrform.h"

#include "cp932field.h"
#include "levwindowform.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"
#include "common/mainstate.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::string buildAttributeText(const std::array<QString, 4>& fields) {
    std::string record;
    for (int i = 0; i < 4; ++i) {
        std::string bytes;
        encodeCp932(fields[i], bytes);
        record += padCp932(bytes, std::size_t(kAttributeFieldBytes[i]));
    }
    return record;
}

std::array<QString, 4> splitAttributeText(const std::string& record) {
    std::array<QString, 4> fields;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t width = std::size_t(kAttributeFieldBytes[i]);
        // The record may end early, and substr throws when its start lies past the end. The fields
        // start at bytes 0, 48, 96 and 112, so a record of 100 bytes gives a price from its last 4
        // bytes and leaves the remarks empty.
        if (at < record.size())
            fields[i] = fromEngineText(record.substr(at, width)).trimmed();
        at += width;
    }
    return fields;
}

Atr_SetForm::Atr_SetForm(int32_t part, QWidget* parent) : QDialog(parent), part_(part) {
    setObjectName(QStringLiteral("Atr_SetForm"));
    setWindowTitle(QStringLiteral("属性設定"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // These tables run in the order of the record's fields: boxes_[i] gets the limit
    // kAttributeBoxBytes[i] and is later written to field i, so reordering one of them alone would
    // mix up the texts.
    const char* names[] = {"AtrNameText", "AtrNoText", "AtrMnyText", "AtrBikouText"};
    const char* labels[] = {"Label4", "Label1", "Label2", "Label3"};
    const char* captions[] = {"名称", "型番", "金額", "備考"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), this);
        label->setObjectName(QString::fromLatin1(labels[i]));
        boxes_[i] = new QLineEdit(this);
        boxes_[i]->setObjectName(QString::fromLatin1(names[i]));
        limitToCp932Bytes(boxes_[i], kAttributeBoxBytes[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(boxes_[i], i, 1);
    }
    layout->addLayout(grid);
    includeBox_ = new QCheckBox(QStringLiteral("集計対象"), this);
    includeBox_->setObjectName(QStringLiteral("AtrSw"));
    layout->addWidget(includeBox_);
    FormButtonRow buttons(this, layout);
    QPushButton* ok = buttons.add("OKCmd", QStringLiteral("ＯＫ"), true);
    QPushButton* restore = buttons.add("RestoreCmd", QStringLiteral("元に戻す"));
    delete_ = buttons.add("DeleteCmd", QStringLiteral("削除"));
    QPushButton* cancel = buttons.add("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    connect(ok, &QPushButton::clicked, this, &Atr_SetForm::OKCmd_Click);
    connect(restore, &QPushButton::clicked, this, &Atr_SetForm::RestoreCmd_Click);
    connect(delete_, &QPushButton::clicked, this, &Atr_SetForm::DeleteCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    Qvb_GetAttrInf();
    if (attribute_ == -2)
        return;
    // stored_ differs from attribute_ when an attribute exists but its text is empty: include_
    // still comes from it, while Restore blanks the boxes and Delete stays disabled.
    stored_ = -1;
    if (attribute_ != -1) {
        EngineString text;
        Qvi_GetAttribute(attribute_, text.ref(), &include_);
        text_ = text.bytes();
        // An empty stored text counts as no text: there is nothing to delete.
        if (!text_.empty())
            stored_ = attribute_;
    }
    includeBox_->setChecked(include_ == 1);
    if (stored_ == -1)
        delete_->setEnabled(false);
    else
        Atr_SetData();
}

void Atr_SetForm::Mdl_AttrSetLoad(int32_t part) {
    Lev_FrameDialog(true);
    {
        // The inner block destroys the form before Lev_FrameDialog(false) runs.
        Atr_SetForm form(part, mainWindowWidget());
        form.exec();
    }
    Lev_FrameDialog(false);
}

void Atr_SetForm::Qvb_GetAttrInf() {
    model_ = Qvi_GetPartsModelIndex(part_);
    if (model_ < -1) {
        attribute_ = -2;
        return;
    }
    // A part without a model (-1) has no attribute to ask for; OK creates both. Any lower answer
    // is folded into -2, the one value the other methods test for a refusal.
    attribute_ = model_ == -1 ? -1 : Qvi_GetAttributeIndex(model_);
    if (attribute_ < -1)
        attribute_ = -2;
    include_ = 0;
}

void Atr_SetForm::Atr_SetData() {
    const std::array<QString, 4> fields = splitAttributeText(text_);
    for (int i = 0; i < 4; ++i)
        boxes_[i]->setText(fields[i]);
}

std::string Atr_SetForm::Atr_GetData() const {
    std::array<QString, 4> fields;
    for (int i = 0; i < 4; ++i)
        fields[i] = boxes_[i]->text();
    return buildAttributeText(fields);
}

void Atr_SetForm::OKCmd_Click() {
    // A part the engine refused has nothing to write to.
    if (attribute_ == -2) {
        reject();
        return;
    }
    const std::string text = Atr_GetData();
    const int32_t include = includeBox_->isChecked() ? 1 : 0;
    // What is missing is created from the outside in: model, then attribute, then the text. The
    // new indexes go into the members, so when creating the attribute fails and the dialog stays
    // open, another OK does not add a second model.
    if (model_ == -1) {
        model_ = Qvi_CreateModel();
        Qvi_AddModel(part_, model_);
    }
    if (attribute_ == -1) {
        const int32_t created = Qvi_CreateAttribute();
        if (created < 0)
            return;
        attribute_ = created;
    }
    Qvi_AddAttribute(model_, attribute_);
    EngineString record{std::string_view(text)};
    Qvi_SetAttribute(attribute_, record.ref(), include);
    SceneModified = 1;
    accept();
}

void Atr_SetForm::RestoreCmd_Click() {
    if (stored_ == -1)
        for (QLineEdit* box : boxes_)
            box->clear();
    else
        Atr_SetData();
    includeBox_->setChecked(include_ == 1);
}

void Atr_SetForm::DeleteCmd_Click() {
    Qvi_DelAttributeInf(attribute_);
    // The text is gone from the scene: the change must be saved like any other.
    SceneModified = 1;
    accept();
}
