// The guard of every exported routine: no exception (memory running out while a string, table or
// vector grows, or any other) crosses the C interface. Each routine's body is a function try
// block closed by QV_GUARD (QV_GUARD_VOID for a routine without result), which turns whatever
// was thrown into the engine's out-of-memory code through the error convention:
//
//     QV_API int32_t Qvi_Something(int32_t n) try {
//         ...
//     } QV_GUARD
//
// The test api_guards (tools/api-guards.py) names every exported routine without it.
#pragma once

#include <cstdint>

// Reports -16 as setEngineError does and returns it; never throws (should the report itself
// fail, the last error still becomes -16).
int32_t reportEngineException() noexcept;

#define QV_GUARD                                                                                   \
    catch (...) {                                                                                  \
        return reportEngineException();                                                            \
    }

#define QV_GUARD_VOID                                                                              \
    catch (...) {                                                                                  \
        reportEngineException();                                                                   \
    }
