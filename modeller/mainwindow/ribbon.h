// A ribbon: a latching picture button of the extended toolbar or the modelling strip. A push
// ribbon acts only when it goes down and is set up again at once; a state ribbon acts at every
// click and is set down by the toolbar update. While ControlEventsOn is false the state ribbons
// and the gated push ribbons do nothing. The tip goes to the tooltip window at every move.
#pragma once

#include <QToolButton>

enum class RibbonKind { Push, State };

class Ribbon : public QToolButton {
    Q_OBJECT
public:
    Ribbon(const QString& name, int index, RibbonKind kind, bool gated, QWidget* parent);
    int index() const { return index_; }
    RibbonKind kind() const { return kind_; }
    bool gated() const { return gated_; }
    void setTip(const QString& tip) { tip_ = tip; }
    QString tip() const { return tip_; }
    // The picture of a key from the extended picture list.
    void setPictureKey(const QString& key);
    QString pictureKey() const { return pictureKey_; }

signals:
    // A click that is to run the ribbon's command, with the new state.
    void ribbonClick(int index, bool down);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int index_;
    RibbonKind kind_;
    bool gated_;
    QString tip_;
    QString pictureKey_;
};
