// Zero-filled arrays for the geometry classes, through the tables' allocator so that tests can
// make an allocation fail (qvtable::failAllocationAfter). Null when memory runs out.
#pragma once

#include "base/table.h"

#include <cstddef>

namespace qvmesh {

template <class T> T* allocateZeroed(std::size_t n) {
    auto array = qvtable::newArray<T>(n ? n : 1);
    if (!array)
        return nullptr;
    for (std::size_t k = 0; k < (n ? n : 1); ++k)
        array[k] = T{};
    return array.release();
}

} // namespace qvmesh
