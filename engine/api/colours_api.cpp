// Family 1600: the colour table at the modeller's disposal.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"

#include "vendra.h"

namespace {

int32_t gCursor = 0; // where Qvi_GetNextColorIndex goes on from

// The first used colour index at or after n, else -1.
int32_t usedColourFrom(int32_t n) {
    const ColorTable& table = colorTable();
    for (int32_t k = n < 0 ? 0 : n; k < table.capacity(); ++k)
        if (table.holds(k))
            return k;
    return -1;
}

// The used colour and its name, the cursor moving to it; -1 (an answer, not an error) for none.
int32_t giveColour(int32_t n, QvBasicString* name) {
    if (n < 0)
        return done(-1);
    gCursor = n;
    setBasicString(name, getColor(n)->name);
    return done(n);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_GetMaxColorNum(void) try { return done(colorTable().capacity()); } QV_GUARD

QV_API int32_t Qvi_GetTopColorIndex(QvBasicString* name) try {
    const int32_t n = usedColourFrom(0);
    if (n < 0)
        gCursor = 0;
    return giveColour(n, name);
} QV_GUARD

QV_API int32_t Qvi_GetNextColorIndex(QvBasicString* name) try {
    return giveColour(usedColourFrom(gCursor + 1), name);
} QV_GUARD

QV_API int32_t Qvi_CreateColor(void) try {
    const int32_t n = newColor();
    if (n < 0)
        return setEngineError(kErrTableFull);
    return done(n);
} QV_GUARD

QV_API int32_t Qvi_SetColor(int32_t index, const ColorRecord* record, QvBasicString* name) try {
    Qvc_Color* colour = getColor(index);
    if (!colour || !record)
        return badIndex();
    colour->fromRecord(*record, basicText(name));
    updateColorMaterial(index);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetColor(int32_t index, ColorRecord* record, QvBasicString* name) try {
    const Qvc_Color* colour = getColor(index);
    if (!colour)
        return badIndex();
    if (record)
        colour->toRecord(*record);
    setBasicString(name, colour->name);
    return done();
} QV_GUARD

QV_API int32_t Qvi_DelColor(int32_t index) try {
    if (!isColorIndex(index))
        return badIndex();
    if (!isUsedColorIndex(index))
        return done();
    deleteColor(index);
    // The shapes that used it take the first colour there is (the default colour 0 while it
    // is there, as the VRML writer does), so that neither a render file names a material
    // beyond the table nor the next colour made in the slot becomes theirs.
    if (const int32_t fallback = usedColourFrom(0); fallback >= 0)
        forEveryShape([index, fallback](Qvc_Shape& shape) {
            if (shape.colour == index)
                shape.colour = fallback;
        });
    if (currentColorIndex() == index) {
        const int32_t first = usedColourFrom(0);
        if (first >= 0)
            setCurrentColorIndex(first);
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetCurrentColor(int32_t index) try {
    if (!isUsedColorIndex(index))
        return badIndex();
    setCurrentColorIndex(index);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetCurrentColor(void) try {
    const int32_t current = currentColorIndex();
    if (current < 0)
        return setEngineError(kErrNone);
    return done(current);
} QV_GUARD

// The count is kept in the index map, which no save or load is using while the modeller asks.
QV_API int32_t Qvi_GetColorUsedNum(int32_t index) try {
    if (!isColorIndex(index))
        return badIndex();
    ColorTable& table = colorTable();
    for (uint16_t n = 0; n < table.capacity(); ++n)
        table.setIndexMap(n, 0);
    visitPartsSubtree(0, [&](int32_t, Qvc_Parts& parts) {
        const Qvc_Model* model = getModel(parts.modelIndex);
        if (!model)
            return;
        for (uint16_t k = 0; k < model->shapeCount; ++k) {
            const int32_t colour = model->shapes[k].colour;
            if (isColorIndex(colour))
                table.setIndexMap(colour, table.indexMap(colour) + 1);
        }
    });
    return done(table.indexMap(index));
} QV_GUARD

QV_API int32_t Qvi_SetPartsColor(int32_t parts, int32_t colour) try {
    // An empty slot is refused too: a shape would be left with a colour that does not exist.
    if (!isPartsIndex(parts) || !isUsedColorIndex(colour))
        return badIndex();
    visitPartsSubtree(parts, [&](int32_t, Qvc_Parts& record) {
        if (Qvc_Model* model = getModel(record.modelIndex))
            for (uint16_t k = 0; k < model->shapeCount; ++k)
                model->shapes[k].colour = colour;
    });
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsColor(int32_t parts) try {
    const Qvc_Parts* record = getParts(parts);
    if (!record)
        return badIndex();
    const Qvc_Model* model = getModel(record->modelIndex);
    const Qvc_Shape* shape = model ? model->shape(0) : nullptr;
    return done(shape ? shape->colour : -1);
} QV_GUARD

} // extern "C"
