/*
 * Turns a single into text with generalNumber and passes it to the registry as a string.
 */
#include "regnumbers.h"

#include "numberformat.h"
#include "settings/enginetext.h"

void writeRegNumber(int32_t key, const char* name, float value) {
    EngineString valueName{std::string_view(name)};
    EngineString text(generalNumber(value));
    Qvi_RegSetValueString(key, valueName.ref(), text.ref());
}
