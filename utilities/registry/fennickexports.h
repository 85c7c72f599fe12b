// The names libfennick.so exports: the 18 registry routines, then the Basic-string allocator and
// the message-box hook.
#pragma once

constexpr const char* kFennickExports[] = {
    "Qvi_RegOpenKey",         "Qvi_RegSetValueLong",      "Qvi_RegSetValueString",
    "Qvi_RegGetValueLong",    "Qvi_RegGetValueString",    "Qvi_RegCloseKey",
    "Qvi_RegCheckKey",        "Qvi_RegDeleteKey",         "Qvi_RegCheckValue",
    "Qvi_RegEnumValueString", "Qvi_RegDeleteValue",       "Qvi_RegGetSubKey",
    "Qvi_RegGetKey",          "Qvi_RegSetDefaultToolbar", "Qvi_RegSetWalkToolbar",
    "Qvi_RegEnumKeyString",   "Qvi_RegSetProductCode",    "Qvi_RegSetDefaultRoot",
    "qvAllocBasicString",     "qvFreeBasicString",        "qvBasicStringLength",
    "qvSetMessageBoxHook"};
