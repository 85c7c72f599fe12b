/*
 * Lets the user edit the VRML anchor or inline of the selected shape or part in two modal dialogs
 * that share a base class. A derived constructor builds its widgets and ends with finishOpening,
 * which fixes the target from the selection and loads the boxes from the engine. From then on the
 * target stays the same, and loading, saving and deleting choose the shape or the part functions
 * of the engine by it. OK writes the boxes back, while a confirmed deletion reaches the engine at
 * once and reloads them. Saving and deleting mark the scene as modified, and without a target they
 * leave the engine alone.
 */
#include "vrmlforms.h"

#include "behaviourdialogs.h"
#include "dialogparts.h"

#include "common/fileutil.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "files/etcfileform.h"
#include "parts/levwindowform.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void warn(const QString& text) {
    showMessageBox(text, QStringLiteral("確認"), QV_MB_OK | QV_MB_ICONWARNING);
}

} // namespace

// A shape counts only with both its model and its index set, and it then wins over a part. With
// model 4, shape -1 and part 2 the target is part 2; with shape 0 it is shape 0 of model 4. If
// neither fits, the fields keep -1 and none() is true.
VrmlTarget vrmlTargetOfSelection() {
    VrmlTarget t;
    const SelectionStateRecord& s = SelectionState;
    if (s.model >= 0 && s.shape >= 0) {
        t.model = s.model;
        t.shape = s.shape;
    } else if (s.parts >= 0) {
        t.part = s.parts;
    }
    return t;
}

QString GetUrl(const QString& path) {
    // The last three characters are compared without the dot and without regard to case, so
    // "SITE.URL" is read as a shortcut too.
    if (path.right(3).compare(QLatin1String("url"), Qt::CaseInsensitive) != 0)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path;
    const QString header = QStringLiteral("[InternetShortcut]");
    bool inSection = false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // readLine keeps the line end. The line feed has to go first, since the carriage return of
        // a CRLF file is the last character only after that.
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!inSection) {
            // Lines before the header are skipped, so a URL that belongs to an earlier section is
            // not taken. The header must stand at the start of the line and match in case.
            if (!line.startsWith(header))
                continue;
            inSection = true;
            // A header with more behind it: what follows the header and one more character
            // counts as the next line.
            if (line.size() <= header.size())
                continue;
            // The header has 18 characters, so the text is taken from index 19 and the character
            // between is dropped. The rest goes on to the URL test below in the same pass.
            line = line.mid(header.size() + 1);
        }
        if (line.left(3).compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
            return line.mid(4);
    }
    return path;
}

// ---- Common
// ------------------------------------------------------------------------------------------

VrmlDialogBase::VrmlDialogBase(const char* formName, const QString& caption, QWidget* parent)
    : QDialog(parent, kBehaviourDialogFlags) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(caption);
    // The box is made here for both dialogs, but the derived constructor places it in its layout.
    // The preset text remains visible only when there is no target, because LoadData otherwise
    // replaces or clears it.
    urlText_ = new QLineEdit(QStringLiteral("http://"), this);
    urlText_->setObjectName(QStringLiteral("UrlText"));
    urlText_->setMinimumWidth(320);
}

// The selection is read once, on opening; later calls use target_ and do not look at the selection
// again.
void VrmlDialogBase::prepareTarget() {
    target_ = vrmlTargetOfSelection();
    // A part's data is reached through its model, so a part that has none is given a new one
    // before LoadData asks for it. This happens on opening and is not undone by Cancel.
    if (target_.isPart() && Qvi_GetPartsModelIndex(target_.part) == -1) {
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(target_.part, model);
    }
}

// Must be the last call of a derived constructor. It ends in the virtual LoadData, which fills
// boxes such as descriptionText_ and urlCheck_ that have to exist by then; from the base
// constructor the derived override could not be reached.
void VrmlDialogBase::finishOpening(QBoxLayout* layout, QPushButton* ref) {
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addStretch();
    QPushButton* ok = commandButton(this, "OKCmd", QStringLiteral("ＯＫ"), row);
    ok->setDefault(true);
    QPushButton* cancel = commandButton(this, "CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"), row);
    QPushButton* del = commandButton(this, "DeleteCmd", QStringLiteral("削除"), row);
    connect(ref, &QPushButton::clicked, this, [this] { RefCmd_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { OKCmd_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(del, &QPushButton::clicked, this, [this] { DeleteCmd_Click(); });
    // The order matters: LoadData chooses the engine function by target_, which is still empty
    // until prepareTarget has run.
    prepareTarget();
    LoadData();
}

void VrmlDialogBase::RefCmd_Click() {
    QString path;
    // When no file name is given the box keeps its text. A chosen shortcut is replaced by the URL
    // in it, another file by its path.
    if (Qvb_AskFileName(path))
        urlText_->setText(GetUrl(path));
}

bool VrmlDialogBase::confirmDelete(const QString& text, const QString& title) const {
    // An answer other than Yes, such as closing the box, counts as No.
    return showMessageBox(text, title, QV_MB_YESNO | QV_MB_ICONWARNING | QV_MB_DEFBUTTON2) ==
           QV_IDYES;
}

// ---- Anchor
// ----------------------------------------------------------------------------------------

Vrm_AnchorFormDialog::Vrm_AnchorFormDialog(QWidget* parent)
    : VrmlDialogBase("Vrm_AnchorForm", QStringLiteral("VRMLアンカー設定"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("URL"), this), 0, 0);
    grid->addWidget(urlText_, 0, 1);
    auto* refRow = new QHBoxLayout;
    grid->addLayout(refRow, 0, 2);
    QPushButton* ref = commandButton(this, "RefCmd", QStringLiteral("参照..."), refRow);
    grid->addWidget(new QLabel(QStringLiteral("説明"), this), 1, 0);
    descriptionText_ = new QLineEdit(this);
    descriptionText_->setObjectName(QStringLiteral("DescriptionText"));
    grid->addWidget(descriptionText_, 1, 1);
    auto* parametersLabel = new QLabel(QStringLiteral("ﾊﾟﾗﾒｰﾀ"), this);
    auto* parameters = new QLineEdit(this);
    parameters->setObjectName(QStringLiteral("ParametersText"));
    parameters->setEnabled(false);
    parameters->hide();
    parametersLabel->hide();
    finishOpening(layout, ref);
}

// The engine fills both strings through ref(). Without a target the function returns early, so the
// boxes keep what the constructor gave them.
void Vrm_AnchorFormDialog::LoadData() {
    EngineString description, url;
    int32_t result = 0;
    if (target_.isShape())
        result = Qvi_GetShapeAnchor(target_.model, target_.shape, description.ref(), url.ref());
    else if (target_.isPart())
        result = Qvi_GetPartsAnchor(target_.part, description.ref(), url.ref());
    else
        return;
    // -1 means there is no anchor. An anchor whose texts are empty takes the other branch and
    // looks the same in the boxes.
    if (result == -1) {
        urlText_->clear();
        descriptionText_->clear();
    } else {
        urlText_->setText(url.text());
        descriptionText_->setText(description.text());
    }
}

// Writes the boxes as they are, so empty ones store an empty anchor and do not remove it; removal
// goes through DeleteCmd_Click.
void Vrm_AnchorFormDialog::SaveData() {
    EngineString description(descriptionText_->text());
    EngineString url(urlText_->text());
    if (target_.isShape())
        Qvi_SetShapeAnchor(target_.model, target_.shape, description.ref(), url.ref());
    else if (target_.isPart())
        Qvi_SetPartsAnchor(target_.part, description.ref(), url.ref());
    else
        return;
    // The anchor is saved with the scene.
    SceneModified = 1;
}

void Vrm_AnchorFormDialog::OKCmd_Click() {
    SaveData();
    accept();
}

void Vrm_AnchorFormDialog::DeleteCmd_Click() {
    if (!confirmDelete(QStringLiteral("アンカー設定を削除します。よろしいですか。"),
                       QStringLiteral("アンカー設定の削除")))
        return;
    if (target_.isShape())
        Qvi_DeleteShapeAnchor(target_.model, target_.shape);
    else if (target_.isPart())
        Qvi_DeletePartsAnchor(target_.part);
    else
        return;
    SceneModified = 1;
    // Reading back from the engine clears the boxes, as the anchor is now gone. The dialog stays
    // open, and a following OK would write an anchor again, with empty texts if nothing is typed.
    LoadData();
}

// ---- Inline
// ----------------------------------------------------------------------------------------

Vrm_InlineFormDialog::Vrm_InlineFormDialog(QWidget* parent)
    : VrmlDialogBase("Vrm_InlineForm", QStringLiteral("VRMLインライン設定"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* urlRow = new QHBoxLayout;
    layout->addLayout(urlRow);
    urlRow->addWidget(new QLabel(QStringLiteral("URL"), this));
    urlRow->addWidget(urlText_);
    QPushButton* ref = commandButton(this, "RefCmd(0)", QStringLiteral("参照..."), urlRow);
    urlCheck_ = new QCheckBox(QStringLiteral("選択中のオブジェクトを外部ファイルに出力する"), this);
    urlCheck_->setObjectName(QStringLiteral("UrlCheck"));
    // Ticked before loading, so the switch is also on when there is no target and LoadData returns
    // early.
    urlCheck_->setChecked(true);
    layout->addWidget(urlCheck_);
    finishOpening(layout, ref);
}

void Vrm_InlineFormDialog::LoadData() {
    EngineString url;
    int32_t flag = 0, result = 0;
    if (target_.isShape())
        result = Qvi_GetShapeInline(target_.model, target_.shape, url.ref(), &flag);
    else if (target_.isPart())
        result = Qvi_GetPartsInline(target_.part, url.ref(), &flag);
    else
        return;
    // Without an inline the URL is emptied and the switch goes to its default, on; a stored flag
    // is followed as it is, with a value other than 0 meaning on.
    if (result == -1) {
        urlText_->clear();
        urlCheck_->setChecked(true);
    } else {
        urlText_->setText(url.text());
        urlCheck_->setChecked(flag != 0);
    }
}

void Vrm_InlineFormDialog::SaveData() {
    EngineString url(urlText_->text());
    const int32_t flag = urlCheck_->isChecked() ? 1 : 0;
    if (target_.isShape())
        Qvi_SetShapeInline(target_.model, target_.shape, url.ref(), flag);
    else if (target_.isPart())
        Qvi_SetPartsInline(target_.part, url.ref(), flag);
    else
        return;
    // The inline is saved with the scene.
    SceneModified = 1;
}

// The two checks do not depend on each other, so one URL can bring up two messages in a row. The
// result is 1 if at least one was shown.
int32_t Vrm_InlineFormDialog::CheckUrl() {
    int32_t result = 0;
    const QString url = urlText_->text();
    // With the switch on a bare file name is required, so a slash, a backslash or "http:" in
    // either case is refused. With it off, a full address passes this check.
    if (urlCheck_->isChecked() && (url.contains(QLatin1String("http:"), Qt::CaseInsensitive) ||
                                   url.contains(u'\\') || url.contains(u'/'))) {
        warn(QStringLiteral("「外部ファイルに出力する」場合は、\n"
                            "パス付きのファイル名を指定することは\n"
                            "できません。ファイル名のみを指定してください。"));
        result = 1;
    }
    QString trimmed = url;
    // Trailing spaces are ignored for the extension, so "room.wrl" followed by two spaces is
    // accepted. They are cut from a copy; the box itself is not changed.
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    if (!trimmed.endsWith(QLatin1String(".wrl"), Qt::CaseInsensitive)) {
        warn(QStringLiteral("ファイルの拡張子を .wrlにしてください。"));
        result = 1;
    }
    return result;
}

void Vrm_InlineFormDialog::OKCmd_Click() {
    // An empty box closes the dialog without a check and without writing, and an inline stored
    // before stays as it was. A refused URL returns before accept, so the user can correct it in
    // the open dialog.
    if (!urlText_->text().isEmpty()) {
        if (CheckUrl() != 0)
            return;
        SaveData();
    }
    accept();
}

void Vrm_InlineFormDialog::DeleteCmd_Click() {
    if (!confirmDelete(QStringLiteral("インライン設定を削除します。よろしいですか。"),
                       QStringLiteral("インライン設定の削除")))
        return;
    if (target_.isShape())
        Qvi_DeleteShapeInline(target_.model, target_.shape);
    else if (target_.isPart())
        Qvi_DeletePartsInline(target_.part);
    else
        return;
    SceneModified = 1;
    // Finds no inline any more, which empties the URL and ticks the switch again. Cancel after
    // this does not bring the deleted inline back.
    LoadData();
}

// ---- The openers
// -----------------------------------------------------------------------------------

void Vrm_AnchorForm() {
    // The dialog takes its target from the selection while it is constructed, so the selection
    // must be set before this call.
    execBehaviourDialog<Vrm_AnchorFormDialog>();
}

void Vrm_InlineForm() {
    execBehaviourDialog<Vrm_InlineFormDialog>();
}
