// Family 2800: the registry access layer at the modeller's disposal. Handles and registry results
// pass through unchanged; every routine clears the last error and reports nothing, so a string
// that cannot be allocated leaves the caller's string as it was without a message.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/engine.h"
#include "productregistry/productregistry.h"

#include "vendra.h"

#include <string>

namespace {

// Replaces the caller's string like setBasicString, but silently.
void replaceString(QvBasicString* target, const std::string& text) {
    // A null target is accepted and ignored, so callers that pass no output string still get the
    // registry result.
    if (!target)
        return;
    // The new string is allocated before the old one is released. If the order were reversed, a
    // failed allocation would leave the caller holding a freed string.
    QvBasicString s = qvAllocBasicString(text.data(), uint32_t(text.size()));
    if (!s)
        return;
    qvFreeBasicString(*target);
    *target = s;
}

// Converting through uint32_t keeps the 32 bits of a handle as they are. A handle with its top bit
// set arrives negative, so -2147483647 becomes 0x80000001 rather than a sign-extended value should
// RegKey be wider.
RegKey keyOf(int32_t handle) {
    return RegKey(uint32_t(handle));
}

// A key name argument: an empty string names no key (the product's own key).
const char* keyNameOf(QvBasicString* name) {
    // The first character is read at once, so this relies on basicText giving a readable pointer
    // for every argument.
    const char* text = basicText(name);
    return *text ? text : nullptr;
}

} // namespace

extern "C" {

QV_API int32_t Qvi_RegSetProductCode(int32_t code) try { return done(regSetProductCode(code)); } QV_GUARD

QV_API int32_t Qvi_RegSetDefaultRoot(int32_t root) try {
    regSetDefaultRoot(root);
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_RegOpenKey(QvBasicString* keyName) try {
    // The key is narrowed to a signed 32-bit handle, which may be negative; keyOf reverses this
    // when the caller hands it back.
    return done(int32_t(regOpenKey(keyNameOf(keyName))));
} QV_GUARD

QV_API int32_t Qvi_RegCheckKey(QvBasicString* keyName) try {
    return done(regCheckKey(keyNameOf(keyName)));
} QV_GUARD

QV_API int32_t Qvi_RegCloseKey(int32_t key) try { return done(regCloseKey(keyOf(key))); } QV_GUARD

QV_API int32_t Qvi_RegDeleteKey(QvBasicString* keyName) try {
    return done(regDeleteKey(keyNameOf(keyName)));
} QV_GUARD

QV_API int32_t Qvi_RegSetValueLong(int32_t key, QvBasicString* name, int32_t value) try {
    // Value names go through basicText and not keyNameOf, so an empty name is passed on as an
    // empty string, not as null.
    return done(regSetValueLong(keyOf(key), basicText(name), value));
} QV_GUARD

QV_API int32_t Qvi_RegSetValueString(int32_t key, QvBasicString* name, QvBasicString* text) try {
    return done(regSetValueString(keyOf(key), basicText(name), basicText(text)));
} QV_GUARD

QV_API int32_t Qvi_RegGetValueLong(int32_t key, QvBasicString* name, int32_t* value) try {
    return done(regGetValueLong(keyOf(key), basicText(name), value));
} QV_GUARD

QV_API int32_t Qvi_RegGetValueString(int32_t key, QvBasicString* name, QvBasicString* value) try {
    std::string text;
    const int32_t result = regGetValueString(keyOf(key), basicText(name), &text);
    // A failed read empties the caller's string, so no earlier value can be mistaken for the
    // answer. The enumeration routines below differ: they leave their strings alone on failure.
    replaceString(value, result == 0 ? text : std::string());
    return done(result);
} QV_GUARD

QV_API int32_t Qvi_RegCheckValue(int32_t key, QvBasicString* name) try {
    return done(regCheckValue(keyOf(key), basicText(name)));
} QV_GUARD

QV_API int32_t Qvi_RegEnumKeyString(int32_t key, int32_t position, QvBasicString* name) try {
    std::string found;
    const int32_t result = regEnumKey(keyOf(key), position, &found);
    // The name is written only on success, so after a failing position the caller still holds the
    // name from the previous one.
    if (result == 0)
        replaceString(name, found);
    return done(result);
} QV_GUARD

QV_API int32_t Qvi_RegEnumValueString(int32_t key, int32_t position, QvBasicString* name,
                                      QvBasicString* data) try {
    std::string foundName;
    std::string foundData;
    const int32_t result = regEnumValue(keyOf(key), position, &foundName, &foundData);
    if (result == 0) {
        replaceString(name, foundName);
        replaceString(data, foundData);
    }
    return done(result);
} QV_GUARD

QV_API int32_t Qvi_RegDeleteValue(int32_t key, QvBasicString* name) try {
    return done(regDeleteValue(keyOf(key), basicText(name)));
} QV_GUARD

QV_API int32_t Qvi_RegGetSubKey(QvBasicString* subKey) try {
    replaceString(subKey, regGetSubKey());
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_RegGetKey(void) try { return done(int32_t(qvreg::HKEY_CURRENT_USER)); } QV_GUARD

QV_API int32_t Qvi_RegSetDefaultToolbar(void) try {
    return done(regSetDefaultToolbar("Toolbar", kDefaultMainToolbar, 32));
} QV_GUARD

QV_API int32_t Qvi_RegSetWalkToolbar(void) try {
    return done(regSetDefaultToolbar("Toolbar2", kDefaultWalkToolbar, 31));
} QV_GUARD

QV_API int32_t Qvi_RegGetValueBinary(int32_t key, QvBasicString* name, void* buffer,
                                     int32_t* length) try {
    // The length is both input and output: the buffer's capacity on entry, the value's size on
    // return. A negative capacity must be refused here, because -1 cast to uint32_t would be
    // 4294967295 and pass the size test below.
    if (!length || *length < 0)
        return done(1);
    // Only binary data is answered, and never more than the caller's buffer holds: a value that
    // does not fit gives its length and no bytes.
    uint32_t type = 0;
    uint32_t size = 0;
    // With a null buffer this first query fetches only type and size, so both can be checked
    // before any bytes are copied.
    int32_t result = qvreg::queryValue(keyOf(key), basicText(name), &type, nullptr, &size);
    if (result != qvreg::SUCCESS)
        return done(result);
    if (type != qvreg::REG_BINARY)
        return done(1);
    // A null buffer serves as a size request and also returns 1. For a 16-byte value and a
    // capacity of 10, the length becomes 16 and the caller can retry with a larger buffer.
    if (!buffer || size > uint32_t(*length)) {
        *length = int32_t(size);
        return done(1);
    }
    // Here size goes in as the length found by the first query, which is at most the caller's
    // capacity.
    result = qvreg::queryValue(keyOf(key), basicText(name), &type, buffer, &size);
    if (result == qvreg::SUCCESS)
        *length = int32_t(size);
    return done(result);
} QV_GUARD

QV_API int32_t Qvi_RegSetValueBinary(int32_t key, QvBasicString* name, const void* bytes,
                                     int32_t length) try {
    // Null bytes are allowed when the length is 0, which stores an empty value. A negative length
    // is refused before the unsigned cast could turn it into a huge one.
    if (length < 0 || (length > 0 && !bytes))
        return done(1);
    return done(
        qvreg::setValue(keyOf(key), basicText(name), qvreg::REG_BINARY, bytes, uint32_t(length)));
} QV_GUARD

} // extern "C"
