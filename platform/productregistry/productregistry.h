// Registry access of the suite: every key lies under "SoftWare\<company>\<product>" of the current
// row of the product table, below the default root (0 the machine root, read only; 1 the user
// root, full access). The modeller reaches it through the 2800 family, the engine's message
// lookup directly. Results are the registry's own codes (0 success) or the 0/1 answers below;
// nothing here reports an engine error.
#pragma once

#include "registry/registry.h"

#include <cstdint>
#include <string>

using RegKey = qvreg::Key; // 0: no key

// One row of the product table: the product code that selects it, the company and product words
// of the key path (the product word also heads scene and colour files, with the version text).
struct ProductRow {
    int32_t code;
    const char* company;
    const char* product;
    const char* version;
};
constexpr int32_t kProductRowCount = 6;
const ProductRow& productRow(int32_t row); // row 0 for a row outside the table

// Selects the row of the code and returns 0; an unknown code selects row 0 and returns 1.
int32_t regSetProductCode(int32_t code);
int32_t regGetProductIndex();

// Stored clamped to 0 or 1.
void regSetDefaultRoot(int32_t root);
int32_t regGetDefaultRoot();

// "SoftWare\<company>\<product>" of a row, with "\<keyName>" behind it when a key name is given
// (null or empty: none).
std::string regKeyPath(int32_t row, const char* keyName);

// Creates or opens the key of the current row under the default root (read access on root 0);
// the handle, 0 when that fails.
RegKey regOpenKey(const char* keyName);
RegKey regOpenKeyOfRow(int32_t row, const char* keyName);
// 1 when the key does not exist (or cannot be opened for reading), 0 when it does.
int32_t regCheckKey(const char* keyName);
int32_t regCheckKeyOfRow(int32_t row, const char* keyName);
// 1 when deleting fails, 0 on success.
int32_t regDeleteKey(const char* keyName);
int32_t regDeleteKeyOfRow(int32_t row, const char* keyName);
int32_t regCloseKey(RegKey key);

// REG_DWORD of 4 bytes.
int32_t regSetValueLong(RegKey key, const char* name, int32_t value);
// REG_SZ of the text's bytes without a terminator (null stores 0 bytes).
int32_t regSetValueString(RegKey key, const char* name, const char* text);
// The out value is meaningful only when the result is 0.
int32_t regGetValueLong(RegKey key, const char* name, int32_t* value);
// The whole value, whatever its length, up to its first zero byte; untouched when the result is
// not 0.
int32_t regGetValueString(RegKey key, const char* name, std::string* value);
// 1 when the value is missing, 0 when present.
int32_t regCheckValue(RegKey key, const char* name);
// The name of the subkey at that position; 0, or 1 when there is none.
int32_t regEnumKey(RegKey key, int32_t position, std::string* name);
// Name and data (up to the data's first zero byte) of the value at that position; 0, or 1 when
// there is none.
int32_t regEnumValue(RegKey key, int32_t position, std::string* name, std::string* data);
// 1 when deleting fails, 0 on success.
int32_t regDeleteValue(RegKey key, const char* name);
// The key path of the current row without a key name.
std::string regGetSubKey();

// Default toolbar layouts written as REG_BINARY "True" into the keys "Toolbar" and "Toolbar2"
// when those keys are made.
int32_t regSetDefaultToolbar(const char* keyName, const int32_t* layout, int32_t count);
// Button command numbers of the default main and walk toolbars from left to right, -1 a
// separator.
extern const int32_t kDefaultMainToolbar[32];
extern const int32_t kDefaultWalkToolbar[31];
