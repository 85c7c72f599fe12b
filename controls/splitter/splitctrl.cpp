/*
 * Divides a widget into panes with a vertical and a horizontal bar that the user can drag, and
 * passes mouse and key input to the host as signals. The crossing point, in pixels, is the central
 * state: LayoutFromCross derives both bar rectangles from it, and LayoutForSize first centres or
 * rescales it. A press fixes the pane or bar code that later moves and the release use. A drag
 * shows only tracking lines, and the bars follow at the release. The crossing setters call
 * catchUpSize first, so that a pending size cannot displace the new value.
 */
#include "splitctrl.h"

#include "splitaboutbox.h"
#include "splitproppage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Packs the Qt modifiers into one bit mask for the signals, so Shift and Ctrl held together set
// both bits; other modifiers, such as Meta, are dropped.
short shiftState(Qt::KeyboardModifiers modifiers) {
    short state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= SplitShiftShift;
    if (modifiers & Qt::ControlModifier)
        state |= SplitShiftCtrl;
    if (modifiers & Qt::AltModifier)
        state |= SplitShiftAlt;
    return state;
}

short toShort(double value) {
    value = std::trunc(value);
    // The clamp must come before the cast, since converting a double outside the range of short is
    // undefined: 40000.0 becomes 32767, and -1.9 has already become -1.
    value = std::clamp(value, double(std::numeric_limits<short>::min()),
                       double(std::numeric_limits<short>::max()));
    return short(value);
}

// The crossing keeps its proportion of the client area: value / oldExtent x newEdge, truncated
// toward zero. The product is formed first (exact in double for these magnitudes), so that an
// unchanged size gives back the same value instead of one pixel less.
short rescale(short value, int32_t oldExtent, int32_t newEdge) {
    // An old extent of zero holds no proportion to keep and would divide by zero. Otherwise a
    // crossing of 250 in 500, taken to 333, gives 166.5 and so 166.
    if (oldExtent == 0)
        return 0;
    return toShort(double(value) * double(newEdge) / double(oldExtent));
}

// Windows virtual-key codes of the keys a US keyboard has; other keys give 0.
short virtualKeyCode(const QKeyEvent* event) {
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad) {
        // Qt uses the same key values for the keypad and the main keys, so the keypad has to be
        // tested first: 5 gives 0x65 here but 0x35 below. Keypad keys without a case, such as
        // Enter, fall through to the common table.
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return short(0x60 + (key - Qt::Key_0));
        switch (key) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            break;
        }
    }
    // Qt's values for letters and digits equal the virtual-key codes, so they pass through
    // unchanged.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return short(key);
    // The function keys are consecutive in both numberings, so F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return short(0x70 + (key - Qt::Key_F1));
    struct Entry {
        int key;
        short code;
    };
    // The codes name physical keys, so the plain and the shifted symbol of a key share one entry
    // value: comma and less-than both give 0xBC. The asterisk stands for the shifted 8 here,
    // because the keypad's own was returned above.
    static const Entry table[] = {
        {Qt::Key_Backspace, 0x08},
        {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09},
        {Qt::Key_Clear, 0x0C},
        {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},
        {Qt::Key_Shift, 0x10},
        {Qt::Key_Control, 0x11},
        {Qt::Key_Alt, 0x12},
        {Qt::Key_Pause, 0x13},
        {Qt::Key_CapsLock, 0x14},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23},
        {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},
        {Qt::Key_Print, 0x2C},
        {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},
        {Qt::Key_Help, 0x2F},
        {Qt::Key_Meta, 0x5B},
        {Qt::Key_Menu, 0x5D},
        {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91},
        // Shifted digits of a US keyboard come as their symbols.
        {Qt::Key_ParenRight, 0x30},
        {Qt::Key_Exclam, 0x31},
        {Qt::Key_At, 0x32},
        {Qt::Key_NumberSign, 0x33},
        {Qt::Key_Dollar, 0x34},
        {Qt::Key_Percent, 0x35},
        {Qt::Key_AsciiCircum, 0x36},
        {Qt::Key_Ampersand, 0x37},
        {Qt::Key_Asterisk, 0x38},
        {Qt::Key_ParenLeft, 0x39},
        // Punctuation keys.
        {Qt::Key_Semicolon, 0xBA},
        {Qt::Key_Colon, 0xBA},
        {Qt::Key_Equal, 0xBB},
        {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Less, 0xBC},
        {Qt::Key_Minus, 0xBD},
        {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Period, 0xBE},
        {Qt::Key_Greater, 0xBE},
        {Qt::Key_Slash, 0xBF},
        {Qt::Key_Question, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_AsciiTilde, 0xC0},
        {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB},
        {Qt::Key_Backslash, 0xDC},
        {Qt::Key_Bar, 0xDC},
        {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_BraceRight, 0xDD},
        {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},
    };
    for (const Entry& entry : table)
        if (entry.key == key)
            return entry.code;
    return 0;
}

// Reads one value of a saved property set; anything missing, unconvertible or out of range
// gives the default.
template <typename T> T loadInteger(const QVariantMap& bag, const char* name, T fallback) {
    const auto it = bag.constFind(QLatin1String(name));
    if (it == bag.constEnd())
        return fallback;
    bool ok = false;
    const qlonglong value = it->toLongLong(&ok);
    // The range is checked while the value is still 64 bits wide; narrowing first would turn 70000
    // into a valid-looking short of 4464.
    if (!ok || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return fallback;
    return T(value);
}

bool loadBool(const QVariantMap& bag, const char* name, bool fallback) {
    const auto it = bag.constFind(QLatin1String(name));
    if (it == bag.constEnd())
        return fallback;
    if (it->typeId() == QMetaType::Bool)
        return it->toBool();
    // Values of other types count as true when they convert to a nonzero integer, so -1 is true.
    // Text such as "true" does not convert and gives the fallback.
    bool ok = false;
    const qlonglong value = it->toLongLong(&ok);
    return ok ? value != 0 : fallback;
}

} // namespace

CSplitCtrl::CSplitCtrl(QWidget* parent)
    : QWidget(parent), cursorWestEast_(Qt::SizeHorCursor), cursorNorthSouth_(Qt::SizeVerCursor),
      cursorDiagonal_(Qt::SizeBDiagCursor), cursorArrow_(Qt::ArrowCursor) {
    // The panes show whatever lies beneath the control: it paints its bars only.
    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change as the pointer passes over a bar.
    setMouseTracking(true);
    // Key presses reach the control only while it has the focus, which this policy lets it take by
    // click or by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(cursorArrow_);
    resetState();
}

CSplitCtrl::~CSplitCtrl() = default;

// ---- Properties

void CSplitCtrl::SetBorder(short value) {
    // Only the value is stored here; the bars take the new half thickness when LayoutFromCross
    // next runs.
    border_ = value;
}

void CSplitCtrl::SetCrossX(short value) {
    // A size still due must be laid out before the new value is stored, because LayoutForSize
    // centres or rescales the crossing and would change what the caller has just set.
    catchUpSize();
    crossX_ = value;
    LayoutFromCross();
    update();
}

void CSplitCtrl::SetCrossY(short value) {
    catchUpSize();
    crossY_ = value;
    LayoutFromCross();
    update();
}

void CSplitCtrl::SetDispMode(bool value) {
    // update() only schedules a repaint, so the paint event already sees the mode assigned on the
    // next line.
    update();
    dispMode_ = value;
}

void CSplitCtrl::SetDispModeEx(int32_t value) {
    catchUpSize();
    dispModeEx_ = value;
    LayoutFromCross();
    // Mode 1 hides the bars and every other value shows them, so this call overrides an earlier
    // SetDispMode.
    SetDispMode(value != 1);
}

// ---- Crossing methods

void CSplitCtrl::SetCrossPoint(short x, short y) {
    catchUpSize();
    // The arguments are percentages of the client area, limited to 0 to 100: 25 in a width of 500
    // puts the crossing at pixel 125.
    x = std::clamp<short>(x, 0, 100);
    y = std::clamp<short>(y, 0, 100);
    readClientRect();
    crossX_ = toShort(double(int32_t(client_.width()) * x / 100));
    crossY_ = toShort(double(int32_t(client_.height()) * y / 100));
    // Once the current size has been laid out, the old and new extents are equal here, so the
    // rescaling keeps the crossing just computed and only the bars are rebuilt.
    LayoutForSize();
    update();
}

void CSplitCtrl::GetCrossPoint(short* x, short* y) {
    catchUpSize();
    // Gives the crossing back as percentages; either pointer may be null, and an empty extent
    // gives 0. Both directions truncate, so a round trip can lose one: 50 percent of 333 is pixel
    // 166, which reads back as 49.
    readClientRect();
    const int32_t width = client_.width();
    const int32_t height = client_.height();
    if (x)
        *x = width == 0 ? 0 : toShort(double(int32_t(crossX_) * 100 / width));
    if (y)
        *y = height == 0 ? 0 : toShort(double(int32_t(crossY_) * 100 / height));
}

void CSplitCtrl::ResetCrossPoint() {
    catchUpSize();
    // Clearing the flag sends LayoutForSize into its centring branch instead of rescaling the
    // present crossing.
    layoutDone_ = false;
    LayoutForSize();
    update();
}

void CSplitCtrl::AboutBox() {
    // The dialog lives on the stack, and exec() returns only when it has been closed.
    SplitAboutBox box(this);
    box.exec();
}

void CSplitCtrl::ShowProperties() {
    CSplitPropPage page(this, this);
    page.exec();
}

// ---- Persistence

void CSplitCtrl::resetState() {
    backColor_ = palette().color(QPalette::Window);
    dispMode_ = DefaultDispMode;
    crossX_ = DefaultCross;
    crossY_ = DefaultCross;
    border_ = DefaultBorder;
    dispModeEx_ = DefaultDispModeEx;
    dragging_ = false;
    // A drag given up here gets no release step to take its tracking line away, so the lines are
    // dropped together with the flag.
    trackLines_.clear();
    // The bars of a 500 x 500 client with the crossing at its middle.
    horzBar_ = {0, 248, 500, 252};
    // The right and bottom edges of 500 also serve as the old extent if the next layout rescales.
    vertBar_ = {248, 0, 252, 500};
    update();
}

// The keys must match those read by loadProperties. The crossing is stored in pixels, not as a
// proportion, and the version entry is written but not consulted on loading.
void CSplitCtrl::saveProperties(QVariantMap& bag) const {
    bag.insert(QStringLiteral("_Version"), PropertyVersion);
    bag.insert(QStringLiteral("BackColor"), backColor_);
    bag.insert(QStringLiteral("Border"), border_);
    bag.insert(QStringLiteral("CrossX"), crossX_);
    bag.insert(QStringLiteral("CrossY"), crossY_);
    bag.insert(QStringLiteral("DispMode"), dispMode_);
    bag.insert(QStringLiteral("DispModeEx"), dispModeEx_);
}

void CSplitCtrl::loadProperties(const QVariantMap& bag) {
    const QColor defaultBack = palette().color(QPalette::Window);
    const auto back = bag.constFind(QStringLiteral("BackColor"));
    // A colour that is missing, of another type or invalid falls back to the palette's window
    // colour, so the field holds a usable value after any load.
    backColor_ =
        back != bag.constEnd() && back->canConvert<QColor>() && back->value<QColor>().isValid()
            ? back->value<QColor>()
            : defaultBack;
    border_ = loadInteger<short>(bag, "Border", DefaultBorder);
    crossX_ = loadInteger<short>(bag, "CrossX", DefaultCross);
    crossY_ = loadInteger<short>(bag, "CrossY", DefaultCross);
    dispMode_ = loadBool(bag, "DispMode", DefaultDispMode);
    dispModeEx_ = loadInteger<int32_t>(bag, "DispModeEx", DefaultDispModeEx);
    // The loaded crossing is taken as pixels of the client area last read; no rescaling happens at
    // this point.
    LayoutFromCross();
    update();
}

// ---- Layout

void CSplitCtrl::readClientRect() {
    // A widget that was never given a size has no client area of its own yet: keep the last.
    if (sizeKnown_ || testAttribute(Qt::WA_Resized) || isVisible())
        client_ = {0, 0, width(), height()};
}

// Qt delivers the size of a hidden widget only when it is shown; the host, though, sets the
// crossing as soon as it has sized the control. Every entry point that lays out first takes a
// size that is due, so that the crossing is set against the size the host gave.
void CSplitCtrl::catchUpSize(bool notified) {
    // Unless a resize event vouches for it, a hidden widget's size counts only once someone has
    // set it; until then width() and height() are merely Qt's defaults.
    if (!notified && !testAttribute(Qt::WA_Resized) && !isVisible())
        return;
    // With the size unchanged nothing is laid out again, so calling this at the head of each entry
    // point is cheap. The first known size goes on even if it equals the stored one.
    if (sizeKnown_ && client_.width() == width() && client_.height() == height())
        return;
    // This has to be set before readClientRect, whose guard would otherwise refuse a size that
    // came with a resize event alone.
    sizeKnown_ = true;
    readClientRect();
    LayoutForSize();
}

// Rebuilds both bars from the crossing, the border and the client area without changing any of
// them. A crossing of 250 with a border of 2 gives edges 248 and 252. Mode 2 flattens the
// horizontal bar to no height at the bottom edge, which leaves a left and a right pane.
void CSplitCtrl::LayoutFromCross() {
    horzBar_.left = client_.left;
    horzBar_.right = client_.right;
    if (dispModeEx_ == 2) {
        horzBar_.top = client_.bottom;
        horzBar_.bottom = client_.bottom;
    } else {
        horzBar_.top = crossY_ - border_;
        horzBar_.bottom = crossY_ + border_;
    }
    vertBar_.left = crossX_ - border_;
    vertBar_.right = crossX_ + border_;
    vertBar_.top = client_.top;
    vertBar_.bottom = client_.bottom;
}

void CSplitCtrl::LayoutForSize() {
    readClientRect();
    // The first layout has no earlier size to keep a proportion to, so it centres the crossing.
    if (!layoutDone_) {
        crossX_ = toShort(client_.width() / 2);
        crossY_ = toShort(client_.height() / 2);
    } else {
        // The bars' far edges double as the record of the size last laid out, so the crossing must
        // be rescaled before LayoutFromCross overwrites them. Growing from 500 to 800 moves a
        // crossing of 250 to 400.
        crossX_ = rescale(crossX_, horzBar_.right, client_.right);
        crossY_ = rescale(crossY_, vertBar_.bottom, client_.bottom);
    }
    LayoutFromCross();
    layoutDone_ = true;
}

// ---- Hit test and pane points

short CSplitCtrl::HitTestPane(int32_t x, int32_t y) const {
    // With the bars hidden there is nothing to hit, and the whole client area counts as one pane.
    if (!dispMode_)
        return SplitPaneSingle;
    const bool inHorz = horzBar_.contains(x, y);
    const bool inVert = vertBar_.contains(x, y);
    // The overlap has to be tested before the single bars, since a point in it lies in both.
    if (inHorz && inVert)
        return SplitBarCrossing;
    if (inHorz)
        return SplitBarHorizontal;
    if (inVert)
        return SplitBarVertical;
    if (x <= vertBar_.left)
        return y <= horzBar_.top ? SplitPaneTopLeft : SplitPaneBottomLeft;
    if (x < vertBar_.right)
        return SplitPaneBottomLeft;
    if (y <= horzBar_.top)
        return SplitPaneTopRight;
    if (y < horzBar_.bottom)
        return SplitPaneBottomLeft;
    return SplitPaneBottomRight;
}

// Turns client coordinates into coordinates of the given pane by subtracting the far edge of the
// bar before it: with that edge at 252, x = 300 becomes 48. The top left pane, the single pane and
// the bar codes keep client coordinates.
QPoint CSplitCtrl::GetPanePoint(short code, int32_t x, int32_t y) const {
    switch (code) {
    case SplitPaneBottomLeft:
        return QPoint(x, y - horzBar_.bottom);
    case SplitPaneBottomRight:
        return QPoint(x - vertBar_.right, y - horzBar_.bottom);
    case SplitPaneTopLeft:
        return QPoint(x, y);
    case SplitPaneTopRight:
        return QPoint(x - vertBar_.right, y);
    default:
        return QPoint(x, y);
    }
}

// ---- Events to the host

void CSplitCtrl::FireMoveSplit(int32_t x, int32_t y) {
    // The drop point goes out in client coordinates, unlike the pane-relative positions of the
    // mouse signals.
    emit MoveSplit(float(x), float(y));
}

void CSplitCtrl::FireSplitMouseDown() {
    emit SplitMouseDown(SplitButtonLeft);
}

void CSplitCtrl::FireMouseDown(short button, Qt::KeyboardModifiers modifiers, int32_t x,
                               int32_t y) {
    // The pane is the one stored in paneCode_, not the one under the point. FireMouseMove and
    // FireMouseUp do the same, so a pointer that leaves the pressed pane is still reported in that
    // pane's coordinates, which may turn negative.
    const QPoint p = GetPanePoint(paneCode_, x, y);
    emit MouseDown(button, shiftState(modifiers), float(p.x()), float(p.y()), paneCode_);
}

void CSplitCtrl::FireMouseMove(short button, Qt::KeyboardModifiers modifiers, int32_t x,
                               int32_t y) {
    const QPoint p = GetPanePoint(paneCode_, x, y);
    emit MouseMove(button, shiftState(modifiers), float(p.x()), float(p.y()), paneCode_);
}

void CSplitCtrl::FireMouseUp(short button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y) {
    const QPoint p = GetPanePoint(paneCode_, x, y);
    emit MouseUp(button, shiftState(modifiers), float(p.x()), float(p.y()), paneCode_);
}

// ---- Bars and tracking line

void CSplitCtrl::MoveBars(short code, int32_t x, int32_t y) {
    // The bars move by the distance dragged rather than to the pointer, so the spot where the bar
    // was gripped does not matter. Edges 248 and 252, gripped at 249 and dropped at 349, become
    // 348 and 352, and the crossing 350.
    const int32_t dx = x - dragOrigin_.x();
    const int32_t dy = y - dragOrigin_.y();
    if (code == SplitBarVertical || code == SplitBarCrossing) {
        vertBar_.offset(dx, 0);
        crossX_ = toShort(vertBar_.left + border_);
    }
    if (code == SplitBarHorizontal || code == SplitBarCrossing) {
        horzBar_.offset(0, dy);
        crossY_ = toShort(horzBar_.top + border_);
    }
}

void CSplitCtrl::DrawBars(bool highlight) {
    // The highlight lasts for one repaint, because paintEvent clears the flag after drawing the
    // bars.
    highlightBars_ = highlight;
    update();
}

void CSplitCtrl::DrawTrackLine(short code, int32_t x, int32_t y) {
    const TrackLine line{code, x, y};
    // Drawing works as a toggle: a second call with the same code and position removes the line.
    // Callers must therefore repeat the exact values they drew with, or the old line stays on
    // screen.
    const auto it = std::find(trackLines_.begin(), trackLines_.end(), line);
    if (it != trackLines_.end())
        trackLines_.erase(it);
    else
        trackLines_.push_back(line);
    update();
}

void CSplitCtrl::paintBars(QPainter& painter) {
    if (!dispMode_)
        return;
    const QColor white(255, 255, 255);
    const QColor dark(50, 50, 50);
    const QColor face = highlightBars_ ? white : QColor(150, 150, 150);
    // One-pixel lines with the end point left out, as the rectangles' exclusive edges.
    painter.fillRect(QRect(horzBar_.left, horzBar_.top - 1, horzBar_.width(), 1), white);
    painter.fillRect(QRect(vertBar_.left - 1, vertBar_.top, 1, vertBar_.height()), white);
    painter.fillRect(QRect(horzBar_.left, horzBar_.bottom, horzBar_.width(), 1), dark);
    painter.fillRect(QRect(vertBar_.right, vertBar_.top, 1, vertBar_.height()), dark);
    // The faces are filled after the edge lines so that they cover the lines where the bars cross;
    // otherwise the light and dark edges would run through the crossing.
    painter.fillRect(QRect(horzBar_.left, horzBar_.top, horzBar_.width(), horzBar_.height()), face);
    painter.fillRect(QRect(vertBar_.left, vertBar_.top, vertBar_.width(), vertBar_.height()), face);
}

void CSplitCtrl::paintTrackLines(QPainter& painter) {
    if (trackLines_.empty())
        return;
    // A 2-pixel line in pure blue, combined by XOR with what lies beneath; where two lines
    // overlap the screen shows through again, as with an XOR pen.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor blue(0, 0, 255);
    for (const TrackLine& line : trackLines_) {
        // Each line covers the pixel row or column of the position and the one before it.
        const QRect horizontal(client_.left, line.y - 1, client_.width(), 2);
        const QRect vertical(line.x - 1, client_.top, 2, client_.height());
        if (line.code == SplitBarHorizontal || line.code == SplitBarCrossing)
            painter.fillRect(horizontal, blue);
        if (line.code == SplitBarVertical || line.code == SplitBarCrossing)
            painter.fillRect(vertical, blue);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CSplitCtrl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PreDrawBars();
    paintBars(painter);
    highlightBars_ = false;
    // The tracking lines come last because their XOR needs the finished bars beneath it.
    paintTrackLines(painter);
}

void CSplitCtrl::setCursorForCode(short code) {
    switch (code) {
    case SplitBarVertical:
        setCursor(cursorWestEast_);
        break;
    case SplitBarHorizontal:
        setCursor(cursorNorthSouth_);
        break;
    case SplitBarCrossing:
        setCursor(cursorDiagonal_);
        break;
    default:
        // The window's own cursor over the panes, which the system restored before each move.
        setCursor(cursorArrow_);
        break;
    }
}

QPoint CSplitCtrl::clampToBorders(QPoint p) const {
    // Keeps the point two borders away from each client edge: a border of 2 in a width of 500
    // allows 4 to 496. The lower limit is applied last, so it wins when the client is too small
    // for both.
    const int32_t margin = 2 * int32_t(border_);
    int32_t x = std::min<int32_t>(p.x(), client_.right - margin);
    x = std::max<int32_t>(x, margin);
    int32_t y = std::min<int32_t>(p.y(), client_.bottom - margin);
    y = std::max<int32_t>(y, margin);
    return QPoint(x, y);
}

// ---- Window messages

void CSplitCtrl::onLeftDown(QPoint p, Qt::KeyboardModifiers modifiers) {
    paneCode_ = HitTestPane(p.x(), p.y());
    // Pane codes are numbered below SplitBarVertical and bar codes from it upwards; the mouse
    // handlers all depend on that order.
    if (paneCode_ < SplitBarVertical) {
        FireMouseDown(SplitButtonLeft, modifiers, p.x(), p.y());
        return;
    }
    dragging_ = true;
    setCursorForCode(paneCode_);
    // The origin is the last tracked position, not the press point. It was limited by
    // clampToBorders as the drop point will be, so the two can be subtracted.
    dragOrigin_ = lastPos_;
    FireSplitMouseDown();
    // Puts up the first line at lastPos_, which is where the first move of the drag will look for
    // the line to remove.
    DrawTrackLine(paneCode_, lastPos_.x(), lastPos_.y());
}

void CSplitCtrl::onLeftUp(QPoint p, Qt::KeyboardModifiers modifiers) {
    // Without a drag, the release goes to the host only if the press was in a pane.
    if (!dragging_) {
        if (paneCode_ < SplitBarVertical)
            FireMouseUp(SplitButtonLeft, modifiers, p.x(), p.y());
        return;
    }
    const QPoint drop = clampToBorders(p);
    // This second call at the tracked position toggles the line off, so it must run before
    // trackPos_ is replaced by the drop point.
    DrawTrackLine(paneCode_, trackPos_.x(), trackPos_.y());
    PreDrawBars();
    trackPos_ = drop;
    MoveBars(paneCode_, drop.x(), drop.y());
    DrawBars(false);
    setCursor(cursorArrow_);
    // The drag is over before the host hears of it, so that its handler may start anything.
    dragging_ = false;
    // The bars and the crossing are already updated, so a handler that asks for the crossing gets
    // the new one.
    FireMoveSplit(drop.x(), drop.y());
}

void CSplitCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    catchUpSize();
    switch (event->button()) {
    case Qt::LeftButton:
        // A second button pressed during a drag leaves the drag, and the bar it moves, alone.
        if (!dragging_)
            onLeftDown(p, event->modifiers());
        break;
    case Qt::RightButton:
    case Qt::MiddleButton:
        if (dragging_)
            break;
        // A right or middle press also replaces paneCode_, which is why it is ignored during a
        // drag: the release would otherwise move the wrong bar or none.
        paneCode_ = HitTestPane(p.x(), p.y());
        if (paneCode_ < SplitBarVertical)
            FireMouseDown(event->button() == Qt::RightButton ? SplitButtonRight : SplitButtonMiddle,
                          event->modifiers(), p.x(), p.y());
        break;
    default:
        break;
    }
    event->accept();
}

void CSplitCtrl::mouseMoveEvent(QMouseEvent* event) {
    catchUpSize();
    readClientRect();
    trackPos_ = clampToBorders(event->position().toPoint());
    if (dragging_) {
        if (paneCode_ >= SplitBarVertical) {
            int32_t x = trackPos_.x();
            int32_t y = trackPos_.y();
            // In a client smaller than the margins, clampToBorders can return a point outside it.
            // With a width of 3 and a margin of 4 it gives 4, which is brought back to 2 here.
            if (x < client_.left)
                x = client_.left;
            if (x >= client_.right)
                x = client_.right - 1;
            if (y < client_.top)
                y = client_.top;
            if (y >= client_.bottom)
                y = client_.bottom - 1;
            trackPos_ = QPoint(x, y);
        }
        // At an unchanged position the two toggles would cancel out, so the repaint is spared.
        // Otherwise the first call removes the old line and the second adds the new one.
        if (trackPos_ != lastPos_) {
            DrawTrackLine(paneCode_, lastPos_.x(), lastPos_.y());
            DrawTrackLine(paneCode_, trackPos_.x(), trackPos_.y());
        }
    }
    // Stored only after the drawing above, which still needs the previous position to remove its
    // line.
    lastPos_ = trackPos_;
    if (!dragging_) {
        // The cursor follows a fresh hit test that leaves paneCode_ alone, so the signal below
        // still carries the code of the last press or double click.
        setCursorForCode(HitTestPane(trackPos_.x(), trackPos_.y()));
        if (paneCode_ < SplitBarVertical)
            FireMouseMove(SplitButtonLeft, event->modifiers(), trackPos_.x(), trackPos_.y());
    }
    event->accept();
}

void CSplitCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        onLeftUp(p, event->modifiers());
        break;
    case Qt::RightButton:
    case Qt::MiddleButton:
        // During a drag the other buttons stay silent, matching their ignored presses, and the
        // drag goes on until the left button is released.
        if (!dragging_ && paneCode_ < SplitBarVertical)
            FireMouseUp(event->button() == Qt::RightButton ? SplitButtonRight : SplitButtonMiddle,
                        event->modifiers(), p.x(), p.y());
        break;
    default:
        break;
    }
    event->accept();
}

void CSplitCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so a double click starts no second drag
    // and sends no second MouseDown. The code is still stored, because the release that follows
    // reports its pane from it.
    if (!dragging_) {
        const QPoint p = event->position().toPoint();
        paneCode_ = HitTestPane(p.x(), p.y());
        if (paneCode_ < SplitBarVertical) {
            const QPoint pane = GetPanePoint(paneCode_, p.x(), p.y());
            emit MouseDblClick(float(pane.x()), float(pane.y()), paneCode_);
        }
    }
    event->accept();
}

void CSplitCtrl::keyPressEvent(QKeyEvent* event) {
    // Keys without a known code are sent as 0 rather than dropped, and accepting the event keeps
    // it from going on to the parent widget.
    emit KeyDown(virtualKeyCode(event), shiftState(event->modifiers()));
    event->accept();
}

void CSplitCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Passing true takes the size on Qt's word, even if the widget is not visible or was not sized
    // explicitly.
    catchUpSize(true);
}
