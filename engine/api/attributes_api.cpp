// Family 1100: attributes of models and the attribute totals file at the modeller's disposal.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/attribute.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"

#include "paths/paths.h"
#include "runtime/runtime.h"

#include "vendra.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The owner gives the attribute up, when it still holds it.
void detachFromOwner(int32_t attribute) {
    if (Qvc_Model* model = getModel(attachedModel(attribute)))
        model->attributeIndex = -1;
}

// An attribute that takes a text or a name again holds its slot again.
void holdSlot(Qvc_Attribute& record, int32_t attribute) {
    record.ownIndex = attribute;
}

// Where the totals file goes: a stored Windows name as a native path, and a name without a folder
// into the private temporary folder, never into the current folder. Empty when there is none.
std::string totalsPath(const char* given) {
    const std::string path = qvpath::fromStored(given);
    if (path.empty() || qvpath::isAbsolute(path))
        return path;
    const std::string folder = qvruntime::programSubFolder("~qztmp");
    return folder.empty() ? std::string() : qvpath::join(folder, path);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_CreateAttribute(void) try {
    const int32_t n = createAttribute();
    if (n < 0)
        return setEngineError(kErrTableFull);
    return done(n);
} QV_GUARD

QV_API int32_t Qvi_AddAttribute(int32_t model, int32_t attribute) try {
    Qvc_Model* record = getModel(model);
    Qvc_Attribute* taken = getAttribute(attribute);
    if (!record || !taken)
        return badIndex();
    // One attribute serves one model: a model that held it before loses it.
    if (attachedModel(attribute) != model)
        detachFromOwner(attribute);
    record->attributeIndex = attribute;
    setAttributeOwner(attribute, model);
    holdSlot(*taken, attribute);
    return done(attribute);
} QV_GUARD

QV_API int32_t Qvi_DeleteAttribute(int32_t attribute) try {
    Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    if (getAttributeOwner(attribute) >= 0) {
        detachFromOwner(attribute);
        record->clearText();
        record->clearObjects();
    }
    return done(attribute);
} QV_GUARD

QV_API int32_t Qvi_GetAttribute(int32_t attribute, QvBasicString* text, int32_t* include) try {
    const Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    setBasicString(text, record->text);
    if (include)
        *include = record->include;
    if (text && !*text)
        return done(-1);
    return done(attribute);
} QV_GUARD

QV_API int32_t Qvi_SetAttribute(int32_t attribute, QvBasicString* text, int32_t include) try {
    Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    record->setText(basicText(text));
    record->setInclude(include);
    holdSlot(*record, attribute);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetAttributeIndex(int32_t model) try {
    const Qvc_Model* record = getModel(model);
    if (!record)
        return badIndex();
    return done(record->attributeIndex);
} QV_GUARD

QV_API int32_t Qvi_DelAttributeInf(int32_t attribute) try {
    Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    if (getAttributeOwner(attribute) >= 0) {
        if (record->objectCount == 0)
            detachFromOwner(attribute);
        record->clearText();
    }
    return done(attribute);
} QV_GUARD

QV_API int32_t Qvi_GetObject(int32_t attribute, int32_t m, QvBasicString* name) try {
    const Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    const char* object = record->object(m);
    if (!object)
        return setEngineError(kErrBadSubIndex);
    setBasicString(name, object);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetObject(int32_t attribute, int32_t, QvBasicString* name) try {
    Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    if (const int32_t result = record->addObject(basicText(name)); result < 0)
        return result;
    holdSlot(*record, attribute);
    return done();
} QV_GUARD

QV_API int32_t Qvi_DelObejectInf(int32_t attribute) try {
    Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    if (getAttributeOwner(attribute) >= 0) {
        if (record->text[0] == '\0')
            detachFromOwner(attribute);
        record->clearObjects();
    }
    return done(attribute);
} QV_GUARD

QV_API int32_t Qvi_GetObjectNum(int32_t attribute) try {
    const Qvc_Attribute* record = getAttribute(attribute);
    if (!record)
        return badIndex();
    return done(record->objectCount);
} QV_GUARD

QV_API int32_t Qvi_GetPartsToAttributeInf(int32_t parts, FILE* file) try {
    if (!isPartsIndex(parts))
        return badIndex();
    if (!file)
        return setEngineError(kErrOpen);
    if (!writeAttributeTotals(parts, file))
        return setEngineError(kErrWrite);
    return done();
} QV_GUARD

// The lines are gathered first and the file is written whole under a temporary name, so that a
// reader never meets half a file and a failure leaves an earlier file as it was.
QV_API int32_t Qvi_AttributeInfFileOut(int32_t parts, QvBasicString* path) try {
    const std::string target = totalsPath(basicText(path));
    if (target.empty())
        return setEngineError(kErrOpen);
    char* lines = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&lines, &size);
    if (!memory)
        return setEngineError(kErrMemory);
    const bool valid = isPartsIndex(parts);
    const bool written = !valid || writeAttributeTotals(parts, memory);
    const bool closed = std::fclose(memory) == 0;
    const bool saved = written && closed && qvpath::writeFileAtomically(target, lines, size);
    std::free(lines);
    if (!saved)
        return setEngineError(written && closed ? kErrOpen : kErrMemory);
    return valid ? done() : badIndex();
} QV_GUARD

} // extern "C"
