#include "msgbox.h"

#include "text/cp932.h"

#include "qvplatform.h"

#include <cstdio>
#include <string>

namespace {

QvMessageBoxHook gHook = nullptr;
void* gHookUser = nullptr;

constexpr int32_t kButtonMask = 0xF;
constexpr int32_t kDefaultButtonMask = 0xF00;
constexpr int32_t kYesNoCancel = 0x3;

// The answer a box gives when its default button is taken: the first button, or the second or
// third as the style's default-button bits ask.
int32_t defaultAnswer(int32_t style) {
    const int32_t which = (style & kDefaultButtonMask) >> 8; // 0 first, 1 second, 2 third
    switch (style & kButtonMask) {
    case QV_MB_OKCANCEL:
        return which == 1 ? QV_IDCANCEL : QV_IDOK;
    case kYesNoCancel:
        return which == 1 ? QV_IDNO : (which == 2 ? QV_IDCANCEL : QV_IDYES);
    case QV_MB_YESNO:
        return which == 1 ? QV_IDNO : QV_IDYES;
    default:
        return QV_IDOK;
    }
}

} // namespace

void qvSetMessageBoxHook(QvMessageBoxHook hook, void* user) {
    gHook = hook;
    gHookUser = user;
}

namespace qvmsgbox {

int32_t show(const char* text, const char* title, int32_t style) {
    if (!text)
        text = "";
    if (!title)
        title = "";
    if (gHook)
        return gHook(text, title, style, gHookUser);
    const std::string line = qvtext::toUtf8(title) + ": " + qvtext::toUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
    return defaultAnswer(style);
}

} // namespace qvmsgbox
