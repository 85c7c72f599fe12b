/*
 * Joins product and version of the row looked up on each call; without the cut to 64 bytes, a
 * longer text would overrun the array.
 */
#include "io/fileheader.h"

#include "productregistry/productregistry.h"

#include <cstring>
#include <string>

std::array<char, kFileHeaderSize> currentFileHeader() {
    const ProductRow& row = productRow(regGetProductIndex());
    std::string text = std::string(row.product) + " Version " + row.version;
    if (text.size() > kFileHeaderSize)
        text.resize(kFileHeaderSize);
    std::array<char, kFileHeaderSize> header;
    header.fill(' ');
    std::memcpy(header.data(), text.data(), text.size());
    return header;
}
