/*
 * Passes the bytes with their explicit length to the path layer's atomic write.
 */
#include "wholefile.h"

#include "paths/paths.h"

namespace qvdialog {

bool writeWhole(const std::string& cp932Path, const std::string& bytes) {
    return qvpath::writeFileAtomically(cp932Path, bytes.data(), bytes.size());
}

} // namespace qvdialog
