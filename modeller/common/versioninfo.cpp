/*
 * The constructor builds the whole dialog and reads the edition, the settings and the engine's
 * graphics library once, so the texts show the state at that moment. Each label gets an object
 * name, by which label() finds it later. The size is fixed once the layout is filled, and the
 * centring then works with that final size.
 */
#include "versioninfo.h"

#include "edition.h"
#include "settings/qvregistclass.h"

#include "vendra.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

VersionInfo::VersionInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VersionInfo"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    const Edition& edition = currentEdition();
    QvRegistClass& settings = productSettings();

    // The object name given here is the key for label(); the parent owns the label and deletes it.
    auto make = [this](const char* name, const QString& text, QWidget* parent) {
        auto* label = new QLabel(text, parent);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    QLabel* name = make("NameLabel", QString::fromUtf8(edition.productName), this);
    QLabel* version = make(
        "VersionLabel", QStringLiteral("Version ") + QString::fromLatin1(kModellerVersion), this);
    // font() gives a copy to change, so it has to be set back on the label.
    QFont titleFont = name->font();
    titleFont.setBold(true);
    // Edition 2 gets its product name in 14 points, the others in 18.
    titleFont.setPointSize(edition.id == 2 ? 14 : 18);
    name->setFont(titleFont);
    QFont versionFont = version->font();
    versionFont.setBold(true);
    version->setFont(versionFont);
    for (QLabel* label : {name, version}) {
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: blue"));
    }
    auto* idFrame = new QGroupBox(this);
    idFrame->setObjectName(QStringLiteral("IDFrame"));
    auto* idLayout = new QVBoxLayout(idFrame);
    idLayout->addWidget(
        make("UserName", QStringLiteral("利用者：") + settings.UserName(), idFrame));
    idLayout->addWidget(
        make("CompanyName", QStringLiteral("会社名：") + settings.CompanyName(), idFrame));
    auto* libraryFrame = new QGroupBox(this);
    auto* libraryLayout = new QVBoxLayout(libraryFrame);
    // Only the value 1 is reported as OpenGL; every other value gives the 3DR text.
    libraryLayout->addWidget(
        make("GraphicLibLabel",
             Qvi_GetGraphicLibrary() == 1
                 ? QStringLiteral("ｸﾞﾗﾌｨｯｸﾗｲﾌﾞﾗﾘ： OpenGLモードで動作しています")
                 : QStringLiteral("ｸﾞﾗﾌｨｯｸﾗｲﾌﾞﾗﾘ： 3DRモードで動作しています"),
             libraryFrame));
    auto* ok = new QPushButton(QStringLiteral("O K"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{name, version, idFrame, libraryFrame})
        layout->addWidget(widget);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    adjustSize();
    // Must follow the filling of the layout, as the size hint is worked out from the widgets in
    // it.
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Half of the space left over goes before the window: 400 wide on a 1920 wide screen gives
        // x = 760.
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

QLabel* VersionInfo::label(const char* name) const {
    // The search goes through nested children too, so labels inside the frames are found; an
    // unknown name gives null.
    return findChild<QLabel*>(QString::fromLatin1(name));
}
