// Message boxes of the engine: shown through the hook the host installed (qvplatform.h
// qvSetMessageBoxHook); with none, the text goes to standard error (as UTF-8) and the default
// button is taken.
#pragma once

#include <cstdint>

namespace qvmsgbox {

// text and title are CP932; style holds the QV_MB_ bits of qvplatform.h; the answer is a QV_ID
// value.
int32_t show(const char* text, const char* title, int32_t style);

} // namespace qvmsgbox
