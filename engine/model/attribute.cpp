#include "attribute.h"

void Qvc_Attribute::init(int32_t index) {
    ownIndex = index;
    text[0] = '\0';
    include = 0;
}

AttributeTable& attributeTable() {
    static AttributeTable table(kAttributeTableStep);
    return table;
}

bool initAttributeTable(uint16_t n) {
    return attributeTable().allocate(n);
}

void freeAttributeTable() {
    attributeTable().free();
}

int32_t createAttribute() {
    const int32_t n = attributeTable().create(kAttributeTableStep);
    if (n >= 0)
        attributeTable().at(n)->init(n);
    return n;
}
