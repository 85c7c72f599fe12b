/*
 * Builds the start-up splash, puts it on screen and lets loading code report progress without
 * holding a pointer to it. The constructor fills the widgets and registers the form in a file-wide
 * pointer; Opn_LoadStatus looks that pointer up on each call and the destructor clears it. The
 * picture loader and the low-colour questions stand apart from the form and need no splash.
 */
#include "openningform.h"

#include "common/edition.h"
#include "common/messagebox.h"
#include "settings/qvregistclass.h"

#include "programicon.h"
#include "vendra.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

// The window is 6000 by 3825 twips: 400 by 255 pixels at 15 twips a pixel.
constexpr int kWidth = 400;
constexpr int kHeight = 255;
constexpr int kTwipsPerPixel = 15;

// Not an owner: the latest form constructed is registered here, and its destructor resets it to
// null.
OpenningForm* gCurrent = nullptr;

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

OpenningForm::OpenningForm(const Edition& edition, QvRegistClass& settings)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("OpenningForm"));
    // close() deletes the form, so it has to be created with new and not used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    image_ = makeLabel(this, "Image1", rect());
    image_->setScaledContents(true);
    versionLabel_ = makeLabel(this, "VersionLabel", QRect(300, 150, 90, 18));
    versionLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userName_ = makeLabel(this, "UserName", QRect(16, 150, 260, 18));
    companyName_ = makeLabel(this, "CompanyName", QRect(16, 170, 260, 18));
    loadingInfo_ = makeLabel(this, "LoadingInfo", QRect(16, 204, 368, 18));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setGeometry(16, 226, 368, 14);
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);

    if (edition.userShownOnSplash) {
        userName_->setText(settings.UserName());
        companyName_->setText(settings.CompanyName());
    } else {
        userName_->hide();
        companyName_->hide();
        versionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // 3510 / 15 = 234 and 2520 / 15 = 168, in pixels.
        versionLabel_->move(3510 / kTwipsPerPixel, 2520 / kTwipsPerPixel);
    }
    image_->setPixmap(editionPicture(edition.splashPicture, settings));
    qvInstallProgramIcon(editionPicture(edition.windowIcon, settings));
    setWindowTitle(QString::fromUtf8(edition.productTitle));
    versionLabel_->setText(QStringLiteral("Ver") + QString::fromLatin1(kModellerVersion));
    // Registered last, so current() never hands out a form whose labels and bar are not yet built.
    gCurrent = this;
}

OpenningForm::~OpenningForm() {
    // An older form that dies after a newer one was registered must leave the newer one's pointer
    // alone.
    if (gCurrent == this)
        gCurrent = nullptr;
}

OpenningForm* OpenningForm::current() {
    return gCurrent;
}

void OpenningForm::showCentred() {
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        // The screen's own origin is added for desktops with several screens. On a 1920 by 1080
        // screen at (0, 0) the form lands at (760, 412).
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
    image_->setGeometry(rect());
    show();
    setLoadStatus(0, QStringLiteral("ロードしています．．．"));
    userName_->repaint();
    companyName_->repaint();
}

void OpenningForm::setLoadStatus(int16_t percent, const QString& text) {
    // QProgressBar ignores a value outside its range, so 120 is clamped to 100 rather than leaving
    // the bar where it was.
    progressBar_->setValue(qBound<int>(0, percent, 100));
    loadingInfo_->setText(text);
    // Painted at once, since loading may not return to the event loop for a while.
    loadingInfo_->repaint();
}

int16_t OpenningForm::screenBitsPerPixel() const {
    const QScreen* s = screen();
    return int16_t(s ? s->depth() : 0);
}

void Opn_LoadStatus(int16_t percent, const QString& text) {
    if (OpenningForm* form = OpenningForm::current()) {
        form->setLoadStatus(percent, text);
        // Handlers run here may close the splash, so form must not be used after this call.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

QPixmap editionPicture(const char* picture, QvRegistClass& settings) {
    const QString name = QString::fromUtf8(picture);
    // A leading colon marks a Qt resource path, which needs no program folder.
    if (name.startsWith(u':'))
        return QPixmap(name);
    const QString folder = settings.ProgramDir();
    // Folder and name are joined without a separator, so one of them must supply it.
    if (folder.isEmpty() || !QFile::exists(folder + name))
        return QPixmap();
    return QPixmap(folder + name);
}

bool confirmLowColourStart(const QString& productTitle) {
    const QString hint =
        QStringLiteral("「コントロールパネル」の「画面」－「ディスプレイの詳細」で\n"
                       "カラーパッレットを32000色以上に設定して下さい。");
    const int32_t first = showMessageBox(
        QStringLiteral("２５６色モードになっています。32000色以上に設定し直して下さい。\n"
                       "２５６色モードでは、ファイルの保存ができません。\n"
                       "また、正常に動作しない場合があります｡ （［いいえ］で強行します）"),
        productTitle, QV_MB_YESNO | QV_MB_ICONWARNING);
    // Yes means the user will change the setting: the hint follows and the result is false. Any
    // other answer leads to the second question, where only Yes returns true; No there also ends
    // with the hint and false.
    if (first != QV_IDYES) {
        const int32_t second =
            showMessageBox(QStringLiteral("２５６色モードでは、保存ができません。\n"
                                          "また、操作中に異常終了する可能性があります。\n"
                                          "よろしいですか？"),
                           productTitle, QV_MB_YESNO | QV_MB_ICONWARNING);
        if (second == QV_IDYES)
            return true;
    }
    showMessageBox(hint, productTitle, QV_MB_OK | QV_MB_ICONINFORMATION);
    return false;
}
