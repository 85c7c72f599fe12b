// The script reader (scriptreader.cpp): script files (".qzs") that wizards and plug-ins write,
// built into the scene through the engine's exported routines. It stands in the interface's own
// folder because it drives those routines, with the error convention each of them keeps.
#pragma once

#include <cstdint>

// Who reads the script: the modeller, a wizard (which sets the house settings the script may
// give), or a plug-in, whose shape record adds one shape to a given model.
enum class ScriptEntry { Script, Wizard, Plugin };

// Reads the script at offset bytes into the file into the parts (-1: the scene); the plug-in
// entry gives the model and shape its shape record builds. 0 or a negative code (reported).
int32_t loadScript(int32_t parts, const char* fileName, int32_t offset, ScriptEntry entry,
                   int32_t model = -1, int32_t shape = -1);
