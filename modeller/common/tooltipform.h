// The modeller's own tooltip window for the ribbons and the walk bars, which carry no tooltips
// of their own, and the topmost placement of the modeless dialogs.
#pragma once

#include <QLabel>
#include <QTimer>
#include <cstdint>

class ToolTipForm : public QLabel {
    Q_OBJECT
public:
    // The one tooltip window of the run, made at the first use.
    static ToolTipForm& instance();

    // Arms the tip for a text (shown at the first tick below the pointer), or hides it for an
    // empty text. The text that the label already holds does not arm it again.
    void ShowToolTip(const QString& text);

    int16_t ShowFlag() const { return showFlag_; }
    // A value other than 0 is only stored; 0 hides the tip at once and forgets its text.
    void setShowFlag(int16_t flag);

    // Shows the tooltip window above all windows, neither moved nor sized.

    QTimer& displayTimer() { return displayTimer_; }
    QString pendingText() const { return pending_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ToolTipForm();
    void DisplayTimer_Timer();
    void moveOffScreen();

    QTimer displayTimer_;
    QString pending_;
    int16_t showFlag_ = 0;
};

// Makes a window stay above the others (on) or normal again (off), without moving or sizing
// it. The window is shown again so that the window manager takes the new hint.
void Qvb_SetTopMost(QWidget* window, bool on);
