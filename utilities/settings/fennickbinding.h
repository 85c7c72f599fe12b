// The settings utility reaches the registry through libfennick.so, never through the engine
// library it stands beside: the Qvi_Reg* routines and Basic strings of vendra.h are defined
// here with C linkage and bind the library's routine of the same name at their first call, so
// that the modeller's product-settings class works unchanged on top of them.
#pragma once

#include "vendra.h"

// Loads libfennick.so (once); false when it or one of its routines is missing.
bool fennickAvailable();

// The library's message boxes are shown by this program.
void setFennickMessageBoxHook(QvMessageBoxHook hook, void* user);
