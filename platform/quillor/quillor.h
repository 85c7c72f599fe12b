// libquillor.so: the JPEG converter that the modeller loads by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the image of `source` (any kind QImage reads) as a JPEG at `target`; CP932 paths.
// 0 when written, -1 when the source cannot be read or the target written (nothing is left
// at the target then).
__attribute__((visibility("default"))) int32_t Qvi_ConvertToJpeg(const char* source,
                                                                 const char* target);

#ifdef __cplusplus
}
#endif
