// Attributes: the catalogue text of a model (name, model number, price and remarks in fixed
// columns), kept in the attribute table with the model that owns each.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Attribute {
public:
    Qvc_Attribute() = default;

    // Own index given, text empty, include flag 0.
    void init(int32_t index);

    int32_t ownIndex = -1;
    char text[256] = {};
    int32_t include = 0; // 1: the text goes into the attribute totals
};

constexpr uint16_t kAttributeTableStep = 3;

// Column 0: the owner model (-1 none).
using AttributeTable = Table<Qvc_Attribute, IndexColumn>;
AttributeTable& attributeTable();

// Frees the old table and makes n empty slots; false when memory runs out.
bool initAttributeTable(uint16_t n);
void freeAttributeTable();
// A new empty attribute in the first empty slot (the table grows by 3 when none is left); its
// index, or -1 with nothing created.
int32_t createAttribute();
