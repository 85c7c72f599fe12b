/*
 * A dialog that shows the graphics library choice and a texture colour option, and stores both
 * through the settings object. The constructor selects the product, builds the widgets and loads
 * the stored colour option. The set button writes the values, then checks that the engine library
 * is there and closes the dialog if it is; cancel closes it without writing. The two error methods
 * show a notice, and one of them also closes the dialog.
 */
#include "fennickform.h"

#include "dialogs/notice.h"
#include "dialogs/windowsize.h"
#include "settings/qvregistclass.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

const char* const kSettingsTitle = "Marlowen PRO 環境設定ユーティリティ";

namespace {

// The product whose settings are edited; the registry library's table gives 7115 the Marlowen PRO
// path.
constexpr int32_t kProductCode = 7115;
constexpr int32_t kOpenGl = 1;

QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Word wrap lets a long text grow in height rather than widen the dialog. The parent owns the
// label.
QLabel* wrapped(const char* utf8, QWidget* parent) {
    auto* label = new QLabel(tr8(utf8), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

FennickForm::FennickForm(QvRegistClass& settings, QString libraryFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), libraryFolder_(std::move(libraryFolder)) {
    // Must come before ForceRGBColor is read below, since the product decides which settings are
    // meant. The settings object is held by reference and must outlive the form.
    settings_.setProductCode(kProductCode);
    setWindowTitle(tr8(kSettingsTitle));
    Label1 = new QLabel(tr8("３Ｄグラフィックライブラリの切り替え"), this);
    Option1 = new QRadioButton(tr8("３ＤＲ"), this);
    Label3 = wrapped("（出荷時の設定です。OpenGLに対応していないボードをお使いの場合、および、お使"
                     "いのボードの種類がわからない場合）",
                     this);
    // There is no 3DR build of the engine on this platform: the choice is shown, but cannot be
    // made.
    Option1->setEnabled(false);
    Label3->setEnabled(false);
    NoteLabel = wrapped("このシステムでは３ＤＲ版のライブラリは提供されていません。", this);
    Option2 = new QRadioButton(tr8("OpenGL"), this);
    Label2 = new QLabel(tr8("（OpenGL対応ボードをお使いの場合）"), this);
    // The box has no text of its own; Label4 beside it carries the words, so the explanation is
    // set on both.
    Check1 = new QCheckBox(this);
    Label4 = new QLabel(tr8("テクスチャをRGBカラーに変換して使用する。"), this);
    const QString explanation =
        tr8("OpenGLボードの中にはインデックスカラーのビットマップをテクスチャとして使えないものが"
            "あります。そのようなボードをお使いの際に、この設定をご使用ください。");
    Check1->setToolTip(explanation);
    Label4->setToolTip(explanation);
    OKCmd = new QPushButton(tr8("設 定"), this);
    CancelCmd = new QPushButton(tr8("ｷｬﾝｾﾙ"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(Option1, 1, 0);
    grid->addWidget(Label3, 1, 1, 1, 2);
    grid->addWidget(NoteLabel, 2, 1, 1, 2);
    grid->addWidget(Option2, 3, 0);
    grid->addWidget(Label2, 3, 1, 1, 2);
    grid->addWidget(Check1, 4, 0, Qt::AlignRight);
    grid->addWidget(Label4, 4, 1, 1, 2);
    grid->addWidget(OKCmd, 5, 1);
    grid->addWidget(CancelCmd, 5, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // 5655 x 2730 twips inside, at 15 twips a pixel, or larger where the texts need it.
    qvdialog::fitToTexts(this, QSize(377, 182));

    // OpenGL is preselected without asking the stored setting, as the other choice is disabled.
    // CurrentMode is the value OKCmdClick stores.
    Option2->setChecked(true);
    CurrentMode = kOpenGl;
    // Any stored number but 0 ticks the box, while OKCmdClick writes 0 or 1: a stored 5 becomes 1
    // if the box stays ticked.
    Check1->setChecked(settings_.ForceRGBColor() != 0);
    connect(OKCmd, &QPushButton::clicked, this, &FennickForm::OKCmdClick);
    connect(CancelCmd, &QPushButton::clicked, this, &FennickForm::CancelCmdClick);
}

void FennickForm::OKCmdClick() {
    settings_.setGraphicLibrary(CurrentMode);
    settings_.setForceRGBColor(Check1->isChecked() ? 1 : 0);
    // One build serves: it is only checked for, nothing is copied.
    const QString engine = libraryFolder_ + "/libvendra.so";
    const QString title = tr8("確認");
    // isFile is false for a directory of that name as well as for a missing file.
    if (!QFileInfo(engine).isFile()) {
        qvdialog::showNotice(this, title, tr8("必要なファイルが見つかりません。"),
                             QMessageBox::Warning);
        // The dialog stays open, with both settings already stored.
        return;
    }
    qvdialog::showNotice(this, title, tr8("切替えに成功しました。"));
    accept();
}

void FennickForm::CancelCmdClick() {
    reject();
}

// Number 5 with the text "x" reads "エラー番号 5 でエラーが発生しました。 x".
void FennickForm::Qvb_ErrorMsg(int32_t errorno, const QString& ErrorMsg) {
    qvdialog::showNotice(this, tr8("エラー"),
                         tr8("エラー番号 ") + QString::number(errorno) +
                             tr8(" でエラーが発生しました。 ") + ErrorMsg,
                         QMessageBox::Critical);
}

void FennickForm::Qvb_ErrorQuit(int32_t errorno, const QString& ErrorMsg) {
    // The notice comes first, while the form it belongs to is still open; reject then ends the
    // dialog as cancel does.
    Qvb_ErrorMsg(errorno, ErrorMsg);
    reject();
}
