#include "shapedialogframe.h"

#include "anglepicture.h"
#include "createsettings.h"
#include "selection.h"
#include "shapeshost.h"

#include "common/gothicfont.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/numericinput.h"
#include "common/redraw.h"
#include "common/tooltipform.h"

#include "text/cp932.h"
#include "vendra.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <string>

namespace {

// The keyboard goes back to the drawing area that had it when the dialog opened, once the
// area's window is the active one again (a window manager activates it when the dialog goes;
// without one the area takes it at once), so that the arrow keys nudge again without a click.
void giveKeyboardBack(QWindow* area) {
    if (!area)
        return;
    QPointer<QWindow> target(area);
    QWindow* top = area;
    while (top->parent())
        top = top->parent();
    auto* watch = new QObject(area);
    // A window manager focuses the window itself, at times more than once: the area asks
    // once that has settled.
    auto passOn = [target, top] {
        if (target && QGuiApplication::focusWindow() == top)
            target->requestActivate();
    };
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watch,
                     [target, watch, top, passOn](QWindow* now) {
                         if (now == top)
                             QTimer::singleShot(100, watch, passOn);
                         else if (now == target)
                             watch->deleteLater();
                     });
    // Without a window manager nobody activates the area's window: it asks for it itself, and
    // the watch above passes the keyboard on. Another window the user went to keeps it.
    QTimer::singleShot(0, watch, [target, top, watch, passOn] {
        QWindow* now = QGuiApplication::focusWindow();
        if (target && now == top)
            QTimer::singleShot(100, watch, passOn);
        else if (target && !now)
            top->requestActivate();
    });
    QTimer::singleShot(2000, watch, [watch] { watch->deleteLater(); });
}

// The engine keeps 31 bytes of a name in its own code page.
constexpr std::size_t kNameBytes = 31;

class EnterOrLeaveFilter : public QObject {
public:
    EnterOrLeaveFilter(QLineEdit* box, std::function<void()> action, bool onLeave)
        : QObject(box), action_(std::move(action)), onLeave_(onLeave) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                run();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && onLeave_) {
            // Only a move to another control of the window is leaving the box; a message box
            // or another window taking the focus is not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                run();
        }
        return QObject::eventFilter(watched, event);
    }

public:
    void leave() {
        if (onLeave_)
            run();
    }

private:
    void run() {
        // A reading that shows a message can raise another leave before it returns.
        if (running_)
            return;
        running_ = true;
        action_();
        running_ = false;
    }

    std::function<void()> action_;
    bool onLeave_;
    bool running_ = false;
};

QLineEdit* placementBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(80);
    return box;
}

} // namespace

void leaveFocusedBox(QWidget* window) {
    QWidget* focused = window->focusWidget();
    if (!focused)
        return;
    for (QObject* child : focused->children())
        if (auto* filter = dynamic_cast<EnterOrLeaveFilter*>(child))
            filter->leave();
}

void onEnterOrLeave(QLineEdit* box, std::function<void()> action, bool onLeave) {
    box->installEventFilter(new EnterOrLeaveFilter(box, std::move(action), onLeave));
}

ControlEventsOff::ControlEventsOff() : was_(ControlEventsOn) {
    ControlEventsOn = false;
}

ControlEventsOff::~ControlEventsOff() {
    ControlEventsOn = was_;
}

ShapeDialogFrame::ShapeDialogFrame(int16_t typeCode, const char* formName, const QString& caption,
                                   const QStringList& sizeCaptions)
    : QDialog(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      typeCode_(typeCode) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(caption);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(gothicFont(9));

    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QGridLayout;
    outer->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("形状名"), this), 0, 0);
    NameText = new QLineEdit(this);
    NameText->setObjectName(QStringLiteral("NameText"));
    top->addWidget(NameText, 0, 1, 1, 5);
    connect(NameText, &QLineEdit::textEdited, this, &ShapeDialogFrame::checkNameText);

    const QString locate[3] = {QStringLiteral("Ｘ"), QStringLiteral("Ｙ"), QStringLiteral("Ｚ")};
    const QString rotate[3] = {QStringLiteral("ＲＸ"), QStringLiteral("ＲＹ"),
                               QStringLiteral("ＲＺ")};
    for (int i = 0; i < 3; ++i) {
        LocateText[i] = placementBox(this, QStringLiteral("LocateText(%1)").arg(i));
        RotateText[i] = placementBox(this, QStringLiteral("RotateText(%1)").arg(i));
        SizeText[i] = placementBox(this, QStringLiteral("SizeText(%1)").arg(i));
        top->addWidget(new QLabel(locate[i], this), i + 1, 0);
        top->addWidget(LocateText[i], i + 1, 1);
        top->addWidget(new QLabel(rotate[i], this), i + 1, 2);
        top->addWidget(RotateText[i], i + 1, 3);
        top->addWidget(new QLabel(sizeCaptions.value(i), this), i + 1, 4);
        top->addWidget(SizeText[i], i + 1, 5);
        for (QLineEdit* box : {LocateText[i], RotateText[i], SizeText[i]})
            onEnterOrLeave(box, [this] { Mdl_GetData(); });
    }

    auto* buttons = new QVBoxLayout;
    top->addLayout(buttons, 0, 6, 5, 1);
    OKCmd = new QPushButton(QStringLiteral("ＯＫ"), this);
    OKCmd->setObjectName(QStringLiteral("OKCmd"));
    OKCmd->setDefault(true);
    PreviewCmd = new QPushButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"), this);
    PreviewCmd->setObjectName(QStringLiteral("PreviewCmd"));
    RestoreCmd = new QPushButton(QStringLiteral("元に戻す"), this);
    RestoreCmd->setObjectName(QStringLiteral("RestoreCmd"));
    CancelCmd = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    CancelCmd->setObjectName(QStringLiteral("CancelCmd"));
    LockCheck = new QCheckBox(QStringLiteral("ロック"), this);
    LockCheck->setObjectName(QStringLiteral("LockCheck"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{OKCmd, PreviewCmd, RestoreCmd, CancelCmd, LockCheck})
        buttons->addWidget(w);
    buttons->addStretch();
    for (QPushButton* button : {PreviewCmd, RestoreCmd, CancelCmd})
        button->setAutoDefault(false);
    // A click on a button does not take the focus: OK and Preview first let a kind test what
    // was typed (the prism's corners), then run the typed box's own leave handler.
    for (QPushButton* button : {OKCmd, PreviewCmd, RestoreCmd, CancelCmd})
        button->setFocusPolicy(Qt::TabFocus);
    connect(OKCmd, &QPushButton::clicked, this, [this] {
        if (buttonAllowed(true)) {
            leaveFocusedBox();
            okClicked();
        }
    });
    connect(PreviewCmd, &QPushButton::clicked, this, [this] {
        if (buttonAllowed(false)) {
            leaveFocusedBox();
            preview();
        }
    });
    connect(RestoreCmd, &QPushButton::clicked, this, [this] { restore(); });
    connect(CancelCmd, &QPushButton::clicked, this, [this] { cancel(); });
    connect(LockCheck, &QCheckBox::clicked, this, [this] { lockClicked(); });

    kindArea_ = new QGridLayout;
    outer->addLayout(kindArea_);
}

void ShapeDialogFrame::loadForm() {
    // An area inside a window (a drawing area) has a parent window; a dialog or a main window
    // has none.
    QWindow* focused = QGuiApplication::focusWindow();
    keyboardOwner_ = focused && focused->parent() ? focused : nullptr;
    computePictureGeometry();
    OpenShapeDialog = typeCode_;
    Qvb_SetTopMost(this, true);
    Mdl_PlacePanel(this);
    Mdl_ReadSelection();
    getParameter();
    Mdl_SetData();
    LockCheck->setChecked(Mdl_GetShapeLock() == 1);
}

void ShapeDialogFrame::Mdl_SetData() {
    const SelectionStateRecord& p = SelectionState;
    NameText->setText(p.name);
    acceptedName_ = p.name;
    const float location[3] = {p.location.x, p.location.y, p.location.z};
    const float rotation[3] = {p.rotation.x, p.rotation.y, p.rotation.z};
    const float size[3] = {p.size.x, p.size.y, p.size.z};
    for (int i = 0; i < 3; ++i) {
        LocateText[i]->setText(formatNumber(location[i], LengthFormat));
        RotateText[i]->setText(angleText(rotation[i]));
        SizeText[i]->setText(formatNumber(size[i], LengthFormat));
    }
    setKindData();
}

void ShapeDialogFrame::Mdl_GetData() {
    if (unloading_)
        return;
    SelectionStateRecord& p = SelectionState;
    p.name = NameText->text();
    float* location[3] = {&p.location.x, &p.location.y, &p.location.z};
    float* rotation[3] = {&p.rotation.x, &p.rotation.y, &p.rotation.z};
    float* size[3] = {&p.size.x, &p.size.y, &p.size.z};
    for (int i = 0; i < 3; ++i)
        *location[i] =
            Qvb_CheckSingleText(LocateText[i], *location[i], -1e10f, 1e10f, LengthFormat);
    for (int i = 0; i < 3; ++i)
        *rotation[i] = readAngleBox(RotateText[i], *rotation[i]);
    for (int i = 0; i < 3; ++i)
        *size[i] = Qvb_CheckSingleText(SizeText[i], *size[i], LengthStep, 1e10f, LengthFormat);
    getKindData();
}

void ShapeDialogFrame::checkNameText(const QString& edited) {
    const std::string utf8 = edited.toStdString();
    const std::string bytes = qvtext::fromUtf8(utf8);
    // A character the engine's code page lacks would be stored as '?'.
    if (qvtext::toUtf8(bytes) != utf8) {
        const int cursor = NameText->cursorPosition();
        NameText->setText(acceptedName_);
        NameText->setCursorPosition(std::min<int>(cursor, int(acceptedName_.size())));
        showMessageBox(QStringLiteral("形状名に使えない文字が含まれています。"),
                       QStringLiteral("形状名"), QV_MB_OK | QV_MB_ICONWARNING);
        return;
    }
    if (bytes.size() > kNameBytes) {
        const std::string kept(bytes, 0, qvtext::cutAtBoundary(bytes, kNameBytes));
        NameText->setText(QString::fromStdString(qvtext::toUtf8(kept)));
    }
    acceptedName_ = NameText->text();
}

void ShapeDialogFrame::preview() {
    Mdl_GetData();
    setParameter();
    Mdl_WriteSelection();
    Qvb_RedrawViews();
}

void ShapeDialogFrame::restore() {
    Mdl_RestoreSelection();
    restoreParameter();
    Mdl_SetData();
    repaintPictures();
}

void ShapeDialogFrame::okClicked() {
    Mdl_GetData();
    writeAndClose();
}

void ShapeDialogFrame::writeAndClose() {
    setParameter();
    Mdl_WriteSelection();
    // What OK writes is the scene's change, to be saved like any other.
    SceneModified = 1;
    Mdl_StorePanelPosition(this);
    unload();
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    OpenShapeDialog = -1;
    if (PartTreeShown)
        if (ShapesHost* window = shapesHost())
            window->Qvb_TreeShapeEdited();
    Qvb_RedrawViewsMarked();
}

void ShapeDialogFrame::cancel() {
    SelectionStateRecord& s = SelectionState;
    int16_t mode = UiMode::ShapeSelected;
    if (s.newShape) {
        Qvi_SelectShape(s.model, -1);
        newShapeDeselected();
        const int32_t left = Qvi_DeleteShape(s.model, s.shape);
        // Only a model that the creation made goes with its last shape; one that existed
        // before keeps its attribute, action or anchor.
        if (left == 0 && ShapeModelExisted == 0)
            Qvi_DeleteModel(s.model);
        s.model = s.shape = -1;
        s.shapeType = -1;
        s.newShape = 0;
        ShapeModelExisted = 1;
        mode = UiMode::Selecting;
    } else {
        Mdl_RestoreSelection();
        restoreParameter();
        setParameter();
        Mdl_WriteSelection();
    }
    Qvb_ApplyUiState(mode);
    Mdl_StorePanelPosition(this);
    unload();
    OpenShapeDialog = -1;
    Qvb_RedrawViewsMarked();
}

void ShapeDialogFrame::unload() {
    unloading_ = true;
    hide();
    Qvb_SetTopMost(this, false);
    close();
    giveKeyboardBack(keyboardOwner_);
}

void ShapeDialogFrame::reject() {
    // Escape and the close box cancel; the program's own unload has done its steps already.
    if (!unloading_)
        cancel();
}

void ShapeDialogFrame::closeEvent(QCloseEvent* event) {
    if (!unloading_)
        cancel();
    event->accept();
}

void ShapeDialogFrame::leaveFocusedBox() {
    ::leaveFocusedBox(this);
}

void ShapeDialogFrame::lockClicked() {
    Mdl_SetShapeLock(LockCheck->isChecked() ? 1 : 0);
    // The lock is written at once, as the Edit menu's, and saved with the scene.
    SceneModified = 1;
    Qvb_RedrawViews();
}
