// The splitter control: a window split into four panes by a vertical and a horizontal bar that
// cross at (CrossX, CrossY). The user drags the bars with the left button; mouse events in the
// panes are reported to the host relative to the pane's top-left corner, with the pane's code.
//
// Coordinates are client pixels, y growing downwards. Rectangles are kept as left, top, right,
// bottom with right and bottom exclusive, because every hit test and bar edge below is stated
// in those terms (QRect's inclusive right() would invite off-by-one slips).
#pragma once

#include "panesash_export.h"

#include <QColor>
#include <QCursor>
#include <QPoint>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

// The pane code reported as WinNo. Codes below SplitBarVertical are panes; only they produce
// pane mouse events.
enum SplitPaneCode : short {
    SplitPaneBottomLeft = 0,
    SplitPaneBottomRight = 1,
    SplitPaneTopLeft = 2,
    SplitPaneTopRight = 3,
    SplitPaneSingle = 4,
    SplitBarVertical = 5,
    SplitBarHorizontal = 6,
    SplitBarCrossing = 7,
};

struct PANESASH_EXPORT SplitRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool contains(int32_t x, int32_t y) const {
        return left <= x && x < right && top <= y && y < bottom;
    }
    void offset(int32_t dx, int32_t dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const SplitRect&) const = default;
};

// Buttons and shift bits as the events carry them.
enum SplitButton : short { SplitButtonLeft = 1, SplitButtonRight = 2, SplitButtonMiddle = 4 };
enum SplitShift : short { SplitShiftShift = 1, SplitShiftCtrl = 2, SplitShiftAlt = 4 };

class PANESASH_EXPORT CSplitCtrl : public QWidget {
    Q_OBJECT
    // Half the thickness of each bar: a bar is 2 x Border pixels thick.
    Q_PROPERTY(short Border READ Border WRITE SetBorder)
    Q_PROPERTY(short CrossX READ CrossX WRITE SetCrossX)
    Q_PROPERTY(short CrossY READ CrossY WRITE SetCrossY)
    // true: bars shown and panes told apart; false: one pane, no bars.
    Q_PROPERTY(bool DispMode READ DispMode WRITE SetDispMode)
    // 1 one pane, 2 left and right panes only, anything else four panes.
    Q_PROPERTY(int DispModeEx READ DispModeEx WRITE SetDispModeEx)
    // Kept and saved for the host; the control's own drawing does not use it.
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)

public:
    static constexpr short DefaultBorder = 2;
    static constexpr short DefaultCross = 250;
    static constexpr bool DefaultDispMode = true;
    static constexpr int32_t DefaultDispModeEx = 4;
    // Version of the saved property set, major in the high word.
    static constexpr uint32_t PropertyVersion = 0x00010000;

    explicit CSplitCtrl(QWidget* parent = nullptr);
    ~CSplitCtrl() override;

    // Properties. Setting Border only stores it: the bars take the new thickness at the next
    // layout. CrossX and CrossY lay the bars out from the crossing; DispModeEx does too and
    // then switches DispMode off for 1 and on for any other value.
    short Border() const { return border_; }
    void SetBorder(short value);
    short CrossX() const { return crossX_; }
    void SetCrossX(short value);
    short CrossY() const { return crossY_; }
    void SetCrossY(short value);
    bool DispMode() const { return dispMode_; }
    void SetDispMode(bool value);
    int32_t DispModeEx() const { return dispModeEx_; }
    void SetDispModeEx(int32_t value);
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& value) { backColor_ = value; }

    // Methods. x and y are percentages of the client width and height.
    Q_INVOKABLE void SetCrossPoint(short x, short y);
    // The crossing as whole percentages; an axis without extent answers 0. Null pointers are
    // allowed.
    void GetCrossPoint(short* x, short* y);
    Q_INVOKABLE void ResetCrossPoint();
    // The about box, modal.
    Q_INVOKABLE void AboutBox();
    // The property page, modal (the Properties verb).
    Q_INVOKABLE void ShowProperties();

    // Which pane or bar a client point belongs to, and a client point made relative to a pane.
    virtual short HitTestPane(int32_t x, int32_t y) const;
    virtual QPoint GetPanePoint(short code, int32_t x, int32_t y) const;

    // Persistence: the defaults of a new instance, and the property set saved and loaded under
    // the persistence names "_Version", "BackColor", "Border", "CrossX", "CrossY", "DispMode",
    // "DispModeEx". A value missing from the set, or of a type that does not convert, or out
    // of its range, loads as its default.
    void resetState();
    void saveProperties(QVariantMap& bag) const;
    void loadProperties(const QVariantMap& bag);

    // Interaction state, read by the host and tests.
    SplitRect clientRect() const { return client_; }
    SplitRect horizontalBar() const { return horzBar_; }
    SplitRect verticalBar() const { return vertBar_; }
    short paneCode() const { return paneCode_; }
    bool isDragging() const { return dragging_; }
    bool isLayoutDone() const { return layoutDone_; }
    // Tracking lines currently shown (at most two at a time: old and new during a move).
    struct TrackLine {
        short code = 0;
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const TrackLine&) const = default;
    };
    const std::vector<TrackLine>& trackLines() const { return trackLines_; }

signals:
    // A bar drag ended: the drop point in client pixels.
    void MoveSplit(float x, float y);
    void MouseDown(short Button, short Shift, float x, float y, short WinNo);
    void MouseMove(short Button, short Shift, float x, float y, short WinNo);
    void MouseUp(short Button, short Shift, float x, float y, short WinNo);
    void MouseDblClick(float x, float y, short WinNo);
    // The left button went down on a bar: a drag begins.
    void SplitMouseDown(short Button);
    // KeyCode is the Windows virtual-key code, which hosts of this control expect.
    void KeyDown(short KeyCode, short Shift);

protected:
    virtual void FireMoveSplit(int32_t x, int32_t y);
    virtual void FireSplitMouseDown();
    virtual void FireMouseDown(short button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    virtual void FireMouseMove(short button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    virtual void FireMouseUp(short button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y);
    // A hook run before the bars are drawn; empty here.
    virtual void PreDrawBars() {}
    virtual void DrawBars(bool highlight = false);
    virtual void MoveBars(short code, int32_t x, int32_t y);
    // Tracking lines combine with the screen by XOR: drawing the same line twice removes it.
    virtual void DrawTrackLine(short code, int32_t x, int32_t y);
    virtual void LayoutForSize();
    virtual void LayoutFromCross();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readClientRect();
    // notified: a size notification arrived; otherwise only a size given by the host counts.
    void catchUpSize(bool notified = false);
    void onLeftDown(QPoint p, Qt::KeyboardModifiers modifiers);
    void onLeftUp(QPoint p, Qt::KeyboardModifiers modifiers);
    void paintBars(QPainter& painter);
    void paintTrackLines(QPainter& painter);
    QPoint clampToBorders(QPoint p) const;
    void setCursorForCode(short code);

    short border_ = DefaultBorder;
    short crossX_ = DefaultCross;
    short crossY_ = DefaultCross;
    bool dispMode_ = DefaultDispMode;
    int32_t dispModeEx_ = DefaultDispModeEx;
    QColor backColor_;

    // Before the widget has a size of its own, layouts use the client of the reset bars.
    SplitRect client_{0, 0, 500, 500};
    SplitRect horzBar_;
    SplitRect vertBar_;
    bool layoutDone_ = false;
    bool sizeKnown_ = false;
    short paneCode_ = SplitPaneBottomLeft;
    bool dragging_ = false;
    bool highlightBars_ = false;
    QPoint dragOrigin_;
    QPoint lastPos_;
    QPoint trackPos_;
    std::vector<TrackLine> trackLines_;

    QCursor cursorWestEast_;
    QCursor cursorNorthSouth_;
    QCursor cursorDiagonal_;
    QCursor cursorArrow_;
};
