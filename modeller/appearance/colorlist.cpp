/*
 * Mirrors the engine's used colours by walking from the first index until a negative one ends the
 * walk.
 */
#include "colorlist.h"

#include "common/enginetext.h"

#include "vendra.h"

void Col_LoadColorList() {
    const int32_t capacity = Qvi_GetMaxColorNum();
    ColorList.assign(std::size_t(std::max(capacity, 0)) + 1, ColorListEntry{});
    ColorCount = 0;
    ColorPos = 0;
    EngineString name;
    for (int32_t index = Qvi_GetTopColorIndex(name.ref()); index >= 0;
         index = Qvi_GetNextColorIndex(name.ref())) {
        // Ten more entries whenever the engine yields more than its maximum plus one.
        if (std::size_t(ColorCount) >= ColorList.size())
            ColorList.resize(ColorList.size() + 10);
        ColorList[std::size_t(ColorCount++)] = {int16_t(index), name.text()};
    }
}
