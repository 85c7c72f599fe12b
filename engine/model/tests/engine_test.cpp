/*
 * Exercises the engine's text helpers, error reporting, start and end, drawing settings and record
 * defaults. In the error tests a code goes through setEngineError, is looked up in the
 * ret_code.dat of the current program folder, and comes out as a message box that BoxRecorder
 * collects. The start tests build the scene tables with Qvi_Initialize, empty them with
 * Qvi_Terminate and inject allocation failures in between. Last error, product, default root,
 * tables and drawing settings are shared by the whole process, so tests put back or clear what
 * they change, partly in the fixtures' TearDown.
 */
#include "enginetest_support.h"

#include "base/units.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/light.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/texture.h"
#include "productregistry/productregistry.h"
#include "text/cp932.h"
#include "view/viewtable.h"

#include "qvtest.h"
#include "vendra.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using enginetest::BoxRecorder;
using enginetest::ProgramFolder;

// ---- Texts
// ---------------------------------------------------------------------------------------

TEST(CopyText, KeepsSizeMinusOneBytesAndTerminates) {
    const std::string source(40, 'x');
    char field[32];
    // The fill makes a stray write visible: size 31 allows 30 characters plus the terminator at
    // field[30], so field[31] must still hold '#'.
    std::memset(field, '#', sizeof field);
    copyText(field, source.c_str(), 31);
    EXPECT_EQ(std::strlen(field), 30u);
    EXPECT_EQ(field[31], '#'); // nothing written past the size
}

TEST(CopyText, NullSourceGivesAnEmptyText) {
    char field[8] = "abc";
    copyText(field, nullptr, sizeof field);
    EXPECT_STREQ(field, "");
}

TEST(CopyText, ShortTextsArriveWhole) {
    char field[32];
    copyText(field, "Light", 31);
    EXPECT_STREQ(field, "Light");
}

// A two-byte character that would lose its second byte is left out whole.
TEST(CopyText, NeverCutsATwoByteCharacter) {
    const std::string a = qvtext::sj("あ"); // 2 bytes
    const std::string source = std::string(29, 'x') + a + "y";
    char field[32];
    copyText(field, source.c_str(), 31); // room for 30 bytes: 29 + the first byte of "あ"
    EXPECT_EQ(std::string(field), std::string(29, 'x'));
    copyText(field, source.c_str(), 32); // room for 31 bytes: "あ" fits
    EXPECT_EQ(std::string(field), std::string(29, 'x') + a);
}

// A null source stays null instead of becoming an empty text, unlike copyText. The copy belongs to
// the caller and is released with delete[].
TEST(DuplicateText, CopiesAndKeepsNull) {
    EXPECT_EQ(duplicateText(nullptr), nullptr);
    char* copy = duplicateText("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    delete[] copy;
}

// The prefix comes first and the text second. A text shorter than the prefix does not match, while
// an empty prefix matches any text.
TEST(StartsWithNoCase, FoldsAsciiLettersOnly) {
    struct Case {
        const char* prefix;
        const char* text;
        int32_t expected;
    };
    static const std::string sjA = qvtext::sj("ア");
    const Case cases[] = {
        {"http://", "HTTP://host", 1},
        {"File", "file:///x", 1},
        {"abc", "ab", 0},
        {"abc", "abd", 0},
        {"", "anything", 1},
        {"a", "", 0},
        {"[", "{", 0}, // '[' and '{' differ by 0x20 but are not letters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " / " + c.text);
        EXPECT_EQ(startsWithNoCase(c.prefix, c.text), c.expected);
    }
    EXPECT_EQ(startsWithNoCase(sjA.c_str(), (sjA + "x").c_str()), 1);
    // The second byte of a two-byte character is not folded as if it were a letter: "ア" (83 41)
    // and "ヂ" (83 61) differ.
    EXPECT_EQ(startsWithNoCase(qvtext::sj("ア").c_str(), qvtext::sj("ヂ").c_str()), 0);
    EXPECT_EQ(startsWithNoCase(qvtext::sj("ア").c_str(), qvtext::sj("アイ").c_str()), 1);
}

// No pointer to the first string is kept here, so releasing it is left to setBasicString. The test
// itself frees just the string that s holds at the end.
TEST(BasicStrings, SetBasicStringReplacesAndFreesTheOld) {
    QvBasicString s = qvAllocBasicString("old", 3);
    EXPECT_EQ(setBasicString(&s, "new text"), 1);
    EXPECT_EQ(qvBasicStringLength(s), 8u);
    EXPECT_STREQ(s, "new text");
    EXPECT_STREQ(basicText(&s), "new text");
    qvFreeBasicString(s);
}

// Null text still yields an allocated string of length 0, not a null one, so s has to be freed
// afterwards.
TEST(BasicStrings, NullTextGivesAnEmptyString) {
    QvBasicString s = nullptr;
    EXPECT_EQ(setBasicString(&s, nullptr), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(qvBasicStringLength(s), 0u);
    EXPECT_STREQ(s, "");
    qvFreeBasicString(s);
}

// Both levels can be missing: the pointer to the string variable, and the string inside it. Either
// way the caller gets text it can read without a check.
TEST(BasicStrings, BasicTextOfNothingIsEmpty) {
    QvBasicString none = nullptr;
    EXPECT_STREQ(basicText(nullptr), "");
    EXPECT_STREQ(basicText(&none), "");
}

// ---- Error reporting
// -------------------------------------------------------------------------------

class ErrorReporting : public ::testing::Test {
protected:
    // The product and the default root the tests change go back to what they were.
    void SetUp() override {
        // The registry reports the current product as a row index but is set by code, so the row's
        // code is what must be saved for TearDown.
        product_ = productRow(regGetProductIndex()).code;
        root_ = regGetDefaultRoot();
        regSetProductCode(7019);
    }
    void TearDown() override {
        // The last error outlives the test, so it is cleared before the next one can read it.
        clearEngineError();
        regSetProductCode(product_);
        regSetDefaultRoot(root_);
    }
    // The test framework builds a new fixture object for each test, so the recorder and the
    // temporary folder are not shared between tests.
    BoxRecorder recorder;
    qvtest::TempDir dir;

private:
    int32_t product_ = 0;
    int32_t root_ = 0;
};

// The code comes back as the return value, so a routine can report an error and return it in one
// statement. A message found in the file gives the library's name as title and a task modal box;
// the fallback for a missing file uses neither.
TEST_F(ErrorReporting, StagedMessageFileGivesTaskModalBoxesForErrors) {
    EXPECT_EQ(setEngineError(kErrMemory), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, "libvendra.so");
    EXPECT_EQ(recorder.boxes[0].style, QV_MB_OK | QV_MB_TASKMODAL);
    EXPECT_EQ(recorder.boxes[0].text, qvtext::sj("メモリが不足しています。"));
}

// Both codes are stored and returned like other errors, yet no box appears. A caller has to look
// at the code to notice them.
TEST_F(ErrorReporting, StagedMessageFileKeepsIntersectionsQuiet) {
    for (int32_t code : {-1812, -1813}) {
        EXPECT_EQ(setEngineError(code), code);
        EXPECT_EQ(engineLastError(), code);
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ErrorReporting, SeverityDecidesWhetherABoxIsShown) {
    qvtest::writeFile(dir.file("ret_code.dat"), [] {
        const std::string text = "/* comment */\n"
                                 "#define E_ONE -5 /* ERR " +
                                 qvtext::sj("壊れています。") +
                                 " */\n"
                                 "#define W_ONE -6 /* WRN warned */\n"
                                 "#define I_ONE -7 /* INF informed */\n"
                                 "#define X_ONE -8 /* OTHER text */\n"
                                 "#define E_TWO -9 /* ERR\n"
                                 "#define E_DUP -5 /* WRN second */\n"
                                 " #define NOT_A_LINE -10 /* ERR shown */\n"
                                 "#define TABS -11 /*\tERR\ttabbed\t*/\r\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    ProgramFolder folder(dir.path());
    struct Case {
        int32_t code;
        bool shown;
        std::string text;
    };
    const Case cases[] = {
        {-5, true, qvtext::sj("壊れています。")}, // the first matching line counts
        {-6, true, "warned"},
        {-7, false, ""},
        {-8, false, ""},
        {-9, true, ""}, // a line without a text word shows an empty text
        {-10, false, ""},
        {-11, true, "tabbed"},
        {-12, false, ""}, // no line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Emptied for each code, so the count below belongs to this call alone.
        recorder.boxes.clear();
        EXPECT_EQ(setEngineError(c.code), c.code);
        EXPECT_EQ(engineLastError(), c.code);
        // Has to be an ASSERT, since the checks that follow read boxes[0].
        ASSERT_EQ(recorder.boxes.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(recorder.boxes[0].text, c.text);
            EXPECT_EQ(recorder.boxes[0].title, "libvendra.so");
            EXPECT_EQ(recorder.boxes[0].style, QV_MB_OK | QV_MB_TASKMODAL);
        }
    }
}

TEST_F(ErrorReporting, LookupGivesSeverityAndText) {
    qvtest::writeText(dir.file("ret_code.dat"), "#define A -3 /* WRN hello world */\n");
    ProgramFolder folder(dir.path());
    const EngineMessage m = lookupEngineMessage(-3);
    // Severity is a number here: WRN gives 2, ERR gives 3 in the tests below, and a code without a
    // line gives 0 with an empty text.
    EXPECT_EQ(m.severity, 2);
    EXPECT_STREQ(m.text, "hello"); // the text ends at the first blank
    const EngineMessage none = lookupEngineMessage(-4);
    EXPECT_EQ(none.severity, 0);
    EXPECT_STREQ(none.text, "");
}

TEST_F(ErrorReporting, LongWordsAreCutNotOverrun) {
    // 600 characters exceed the text field of EngineMessage. The word must be shortened to fit
    // with its terminator, and the severity in front of it must still be read correctly.
    const std::string word(600, 'w');
    qvtest::writeText(dir.file("ret_code.dat"), "#define A -3 /* ERR " + word + " */\n");
    ProgramFolder folder(dir.path());
    const EngineMessage m = lookupEngineMessage(-3);
    EXPECT_EQ(m.severity, 3);
    EXPECT_LT(std::strlen(m.text), sizeof m.text);
}

// Without a message file there is no severity to go by, so a box is shown anyway. It helps to find
// the cause by naming the file that was looked for and the raw code.
TEST_F(ErrorReporting, MissingMessageFileShowsThePathAndTheCode) {
    ProgramFolder folder(dir.path()); // a folder without ret_code.dat
    EXPECT_EQ(setEngineError(-1401), -1401);
    EXPECT_EQ(engineLastError(), -1401);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, "error");
    EXPECT_EQ(recorder.boxes[0].style, QV_MB_OK);
    // Three lines joined by newlines: a fixed sentence, the full path in square brackets, and the
    // code in parentheses, here (-1401).
    const std::string expected = qvtext::sj("エラーが発生しました。") + "\n" +
                                 qvtext::sj("エラーコードデータ[") + dir.path() + "/ret_code.dat" +
                                 qvtext::sj("]が見つかりません。") + "\n" +
                                 qvtext::sj("エラーコードは(-1401)です。");
    EXPECT_EQ(recorder.boxes[0].text, expected);
}

// The path is the folder, a slash and the file name. With an empty folder the slash remains, which
// is why the box reads [/ret_code.dat].
TEST_F(ErrorReporting, NoFolderAnywhereNamesTheBareFile) {
    regSetProductCode(6903); // no Directories key on either root
    EXPECT_EQ(setEngineError(-2), -2);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_NE(recorder.boxes[0].text.find("[/ret_code.dat]"), std::string::npos);
    EXPECT_NE(recorder.boxes[0].text.find("(-2)"), std::string::npos);
}

TEST_F(ErrorReporting, InstallDirServesWhenProgramDirIsMissing) {
    qvtest::writeText(dir.file("ret_code.dat"), "#define A -3 /* ERR from_install */\n");
    regSetProductCode(6801);
    // The key has to be created under root 1, so the default root is set before regOpenKey.
    regSetDefaultRoot(1);
    const RegKey key = regOpenKey("Directories");
    regSetValueString(key, "InstallDir", dir.path().c_str());
    regCloseKey(key);
    EXPECT_EQ(lookupEngineMessage(-3).severity, 3);
    // Set once more so that the deletion works on the root the key was written under, even if the
    // lookup moved the default root.
    regSetDefaultRoot(1);
    regDeleteKey("Directories");
}

TEST_F(ErrorReporting, DefaultRootIsOneAfterEveryReportedError) {
    for (int32_t code : {-2, -1812, -99999}) {
        // Starting from 0 proves that the 1 seen afterwards was set by setEngineError. Callers
        // that work on root 0 must select it again after reporting an error.
        regSetDefaultRoot(0);
        setEngineError(code);
        EXPECT_EQ(regGetDefaultRoot(), 1);
    }
}

// Negative codes alone count as errors to report. For 0, 1 and 5 the value is just stored, with no
// message lookup and no box.
TEST_F(ErrorReporting, CodesOfZeroAndAboveAreStoredAndShowNothing) {
    for (int32_t code : {0, 1, 5}) {
        regSetDefaultRoot(0);
        EXPECT_EQ(setEngineError(code), code);
        EXPECT_EQ(engineLastError(), code);
        EXPECT_EQ(regGetDefaultRoot(), 0); // not even looked up
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

// The same code is silent at first because its line says INF, then shows a box once the line says
// ERR. A cached file or message would keep the second call silent.
TEST_F(ErrorReporting, MessageFileIsReadAfreshEveryTime) {
    const std::string path = dir.file("ret_code.dat");
    ProgramFolder folder(dir.path());
    qvtest::writeText(path, "#define A -3 /* INF first */\n");
    setEngineError(-3);
    EXPECT_TRUE(recorder.boxes.empty());
    qvtest::writeText(path, "#define A -3 /* ERR second */\n");
    setEngineError(-3);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "second");
}

// The arguments are formatted as with printf. Levels 2 and 3 produce nothing, and the style lacks
// the task modal flag that setEngineError adds.
TEST_F(ErrorReporting, PrintMessageShowsLevelsZeroAndOne) {
    for (int32_t level : {0, 1, 2, 3})
        printMessage(level, "level %d %s", level, "x");
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text, "level 0 x");
    EXPECT_EQ(recorder.boxes[1].text, "level 1 x");
    EXPECT_EQ(recorder.boxes[0].title, "libvendra.so");
    EXPECT_EQ(recorder.boxes[0].style, QV_MB_OK);
}

TEST_F(ErrorReporting, PrintMessageKeepsAtMost255BytesWithoutCuttingACharacter) {
    const std::string a = qvtext::sj("あ");
    std::string longText;
    // Gives 150 two-byte characters, 300 bytes. With the 28 bytes of fixed text before them the
    // message would be 328 bytes, well over the limit.
    while (longText.size() < 300)
        longText += a;
    const std::string format = qvtext::sj("ファイルオープンできません。%s");
    printMessage(0, format.c_str(), longText.c_str());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const std::string& shown = recorder.boxes[0].text;
    EXPECT_LE(shown.size(), 255u);
    // The limit of 255 is odd and each character takes two bytes, so the longest clean cut is at
    // 254.
    EXPECT_GE(shown.size(), 254u);
    EXPECT_EQ(shown.size() % 2, 0u); // only whole two-byte characters
    // The last two bytes of the format are "%s", so they are left out when the fixed beginning is
    // compared.
    EXPECT_EQ(shown.compare(0, format.size() - 2, format, 0, format.size() - 2), 0);
}

// ---- Start and end
// -----------------------------------------------------------------------------------

class EngineStart : public ::testing::Test {
protected:
    void TearDown() override {
        // Injection is switched off first, since a failed assertion may leave a test with it still
        // armed. Terminating then empties the tables for whichever test runs next.
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }
    BoxRecorder recorder;
};

namespace {

// Describes the scene straight after a successful Qvi_Initialize, and is used after a first start,
// a repeated start and a start following a failure. An ASSERT in here leaves this helper but not
// the calling test.
void expectFreshScene() {
    EXPECT_TRUE(engineInitialized());
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(partsTable().capacity(), 20);
    EXPECT_EQ(partsTable().step(), 5);
    // The root part sits in slot 0 and is the current one, while the last parts index and the
    // buffer root are still -1.
    ASSERT_TRUE(isPartsIndex(0));
    EXPECT_EQ(std::string(getParts(0)->name), qvtext::sj("ルート"));
    EXPECT_EQ(getLastPartsIndex(), -1);
    EXPECT_EQ(currentPartsIndex(), 0);
    EXPECT_EQ(bufferRoot(), -1);

    EXPECT_EQ(modelTable().capacity(), 20);
    EXPECT_EQ(modelTable().step(), 5);
    EXPECT_EQ(modelTable().firstEmpty(), 0);
    EXPECT_EQ(attributeTable().capacity(), 20);
    EXPECT_EQ(attributeTable().step(), 3);
    EXPECT_EQ(attributeTable().firstEmpty(), 0);

    EXPECT_EQ(colorTable().capacity(), 10);
    ASSERT_NE(colorTable().at(0), nullptr);
    EXPECT_EQ(std::string(colorTable().at(0)->name), qvtext::sj("デフォルト色"));
    // The default colour takes slot 0, so the first free slot is 1. The model and attribute tables
    // start without entries and report 0.
    EXPECT_EQ(colorTable().firstEmpty(), 1);
    EXPECT_EQ(currentColorIndex(), 0);

    EXPECT_EQ(viewIndex().viewpointSlots(), 5);
    EXPECT_EQ(viewIndex().currentViewSlots(), 1);
    EXPECT_EQ(viewIndex().leadSlots(), 2);
    ASSERT_NE(viewIndex().currentCamera(), nullptr);
    EXPECT_EQ(std::string(viewIndex().currentCamera()->name), qvtext::sj("現在の視点"));
    EXPECT_EQ(viewIndex().currentCamera()->index, 0);
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(viewIndex().viewpoint(n), nullptr);

    EXPECT_EQ(lightIndex().capacity(), 3);
    ASSERT_NE(lightIndex().light(0), nullptr);
    EXPECT_EQ(std::string(lightIndex().light(0)->name), qvtext::sj("デフォルト光源"));
    // The default light exists but is switched off, and no light is current.
    EXPECT_EQ(lightIndex().light(0)->on, 0);
    EXPECT_EQ(lightIndex().light(1), nullptr);
    EXPECT_EQ(lightIndex().currentLight(), -1);

    EXPECT_EQ(imageTable().capacity(), 5);
    EXPECT_EQ(imageTable().firstEmpty(), 0);
    EXPECT_EQ(textureTable().capacity(), 5);
    EXPECT_EQ(textureTable().firstEmpty(), 0);

    EXPECT_EQ(drawInfo().drawEnabled, 1);
    for (const GuideList& list : drawInfo().guides)
        EXPECT_EQ(list.count, 0);
}

} // namespace

TEST_F(EngineStart, InitializeTwiceGivesAFreshScene) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    expectFreshScene();
    // Together with the root these are 23 parts, more than the 20 slots of a new table. Seeing
    // capacity 20 again after the second start shows that the table was rebuilt and not merely
    // emptied.
    for (int i = 0; i < 22; ++i)
        createParts();
    createModel();
    setCurrentPartsIndex(5);
    setBufferRoot(3);
    colorTable().create(kColorTableStep);
    drawInfo().gridInterval = 10.0f;
    ASSERT_EQ(Qvi_Initialize(), 0);
    expectFreshScene();
    EXPECT_EQ(drawInfo().gridInterval, 50.0f);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(EngineStart, TerminateFreesEveryTable) {
    ASSERT_EQ(Qvi_Initialize(), 0);
    // Leaves a nonzero last error behind, so the 0 expected below must come from Qvi_Terminate.
    setEngineError(-1812);
    EXPECT_EQ(Qvi_Terminate(), 0);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_FALSE(engineInitialized());
    EXPECT_EQ(partsTable().capacity(), 0);
    EXPECT_EQ(modelTable().capacity(), 0);
    EXPECT_EQ(attributeTable().capacity(), 0);
    EXPECT_EQ(colorTable().capacity(), 0);
    EXPECT_EQ(viewIndex().currentCamera(), nullptr);
    EXPECT_EQ(viewIndex().leadSlots(), 0);
    EXPECT_EQ(lightIndex().capacity(), 0);
    EXPECT_EQ(imageTable().capacity(), 0);
    EXPECT_EQ(textureTable().capacity(), 0);
    EXPECT_EQ(bufferRoot(), -1);
}

// Whichever allocation of the start runs out of memory, the engine reports -16 once for the start,
// frees every table again and stays uninitialised; the next start succeeds and clears the error.
TEST_F(EngineStart, OutOfMemoryAtStartFreesEverythingAndTheNextStartSucceeds) {
    // The number of allocations allowed to succeed before one fails. Round 0 fails the first
    // allocation, round 1 the second, and so on until a start gets through without reaching the
    // failing one.
    int32_t failing = 0;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        recorder.boxes.clear();
        qvtable::failAllocationAfter(failing);
        const int32_t result = Qvi_Initialize();
        // Switched off straight after the call, so that neither the checks nor the recovering
        // start below can run into the injected failure.
        qvtable::failAllocationAfter(-1);
        if (result == 0)
            break;
        // Stops the loop if the start keeps failing for a reason other than the injected one.
        ASSERT_LT(failing, 200);
        EXPECT_EQ(result, kErrMemory);
        EXPECT_EQ(engineLastError(), kErrMemory);
        EXPECT_FALSE(engineInitialized());
        EXPECT_EQ(partsTable().capacity(), 0);
        EXPECT_EQ(colorTable().capacity(), 0);
        EXPECT_EQ(lightIndex().capacity(), 0);
        EXPECT_EQ(viewIndex().currentCamera(), nullptr);
        ASSERT_FALSE(recorder.boxes.empty());
        EXPECT_EQ(recorder.boxes.back().text, qvtext::sj("メモリが不足しています。"));

        // No Qvi_Terminate follows this start, so from the second round on the failing start runs
        // over a live scene. The zero capacities checked above therefore also cover the release of
        // the previous scene's tables.
        ASSERT_EQ(Qvi_Initialize(), 0);
        expectFreshScene();
    }
    EXPECT_GT(failing, 20); // every table made at least one allocation
}

TEST_F(EngineStart, FailingThenSucceedingCallLeavesNoError) {
    // Injection is not switched off before the later start that must succeed, so the test relies
    // on the failure being used up by the first start.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(Qvi_Initialize(), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    // This call works although the engine did not start, and its success resets the last error. An
    // error code must therefore be read before the next engine call.
    EXPECT_EQ(Qvi_GetGraphicLibrary(), 1);
    EXPECT_EQ(engineLastError(), 0);
    // Puts an error back, because the previous call cleared it and Qvi_Initialize has to be seen
    // clearing one itself.
    setEngineError(-2);
    EXPECT_EQ(Qvi_Initialize(), 0);
    EXPECT_EQ(engineLastError(), 0);
}

// ---- Drawing settings and units
// -------------------------------------------------------------------

TEST(DrawInfo, DefaultsResetTheSettingsButNotTheLastingOnes) {
    Qvc_DrawInfo& info = drawInfo();
    info.gridMode = 15;
    info.eyeHeight = 2.0f;
    info.viewFar[3] = 1.0f;
    info.handleControl = 0x111;
    info.wallHeight = 3.0f;
    // Both indexes are set through their own functions, yet setDefaults resets them too: the
    // colour to 0 and the part to -1. After a full start the current part is 0 instead, because
    // the root exists by then.
    setCurrentColorIndex(4);
    setCurrentPartsIndex(3);
    info.setDefaults();
    EXPECT_EQ(info.drawEnabled, 1);
    EXPECT_EQ(info.gridMode, 7);
    EXPECT_EQ(info.eyeHeight, 1.5f);
    EXPECT_EQ(info.viewNear[3], 0.085f);
    EXPECT_EQ(info.viewFar[3], 42.5f);
    // The colour is checked byte by byte: 128 in the lowest byte, 255 in the third and 0 in the
    // top one. The other background colour has 0xFF in its top byte.
    EXPECT_EQ(info.perspectiveBackColor & 0xFF, 128u);
    EXPECT_EQ((info.perspectiveBackColor >> 16) & 0xFF, 255u);
    EXPECT_EQ(info.perspectiveBackColor >> 24, 0u);
    EXPECT_EQ(info.orthoBackColor, 0xFFA0A0A0u);
    EXPECT_EQ(currentColorIndex(), 0);
    EXPECT_EQ(currentPartsIndex(), -1);
    EXPECT_EQ(info.handleControl, 0x111u); // not a default
    EXPECT_EQ(info.wallHeight, 3.0f);
    // setDefaults leaves these two fields alone, so the test has to set them itself before other
    // tests use the same shared object.
    info.handleControl = 0x777;
    info.wallHeight = -1.0f;
}

TEST(DrawInfo, ClearGuidesFreesEntriesAndKeepsCapacity) {
    Qvc_DrawInfo& info = drawInfo();
    GuideList& x = info.guides[0];
    x.capacity = 3;
    // The list owns both the pointer array and each float, so all of them come from new. The gap
    // in slot 1 means that count, 2, is lower than the highest used position plus one, 3.
    x.entries = new float* [3] { new float(1.5f), nullptr, new float(2.5f) };
    x.count = 2;
    EXPECT_EQ(info.guideX(0), 1.5f);
    EXPECT_EQ(info.guideX(2), 2.5f);
    // Clearing has to go through all 3 slots of the capacity. Stopping at count would miss the
    // value 2.5 in slot 2. The array itself stays in place for reuse.
    info.clearGuides();
    EXPECT_EQ(x.count, 0);
    EXPECT_EQ(x.capacity, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(x.entries[i], nullptr);
}

TEST(Units, FactorsTurnLengthsIntoTheCurrentUnit) {
    Qvc_DrawInfo& info = drawInfo();
    // The factor multiplies a length in the given unit to express it in the current one. With
    // centimetres current, a length of 2 in unit 2 becomes 2 * 100 = 200. Unit numbers outside the
    // table, such as 7 and -1, leave a length unchanged with factor 1.
    info.lengthUnit = 1; // cm
    EXPECT_EQ(currentLengthUnit(), 1);
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(2), 100.0f);
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(0), 0.1f);
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(4), 30.3f);
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(7), 1.0f);
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(-1), 1.0f);
    info.lengthUnit = 3; // inch
    EXPECT_FLOAT_EQ(lengthFactorToCurrent(1), 1.0f / 2.54f);
    // The unit lives in the shared drawing settings, so it is set to 0 for the tests that follow.
    info.lengthUnit = 0;
}

// ---- Records
// ---------------------------------------------------------------------------------------

TEST(Records, DefaultNamesFollowTheOwnIndex) {
    Qvc_Parts parts;
    // The index must be set before setName(nullptr), because the default name is put together from
    // it at that moment. Changing ownIndex later does not appear in this test as renaming the
    // part.
    parts.ownIndex = 7;
    parts.setName(nullptr);
    EXPECT_EQ(std::string(parts.name), qvtext::sj("パーツ階層 7"));
    parts.setName(std::string(40, 'p').c_str());
    // A part and a light keep 30 characters of a longer name, whereas a colour keeps 31.
    EXPECT_EQ(std::strlen(parts.name), 30u);

    Qvc_Model model;
    model.ownIndex = 3;
    model.setName(nullptr);
    EXPECT_EQ(std::string(model.name), qvtext::sj("インスタンスグループ 3"));

    Qvc_Color colour;
    // The names of a colour and a light are there right after construction and carry no index,
    // unlike the numbered defaults above.
    EXPECT_STREQ(colour.name, "color");
    colour.setName(std::string(40, 'c').c_str());
    EXPECT_EQ(std::strlen(colour.name), 31u);

    Qvc_Light light;
    EXPECT_STREQ(light.name, "Light");
    light.setName(std::string(40, 'l').c_str());
    EXPECT_EQ(std::strlen(light.name), 30u);
}

// The location is derived from the direction by negating x and z and keeping y. A direction of (1,
// 2, 3) would give the location (-1, 2, -3). The index and the slot both start at -1.
TEST(Records, LightDefaultsStandOppositeTheDirectionInXAndZ) {
    Qvc_Light light;
    EXPECT_EQ(light.index, -1);
    EXPECT_FLOAT_EQ(light.location[0], -light.direction[0]);
    EXPECT_FLOAT_EQ(light.location[1], light.direction[1]);
    EXPECT_FLOAT_EQ(light.location[2], -light.direction[2]);
    EXPECT_EQ(light.slot, -1);
    EXPECT_EQ(light.kind, 0);
}
