#include "image.h"

ImageTable& imageTable() {
    static ImageTable table(kImageTableStep);
    return table;
}

bool initImageTable(uint16_t n) {
    return imageTable().allocate(n);
}

void freeImageTable() {
    imageTable().free();
}
