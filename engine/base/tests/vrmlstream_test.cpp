/*
 * Writes small worlds through the VRML stream into a temporary directory and compares the files
 * byte for byte. Where a test reads a file back, the stream lives in an inner block, so its
 * destructor closes the file before readText opens it. The indentation switch is shared by the
 * whole engine, so the tests that depend on it set it through a guard object that restores it.
 */
#include "base/vrmlstream.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The engine-wide indentation switch for one test.
class ScopedIndentSwitch {
public:
    // The initializer reads the old value before the body sets the new one; the other order would
    // save the new value and restore nothing.
    explicit ScopedIndentSwitch(int32_t on) : old_(vrmlIndentSwitch()) { setVrmlIndentSwitch(on); }
    ~ScopedIndentSwitch() { setVrmlIndentSwitch(old_); }

private:
    int32_t old_;
};

} // namespace

TEST(VrmlStream, CarriesItsNumberAndDepth) {
    qvtest::TempDir dir;
    const std::string path = dir.file("main.wrl");
    Qvc_VrmlStream main(path.c_str(), "w");
    ASSERT_TRUE(main.isOpen());
    EXPECT_EQ(main.number(), 0);
    EXPECT_EQ(main.depth(), 0);

    Qvc_VrmlStream inline1(dir.file("inline.wrl").c_str(), "w", 3);
    EXPECT_EQ(inline1.number(), 3);

    main.raiseDepth();
    main.raiseDepth();
    EXPECT_EQ(main.depth(), 2);
    // Three lowers follow two raises: the depth goes 2, 1, 0 and then stays at 0, so a surplus
    // close cannot make it negative.
    main.lowerDepth();
    main.lowerDepth();
    main.lowerDepth();
    EXPECT_EQ(main.depth(), 0);

    // The folder "missing" was never created, so the open fails; the constructor still returns and
    // isOpen() tells.
    Qvc_VrmlStream nowhere(dir.file("missing/x.wrl").c_str(), "w");
    EXPECT_FALSE(nowhere.isOpen());
}

TEST(VrmlStream, SetIndentTextKeepsACopy) {
    qvtest::TempDir dir;
    Qvc_VrmlStream stream(dir.file("a.wrl").c_str(), "w");
    std::string text = "  ";
    // The result counts the terminator, so two spaces give 3.
    EXPECT_EQ(stream.setIndentText(text.c_str()), 3);
    text[0] = 'x';
    EXPECT_STREQ(stream.indentText(), "  ");
    // An empty text counts as set (1, and a pointer to ""), while null removes the text (0, and a
    // null pointer).
    EXPECT_EQ(stream.setIndentText(""), 1);
    EXPECT_STREQ(stream.indentText(), "");
    EXPECT_EQ(stream.setIndentText(nullptr), 0);
    EXPECT_EQ(stream.indentText(), nullptr);
}

TEST(VrmlStream, LinesAreIndentedOnlyWithTextAndSwitch) {
    struct Case {
        int32_t indentSwitch;
        const char* indentText;
        const char* expected;
    };
    // Depth 2 times a text of two spaces gives the four spaces of the first case.
    const Case cases[] = {
        {1, "  ", "    Shape {\n"},
        {0, "  ", "Shape {\n"},
        {1, nullptr, "Shape {\n"},
        {2, "  ", "Shape {\n"}, // only 1 switches indentation on
    };
    qvtest::TempDir dir;
    const std::string path = dir.file("lines.wrl");
    for (const Case& c : cases) {
        ScopedIndentSwitch on(c.indentSwitch);
        {
            Qvc_VrmlStream stream(path.c_str(), "w");
            if (c.indentText)
                stream.setIndentText(c.indentText);
            stream.raiseDepth();
            stream.raiseDepth();
            EXPECT_EQ(stream.writeLine("Shape {\n"), 0);
        }
        EXPECT_EQ(qvtest::readText(path), c.expected) << c.indentSwitch;
    }
}

TEST(VrmlStream, WriteLineAtRaisesTheDepthOrContinuesALine) {
    qvtest::TempDir dir;
    const std::string path = dir.file("at.wrl");
    for (int32_t indentSwitch : {1, 0}) {
        ScopedIndentSwitch on(indentSwitch);
        {
            Qvc_VrmlStream stream(path.c_str(), "w");
            stream.setIndentText("-");
            stream.raiseDepth();
            stream.raiseDepth();
            // The depth goes from 2 to 3 before the indent is written, hence three dashes.
            EXPECT_EQ(stream.writeLineAt(1, "a "), 0);
            EXPECT_EQ(stream.depth(), 3);
            EXPECT_EQ(stream.writeLineAt(-1, "b\n"), 0); // a line already begun goes on
            EXPECT_EQ(stream.depth(), 3);
            EXPECT_EQ(stream.writeLineAt(0, "c\n"), 0);
            EXPECT_EQ(stream.depth(), 3);
            // A negative delta of whatever size leaves the depth alone and writes no indent, so
            // "d" starts bare even on a new line.
            EXPECT_EQ(stream.writeLineAt(-5, "d\n"), 0);
            EXPECT_EQ(stream.depth(), 3);
        }
        EXPECT_EQ(qvtest::readText(path), indentSwitch ? "---a b\n---c\nd\n" : "a b\nc\nd\n");
    }
}

TEST(VrmlStream, AppendModeKeepsWhatTheFileHeld) {
    qvtest::TempDir dir;
    const std::string path = dir.file("append.wrl");
    {
        Qvc_VrmlStream stream(path.c_str(), "w");
        stream.writeLine("#VRML V2.0 utf8\n");
    }
    {
        Qvc_VrmlStream stream(path.c_str(), "a", 1);
        stream.writeLine("Group {\n");
    }
    EXPECT_EQ(qvtest::readText(path), "#VRML V2.0 utf8\nGroup {\n");
}
