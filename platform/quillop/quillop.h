// libquillop.so: the PNG converter that the modeller loads by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the image of `source` as a PNG at `target`; CP932 paths. With `transparent` 1 every
// black pixel becomes fully transparent. 0 when written, -1 when the source cannot be read or
// the target written.
__attribute__((visibility("default"))) int32_t
Qvi_ConvertToPng(const char* source, const char* target, int32_t transparent);

#ifdef __cplusplus
}
#endif
