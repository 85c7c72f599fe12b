// libfennick.so: the suite's registry module built alone, for the programs that replace or do
// without the engine library. Its routines are the engine's Qvi_Reg* routines of vendra.h, with
// their arguments and results; beside them it exports the Basic-string allocator its strings
// come from and the message-box hook of its host.
#pragma once

#include <cstdint>

// The error report of the library: records the code as the last error, looks it up in the
// message file named by Directories of the current product in the current root only, and shows
// its text when it is an error or a warning. The library raises one error itself: -16, when a
// string for the caller cannot be allocated.
void fennickReportError(int32_t code);
int32_t fennickLastError();
