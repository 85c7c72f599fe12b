// The folder selection dialog of libossory.so, called by the engine through dlopen.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Shows a folder dialog starting at the folder `first` (CP932; empty: the current folder); `second`
// is not used. Returns 1 when the user chose a folder and its CP932 path, terminated, fits into
// the buffer of `capacity` bytes; 0 when the dialog was cancelled, the path does not fit, or the
// process has no QApplication to show a dialog with.
__attribute__((visibility("default"))) int32_t
Qci_SelectFolderDialog(const char* first, int32_t second, char* buffer, int32_t capacity);

#ifdef __cplusplus
}
#endif
