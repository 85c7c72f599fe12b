// The settings convention: a missing value is written with its default, then read.
#include "modellertest.h"

#include "settings/regsettings.h"

#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Checks the helpers that read a registry value and, where it is missing, first store the default
// they are given. The tests open a key through RegKeyHandle, read through Qvb_GetRegLong or
// getRegText, and where needed look at the stored value by another way, which tells a written
// default from one merely returned. Apart from the read-only case they work in the user root's
// "Environment" key, which is deleted after each test so that no probe value reaches the next.
class RegSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Qvi_RegSetProductCode(currentEdition().productCode);
        Qvi_RegSetDefaultRoot(1);
    }
    void TearDown() override {
        EngineString key{std::string_view("Environment")};
        // Selected again because a failed ASSERT in the read-only test returns before that test's
        // own reset, and the deletion would then be aimed at the machine root.
        Qvi_RegSetDefaultRoot(1);
        Qvi_RegDeleteKey(key.ref());
    }
};

} // namespace

TEST_F(RegSettings, MissingValueIsCreatedWithItsDefaultOnTheFirstRead) {
    int32_t value = -1;
    {
        RegKeyHandle key("Environment");
        ASSERT_NE(key.handle(), 0);
        EXPECT_EQ(Qvb_GetRegLong(key.handle(), "ProbeCount", value, 10), 0);
    }
    EXPECT_EQ(value, 10);
    // Read back through the engine, and as the user root's file holds it.
    int32_t stored = 0;
    ASSERT_TRUE(readLong(1, "Environment", "ProbeCount", &stored));
    EXPECT_EQ(stored, 10);
    const std::string file = qvtest::readText(userRootFile());
    // A number is stored as eight hexadecimal digits, so 10 appears as 0000000a.
    EXPECT_NE(file.find("\"ProbeCount\"=dword:0000000a"), std::string::npos) << file;
}

// A stored 0 must not be taken for a missing value: the variable goes from 7 to 0, not to the
// default 10.
TEST_F(RegSettings, PresentValueIsReadAndItsDefaultNotWritten) {
    RegKeyHandle key("Environment");
    EngineString name{std::string_view("ProbeZero")};
    ASSERT_EQ(Qvi_RegSetValueLong(key.handle(), name.ref(), 0), 0);
    int32_t value = 7;
    EXPECT_EQ(Qvb_GetRegLong(key.handle(), "ProbeZero", value, 10), 0);
    EXPECT_EQ(value, 0);
    int32_t stored = -1;
    ASSERT_TRUE(readLong(1, "Environment", "ProbeZero", &stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(RegSettings, TwoReadsOfAMissingValueWriteItOnce) {
    RegKeyHandle key("Environment");
    int32_t value = 0;
    ASSERT_EQ(Qvb_GetRegLong(key.handle(), "ProbeOnce", value, 10), 0);
    // A change between the reads shows that the second read did not write the default again.
    EngineString name{std::string_view("ProbeOnce")};
    ASSERT_EQ(Qvi_RegSetValueLong(key.handle(), name.ref(), 5), 0);
    EXPECT_EQ(Qvb_GetRegLong(key.handle(), "ProbeOnce", value, 10), 0);
    EXPECT_EQ(value, 5);
}

TEST_F(RegSettings, ReadOnlyMachineRootAnswersTheRegistryCodeAndKeepsTheVariable) {
    Qvi_RegSetDefaultRoot(0);
    RegKeyHandle key("Directories"); // present in the staged machine root, read only
    ASSERT_NE(key.handle(), 0);
    int32_t value = 33;
    // The default cannot be stored in this root, so the call reports an error and the variable
    // keeps its 33 instead of taking the 10.
    EXPECT_NE(Qvb_GetRegLong(key.handle(), "NoSuchValue", value, 10), 0);
    EXPECT_EQ(value, 33);
    QString text = QStringLiteral("kept");
    EXPECT_NE(getRegText(key.handle(), "NoSuchText", text, QStringLiteral("x")), 0);
    EXPECT_EQ(text, QStringLiteral("kept"));
    Qvi_RegSetDefaultRoot(1);
}

TEST_F(RegSettings, TextValuesFollowTheSameStepsAndMayBeTrimmed) {
    RegKeyHandle key("Environment");
    QString text;
    EXPECT_EQ(getRegText(key.handle(), "ProbeText", text, QStringLiteral(" 1500 ")), 0);
    EXPECT_EQ(text, QStringLiteral(" 1500 "));
    EXPECT_EQ(readString(1, "Environment", "ProbeText"), QStringLiteral(" 1500 "));
    // The value exists by now, so the default "9" is ignored; the last argument asks for the
    // blanks to be cut from the text returned.
    EXPECT_EQ(getRegText(key.handle(), "ProbeText", text, QStringLiteral("9"), true), 0);
    EXPECT_EQ(text, QStringLiteral("1500"));
    // Japanese texts travel as CP932 and come back unchanged.
    const QString japanese = QStringLiteral("床／天井");
    EXPECT_EQ(getRegText(key.handle(), "ProbeName", text, japanese), 0);
    EXPECT_EQ(text, japanese);
    EXPECT_TRUE(hasRegValue(key.handle(), "ProbeName"));
    EXPECT_FALSE(hasRegValue(key.handle(), "ProbeMissing"));
}
