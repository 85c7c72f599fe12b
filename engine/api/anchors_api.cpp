// The 5000 family: VRML anchors and inlines of models (through a parts) and shapes, the VRML
// option word, the LOD values kept for the modeller and the conversion between paths and urls.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/anchor.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"

#include "base/vrmlstream.h"

#include <cstring>
#include <string>

namespace {

// Integer 0 and the bit patterns of the floats 50.0 and 100.0.
constexpr int32_t kLodInitial[3] = {0, 0x42480000, 0x42C80000};
// One set of values for the whole process, kept as raw words and handed back unconverted. A caller
// that means a float passes its bits, so 75.0 goes in and comes out as 0x42960000.
int32_t gLodInfo[3] = {kLodInitial[0], kLodInitial[1], kLodInitial[2]};

// The model of a parts: -2 for a bad parts index; null model (0) when it has none.
int32_t partsModel(int32_t parts, Qvc_Model*& model) {
    model = nullptr;
    // The index is tested before the record is looked up.
    Qvc_Parts* record = isPartsIndex(parts) ? getParts(parts) : nullptr;
    if (!record)
        return kErrBadIndex;
    // A result of 0 with a null model means a valid parts without a model. Callers treat that case
    // differently: setters refuse it, getters answer -1 and deletes succeed with nothing to do.
    model = getModel(record->modelIndex);
    return 0;
}

// Shape n of a model: -2 for the model, -3 for the shape.
int32_t findShape(int32_t model, int32_t n, Qvc_Shape*& shape) {
    // Cleared first, so a failing call leaves no old pointer behind. The shared header has a
    // findShape too; the type of the third argument picks between them: a shape pointer selects
    // this one, which returns the code, and an int32_t selects the one that returns the shape.
    shape = nullptr;
    Qvc_Model* record = getModel(model);
    if (!record)
        return kErrBadIndex;
    shape = record->shape(n);
    return shape ? 0 : kErrBadSubIndex;
}

// Serves models and shapes alike; the owner needs an anchor member and a newAnchor() that gives
// null on failure. An anchor already there is reused and both its texts are replaced.
template <typename Owner>
int32_t setAnchorOf(Owner& owner, QvBasicString* description, QvBasicString* url) {
    Qvc_Anchor* anchor = owner.anchor ? owner.anchor : owner.newAnchor();
    if (!anchor)
        return kErrMemory;
    anchor->setDescription(basicText(description));
    anchor->setUrl(basicText(url));
    return done(0);
}

// Having no anchor is not an error: the result is -1, the last error is cleared and both strings
// stay untouched.
int32_t getAnchorOf(const Qvc_Anchor* anchor, QvBasicString* description, QvBasicString* url) {
    if (!anchor)
        return done(-1);
    // The description is set first; if that fails, the url is not tried.
    if (!setBasicString(description, anchor->description) || !setBasicString(url, anchor->url))
        return kErrMemory;
    return done(0);
}

// Follows the same pattern as setAnchorOf, with inlineLink and newInline(). The flag is stored as
// given.
template <typename Owner> int32_t setInlineOf(Owner& owner, QvBasicString* url, int32_t flag) {
    Qvc_Inline* link = owner.inlineLink ? owner.inlineLink : owner.newInline();
    if (!link)
        return kErrMemory;
    link->setUrl(basicText(url));
    link->flag = flag;
    return done(0);
}

int32_t getInlineOf(const Qvc_Inline* link, QvBasicString* url, int32_t* flag) {
    if (!link) {
        // Without an inline the flag is set to 0, but the url keeps what the caller had in it.
        if (flag)
            *flag = 0;
        return done(-1);
    }
    if (!setBasicString(url, link->url))
        return kErrMemory;
    // Handed out after the url, so a failure there leaves the caller's flag unchanged.
    if (flag)
        *flag = link->flag;
    return done(0);
}

} // namespace

extern "C" {

// ---- Urls ---------------------------------------------------------------------------------------

QV_API int32_t Qvi_GetURLFromFile(QvBasicString* path, QvBasicString* url) try {
    std::string text;
    pathToUrl(basicText(path), text);
    // The result is not looked at, and the routine returns 0 without done(), so an error left by
    // an earlier call is not cleared here.
    setBasicString(url, text.c_str());
    return 0;
} QV_GUARD

QV_API int32_t Qvi_GetFileFromURL(QvBasicString* url, QvBasicString* path) try {
    std::string text;
    urlToPath(basicText(url), text);
    setBasicString(path, text.c_str());
    return 0;
} QV_GUARD

QV_API int32_t Qvi_CheckExistURL(QvBasicString*) try { return 0; } QV_GUARD

// ---- Anchors and inlines ------------------------------------------------------------------------

QV_API int32_t Qvi_SetPartsAnchor(int32_t parts, QvBasicString* description,
                                  QvBasicString* url) try {
    Qvc_Model* model = nullptr;
    const int32_t error = partsModel(parts, model);
    // A parts without a model has nothing to hold the anchor.
    if (error < 0 || !model)
        return setEngineError(kErrBadIndex);
    return setAnchorOf(*model, description, url);
} QV_GUARD

QV_API int32_t Qvi_GetPartsAnchor(int32_t parts, QvBasicString* description,
                                  QvBasicString* url) try {
    Qvc_Model* model = nullptr;
    if (const int32_t error = partsModel(parts, model); error < 0)
        return setEngineError(error);
    // A parts without a model is answered like a model without an anchor, with -1, although the
    // setter refuses it.
    return getAnchorOf(model ? model->anchor : nullptr, description, url);
} QV_GUARD

QV_API int32_t Qvi_SetShapeAnchor(int32_t model, int32_t n, QvBasicString* description,
                                  QvBasicString* url) try {
    Qvc_Shape* shape = nullptr;
    // Either code, -2 for the model or -3 for the shape, is reported as it comes.
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    return setAnchorOf(*shape, description, url);
} QV_GUARD

QV_API int32_t Qvi_GetShapeAnchor(int32_t model, int32_t n, QvBasicString* description,
                                  QvBasicString* url) try {
    Qvc_Shape* shape = nullptr;
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    return getAnchorOf(shape->anchor, description, url);
} QV_GUARD

QV_API int32_t Qvi_SetPartsInline(int32_t parts, QvBasicString* url, int32_t flag) try {
    Qvc_Model* model = nullptr;
    const int32_t error = partsModel(parts, model);
    // Both cases give the bad index code, because an inline needs a model to hold it.
    if (error < 0 || !model)
        return setEngineError(kErrBadIndex);
    return setInlineOf(*model, url, flag);
} QV_GUARD

QV_API int32_t Qvi_GetPartsInline(int32_t parts, QvBasicString* url, int32_t* flag) try {
    Qvc_Model* model = nullptr;
    if (const int32_t error = partsModel(parts, model); error < 0)
        return setEngineError(error);
    // A missing model passes null on, which gives -1 and a flag of 0.
    return getInlineOf(model ? model->inlineLink : nullptr, url, flag);
} QV_GUARD

QV_API int32_t Qvi_SetShapeInline(int32_t model, int32_t n, QvBasicString* url, int32_t flag) try {
    Qvc_Shape* shape = nullptr;
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    return setInlineOf(*shape, url, flag);
} QV_GUARD

QV_API int32_t Qvi_GetShapeInline(int32_t model, int32_t n, QvBasicString* url, int32_t* flag) try {
    Qvc_Shape* shape = nullptr;
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    return getInlineOf(shape->inlineLink, url, flag);
} QV_GUARD

QV_API int32_t Qvi_DeletePartsAnchor(int32_t parts) try {
    Qvc_Model* model = nullptr;
    if (const int32_t error = partsModel(parts, model); error < 0)
        return setEngineError(error);
    // With no model there is nothing to delete, and the call still succeeds.
    if (model)
        model->deleteAnchor();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_DeletePartsInline(int32_t parts) try {
    Qvc_Model* model = nullptr;
    if (const int32_t error = partsModel(parts, model); error < 0)
        return setEngineError(error);
    if (model)
        model->deleteInline();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_DeleteShapeAnchor(int32_t model, int32_t n) try {
    Qvc_Shape* shape = nullptr;
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    // Called without asking whether the shape has an anchor; the routine returns 0 either way.
    shape->deleteAnchor();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_DeleteShapeInline(int32_t model, int32_t n) try {
    Qvc_Shape* shape = nullptr;
    if (const int32_t error = findShape(model, n, shape); error < 0)
        return setEngineError(error);
    shape->deleteInline();
    return done(0);
} QV_GUARD

// ---- Options and LOD values -------------------------------------------------------------------

QV_API int32_t Qvi_SetVRMLOption(int32_t flag, int32_t word) try {
    // A flag of 0 turns the call into a no-op that still returns 0.
    if (flag != 0)
        setVrmlOptionWord(word);
    return 0;
} QV_GUARD

QV_API int32_t Qvi_GetVRMLOption(int32_t flag, int32_t* word) try {
    // With flag 0 the caller's word is left as it was, and the result of 0 does not tell the two
    // cases apart.
    if (flag != 0 && word)
        *word = vrmlOptionWord();
    return 0;
} QV_GUARD

QV_API int32_t Qvi_SetLODInfo(int32_t a, int32_t b, int32_t c) try {
    // The three words are stored unchecked, and the last error is left alone because done() is not
    // used.
    gLodInfo[0] = a;
    gLodInfo[1] = b;
    gLodInfo[2] = c;
    return 0;
} QV_GUARD

QV_API int32_t Qvi_GetLODInfo(int32_t* a, int32_t* b, int32_t* c) try {
    // Each value may be skipped with a null pointer. Before the first Qvi_SetLODInfo the caller
    // gets the initial three.
    if (a)
        *a = gLodInfo[0];
    if (b)
        *b = gLodInfo[1];
    if (c)
        *c = gLodInfo[2];
    return 0;
} QV_GUARD

} // extern "C"
