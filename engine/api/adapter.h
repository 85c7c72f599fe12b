// What the adapters of the exported interface share: the end of a routine that succeeds, the
// codes of a bad index and of a missing out argument, the optional out argument, the lookup of a
// model's shape, and the clearing of the floating-point flags.
#pragma once

#include "base/error.h"
#include "model/model.h"

#include <cfenv>
#include <cstdint>

// The view number outside 0 to 3 that every family taking a view reports.
constexpr int32_t kErrViewNumber = -1801;

// Every routine that succeeds ends with this: the last error 0, and the result.
inline int32_t done(int32_t result = 0) {
    clearEngineError();
    return result;
}

// The end of a routine whose work returns its code unreported: a negative code is reported,
// any other ends as a success.
inline int32_t reported(int32_t code) {
    return code < 0 ? setEngineError(code) : done(code);
}

// An index that names no record of the routine's table.
inline int32_t badIndex() {
    return setEngineError(kErrBadIndex);
}

// A null out argument, or one the routine needs to read.
inline int32_t missingArgument() {
    return setEngineError(kErrBadSubIndex);
}

// An out argument the caller may leave null.
template <class T> void put(T* out, T value) {
    if (out)
        *out = value;
}

// The floating-point status flags are cleared whenever a routine that computes views returns.
struct ClearFloatFlagsOnReturn {
    ~ClearFloatFlagsOnReturn() { std::feclearexcept(FE_ALL_EXCEPT); }
};

// The shape n of a valid model, or null with the error set: -2 for the model, -3 for the shape.
inline Qvc_Shape* findShape(int32_t model, int32_t n, int32_t& error) {
    Qvc_Model* record = getModel(model);
    if (!record) {
        error = kErrBadIndex;
        return nullptr;
    }
    Qvc_Shape* shape = record->shape(n);
    error = shape ? 0 : kErrBadSubIndex;
    return shape;
}
