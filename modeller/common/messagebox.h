// The modeller's message boxes, with the styles and answers of the engine's (vendra.h QV_MB_*
// and QV_ID*): buttons in the low bits (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No, 5
// Retry/Cancel), the icon in 0x30 (exclamation), 0x40 (information), 0x20 (question) or 0x10
// (error), 0x100 making the second button the default. Tests put a hook in place of the real box.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The styles beyond the engine's: Yes, No and Cancel; the second button as the default.
constexpr int32_t kYesNoCancel = 0x3;
constexpr int32_t kDefaultButton2 = 0x100;

int32_t showMessageBox(const QString& text, const QString& title, int32_t style);

using MessageBoxHook =
    std::function<int32_t(const QString& text, const QString& title, int32_t style)>;
// An empty hook brings back the real box.
void setMessageBoxHook(MessageBoxHook hook);

// The window kept above the others (the hierarchy window) goes below a real box while it asks:
// frame(true) before the box, frame(false) after. The hierarchy window puts itself here.
void setMessageBoxFraming(void (*frame)(bool asking));

// For the life of the object a dialog the user must answer is shown: the window kept above the
// others steps below it (as for a box) and comes back on top after the outermost such dialog.
class AnsweredOverToolWindows {
public:
    AnsweredOverToolWindows();
    ~AnsweredOverToolWindows();
    AnsweredOverToolWindows(const AnsweredOverToolWindows&) = delete;
    AnsweredOverToolWindows& operator=(const AnsweredOverToolWindows&) = delete;

private:
    bool outermost_;
};

// The engine's own message boxes (its error messages) shown the same way.
void installEngineMessageBoxes();
