/*
 * Defines the registry and Basic-string functions as thin forwarders into a library loaded at run
 * time. Each forwarder looks up its routine by its own name at the first call and keeps the
 * pointer; a missing routine ends the program. fennickAvailable should therefore be asked first,
 * as it tries the same names and answers false instead.
 */
#include "fennickbinding.h"

#include "dialogs/libraryload.h"
#include "fennickexports.h"
#include "loader/loader.h"

#include <cstdio>
#include <cstdlib>

namespace {

void* library() {
    // Loaded at the first use; a null result is kept as well, so a failed load is not tried again.
    static void* module = qvdialog::loadLibrary("Fennick.dll");
    return module;
}

// The routine of that name, bound at the first call; a missing one ends the program, as a
// missing entry point of a library bound by name does.
template <typename F> F bound(const char* name) {
    void* symbol = qvloader::symbol(library(), name);
    if (!symbol) {
        std::fprintf(stderr, "libfennick.so: %s cannot be bound\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

// The static pointer is looked up once for each function. params and args carry their own
// parentheses, so their commas stay within one macro argument. For Qvi_RegCloseKey, #name gives
// the lookup text, the type is int32_t(*)(int32_t key), and the body ends in f(key).
#define QV_FORWARD(result, name, params, args)                                                     \
    result name params {                                                                           \
        static const auto f = bound<result(*) params>(#name);                                      \
        return f args;                                                                             \
    }

} // namespace

bool fennickAvailable() {
    if (!library())
        return false;
    // The list covers every name bound in this file, so after true no later call ends in abort. A
    // new forwarder needs its name in kFennickExports too.
    for (const char* name : kFennickExports)
        if (!qvloader::symbol(library(), name))
            return false;
    return true;
}

void setFennickMessageBoxHook(QvMessageBoxHook hook, void* user) {
    // Bound through its exported name but offered here under another; user is passed on unchanged.
    bound<void (*)(QvMessageBoxHook, void*)>("qvSetMessageBoxHook")(hook, user);
}

extern "C" {
// The allocator is forwarded along with the registry routines because the library frees and
// replaces strings it is given; they must come from its own allocator.
QV_FORWARD(QvBasicString, qvAllocBasicString, (const char* bytes, uint32_t length), (bytes, length))
QV_FORWARD(void, qvFreeBasicString, (QvBasicString s), (s))
QV_FORWARD(uint32_t, qvBasicStringLength, (QvBasicString s), (s))
QV_FORWARD(int32_t, Qvi_RegSetProductCode, (int32_t code), (code))
QV_FORWARD(int32_t, Qvi_RegSetDefaultRoot, (int32_t root), (root))
QV_FORWARD(int32_t, Qvi_RegOpenKey, (QvBasicString * keyName), (keyName))
QV_FORWARD(int32_t, Qvi_RegCheckKey, (QvBasicString * keyName), (keyName))
QV_FORWARD(int32_t, Qvi_RegCloseKey, (int32_t key), (key))
QV_FORWARD(int32_t, Qvi_RegDeleteKey, (QvBasicString * keyName), (keyName))
QV_FORWARD(int32_t, Qvi_RegSetValueLong, (int32_t key, QvBasicString* name, int32_t value),
           (key, name, value))
QV_FORWARD(int32_t, Qvi_RegSetValueString, (int32_t key, QvBasicString* name, QvBasicString* text),
           (key, name, text))
QV_FORWARD(int32_t, Qvi_RegGetValueLong, (int32_t key, QvBasicString* name, int32_t* value),
           (key, name, value))
QV_FORWARD(int32_t, Qvi_RegGetValueString, (int32_t key, QvBasicString* name, QvBasicString* value),
           (key, name, value))
QV_FORWARD(int32_t, Qvi_RegCheckValue, (int32_t key, QvBasicString* name), (key, name))
QV_FORWARD(int32_t, Qvi_RegEnumKeyString, (int32_t key, int32_t position, QvBasicString* name),
           (key, position, name))
QV_FORWARD(int32_t, Qvi_RegEnumValueString,
           (int32_t key, int32_t position, QvBasicString* name, QvBasicString* data),
           (key, position, name, data))
QV_FORWARD(int32_t, Qvi_RegDeleteValue, (int32_t key, QvBasicString* name), (key, name))
QV_FORWARD(int32_t, Qvi_RegGetSubKey, (QvBasicString * subKey), (subKey))
QV_FORWARD(int32_t, Qvi_RegGetKey, (void), ())
QV_FORWARD(int32_t, Qvi_RegSetDefaultToolbar, (void), ())
QV_FORWARD(int32_t, Qvi_RegSetWalkToolbar, (void), ())
} // extern "C"
