/*
 * Reads registry values that are given their default on first use, and ties an opened key to the
 * life of an object.
 */
#include "regsettings.h"

#include "enginetext.h"

int32_t Qvb_GetRegLong(int32_t key, const char* name, int32_t& value, int32_t defaultValue) {
    EngineString valueName{std::string_view(name)};
    // A missing value with default 2 is written as 2 and then read back as 2. The write's result
    // is not kept; the read below decides what is returned.
    if (Qvi_RegCheckValue(key, valueName.ref()) != 0)
        Qvi_RegSetValueLong(key, valueName.ref(), defaultValue);
    // Reading into a local keeps the caller's value unchanged when the call fails.
    int32_t read = value;
    const int32_t result = Qvi_RegGetValueLong(key, valueName.ref(), &read);
    if (result == 0)
        value = read;
    return result;
}

int32_t getRegText(int32_t key, const char* name, QString& value, const QString& defaultValue,
                   bool trim) {
    EngineString valueName{std::string_view(name)};
    if (Qvi_RegCheckValue(key, valueName.ref()) != 0) {
        EngineString text(defaultValue);
        Qvi_RegSetValueString(key, valueName.ref(), text.ref());
    }
    EngineString read;
    const int32_t result = Qvi_RegGetValueString(key, valueName.ref(), read.ref());
    // trimmed() removes tabs and line ends as well as blanks.
    if (result == 0)
        value = trim ? read.text().trimmed() : read.text();
    return result;
}

bool hasRegValue(int32_t key, const char* name) {
    EngineString valueName{std::string_view(name)};
    return Qvi_RegCheckValue(key, valueName.ref()) == 0;
}

RegKeyHandle::RegKeyHandle(const char* keyName) {
    EngineString name{std::string_view(keyName)};
    key_ = Qvi_RegOpenKey(name.ref());
}

RegKeyHandle::~RegKeyHandle() {
    // A key that did not open has nothing to close.
    if (key_ != 0)
        Qvi_RegCloseKey(key_);
}
