// The folder selection dialog of an outside dialog library ("Ossory.dll" for
// the interface), loaded for the one call and unloaded afterwards.
#pragma once

#include "vendra.h"

#include <cstdint>

// The library's Qci_SelectFolderDialog result: 1 when a folder was chosen (then given to `folder`
// when not empty); 0 when the library or its routine cannot be had. `folder` is otherwise left as
// it was.
int32_t selectFolderDialog(const char* library, const char* first, int32_t second,
                           QvBasicString* folder);
