/*
 * Turns a checkable button's clicks into ribbonClick, filtered by kind and ControlEventsOn, and
 * shows the tip on mouse moves.
 */
#include "ribbon.h"

#include "common/mainstate.h"

#include "common/baricons.h"
#include "common/tooltipform.h"

Ribbon::Ribbon(const QString& name, int index, RibbonKind kind, bool gated, QWidget* parent)
    : QToolButton(parent), index_(index), kind_(kind), gated_(gated) {
    setObjectName(name);
    if (index >= 0)
        setProperty("Index", index);
    setCheckable(true);
    setAutoRaise(true);
    // Without tracking, moves arrive only while a mouse button is held, so hovering would show no
    // tip.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, [this](bool down) {
        if (kind_ == RibbonKind::Push) {
            if (!down)
                return;
            // Comes before the gate test so a refused click is not left latched; setChecked does
            // not emit clicked, so there is no re-entry.
            setChecked(false);
            if (gated_ && !ControlEventsOn)
                return;
        } else if (!ControlEventsOn) {
            return;
        }
        emit ribbonClick(index_, down);
    });
}

void Ribbon::setPictureKey(const QString& key) {
    pictureKey_ = key;
    setIcon(QIcon(BarIcon(1).picture(key)));
}

void Ribbon::mouseMoveEvent(QMouseEvent* event) {
    QToolButton::mouseMoveEvent(event);
    if (!tip_.isEmpty())
        ToolTipForm::instance().ShowToolTip(tip_);
}
