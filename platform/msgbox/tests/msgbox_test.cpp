/*
 * Calls show with and without a hook, and checks the answer against what the hook received or what
 * went to standard error. The hook and its user pointer are process-wide, so each test sets them
 * before it calls show. Tests that pass a local Seen clear both at the end, because the stored
 * pointer would otherwise outlive it.
 */
#include "msgbox/msgbox.h"
#include "text/cp932.h"

#include "qvplatform.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Seen {
    std::string text;
    std::string title;
    int32_t style = -1;
    int calls = 0;
};

// Copies the box into the Seen behind user. Answering QV_IDNO shows that the hook decides, since a
// QV_MB_YESNO box without default-button bits gives QV_IDYES by itself.
int32_t answerNo(const char* text, const char* title, int32_t style, void* user) {
    auto* seen = static_cast<Seen*>(user);
    seen->text = text;
    seen->title = title;
    seen->style = style;
    ++seen->calls;
    return QV_IDNO;
}

} // namespace

TEST(MessageBox, HookReceivesTheBoxAndGivesTheAnswer) {
    Seen seen;
    qvSetMessageBoxHook(answerNo, &seen);
    const std::string text = qvtext::sj("メモリが不足しています。");
    EXPECT_EQ(qvmsgbox::show(text.c_str(), "libvendra.so", QV_MB_YESNO | QV_MB_TASKMODAL), QV_IDNO);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.text, text); // CP932, as given
    EXPECT_EQ(seen.title, "libvendra.so");
    EXPECT_EQ(seen.style, QV_MB_YESNO | QV_MB_TASKMODAL);
    qvSetMessageBoxHook(nullptr, nullptr);
}

TEST(MessageBox, WithoutHookTheTextGoesToStandardErrorAsUtf8) {
    qvSetMessageBoxHook(nullptr, nullptr);
    const std::string text = qvtext::sj("ファイルオープンできません。");
    testing::internal::CaptureStderr();
    EXPECT_EQ(qvmsgbox::show(text.c_str(), "error", QV_MB_OK), QV_IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ファイルオープンできません。"), std::string::npos);
    EXPECT_NE(printed.find("error"), std::string::npos);
}

TEST(MessageBox, WithoutHookTheDefaultButtonIsTaken) {
    qvSetMessageBoxHook(nullptr, nullptr);
    constexpr int32_t kDefaultSecond = 0x100;
    constexpr int32_t kDefaultThird = 0x200;
    constexpr int32_t kYesNoCancel = 0x3;
    // The default button sits in the bits 0xF00: QV_MB_YESNO with 0x100 gives 0x100 >> 8 = 1, the
    // second button, so QV_IDNO.
    const std::pair<int32_t, int32_t> cases[] = {
        {QV_MB_OK, QV_IDOK},
        {QV_MB_OK | QV_MB_TASKMODAL | QV_MB_ICONERROR, QV_IDOK},
        {QV_MB_OKCANCEL, QV_IDOK},
        {QV_MB_OKCANCEL | kDefaultSecond, QV_IDCANCEL},
        {QV_MB_YESNO, QV_IDYES},
        {QV_MB_YESNO | kDefaultSecond, QV_IDNO},
        {kYesNoCancel | kDefaultThird, QV_IDCANCEL},
    };
    for (auto [style, answer] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(qvmsgbox::show("x", "t", style), answer) << style;
        testing::internal::GetCapturedStderr();
    }
}

TEST(MessageBox, NullTextsAreShownEmpty) {
    Seen seen;
    qvSetMessageBoxHook(answerNo, &seen);
    // show replaces null with "" before it calls the hook; answerNo assigns both pointers to
    // std::string, which must not be given null.
    qvmsgbox::show(nullptr, nullptr, QV_MB_OK);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(seen.title, "");
    qvSetMessageBoxHook(nullptr, nullptr);
}
