// Numbers kept in the registry as string values, as the settings of lengths and places are.
#pragma once

#include <cstdint>

// Writes the value under the key the caller opened as the shortest text that reads back as the
// same single ("0.15", never the digits of its double, "0.15000000596046448").
void writeRegNumber(int32_t key, const char* name, float value);
