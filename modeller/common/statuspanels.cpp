/*
 * Fills the main window's status bar: seven panels, each a small picture beside a text, found by
 * their keys. The bar builds the panels once, and the free functions write to whichever bar was
 * registered last with setMainStatusBar, doing nothing while there is none. Qvb_ShowStatusPanels
 * turns the mode, the drag state and the selection into pictures and names; it reads these globals
 * afresh and is not told of changes, so it has to be called again after one. The grid and base
 * sizes are asked from the engine and shown with its unit.
 */
#include "statuspanels.h"

#include "baricons.h"
#include "settings/enginetext.h"

#include "mainstate.h"
#include "numberformat.h"
#include "selectionstate.h"

#include "vendra.h"

#include <QHBoxLayout>

namespace {

constexpr int kPictureSize = 16;
// Not owned here; null until a bar is registered, and to be set back to null before that bar is
// destroyed.
MainStatusBar* theStatusBar = nullptr;

// The order is that of panels_, and the constructor relies on it: 2 to 4 are the Status panels and
// 6 is BaseSize.
const char* const kPanelKeys[7] = {"Message", "CurrentParts", "Status1", "Status2",
                                   "Status3", "GridInterval", "BaseSize"};

QString partsName(int32_t parts) {
    EngineString name;
    Qvi_GetPartsName(parts, name.ref());
    return name.text();
}

QString shapeName(int32_t model, int32_t shape) {
    EngineString name;
    Qvi_GetShapeName(model, shape, name.ref());
    return name.text();
}

// The picture of a shape type in the status bar; empty for a type without one.
QString shapePictureKey(int16_t type) {
    switch (type) {
    case SHAPE_POLYGON:
        return QStringLiteral("polygon");
    case SHAPE_SPHERE:
        return QStringLiteral("sphere");
    case SHAPE_CUBE:
        return QStringLiteral("cube");
    case SHAPE_CYLINDER:
        // The picture set depends on ToolbarMode, and the name of this one picture differs between
        // the sets.
        return ToolbarMode == 1 ? QStringLiteral("cylindr") : QStringLiteral("cylinder");
    case SHAPE_POLE:
        return QStringLiteral("pole");
    case SHAPE_RING:
        return QStringLiteral("ring");
    case SHAPE_REVOLVE:
        return QStringLiteral("revolve");
    case SHAPE_PULL:
        return QStringLiteral("pull");
    case SHAPE_SWEEP:
        return QStringLiteral("sweep");
    case SHAPE_WALL:
        return QStringLiteral("wall");
    case SHAPE_ROOF:
        return QStringLiteral("roof");
    case kFloorCeilingShape:
        return QStringLiteral("floor");
    default:
        return QString();
    }
}

// Indexed by ViewDragMode.perspective; the caller lets only 1 to 8 through, so the empty entry 0
// just keeps the numbers aligned.
const char* const kPerspectiveDragKeys[9] = {"",     "horzv", "vertv", "rotate", "move",
                                             "look", "zoom",  "bank",  "rotate3"};

} // namespace

StatusPanel::StatusPanel(const QString& key, QWidget* parent) : QWidget(parent) {
    setObjectName(key);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    picture_ = new QLabel(this);
    picture_->setFixedSize(kPictureSize, kPictureSize);
    // Both labels start hidden and appear when they get content, so an empty panel shows neither.
    picture_->hide();
    text_ = new QLabel(this);
    text_->hide();
    layout->addWidget(picture_);
    layout->addWidget(text_, 1);
}

void StatusPanel::setPictureKey(const QString& key) {
    pictureKey_ = key;
    const QPixmap picture = BarIcon(ToolbarMode).picture(key);
    picture_->setPixmap(picture);
    // A panel of fixed width keeps its picture label even without a picture, while one that fits
    // its contents gives the room to the text. The test runs only here, so a later setFitsContents
    // does not change what is visible.
    picture_->setVisible(!picture.isNull() || !fits_);
}

void StatusPanel::setText(const QString& text) {
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
}

void StatusPanel::setFitsContents(bool fits) {
    fits_ = fits;
    if (fits) {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released before
        // the panel can grow with its text.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        // 16 + 6 = 22 pixels: the picture, the two side margins of 2, and 2 to spare.
        setFixedWidth(kPictureSize + 6);
    }
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("MainStatusBar"));
    setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        auto* panel = new StatusPanel(QString::fromLatin1(kPanelKeys[i]), this);
        // The Qt parent owns the panels; panels_ only refers to them.
        panels_.push_back(panel);
        // The message takes the free width; the other panels follow it in their order.
        if (i == 0)
            addWidget(panel, 1);
        else
            addPermanentWidget(panel);
    }
    for (int i = 2; i <= 4; ++i)
        panels_[i]->setFitsContents(false);
    // Hides the whole panel: Mai_PrintBaseSize still sets its text, but setText shows only the
    // label inside and not the panel.
    panels_[6]->hide();
}

// Gives null for an unknown key; callers that use the result unchecked must pass one of
// kPanelKeys.
StatusPanel* MainStatusBar::panel(const QString& key) const {
    for (StatusPanel* panel : panels_)
        if (panel->key() == key)
            return panel;
    return nullptr;
}

void setMainStatusBar(MainStatusBar* bar) {
    theStatusBar = bar;
}

MainStatusBar* mainStatusBar() {
    return theStatusBar;
}

void Qvb_SetStatusMessage(const QString& text) {
    if (!theStatusBar)
        return;
    theStatusBar->panel(QStringLiteral("Message"))->setText(text);
    // Painted at once, so that the message is seen even when the caller goes on with long work
    // before returning to the event loop.
    theStatusBar->repaint();
}

QString Qvb_GetStatusMessage() {
    return theStatusBar ? theStatusBar->panel(QStringLiteral("Message"))->text() : QString();
}

void Qvb_ShowCurrentLayer() {
    if (!theStatusBar)
        return;
    StatusPanel* current = theStatusBar->panel(QStringLiteral("CurrentParts"));
    current->setFitsContents(true);
    // Part 3 named "Roof" reads "(3)Roof".
    current->setText(QStringLiteral("(") + QString::number(CurrentLayerPart) + QStringLiteral(")") +
                     partsName(CurrentLayerPart));
}

void Qvb_ShowStatusPanels(int16_t mode) {
    if (!theStatusBar)
        return;
    auto panel = [](const char* key) { return theStatusBar->panel(QString::fromLatin1(key)); };
    StatusPanel* current = panel("CurrentParts");
    StatusPanel* status1 = panel("Status1");
    StatusPanel* status2 = panel("Status2");
    StatusPanel* status3 = panel("Status3");

    Qvb_ShowCurrentLayer();
    // The part and shape modes widen this panel and give it a name, so each call first takes both
    // back. Pictures are not reset: a panel whose case sets none keeps the one from the call
    // before.
    status2->setFitsContents(false);
    status2->setText(QString());

    const SelectionStateRecord& selection = SelectionState;
    switch (mode) {
    case UiMode::Viewing:
    case UiMode::Walking:
        // Zoom 0 means an ordinary drag, where status2 tells the orthogonal drag and status3 the
        // perspective one; while zooming, 1 is in and 2 is out, and both panels show the same
        // picture.
        if (ViewDragMode.zoom == 0) {
            if (ViewDragMode.orthogonal == 1)
                status2->setPictureKey(QStringLiteral("scrol"));
            else if (ViewDragMode.orthogonal == 2)
                status2->setPictureKey(QStringLiteral("cameradrg"));
            if (mode == UiMode::Walking)
                status3->setPictureKey(QStringLiteral("walk"));
            else if (ViewDragMode.perspective >= 1 && ViewDragMode.perspective <= 8)
                status3->setPictureKey(
                    QString::fromLatin1(kPerspectiveDragKeys[ViewDragMode.perspective]));
        } else if (ViewDragMode.zoom == 1) {
            status2->setPictureKey(QStringLiteral("zoomin"));
            status3->setPictureKey(QStringLiteral("zoomin"));
        } else if (ViewDragMode.zoom == 2) {
            status2->setPictureKey(QStringLiteral("zoomout"));
            status3->setPictureKey(QStringLiteral("zoomout"));
        }
        // Comes after the drag pictures on purpose of order: in a walk the picture set here for
        // status2 replaces the one chosen above, whereas status3 keeps its own.
        if (mode == UiMode::Viewing) {
            status1->setPictureKey(QStringLiteral("camera1"));
        } else {
            status1->setPictureKey(QStringLiteral("walk"));
            status2->setPictureKey(QStringLiteral("camerdrg"));
        }
        break;
    case UiMode::Selecting:
    case UiMode::DragCreation:
        status1->setPictureKey(QStringLiteral("select"));
        status2->setPictureKey(QStringLiteral("null"));
        status3->setPictureKey(QStringLiteral("null"));
        break;
    case UiMode::PartSelected:
    case UiMode::PartDialog:
        status1->setPictureKey(QStringLiteral("select"));
        // -1 means that no part is selected, and no name may then be asked for.
        if (selection.parts == -1) {
            status2->setPictureKey(QStringLiteral("null"));
        } else {
            status2->setPictureKey(QStringLiteral("parts_m"));
            // Widened only after the picture is set, so setPictureKey still sees the fixed width
            // and leaves the picture label visible.
            status2->setFitsContents(true);
            status2->setText(QStringLiteral("(") + QString::number(selection.parts) +
                             QStringLiteral(")") + partsName(selection.parts));
        }
        status3->setPictureKey(QStringLiteral("null"));
        break;
    case UiMode::ShapeSelected:
    case UiMode::ShapeDialog:
        status1->setPictureKey(QStringLiteral("select"));
        // A shape is named by model and index together, so either one missing counts as no
        // selection.
        if (selection.model == -1 || selection.shape == -1) {
            status2->setPictureKey(QStringLiteral("null"));
        } else {
            const QString key = shapePictureKey(selection.shapeType);
            // A type without a picture gives an empty key and leaves the picture as it was; the
            // shape's name is shown all the same.
            if (!key.isEmpty())
                status2->setPictureKey(key);
            status2->setFitsContents(true);
            status2->setText(shapeName(selection.model, selection.shape));
        }
        status3->setPictureKey(QStringLiteral("null"));
        break;
    // Other modes get only the steps before the switch: the current layer, and a narrow status2
    // without text.
    default:
        break;
    }
}

namespace {

QString unitName() {
    // The engine's unit code is the index into the names, so 2 gives "m"; a code outside 0 to 3
    // gives an empty text and the length appears as a bare number.
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    static const char* const names[] = {"mm", "cm", "m", "inch"};
    return unit >= 0 && unit <= 3 ? QString::fromLatin1(names[unit]) : QString();
}

void showLength(const char* panelKey, float length) {
    if (MainStatusBar* bar = mainStatusBar())
        if (StatusPanel* panel = bar->panel(QString::fromLatin1(panelKey)))
            panel->setText(generalNumber(length) + unitName());
}

} // namespace

void Mai_PrintGridInterval() {
    float interval = 0;
    Qvi_GetGridInterval(&interval);
    showLength("GridInterval", interval);
}

void Mai_PrintBaseSize() {
    float size = 0;
    Qvi_GetBaseSize(&size);
    showLength("BaseSize", size);
}
