// Family 2800 as the modeller calls it through libvendra.so.
#include "vendra.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The code a write returns through a key opened on the machine root; MachineRootRefusesWrites
// expects exactly this value, not just a result other than 0.
constexpr int32_t kAccessDenied = 5;
// The literal needs the unsigned suffix and the cast because 0x80000001 does not fit a positive
// int32_t; as a signed number it is -2147483647.
constexpr int32_t kCurrentUser = int32_t(0x80000001u);

// A Basic string that frees itself.
class Basic {
public:
    Basic() = default;
    // Passes the byte count along with the data, so the length does not depend on a terminating
    // zero.
    explicit Basic(const std::string& s) : s_(qvAllocBasicString(s.data(), uint32_t(s.size()))) {}
    // Frees whatever the pointer holds at the end of the scope, including a string that a call
    // stored through ref(). An object that was never filled passes null here.
    ~Basic() { qvFreeBasicString(s_); }
    // Copying is ruled out because two objects would then free the same string.
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    // The calls take the address of the pointer, so they can replace the string and the destructor
    // frees the replacement.
    QvBasicString* ref() { return &s_; }
    // Reads null as "", so a test that must tell a null string from an empty one needs null() as
    // well.
    std::string text() const { return s_ ? std::string(s_, qvBasicStringLength(s_)) : ""; }
    bool null() const { return s_ == nullptr; }

private:
    QvBasicString s_ = nullptr;
};

// Runs each test with product code 7019 on the user root, and removes the keys the tests create
// there.
class RegistryApi : public ::testing::Test {
protected:
    void SetUp() override {
        Qvi_RegSetProductCode(7019);
        Qvi_RegSetDefaultRoot(1);
    }
    void TearDown() override {
        // The code and the root come first: a test may leave another product or the machine root
        // selected, and the deletions below must reach the keys under 7019 on the user root.
        Qvi_RegSetProductCode(7019);
        Qvi_RegSetDefaultRoot(1);
        for (const char* name : {"ApiKey", "Toolbar", "Toolbar2"}) {
            // The result is ignored, since most tests create just some of these keys.
            Basic key(name);
            Qvi_RegDeleteKey(key.ref());
        }
        Qvi_RegSetDefaultRoot(0);
    }
};

} // namespace

TEST_F(RegistryApi, ProductCodes) {
    EXPECT_EQ(Qvi_RegSetProductCode(7115), 0);
    Basic path;
    EXPECT_EQ(Qvi_RegGetSubKey(path.ref()), 0);
    EXPECT_EQ(path.text(), "SoftWare\\Ostrada\\Marlowen PRO");
    // An unknown code returns 1 but does not leave the path of 7115 in force; the next query gives
    // a different one.
    EXPECT_EQ(Qvi_RegSetProductCode(1234), 1);
    EXPECT_EQ(Qvi_RegGetSubKey(path.ref()), 0);
    EXPECT_EQ(path.text(), "SoftWare\\Pellinor\\Tolvane");
}

TEST_F(RegistryApi, DefaultRootIsClampedToTheTwoRoots) {
    Basic name("ApiKey");
    // Opening creates a missing key. ApiKey then exists on the user root and not on the machine
    // root, so Qvi_RegCheckKey shows which root is selected: 0 for found, 1 for absent.
    const int32_t key = Qvi_RegOpenKey(name.ref()); // on the user root
    ASSERT_NE(key, 0);
    Qvi_RegCloseKey(key);
    EXPECT_EQ(Qvi_RegSetDefaultRoot(5), 0); // user root
    EXPECT_EQ(Qvi_RegCheckKey(name.ref()), 0);
    EXPECT_EQ(Qvi_RegSetDefaultRoot(-3), 0); // machine root
    EXPECT_EQ(Qvi_RegCheckKey(name.ref()), 1);
}

TEST_F(RegistryApi, MachineRootRefusesWrites) {
    Qvi_RegSetDefaultRoot(0);
    Basic name("Directories");
    // Opening succeeds on the machine root and reading works below; it is the write that is
    // refused.
    const int32_t key = Qvi_RegOpenKey(name.ref());
    ASSERT_NE(key, 0);
    Basic value("Try");
    EXPECT_EQ(Qvi_RegSetValueLong(key, value.ref(), 1), kAccessDenied);
    Basic folder;
    Basic program("ProgramDir");
    EXPECT_EQ(Qvi_RegGetValueString(key, program.ref(), folder.ref()), 0);
    EXPECT_FALSE(folder.text().empty());
    EXPECT_EQ(Qvi_RegCloseKey(key), 0);
}

TEST_F(RegistryApi, GetKeyIsAlwaysTheCurrentUser) {
    EXPECT_EQ(Qvi_RegGetKey(), kCurrentUser);
    // The fixture selected root 1, so this switch shows that the result does not follow the
    // default root.
    Qvi_RegSetDefaultRoot(0);
    EXPECT_EQ(Qvi_RegGetKey(), kCurrentUser);
}

TEST_F(RegistryApi, ValuesRoundTrip) {
    Basic name("ApiKey");
    const int32_t key = Qvi_RegOpenKey(name.ref());
    ASSERT_NE(key, 0);
    Basic count("Count");
    EXPECT_EQ(Qvi_RegSetValueLong(key, count.ref(), 123), 0);
    int32_t value = 0;
    EXPECT_EQ(Qvi_RegGetValueLong(key, count.ref(), &value), 0);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(Qvi_RegCheckValue(key, count.ref()), 0);

    // 4000 bytes, so that a read through a short fixed buffer would show up as a cut text.
    const std::string longText(4000, 'z');
    Basic textName("Text");
    Basic text(longText);
    EXPECT_EQ(Qvi_RegSetValueString(key, textName.ref(), text.ref()), 0);
    Basic read;
    EXPECT_EQ(Qvi_RegGetValueString(key, textName.ref(), read.ref()), 0);
    EXPECT_EQ(read.text(), longText);

    // A missing value: the result is not 0 and the string becomes empty.
    Basic missing("Missing");
    // The string still holds the 4000 bytes of the previous read, so finding it empty proves that
    // the failed call replaced it.
    EXPECT_NE(Qvi_RegGetValueString(key, missing.ref(), read.ref()), 0);
    EXPECT_FALSE(read.null());
    EXPECT_EQ(read.text(), "");
    EXPECT_EQ(Qvi_RegCheckValue(key, missing.ref()), 1);

    EXPECT_EQ(Qvi_RegDeleteValue(key, count.ref()), 0);
    // The value is already gone, so the second deletion reports 1.
    EXPECT_EQ(Qvi_RegDeleteValue(key, count.ref()), 1);
    EXPECT_EQ(Qvi_RegCloseKey(key), 0);
}

TEST_F(RegistryApi, Enumeration) {
    Basic sub("ApiKey\\Child");
    // Opening the nested path creates both levels. The handle is closed at once because just the
    // existence of Child matters.
    Qvi_RegCloseKey(Qvi_RegOpenKey(sub.ref()));
    Basic name("ApiKey");
    const int32_t key = Qvi_RegOpenKey(name.ref());
    Basic valueName("Colour");
    Basic valueText("blue");
    Qvi_RegSetValueString(key, valueName.ref(), valueText.ref());

    Basic child;
    EXPECT_EQ(Qvi_RegEnumKeyString(key, 0, child.ref()), 0);
    EXPECT_EQ(child.text(), "Child");
    // Index 1 is past the single child: the result is 1 and the string keeps its old text, unlike
    // a failed Qvi_RegGetValueString, which empties it.
    EXPECT_EQ(Qvi_RegEnumKeyString(key, 1, child.ref()), 1);
    EXPECT_EQ(child.text(), "Child");

    Basic foundName;
    Basic foundData;
    EXPECT_EQ(Qvi_RegEnumValueString(key, 0, foundName.ref(), foundData.ref()), 0);
    EXPECT_EQ(foundName.text(), "Colour");
    EXPECT_EQ(foundData.text(), "blue");
    EXPECT_EQ(Qvi_RegEnumValueString(key, 1, foundName.ref(), foundData.ref()), 1);
    Qvi_RegCloseKey(key);
    // Child still exists, so the deletion has to take subkeys along.
    EXPECT_EQ(Qvi_RegDeleteKey(name.ref()), 0);
    EXPECT_EQ(Qvi_RegCheckKey(name.ref()), 1);
}

TEST_F(RegistryApi, DefaultToolbarsLeaveAnExistingLayout) {
    struct Case {
        int32_t (*routine)(void);
        const char* key;
        uint32_t firstButton;
    };
    const Case cases[] = {{Qvi_RegSetDefaultToolbar, "Toolbar", 114},
                          {Qvi_RegSetWalkToolbar, "Toolbar2", 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.routine(), 0);
        Basic name(c.key);
        int32_t key = Qvi_RegOpenKey(name.ref());
        Basic valueName;
        Basic data;
        ASSERT_EQ(Qvi_RegEnumValueString(key, 0, valueName.ref(), data.ref()), 0);
        EXPECT_EQ(valueName.text(), "True");
        // 114 is stored as the bytes 72 00 00 00 (hex), so the text ends after one byte and reads
        // "r".
        EXPECT_EQ(data.text(), std::string(1, char(c.firstButton))); // the bytes up to the first 0
        Basic trueName("True");
        // Marks the layout as changed by the user: a second run of the routine must return 0 and
        // still leave 99 in place.
        Qvi_RegSetValueLong(key, trueName.ref(), 99);
        Qvi_RegCloseKey(key);

        EXPECT_EQ(c.routine(), 0);
        key = Qvi_RegOpenKey(name.ref());
        int32_t value = 0;
        EXPECT_EQ(Qvi_RegGetValueLong(key, trueName.ref(), &value), 0);
        EXPECT_EQ(value, 99);
        Qvi_RegCloseKey(key);
    }
}

TEST_F(RegistryApi, BinaryValuesRoundTripAndRefuseWhatDoesNotFit) {
    Qvi_RegSetDefaultToolbar();
    Basic name("Toolbar");
    const int32_t key = Qvi_RegOpenKey(name.ref());
    ASSERT_NE(key, 0);
    Basic trueName("True");
    int32_t layout[40] = {};
    // Holds the buffer size on entry, here 160 bytes, and the size of the stored value on return.
    int32_t length = int32_t(sizeof layout);
    ASSERT_EQ(Qvi_RegGetValueBinary(key, trueName.ref(), layout, &length), 0);
    // 128 bytes are 32 integers, which makes layout[31] the last one.
    EXPECT_EQ(length, 128);
    EXPECT_EQ(layout[0], 114);
    EXPECT_EQ(layout[3], -1);
    EXPECT_EQ(layout[31], 188);

    struct Case {
        int32_t bufferSize;
        int32_t result;
        int32_t lengthAfter;
    };
    // The zero in the middle shows that the length, not a terminator, decides how much is stored.
    const uint8_t bytes[6] = {1, 2, 0, 4, 5, 6};
    Basic other("Other");
    ASSERT_EQ(Qvi_RegSetValueBinary(key, other.ref(), bytes, 6), 0);
    // An exact and a larger buffer both succeed and report 6. With 5 bytes the call returns 1,
    // still reports the 6 bytes needed and leaves the buffer untouched.
    for (const Case& c : {Case{6, 0, 6}, Case{16, 0, 6}, Case{5, 1, 6}}) {
        SCOPED_TRACE(c.bufferSize);
        uint8_t read[16] = {};
        int32_t size = c.bufferSize;
        EXPECT_EQ(Qvi_RegGetValueBinary(key, other.ref(), read, &size), c.result);
        EXPECT_EQ(size, c.lengthAfter);
        if (c.result == 0)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 6),
                      std::string(reinterpret_cast<const char*>(bytes), 6));
        else
            EXPECT_EQ(read[0], 0);
    }
    // A value of another type is not binary data.
    Qvi_RegSetValueLong(key, other.ref(), 7);
    // 16 bytes would be ample, so the refusal comes from the type of the value and not from its
    // size.
    int32_t size = 16;
    uint8_t read[16] = {};
    EXPECT_EQ(Qvi_RegGetValueBinary(key, other.ref(), read, &size), 1);
    EXPECT_EQ(Qvi_RegSetValueBinary(key, other.ref(), bytes, -1), 1);
    Qvi_RegCloseKey(key);
}
