/*
 * One label serves as the tooltip, driven by a single timer in two phases. ShowToolTip stores the
 * text and arms the timer, the first tick shows the label below the pointer, and the second hides
 * it. showFlag_ carries the phase between these calls: 0 idle, 1 armed, 2 shown. setShowFlag(0)
 * ends either phase at once. Qvb_SetTopMost stands apart from this and switches the stay-on-top
 * flag of a given window.
 */
#include "tooltipform.h"

#include <QWindow>

#include <QApplication>
#include <QCursor>
#include <QPalette>

namespace {

constexpr int kArmDelayMs = 150;
constexpr int kShowTimeMs = 5000;
constexpr int kBelowPointer = 16;

} // namespace

ToolTipForm& ToolTipForm::instance() {
    // Held by a pointer and not deleted, so no widget destructor runs at static destruction, when
    // the QApplication may be gone.
    static ToolTipForm* form = new ToolTipForm();
    return *form;
}

ToolTipForm::ToolTipForm()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToolTipForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(2);
    // The system's tooltip colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    setPalette(colours);
    setAutoFillBackground(true);
    setMouseTracking(true);
    displayTimer_.setObjectName(QStringLiteral("DisplayTimer"));
    connect(&displayTimer_, &QTimer::timeout, this, &ToolTipForm::DisplayTimer_Timer);
    moveOffScreen();
}

void ToolTipForm::moveOffScreen() {
    // Whole-number division: the position is (-66, -133).
    move(-1000 / 15, -2000 / 15);
}

void ToolTipForm::ShowToolTip(const QString& text) {
    // Compared with the label's text, not pending_: a text still waiting restarts its delay, while
    // one that was shown and timed out stays in the label and is not armed again.
    if (!text.isEmpty() && text == this->text())
        return;
    if (text.isEmpty()) {
        hide();
        displayTimer_.stop();
        return;
    }
    displayTimer_.stop();
    pending_ = text;
    displayTimer_.setInterval(kArmDelayMs);
    showFlag_ = 1;
    displayTimer_.start();
    hide();
}

void ToolTipForm::DisplayTimer_Timer() {
    if (showFlag_ == 1) {
        const QPoint pointer = QCursor::pos();
        setText(pending_);
        adjustSize();
        move(pointer.x(), pointer.y() + kBelowPointer);
        show();
        showFlag_ = 2;
        // start() also replaces the interval, which is why ShowToolTip sets the short delay anew
        // each time.
        displayTimer_.start(kShowTimeMs);
    } else if (showFlag_ == 2) {
        hide();
        displayTimer_.stop();
        showFlag_ = 0;
    }
}

void ToolTipForm::setShowFlag(int16_t flag) {
    showFlag_ = flag;
    if (flag != 0)
        return;
    displayTimer_.stop();
    // With the label's text gone, ShowToolTip accepts the same text again.
    clear();
    hide();
    moveOffScreen();
}

// The pointer on the tip itself takes it away.
void ToolTipForm::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    setShowFlag(0);
}

void Qvb_SetTopMost(QWidget* window, bool on) {
    if (!window)
        return;
    const bool onTop = window->windowFlags() & Qt::WindowStaysOnTopHint;
    if (onTop == on)
        return;
    const Qt::WindowFlags flags = on ? window->windowFlags() | Qt::WindowStaysOnTopHint
                                     : window->windowFlags() & ~Qt::WindowStaysOnTopHint;
    // A window that exists keeps its native window: the platform window takes the new layer
    // where it stands (setWindowFlags would destroy it and build it again, hidden).
    if (QWindow* native = window->windowHandle();
        native && window->testAttribute(Qt::WA_WState_Created)) {
        // This only records the flags in the widget; the next call applies them to the native
        // window.
        window->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    window->setWindowFlags(flags);
}
