// The modeller's message boxes, with the styles and answers of the engine's (vendra.h QV_MB_*
// and QV_ID*): buttons in the low bits, the icon in 0x30 (exclamation), 0x40 (information) or
// 0x10 (error); 0x3 asks Yes, No and Cancel and 0x100 makes the second button the default.
// Tests put a hook in place of the real box.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The styles the engine has no name for.
constexpr int32_t QV_MB_YESNOCANCEL = 0x3;
constexpr int32_t QV_MB_ICONSTOP = 0x10;
constexpr int32_t QV_MB_DEFBUTTON2 = 0x100;

int32_t showMessageBox(const QString& text, const QString& title, int32_t style);

using MessageBoxHook =
    std::function<int32_t(const QString& text, const QString& title, int32_t style)>;
// An empty hook brings back the real box.
void setMessageBoxHook(MessageBoxHook hook);

// The engine's own message boxes (its error messages) shown the same way.
void installEngineMessageBoxes();
