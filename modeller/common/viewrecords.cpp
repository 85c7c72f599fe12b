/*
 * Helpers between the engine's calls and the program's records: views are read and written as
 * SavedView, a selection is brought to both sides, and two colours are compared.
 */
#include "viewrecords.h"

#include "selectionstate.h"
#include "settings/enginetext.h"

SavedView Mai_ReadView(int32_t row, int32_t index) {
    SavedView v;
    EngineString name;
    Qvi_GetView(row, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
    return v;
}

void Mai_SetCurrentView(const SavedView& v) {
    EngineString name(QStringLiteral("現在の視点"));
    // Row 0, index 0 is the slot written, under a fixed name.
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
}

void Mai_SelectShapeInEngine(int32_t model, int32_t shape) {
    SelectionStateRecord& s = SelectionState;
    s.model = model;
    s.shape = shape;
    Qvi_SelectShape(model, shape);
    // 7 stands for each switch the next call leaves unwritten.
    int32_t move = 7, rotate = 7, size = 7;
    Qvi_GetShapeHandleControlSW(model, shape, &move, &rotate, &size);
    // The shape's own handle switches become the ones in force.
    Qvi_SetHandleControlSW(move, rotate, size);
    s.shapeType = int16_t(Qvi_GetShapeType(model, shape));
}

// Exact comparison without tolerance: the smallest difference in one component makes the colours
// differ.
bool Mai_IsSameColor(const ColorRecord& a, const ColorRecord& b) {
    for (int i = 0; i < 3; ++i)
        if (a.ambient[i] != b.ambient[i] || a.object[i] != b.object[i] ||
            a.specular[i] != b.specular[i] || a.emission[i] != b.emission[i])
            return false;
    return a.opacity == b.opacity && a.refractiveIndex == b.refractiveIndex &&
           a.reflectance == b.reflectance && a.highlight == b.highlight && a.type == b.type;
}
