// The modeller's mirror of the scene's colour table: engine index and name of every colour in
// use, in the engine's index order.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct ColorListEntry {
    int16_t index = 0;
    QString name;
};
inline std::vector<ColorListEntry> ColorList;
inline int32_t ColorCount = 0; // entries of ColorList in use
inline int32_t ColorPos = 0;   // the current entry

// Rebuilds ColorList from the engine's used colours.
void Col_LoadColorList();
