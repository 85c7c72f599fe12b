/*
 * Runs the registry layer against the qvreg registry, mostly on a key named "TestKey" under the
 * user root. The fixture selects product 7019 and the user root before each test and removes that
 * key afterwards, so tests can rely on starting without it. They follow a key through its life,
 * from opening and writing to reading back, enumerating and deleting, and also check the row
 * selection, the root clamping and the refusal to write under the machine root.
 */
#include "productregistry/productregistry.h"

#include "registry/registry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every test works on the user root of the first edition's product and leaves the layer as it
// found it at load time (row 4, root 0).
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        regSetProductCode(7019);
        regSetDefaultRoot(1);
    }
    // A test may have moved the row or the root, so both are set again before the delete;
    // otherwise it would aim at another path. The delete's result is ignored because many tests
    // make no key.
    void TearDown() override {
        regSetProductCode(7019);
        regSetDefaultRoot(1);
        regDeleteKey("TestKey");
        regSetDefaultRoot(0);
    }
};

} // namespace

TEST_F(RegistryTest, ProductCodesSelectTheirRows) {
    struct Case {
        int32_t code;
        int32_t result;
        int32_t row;
        const char* product;
    };
    // The order matters for the unknown codes: row 5 is current when 1234 comes, so row 0
    // afterwards shows that the selection was reset and not kept.
    const Case cases[] = {
        {6604, 0, 0, "Tolvane"},  {6702, 0, 1, "Marlowen2"},   {6801, 0, 2, "Brambury"},
        {6903, 0, 3, "Corvatel"}, {7019, 0, 4, "Tolvane PRO"}, {7115, 0, 5, "Marlowen PRO"},
        {1234, 1, 0, "Tolvane"},  {0, 1, 0, "Tolvane"},        {-7115, 1, 0, "Tolvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(regSetProductCode(c.code), c.result);
        EXPECT_EQ(regGetProductIndex(), c.row);
        EXPECT_STREQ(productRow(regGetProductIndex()).product, c.product);
    }
}

TEST_F(RegistryTest, ProductRowsCarryTheVersionOfTheFileHeaders) {
    const char* versions[kProductRowCount] = {"1.51", "2.00", "1.00", "1.01", "1.02", "1.02"};
    for (int32_t row = 0; row < kProductRowCount; ++row)
        EXPECT_STREQ(productRow(row).version, versions[row]);
    // Row 9 lies outside the six rows and falls back to row 0.
    EXPECT_STREQ(productRow(9).product, "Tolvane");
}

TEST_F(RegistryTest, DefaultRootIsClamped) {
    const std::pair<int32_t, int32_t> cases[] = {{5, 1}, {-3, 0}, {0, 0}, {1, 1}, {2, 1}};
    for (auto [given, stored] : cases) {
        regSetDefaultRoot(given);
        EXPECT_EQ(regGetDefaultRoot(), stored) << given;
    }
}

TEST_F(RegistryTest, KeyPathsNameCompanyAndProduct) {
    EXPECT_EQ(regGetSubKey(), "SoftWare\\Pellinor\\Tolvane PRO");
    regSetProductCode(7115);
    EXPECT_EQ(regGetSubKey(), "SoftWare\\Ostrada\\Marlowen PRO");
    // Row 5 is current here, yet the path is that of row 1: regKeyPath goes by its argument alone.
    EXPECT_EQ(regKeyPath(1, "Toolbar"), "SoftWare\\Ostrada\\Marlowen2\\Toolbar");
    EXPECT_EQ(regKeyPath(0, ""), "SoftWare\\Pellinor\\Tolvane");
}

TEST_F(RegistryTest, KeysAreCreatedCheckedAndDeleted) {
    EXPECT_EQ(regCheckKey("TestKey"), 1);
    const RegKey key = regOpenKey("TestKey");
    ASSERT_NE(key, 0u);
    EXPECT_EQ(regCloseKey(key), 0);
    EXPECT_EQ(regCheckKey("TestKey"), 0);
    EXPECT_EQ(regCheckKey("TESTKEY"), 0); // names compare without regard to case
    // Row 5 has another company and product in its path, so the key made under row 4 is not found
    // there.
    EXPECT_EQ(regCheckKeyOfRow(5, "TestKey"), 1);
    EXPECT_EQ(regDeleteKey("TestKey"), 0);
    EXPECT_EQ(regCheckKey("TestKey"), 1);
    EXPECT_EQ(regDeleteKey("TestKey"), 1);
}

TEST_F(RegistryTest, RowFormsWorkOnTheirOwnRow) {
    const RegKey key = regOpenKeyOfRow(2, "TestKey");
    ASSERT_NE(key, 0u);
    regCloseKey(key);
    EXPECT_EQ(regCheckKeyOfRow(2, "TestKey"), 0);
    EXPECT_EQ(regCheckKey("TestKey"), 1); // the current row is 4
    // The fixture cleans up under row 4 only, so this key has to be deleted here or it would stay
    // behind for later runs.
    EXPECT_EQ(regDeleteKeyOfRow(2, "TestKey"), 0);
    EXPECT_EQ(regCheckKeyOfRow(2, "TestKey"), 1);
}

TEST_F(RegistryTest, MachineRootIsReadOnly) {
    regSetDefaultRoot(0);
    ASSERT_EQ(regCheckKey("Directories"), 0); // the staged machine root names the program folder
    const RegKey key = regOpenKey("Directories");
    ASSERT_NE(key, 0u);
    std::string folder;
    EXPECT_EQ(regGetValueString(key, "ProgramDir", &folder), 0);
    EXPECT_FALSE(folder.empty());
    // The handle was opened for reading only, and the setters pass the registry's own code on
    // instead of folding it to 1.
    EXPECT_EQ(regSetValueLong(key, "Try", 1), qvreg::ACCESS_DENIED);
    EXPECT_EQ(regSetValueString(key, "Try", "x"), qvreg::ACCESS_DENIED);
    regCloseKey(key);
    EXPECT_EQ(regOpenKey("NoSuchKeyOnTheMachine"), 0u); // cannot be created there
}

TEST_F(RegistryTest, LongValuesRoundTrip) {
    const RegKey key = regOpenKey("TestKey");
    ASSERT_NE(key, 0u);
    // A negative number checks that the sign survives the unsigned 32-bit storage: -42 has the
    // bits of 4294967254.
    EXPECT_EQ(regSetValueLong(key, "Count", -42), 0);
    int32_t value = 0;
    EXPECT_EQ(regGetValueLong(key, "Count", &value), 0);
    EXPECT_EQ(value, -42);
    value = 7;
    EXPECT_NE(regGetValueLong(key, "Missing", &value), 0);
    EXPECT_EQ(regCheckValue(key, "Count"), 0);
    EXPECT_EQ(regCheckValue(key, "Missing"), 1);
    regCloseKey(key);
}

// Values longer than the 256 bytes an older reader allowed arrive whole.
TEST_F(RegistryTest, StringValuesOfAnyLengthArriveWhole) {
    const RegKey key = regOpenKey("TestKey");
    ASSERT_NE(key, 0u);
    // Length 0 covers a value without data, and 255 to 257 lie on both sides of the 256-byte
    // limit.
    for (std::size_t length : {0u, 1u, 255u, 256u, 257u, 5000u}) {
        SCOPED_TRACE(length);
        std::string text(length, 'a');
        // A repeating alphabet instead of one letter, so that shifted or repeated pieces show up
        // as well as a wrong length; index 26 is 'a' again.
        for (std::size_t i = 0; i < length; ++i)
            text[i] = char('a' + i % 26);
        ASSERT_EQ(regSetValueString(key, "Text", text.c_str()), 0);
        std::string read = "unchanged";
        EXPECT_EQ(regGetValueString(key, "Text", &read), 0);
        EXPECT_EQ(read, text);
    }
    // Null still creates the value, with 0 bytes, so reading it succeeds and replaces "x" with an
    // empty string. A missing value fails and leaves the string alone.
    EXPECT_EQ(regSetValueString(key, "Absent", nullptr), 0);
    std::string read = "x";
    EXPECT_EQ(regGetValueString(key, "Absent", &read), 0);
    EXPECT_EQ(read, "");
    read = "kept";
    EXPECT_NE(regGetValueString(key, "Missing", &read), 0);
    EXPECT_EQ(read, "kept");
    regCloseKey(key);
}

TEST_F(RegistryTest, ValuesAreDeleted) {
    const RegKey key = regOpenKey("TestKey");
    regSetValueLong(key, "Gone", 1);
    EXPECT_EQ(regDeleteValue(key, "Gone"), 0);
    EXPECT_EQ(regCheckValue(key, "Gone"), 1);
    EXPECT_EQ(regDeleteValue(key, "Gone"), 1);
    regCloseKey(key);
}

TEST_F(RegistryTest, SubkeysAreEnumeratedByPosition) {
    const std::string longName(120, 'k');
    for (const std::string& sub : {std::string("First"), std::string("Second"), longName}) {
        // One call creates the nested path, including "TestKey" itself the first time.
        const RegKey k = regOpenKey(("TestKey\\" + sub).c_str());
        ASSERT_NE(k, 0u);
        regCloseKey(k);
    }
    const RegKey key = regOpenKey("TestKey");
    std::string name;
    EXPECT_EQ(regEnumKey(key, 0, &name), 0);
    EXPECT_EQ(name, "First");
    EXPECT_EQ(regEnumKey(key, 1, &name), 0);
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(regEnumKey(key, 2, &name), 0);
    EXPECT_EQ(name, longName);
    name = "kept";
    // Three subkeys fill positions 0 to 2, so 3 is the first one past the end; -1 is turned down
    // before the registry is asked. Neither touches the name.
    EXPECT_EQ(regEnumKey(key, 3, &name), 1);
    EXPECT_EQ(regEnumKey(key, -1, &name), 1);
    EXPECT_EQ(name, "kept");
    regCloseKey(key);
}

// Names and data longer than the 63 and 255 bytes an older reader allowed arrive whole.
TEST_F(RegistryTest, ValuesAreEnumeratedWithNameAndData) {
    const RegKey key = regOpenKey("TestKey");
    const std::string longName(100, 'n');
    const std::string longData(3000, 'd');
    regSetValueString(key, "Short", "data");
    regSetValueString(key, longName.c_str(), longData.c_str());
    std::string name;
    std::string data;
    EXPECT_EQ(regEnumValue(key, 0, &name, &data), 0);
    EXPECT_EQ(name, "Short");
    EXPECT_EQ(data, "data");
    EXPECT_EQ(regEnumValue(key, 1, &name, &data), 0);
    EXPECT_EQ(name, longName);
    EXPECT_EQ(data, longData);
    EXPECT_EQ(regEnumValue(key, 2, &name, &data), 1);
    regCloseKey(key);
}

TEST_F(RegistryTest, DefaultToolbarIsWrittenOnlyIntoANewKey) {
    const int32_t layout[3] = {1, -1, 2};
    // Makes sure the key is absent, since the layout is written only when the call creates it.
    regDeleteKey("TestKey");
    EXPECT_EQ(regSetDefaultToolbar("TestKey", layout, 3), 0);
    RegKey key = regOpenKey("TestKey");
    uint32_t type = 0;
    int32_t read[3] = {};
    uint32_t size = sizeof read;
    // Read through qvreg directly, because the layer has no function that returns binary data
    // whole: regEnumValue would cut it at the first zero byte.
    ASSERT_EQ(qvreg::queryValue(key, "True", &type, read, &size), 0);
    EXPECT_EQ(type, qvreg::REG_BINARY);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(read[1], -1);
    const int32_t changed[1] = {99};
    // Stands for a layout changed later. It is shorter than the default, so the size of 4 after
    // the second call proves that the 12 default bytes were not written again.
    qvreg::setValue(key, "True", qvreg::REG_BINARY, changed, 4);
    regCloseKey(key);
    EXPECT_EQ(regSetDefaultToolbar("TestKey", layout, 3), 0);
    key = regOpenKey("TestKey");
    // The query uses size both ways, as the room in the buffer and as the bytes found, so it is
    // set again before each call.
    size = sizeof read;
    ASSERT_EQ(qvreg::queryValue(key, "True", &type, read, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(read[0], 99);
    regCloseKey(key);
}
