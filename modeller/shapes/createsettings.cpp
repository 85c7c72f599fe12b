#include "createsettings.h"

#include "dragselection.h"

#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/redraw.h"
#include "common/regnumbers.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include <QLocale>
#include <QString>
#include <QWidget>
#include <cmath>

namespace {

constexpr int kTwipsPerPixel = 15;

// A text value read as a single in the C locale; the default's number when it does not read.
float readNumber(int32_t key, const char* name, const char* fallback) {
    QString text;
    getRegText(key, name, text, QString::fromLatin1(fallback), true);
    bool ok = false;
    const float value = QLocale::c().toFloat(text, &ok);
    return ok ? value : QString::fromLatin1(fallback).toFloat();
}

// A size to build walls and floors with: one stored not above 0 (as a wizard once left them)
// reads as the default.
float readSize(int32_t key, const char* name, const char* fallback) {
    const float value = readNumber(key, name, fallback);
    return value > 0 ? value : QString::fromLatin1(fallback).toFloat();
}

void writeText(int32_t key, const char* name, const QString& text) {
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(key, valueName.ref(), value.ref());
}

void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

int16_t readShort(int32_t key, const char* name, int32_t fallback) {
    int32_t value = fallback;
    Qvb_GetRegLong(key, name, value, fallback);
    return int16_t(value);
}

// A creation length held in the current unit, stored in metres (`factor` metres per unit).
void writeMetres(int32_t key, const char* name, float value, double factor) {
    writeRegNumber(key, name, float(value * factor));
}

} // namespace

void Mdl_LoadCreateSettings() {
    Mdl_LoadAllocateSettings();
    Mdl_LoadCreateDefaults();
    SizeDragEnabled = 0;
    Qvi_SetHandleControlSW(7, 7, 0);
    overlayHooks().drawBasePlaneMarks = [](int view, QPainter& painter) {
        Mdl_DrawBasePlaneMarks(view, painter);
    };
}

void Mdl_LoadAllocateSettings() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    CreateSettingsRecord& s = CreateSettings;
    s.allocateType = readShort(key, "AllocateType", 1);
    s.basePlane.z = readNumber(key, "BasePlaneZ", "0.0");
    s.basePlane.y = readNumber(key, "BasePlaneY", "0.0");
    s.basePlane.x = readNumber(key, "BasePlaneX", "0.0");
    for (int axis = 0; axis < 3; ++axis) {
        const QByteArray name = "BaseDir" + QByteArray::number(axis);
        const char* fallback = axis == 1 ? "-1" : "1";
        s.baseDir[axis] = int16_t(std::lround(readNumber(key, name.constData(), fallback)));
    }
}

void Mdl_LoadCreateDefaults() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    CreateSettingsRecord& s = CreateSettings;
    readShort(key, "ModelCreateMethod", 1);
    s.createMethod = 1;
    s.defaultHeightMode = readShort(key, "ModelDefaultHeightSW", 4);
    s.modelDefaultHeight = readNumber(key, "ModelDefaultHeight", "1.0");
    s.wallDefaultHeight = readSize(key, "WallDefaultHeight", "2.7");
    s.wallDefaultThickness = readSize(key, "WallDefaultThickness", "0.1");
    s.useDefaultOnPerse[0] = readShort(key, "UseDefaultOnPerse0", 1);
    s.useDefaultOnPerse[1] = readShort(key, "UseDefaultOnPerse1", 1);
    s.floorDefaultHeight = readSize(key, "FloorDefaultHeight", "0.1");
    const double factor = currentUnitFactor();
    s.modelDefaultHeight = float(s.modelDefaultHeight / factor);
    s.wallDefaultHeight = float(s.wallDefaultHeight / factor);
    s.wallDefaultThickness = float(s.wallDefaultThickness / factor);
    s.floorDefaultHeight = float(s.floorDefaultHeight / factor);
}

void Mdl_SaveCreateDefaults() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    const CreateSettingsRecord& s = CreateSettings;
    const double factor = currentUnitFactor();
    auto metres = [key, factor](const char* name, float value) {
        writeMetres(key, name, value, factor);
    };
    writeLong(key, "ModelCreateMethod", s.createMethod);
    writeLong(key, "ModelDefaultHeightSW", s.defaultHeightMode);
    metres("ModelDefaultHeight", s.modelDefaultHeight);
    metres("WallDefaultHeight", s.wallDefaultHeight);
    metres("WallDefaultThickness", s.wallDefaultThickness);
    writeLong(key, "UseDefaultOnPerse0", s.useDefaultOnPerse[0]);
    writeLong(key, "UseDefaultOnPerse1", s.useDefaultOnPerse[1]);
    metres("FloorDefaultHeight", s.floorDefaultHeight);
}

void Mdl_ConvertCreateLengths(int32_t from, int32_t to) {
    const float r = float(unitRatio(from, to));
    CreateSettingsRecord& s = CreateSettings;
    s.modelDefaultHeight *= r;
    s.wallDefaultHeight *= r;
    s.wallDefaultThickness *= r;
    s.floorDefaultHeight *= r;
}

void Mdl_TakeHouseDefaults(float wallThickness, float wallHeight, float floorThickness) {
    CreateSettingsRecord& s = CreateSettings;
    // A wall or floor of no thickness is no size to build with: a script's value not above 0
    // leaves the default, and no such default is ever stored.
    if (wallThickness > 0)
        s.wallDefaultThickness = wallThickness;
    if (wallHeight > 0)
        s.wallDefaultHeight = wallHeight;
    if (floorThickness > 0)
        s.floorDefaultHeight = floorThickness;
    const double factor = currentUnitFactor();
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    auto store = [key, factor](const char* name, float value) {
        if (value > 0)
            writeMetres(key, name, value, factor);
    };
    store("WallDefaultThickness", s.wallDefaultThickness);
    store("WallDefaultHeight", s.wallDefaultHeight);
    store("FloorDefaultHeight", s.floorDefaultHeight);
}

void Mdl_SaveAllocateSettings() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    const CreateSettingsRecord& s = CreateSettings;
    writeLong(key, "AllocateType", s.allocateType);
    writeRegNumber(key, "BasePlaneX", s.basePlane.x);
    writeRegNumber(key, "BasePlaneY", s.basePlane.y);
    writeRegNumber(key, "BasePlaneZ", s.basePlane.z);
    for (int axis = 0; axis < 3; ++axis) {
        const QByteArray name = "BaseDir" + QByteArray::number(axis);
        writeText(key, name.constData(), QString::number(s.baseDir[axis]));
    }
}

void Mdl_InitPanelPosition() {
    PanelLeft = 1000;
    PanelTop = 2000;
}

// The shared place is the frame's, read and given back alike, so a dialog opens where the
// last one was left. The place a new scene starts with is no place the user left a dialog at
// (no frame lies on its fifteenths of a pixel): the dialog then opens as a tool window does,
// beside the main window and off its bars and perspective view.
void Mdl_PlacePanel(QWidget* form) {
    if (!form)
        return;
    const bool leftByTheUser = PanelLeft != 1000 || PanelTop != 2000;
    if (leftByTheUser || !mainWindowWidget())
        placeWindowFrame(form, QPoint(PanelLeft / kTwipsPerPixel, PanelTop / kTwipsPerPixel));
    else
        placeBesideWindow(form, mainWindowWidget());
}

void Mdl_StorePanelPosition(QWidget* form) {
    if (!form)
        return;
    const QPoint frame = windowFrameGeometry(form).topLeft();
    PanelLeft = frame.x() * kTwipsPerPixel;
    PanelTop = frame.y() * kTwipsPerPixel;
}
