/*
 * Offers the product registry to C callers: each exported routine clears the shared last error,
 * turns Basic strings and 32-bit handles into what the registry module takes, and returns that
 * module's result. Texts go back through giveString, which replaces the caller's string and
 * reports -16 when it cannot. The registry's own result codes are returned but not recorded as the
 * last error. The error report itself reads the registry for its message file, so the product and
 * root set beforehand decide which file is used.
 */
#include "fennick.h"

#include "msgbox/msgbox.h"
#include "paths/paths.h"
#include "productregistry/productregistry.h"
#include "text/cp932.h"

#include "vendra.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kOutOfMemory = -16;
constexpr int32_t kMessageLevel = 2;

int32_t gLastError = 0;

// Takes a null pointer and a null string alike as "". The result points into the caller's string
// and lasts no longer than it does.
const char* textOf(QvBasicString* s) {
    return s && *s ? *s : "";
}

// An empty name becomes null, which opens the product's own key rather than one below it.
const char* keyNameOf(QvBasicString* s) {
    const char* text = textOf(s);
    return *text ? text : nullptr;
}

// Going through uint32_t keeps the 32 bits of a negative handle: -2147483647 is 0x80000001 again.
RegKey keyOf(int32_t handle) {
    return RegKey(uint32_t(handle));
}

// Every routine starts with a clear last error.
int32_t begin() {
    gLastError = 0;
    return 0;
}

// Hands a text to the caller in a new string; when none can be had, -16 is reported and the
// caller's string stays as it was.
bool giveString(QvBasicString* target, const std::string& text) {
    // A caller that passes no place for the text does not want it, which counts as success.
    if (!target)
        return true;
    // The new string is made before the old one is freed, so a failure leaves the caller's intact.
    // The target must hold null or a string of this allocator, because it is freed here.
    QvBasicString s = qvAllocBasicString(text.data(), uint32_t(text.size()));
    if (!s) {
        fennickReportError(kOutOfMemory);
        return false;
    }
    qvFreeBasicString(*target);
    *target = s;
    return true;
}

// ProgramDir is preferred, InstallDir is the fallback. With neither, the folder is empty and the
// report looks for "/ret_code.dat".
std::string messageFolder() {
    const RegKey key = regOpenKey("Directories");
    std::string folder;
    if (key) {
        if (regGetValueString(key, "ProgramDir", &folder) != 0)
            regGetValueString(key, "InstallDir", &folder);
        regCloseKey(key);
    }
    return folder;
}

// Compares the first three letters, so "ERROR" counts as "ERR"; an unknown word ranks 0, below
// "INF".
int32_t severityOf(const char* word) {
    if (std::strncmp(word, "ERR", 3) == 0)
        return 3;
    if (std::strncmp(word, "WRN", 3) == 0)
        return 2;
    return std::strncmp(word, "INF", 3) == 0 ? 1 : 0;
}

} // namespace

void fennickReportError(int32_t code) {
    // The folder lookup below uses the registry module directly; the exported routines would clear
    // this code again through begin.
    gLastError = code;
    const std::string path = messageFolder() + "/ret_code.dat";
    FILE* file = qvpath::openFile(path, "r");
    if (!file) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      qvtext::sj("エラーが発生しました。%cエラーコードデータ[%s]が見つかりません"
                                 "。%cエラーコードは(%ld)です。")
                          .c_str(),
                      '\n', path.c_str(), '\n', long(code));
        qvmsgbox::show(text, "error", QV_MB_OK);
        return;
    }
    // "#define NAME code /* SEV text */"
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        char name[256];
        long number = 0;
        if (std::strncmp(line, "#define", 7) != 0 ||
            std::sscanf(line + 7, "%255s %ld", name, &number) != 2 || number != code)
            continue;
        char severity[256] = "";
        char message[256] = "";
        // Skips to the first blank after the slash, past the comment opener, then reads two words:
        // the severity and the message. The message ends at its first blank.
        if (const char* slash = std::strchr(line, '/'))
            if (const char* blank = std::strpbrk(slash, " \t"))
                std::sscanf(blank, "%255s %255s", severity, message);
        // With level 2 the bound is 3 - 2 = 1, so warnings (2) and errors (3) are shown while
        // "INF" (1) and unknown words (0) are not.
        if (3 - kMessageLevel < severityOf(severity))
            // Titled with this library as it is named on this system.
            qvmsgbox::show(message, "libfennick.so", QV_MB_OK | QV_MB_TASKMODAL);
        break;
    }
    std::fclose(file);
}

int32_t fennickLastError() {
    return gLastError;
}

extern "C" {

QV_API int32_t Qvi_RegSetProductCode(int32_t code) {
    begin();
    return regSetProductCode(code);
}

QV_API int32_t Qvi_RegSetDefaultRoot(int32_t root) {
    begin();
    regSetDefaultRoot(root);
    return 0;
}

QV_API int32_t Qvi_RegOpenKey(QvBasicString* keyName) {
    begin();
    return int32_t(regOpenKey(keyNameOf(keyName)));
}

QV_API int32_t Qvi_RegCheckKey(QvBasicString* keyName) {
    begin();
    return regCheckKey(keyNameOf(keyName));
}

QV_API int32_t Qvi_RegCloseKey(int32_t key) {
    begin();
    return regCloseKey(keyOf(key));
}

QV_API int32_t Qvi_RegDeleteKey(QvBasicString* keyName) {
    begin();
    return regDeleteKey(keyNameOf(keyName));
}

QV_API int32_t Qvi_RegSetValueLong(int32_t key, QvBasicString* name, int32_t value) {
    begin();
    return regSetValueLong(keyOf(key), textOf(name), value);
}

QV_API int32_t Qvi_RegSetValueString(int32_t key, QvBasicString* name, QvBasicString* text) {
    begin();
    return regSetValueString(keyOf(key), textOf(name), textOf(text));
}

QV_API int32_t Qvi_RegGetValueLong(int32_t key, QvBasicString* name, int32_t* value) {
    begin();
    return regGetValueLong(keyOf(key), textOf(name), value);
}

QV_API int32_t Qvi_RegGetValueString(int32_t key, QvBasicString* name, QvBasicString* value) {
    begin();
    std::string text;
    const int32_t result = regGetValueString(keyOf(key), textOf(name), &text);
    // On failure the caller's string becomes an empty one instead of keeping its old text.
    giveString(value, result == 0 ? text : std::string());
    return result;
}

QV_API int32_t Qvi_RegCheckValue(int32_t key, QvBasicString* name) {
    begin();
    return regCheckValue(keyOf(key), textOf(name));
}

QV_API int32_t Qvi_RegEnumKeyString(int32_t key, int32_t position, QvBasicString* name) {
    begin();
    std::string found;
    const int32_t result = regEnumKey(keyOf(key), position, &found);
    // Here a failure leaves the caller's string as it was, unlike in Qvi_RegGetValueString.
    if (result == 0)
        giveString(name, found);
    return result;
}

QV_API int32_t Qvi_RegEnumValueString(int32_t key, int32_t position, QvBasicString* name,
                                      QvBasicString* data) {
    begin();
    std::string foundName;
    std::string foundData;
    const int32_t result = regEnumValue(keyOf(key), position, &foundName, &foundData);
    // The data is handed over after the name succeeded; if the name cannot be allocated, both
    // strings stay unchanged.
    if (result == 0 && giveString(name, foundName))
        giveString(data, foundData);
    return result;
}

QV_API int32_t Qvi_RegDeleteValue(int32_t key, QvBasicString* name) {
    begin();
    return regDeleteValue(keyOf(key), textOf(name));
}

QV_API int32_t Qvi_RegGetSubKey(QvBasicString* subKey) {
    begin();
    giveString(subKey, regGetSubKey());
    return 0;
}

QV_API int32_t Qvi_RegGetKey(void) {
    begin();
    // The answer is the user root whatever default root is set, and it is negative as an int32_t.
    return int32_t(qvreg::HKEY_CURRENT_USER);
}

QV_API int32_t Qvi_RegSetDefaultToolbar(void) {
    begin();
    return regSetDefaultToolbar("Toolbar", kDefaultMainToolbar, 32);
}

QV_API int32_t Qvi_RegSetWalkToolbar(void) {
    begin();
    return regSetDefaultToolbar("Toolbar2", kDefaultWalkToolbar, 31);
}

} // extern "C"
