// The profile editor "断面編集": a modal window over the shared profile with a square drawing
// area, where points are moved, added, selected, deleted, smoothed, rotated, mirrored and
// arranged on a line or an arc. Preview sends the edited profile to the engine, OK hands it
// back to the calling dialog, Cancel gives back the profile as it was.
#pragma once

#include "profiledata.h"
#include "profilegeometry.h"

#include <QDialog>
#include <QImage>
#include <QTransform>
#include <functional>
#include <map>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPainter;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QWidget;
class Mdl_EditForm;

// The drawing area: keeps its picture in an image between repaints and hands its input to the
// form in profile units.
class ProfilePicture : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePicture(Mdl_EditForm* form);
    QImage& image() { return image_; }
    // Makes the picture the widget's size (blank); false when it already was.
    bool ensureImage();
    // Profile units to pixels for the current view.
    QTransform viewTransform() const { return transform_; }
    void setViewTransform(const QTransform& t) { transform_ = t; }
    QPointF toProfile(const QPointF& pixel) const { return transform_.inverted().map(pixel); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    Mdl_EditForm* form_;
    QImage image_;
    QTransform transform_;
};

class Mdl_EditForm : public QDialog {
    Q_OBJECT
public:
    explicit Mdl_EditForm(QWidget* parent = nullptr);
    ~Mdl_EditForm() override;

    // Opens the editor modally on the shared profile for the caller; returns when it closed.
    static int editProfile(ProfileEditorCaller& caller, QWidget* parent = nullptr);

    // The window's load: hides the caller, measures and shows the profile, reads the settings.
    void loadFor(ProfileEditorCaller* caller);

    // ---- Public operations ----
    void Shp_SetGridSize(double interval);
    void Shp_Rotate(float degrees);
    void Shp_SetXYdata(float x, float y);
    void Shp_ShowPointPanel(int i);
    void Shp_LoadParameter();

    // ---- The view and the editing state, read by tests and callers ----
    struct View {
        float top = 0, left = 0, width = 0, height = 0, half = 0;
    };
    const View& view() const { return view_; }
    float extentX() const { return extentX_; }
    float tolerance() const { return 0.03f * view_.half; }
    float gridStep() const { return view_.half / 20; }
    const std::vector<ProfilePoint>& editPoints() const { return editPoints_; }
    const std::vector<int16_t>& pointSelected() const { return pointSelected_; }
    int16_t currentPoint() const { return currentPoint_; }
    int16_t selectionMode() const { return selectionMode_; }
    int16_t addMode() const { return addMode_; }
    int16_t zoomPick() const { return zoomPick_; }
    int16_t rotatePick() const { return rotatePick_; }
    int16_t arcPick() const { return arcPick_; }
    PointD arcCentre() const { return arcCentre_; }
    ProfilePicture* picture() const { return picture_; }
    // The action of a toolbar button by its key, or of a menu item by its name.
    QAction* button(const QString& key) const;
    QAction* menuItem(const QString& name) const;
    QString statusMessage() const;
    // The scroll bars' ends and values in the editor's own sense: the minimum at the left or
    // top end, positive; the maximum at the other end, negative.
    int scrollMinimum(bool vertical) const;
    int scrollMaximum(bool vertical) const;
    int scrollValue(bool vertical) const;

    // Input of the drawing area, positions in profile units.
    void pictureMousePress(QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void pictureMouseMove(QPointF p);
    void pictureMouseRelease(QPointF p);
    void pictureDoubleClick();
    void pictureResized();
    void pictureFocus(bool in);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void reject() override;

private:
    // ---- Building the window ----
    void buildWidgets();
    void buildMenus();
    void buildToolbar();
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption,
                         std::function<void()> action, bool checkable = false);
    QAction* addButton(const char* key, const QString& tip, std::function<void()> action,
                       bool checkable = false);
    void layoutControls();

    // ---- Drawing ----
    void clearPicture();
    void applyView();
    void drawGrid();
    void drawProfile();
    void fullRedraw();
    void paintNotXor(QRgb colour, int width, const std::function<void(QPainter&)>& draw);
    void drawLine(PointD a, PointD b, QRgb colour, int width = 1);
    void drawMark(int i, bool red);
    void drawSegmentsAt(int i);
    void drawSegment(int i);
    void showMark(int i, bool red);
    void refreshMarks();
    void movePointDrawn(int i, ProfilePoint to);
    void drawBand(PointD a, PointD b);
    void drawCross(PointD c, double length);
    void drawArcPreview(PointD centre);
    void drawHandle(double angle);
    void drawHandleFigure();
    void eraseHandle();

    // ---- Profile edits ----
    // The profile's arrays and the editing state, for the point commands of profilegeometry.h.
    ProfileEdit profileEdit();
    void insertPoint(int k, ProfilePoint p);
    void saveUndo();
    void undo();
    void setUndoEnabled(bool on);
    void setOpenCommandsEnabled();
    void setFourCommandsEnabled(bool on);
    void setRotateArrangeEnabled(bool on);
    std::vector<int> selectedIndexes() const;
    void clearSelection();
    bool snapOn() const;
    ProfilePoint snapped(ProfilePoint p) const;
    ProfilePoint pointAt(QPointF p) const { return {float(p.x()), float(p.y())}; }

    // ---- Commands ----
    void restore();
    void preview();
    void okCommand();
    void viewAll();
    void setZoomPick(int16_t pick, const QString& text);
    void zoomRelease(PointD p);
    void syncScrollBars();
    void scrollChanged(bool vertical);
    void selectAll(bool on);
    void setAddMode(bool on);
    void toolbarModeClicked(bool addClicked);
    void smooth(bool on);
    void deleteCommand(bool fromKey);
    void deleteCurrent();
    void deleteSelected();
    bool Shp_PrepareChord();
    void beginHandleRotation();
    void handleMove(PointD p);
    void handlePress(PointD p);
    void finishRotate();
    void reverse();
    void mirrorCopy();
    void equalDivision();
    void arrangeLine();
    void beginArc();
    void moveArcCentre(PointD p);
    void arrangeArc();
    void endPicks();
    void toggleSnap(bool fromMenu);
    void showGridDialog(bool angle);
    void pointBoxLeft(int k);
    bool pictureKey(QKeyEvent* key);
    void readSettings();
    void writeSettings();
    void status(const QString& text);

    ProfileEditorCaller* caller_ = nullptr;
    ProfilePicture* picture_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QWidget* panel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* messagePanel_ = nullptr;
    QLabel* keyPanel_ = nullptr;
    QLineEdit* pointText_[3] = {};
    QCheckBox* sepChk_ = nullptr;
    QLineEdit* sepCnt_ = nullptr;
    QRadioButton* option1_[2] = {};
    QLineEdit* rText_ = nullptr;
    std::map<QString, QAction*> buttons_;
    std::map<QString, QAction*> menuItems_;

    std::vector<ProfilePoint> editPoints_;
    std::vector<int16_t> pointSelected_;
    std::vector<char> markRed_; // the colour each marker has on the picture now
    int16_t selectionMode_ = 0;
    int16_t currentPoint_ = 0;
    int16_t addMode_ = 0;

    std::vector<ProfilePoint> openPoints_;
    std::vector<int32_t> openFlags_;
    int32_t openCount_ = 0;
    View openView_;
    std::vector<ProfilePoint> undoPoints_;
    std::vector<int32_t> undoFlags_;
    int32_t undoCount_ = 0;

    View view_;
    float extentX_ = 1;
    int16_t zoomPick_ = 0;
    int16_t bandState_ = 0;
    PointD bandAnchor_, bandCorner_;
    bool scrollSetting_ = false;
    bool resizing_ = false;
    bool boxChecking_ = false;

    int16_t pointDrag_ = 0;
    ProfilePoint dragOrigin_{0, 0};

    int16_t rotatePick_ = 0;
    ProfilePoint chordStart_{0, 0}, chordEnd_{0, 0};
    PointD chordMid_;
    double handleRadius_ = 0, chordAngle_ = 0, handleAngle_ = 0;
    PointD handleEnd1_, handleEnd2_;
    bool handleDrawn_ = false;

    int16_t arcPick_ = 0;
    PointD arcCentre_;
    bool arcDirection_ = true;
};

// The small dialog that asks for the grid interval ("グリッド間隔") or a rotation angle
// ("角度入力", when the editor sets that caption).
class Mdl_GridForm : public QDialog {
    Q_OBJECT
public:
    Mdl_GridForm(Mdl_EditForm* editor, QWidget* parent = nullptr);
    QLineEdit* scaleValue() const { return scaleValue_; }
    bool angleUse() const { return windowTitle() == QStringLiteral("角度入力"); }
    void okCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void boxLeft();

    Mdl_EditForm* editor_;
    QLineEdit* scaleValue_ = nullptr;
    QPushButton* ok_ = nullptr;
    float lastAccepted_ = 0.1f;
};
