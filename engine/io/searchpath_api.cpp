// Family 2300: the callers' hold on the two search path lists (model/searchpath.h).
#include "model/engine.h"
#include "base/apiguard.h"
#include "model/searchpath.h"
#include "paths/paths.h"

#include "vendra.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

int32_t ok(int32_t result = 0) {
    clearEngineError();
    return result;
}

uint16_t position16(int16_t position) {
    return uint16_t(position);
}

} // namespace

extern "C" {

QV_API int32_t Qvi_SetSearchPath(int32_t list, int16_t position, QvBasicString* folder) try {
    return ok(insertSearchPath(list, position16(position), basicText(folder)));
} QV_GUARD

QV_API int32_t Qvi_ChangeSearchPath(int32_t list, int16_t position, QvBasicString* folder) try {
    return ok(changeSearchPath(list, position16(position), basicText(folder)));
} QV_GUARD

QV_API int32_t Qvi_SwapSearchPath(int32_t list, int16_t first, int16_t second) try {
    swapSearchPaths(list, position16(first), position16(second));
    return ok();
} QV_GUARD

QV_API int32_t Qvi_DeleteSearchPath(int32_t list, int16_t position) try {
    return ok(removeSearchPath(list, position16(position)));
} QV_GUARD

QV_API int32_t Qvi_GetSearchPathNum(int32_t list) try {
    return ok(searchPathCount(list));
} QV_GUARD

QV_API int32_t Qvi_GetSearchPath(int32_t list, int16_t position, QvBasicString* text) try {
    const char* entry = getSearchPath(list, position16(position));
    setBasicString(text, entry ? entry : "");
    return ok();
} QV_GUARD

QV_API int32_t Qvi_ClearSearchPath(int32_t list) try {
    clearSearchPaths(list);
    return ok();
} QV_GUARD

// Linux file systems have no 8.3 names: the short form of a path is the path itself, made
// absolute when it exists, cut to 255 bytes without splitting a character.
QV_API int32_t Qvi_GetShortPathName(QvBasicString* path, QvBasicString* text) try {
    std::string result = basicText(path);
    char resolved[PATH_MAX];
    if (!result.empty() && ::realpath(qvpath::toFileSystem(result).c_str(), resolved))
        result = qvpath::fromFileSystem(resolved);
    char cut[256];
    copyText(cut, result.c_str(), sizeof cut);
    setBasicString(text, cut);
    return ok();
} QV_GUARD

} // extern "C"
