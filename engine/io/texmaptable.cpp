#include "texmaptable.h"

#include "model/engine.h"
#include "model/image.h"
#include "model/texture.h"

#include <new>

Qvc_TexMapTable& Qvc_TexMapTable::instance() {
    static Qvc_TexMapTable table;
    return table;
}

int32_t Qvc_TexMapTable::add(int32_t texture) {
    const Qvc_Texture* record = findTexture(texture);
    if (!record || !imageTable().holds(record->image))
        return -1;
    TexMapRecord wanted;
    wanted.image = record->image;
    wanted.transparent = record->transparentSwitch == 1 ? 1 : 0;
    wanted.modulation = record->mixSwitch == 1 ? 1 : 0;
    wanted.seal = record->decalSwitch == 1 ? 1 : 0;
    for (std::size_t n = 0; n < records_.size(); ++n)
        if (records_[n] == wanted)
            return static_cast<int32_t>(n + 1);
    try {
        records_.push_back(wanted);
    } catch (const std::bad_alloc&) {
        // The mesh is then written without texture rather than the engine ending.
        setEngineError(kErrMemory);
        return -1;
    }
    return count();
}

void Qvc_TexMapTable::clear() {
    records_.clear();
}

const TexMapRecord* Qvc_TexMapTable::entry(int32_t number) const {
    if (number < 1 || number > count())
        return nullptr;
    return &records_[static_cast<std::size_t>(number - 1)];
}
