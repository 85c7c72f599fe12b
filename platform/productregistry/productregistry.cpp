/*
 * Builds registry paths from a product table and runs key and value operations on them through
 * qvreg. Two process-wide settings, the current row and the default root, decide where the key
 * functions work, so select both before opening, checking or deleting a key. The plain key forms
 * hand the current row to their OfRow forms, which take the path from regKeyPath. Value functions
 * work on an open handle and do not look at the settings again; whoever opened the handle closes
 * it with regCloseKey.
 */
#include "productregistry.h"

#include <cstring>
#include <vector>

// The product word of row 1 is a build setting: the registry library of the settings utility
// keeps its own word there, the engine and the terrain wizard this one.
#ifndef QV_REGISTRY_ROW1_PRODUCT
#define QV_REGISTRY_ROW1_PRODUCT "Marlowen2"
#endif

namespace {

// The position in the table is the row number that regGetProductIndex returns and the OfRow forms
// accept, so reordering the rows changes what callers reach.
constexpr ProductRow kProducts[kProductRowCount] = {
    {6604, "Pellinor", "Tolvane", "1.51"},     {6702, "Ostrada", QV_REGISTRY_ROW1_PRODUCT, "2.00"},
    {6801, "Ostrada", "Brambury", "1.00"},     {6903, "Pellinor", "Corvatel", "1.01"},
    {7019, "Pellinor", "Tolvane PRO", "1.02"}, {7115, "Ostrada", "Marlowen PRO", "1.02"},
};

// Row 4 is code 7019, in force until regSetProductCode is called.
int32_t gProductRow = 4;
int32_t gDefaultRoot = 0;

qvreg::Key rootKey(int32_t root) {
    return root == 0 ? qvreg::HKEY_LOCAL_MACHINE : qvreg::HKEY_CURRENT_USER;
}

// Has to agree with rootKey on which root is 0: the machine root is opened for reading only, so
// setting a value through such a handle is denied.
uint32_t rootAccess(int32_t root) {
    return root == 0 ? qvreg::KEY_READ : qvreg::KEY_ALL_ACCESS;
}

// A std::string must not be built from a null pointer, so a null name becomes the empty name.
std::string valueName(const char* name) {
    return name ? name : "";
}

// A string value's bytes up to the first zero byte (REG_SZ data carries its terminator).
std::string textOf(const uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    return std::string(bytes, strnlen(bytes, size));
}

} // namespace

// The extern declarations in the header give these const arrays external linkage and repeat their
// lengths, so a changed length has to be changed there too.
const int32_t kDefaultMainToolbar[32] = {114, 115, 116, -1,  118, 119, 120, 121, 122, 123, 124,
                                         125, 126, 127, 128, -1,  165, 166, -1,  148, -1,  172,
                                         175, 173, 174, -1,  177, 178, 180, 181, 184, 188};
const int32_t kDefaultWalkToolbar[31] = {101, -1,  159, 160, 161, 162, 163, -1,  165, 166, -1,
                                         172, 175, 173, 174, -1,  168, 169, -1,  177, 178, 180,
                                         181, 184, 182, 183, -1,  188, -1,  185, 186};

const ProductRow& productRow(int32_t row) {
    return kProducts[row >= 0 && row < kProductRowCount ? row : 0];
}

int32_t regSetProductCode(int32_t code) {
    for (int32_t row = 0; row < kProductRowCount; ++row) {
        if (kProducts[row].code == code) {
            gProductRow = row;
            return 0;
        }
    }
    // An unknown code does not keep the earlier selection: with row 5 current, 1234 selects row 0
    // and returns 1.
    gProductRow = 0;
    return 1;
}

int32_t regGetProductIndex() {
    return gProductRow;
}

void regSetDefaultRoot(int32_t root) {
    gDefaultRoot = root > 1 ? 1 : (root < 0 ? 0 : root);
}

int32_t regGetDefaultRoot() {
    return gDefaultRoot;
}

// A key name may itself hold backslashes and so reach a nested key. Row 1 with "Toolbar" gives
// "SoftWare\Ostrada\Marlowen2\Toolbar".
std::string regKeyPath(int32_t row, const char* keyName) {
    const ProductRow& p = productRow(row);
    std::string path = std::string("SoftWare\\") + p.company + "\\" + p.product;
    if (keyName && *keyName)
        path += std::string("\\") + keyName;
    return path;
}

RegKey regOpenKey(const char* keyName) {
    return regOpenKeyOfRow(gProductRow, keyName);
}

RegKey regOpenKeyOfRow(int32_t row, const char* keyName) {
    RegKey key = 0;
    if (qvreg::createKey(rootKey(gDefaultRoot), regKeyPath(row, keyName), rootAccess(gDefaultRoot),
                         &key) != qvreg::SUCCESS)
        return 0;
    return key;
}

int32_t regCheckKey(const char* keyName) {
    return regCheckKeyOfRow(gProductRow, keyName);
}

int32_t regCheckKeyOfRow(int32_t row, const char* keyName) {
    RegKey key = 0;
    // Opens instead of creating, so that asking about a key does not make it.
    if (qvreg::openKey(rootKey(gDefaultRoot), regKeyPath(row, keyName), qvreg::KEY_READ, &key) !=
        qvreg::SUCCESS)
        return 1;
    qvreg::closeKey(key);
    return 0;
}

int32_t regDeleteKey(const char* keyName) {
    return regDeleteKeyOfRow(gProductRow, keyName);
}

int32_t regDeleteKeyOfRow(int32_t row, const char* keyName) {
    // With a null or empty key name the path is that of the product key itself, and the delete is
    // aimed there.
    return qvreg::deleteKey(rootKey(gDefaultRoot), regKeyPath(row, keyName)) == qvreg::SUCCESS ? 0
                                                                                               : 1;
}

int32_t regCloseKey(RegKey key) {
    return qvreg::closeKey(key);
}

int32_t regSetValueLong(RegKey key, const char* name, int32_t value) {
    return qvreg::setValue(key, valueName(name), qvreg::REG_DWORD, &value, sizeof value);
}

int32_t regSetValueString(RegKey key, const char* name, const char* text) {
    const uint32_t size = text ? uint32_t(std::strlen(text)) : 0;
    return qvreg::setValue(key, valueName(name), qvreg::REG_SZ, text ? text : "", size);
}

int32_t regGetValueLong(RegKey key, const char* name, int32_t* value) {
    uint32_t type = 0;
    uint32_t size = sizeof(int32_t);
    // Read into a local first, so the caller's value changes only on success.
    int32_t read = 0;
    const int32_t result = qvreg::queryValue(key, valueName(name), &type, &read, &size);
    if (result == qvreg::SUCCESS && value)
        *value = read;
    return result;
}

// The size is asked first and the value read into a buffer of that size, so that a value of any
// length arrives whole; a value that grows between the two calls (another program writing it) is
// asked for again.
int32_t regGetValueString(RegKey key, const char* name, std::string* value) {
    const std::string n = valueName(name);
    int32_t result = qvreg::MORE_DATA;
    // Starting as MORE_DATA lets the loop run its first time. Only the second query can send it
    // round again, and after four attempts MORE_DATA itself is returned.
    for (int attempt = 0; attempt < 4 && result == qvreg::MORE_DATA; ++attempt) {
        uint32_t type = 0;
        uint32_t size = 0;
        result = qvreg::queryValue(key, n, &type, nullptr, &size);
        if (result != qvreg::SUCCESS)
            return result;
        // The extra byte keeps the pointer non-null for a value of 0 bytes, as a null buffer is
        // how the size is asked. It is not counted in the size passed on.
        std::vector<uint8_t> data(std::size_t(size) + 1, 0);
        result = qvreg::queryValue(key, n, &type, data.data(), &size);
        if (result == qvreg::SUCCESS && value)
            *value = textOf(data.data(), size);
    }
    return result;
}

int32_t regCheckValue(RegKey key, const char* name) {
    uint32_t type = 0;
    uint32_t size = 0;
    return qvreg::queryValue(key, valueName(name), &type, nullptr, &size) == qvreg::SUCCESS ? 0 : 1;
}

int32_t regEnumKey(RegKey key, int32_t position, std::string* name) {
    // Tested before the cast, which would turn -1 into position 4294967295.
    if (position < 0)
        return 1;
    std::string found;
    if (qvreg::enumKey(key, uint32_t(position), &found) != qvreg::SUCCESS)
        return 1;
    if (name)
        *name = found;
    return 0;
}

int32_t regEnumValue(RegKey key, int32_t position, std::string* name, std::string* data) {
    if (position < 0)
        return 1;
    std::string found;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    if (qvreg::enumValue(key, uint32_t(position), &found, &type, &bytes) != qvreg::SUCCESS)
        return 1;
    if (name)
        *name = found;
    if (data)
        *data = textOf(bytes.data(), bytes.size());
    return 0;
}

int32_t regDeleteValue(RegKey key, const char* name) {
    return qvreg::deleteValue(key, valueName(name)) == qvreg::SUCCESS ? 0 : 1;
}

std::string regGetSubKey() {
    return regKeyPath(gProductRow, nullptr);
}

// Creates the toolbar key if needed and stores the layout only when the key is new, so a layout
// saved earlier survives. The layout must hold count numbers: 32 of them are written as 128 bytes.
// The result is 0 in each case, also when the key could not be created.
int32_t regSetDefaultToolbar(const char* keyName, const int32_t* layout, int32_t count) {
    RegKey key = 0;
    uint32_t disposition = 0;
    if (qvreg::createKey(rootKey(gDefaultRoot), regKeyPath(gProductRow, keyName),
                         qvreg::KEY_ALL_ACCESS, &key, &disposition) != qvreg::SUCCESS)
        return 0;
    if (disposition == qvreg::CREATED_NEW_KEY)
        qvreg::setValue(key, "True", qvreg::REG_BINARY, layout,
                        uint32_t(count) * uint32_t(sizeof(int32_t)));
    qvreg::closeKey(key);
    return 0;
}
