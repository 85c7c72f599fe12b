// The tree of one registry root and its REGEDIT4 text form. Inside the tree names and string
// data are CP932 bytes; the text is UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvreg {

// The form two names are compared in: ASCII case folded, and the CP932 bytes as they come back
// from the UTF-8 file (CP932 has characters with two codes; the file keeps one of them).
std::string nameKey(std::string_view cp932);

struct RegValue {
    std::string name;
    std::string key; // nameKey(name)
    uint32_t type = 0;
    std::vector<uint8_t> data; // a REG_SZ text without its terminating zero
};

struct RegNode {
    std::string name;
    std::string key;
    std::vector<RegValue> values;                   // in creation order
    std::vector<std::unique_ptr<RegNode>> children; // in creation order

    RegNode* child(std::string_view name) const;
    RegNode& addChild(std::string_view name);
    bool removeChild(std::string_view name);
    RegValue* value(std::string_view name);
    const RegValue* value(std::string_view name) const;
    // True when the value is new or differs from what was there; a replaced value keeps its
    // position.
    bool setValue(std::string_view name, uint32_t type, std::vector<uint8_t> data);
    bool removeValue(std::string_view name);
};

// The node at the path below root, null when a part is missing.
RegNode* findNode(RegNode& root, const std::vector<std::string>& path);
const RegNode* findNode(const RegNode& root, const std::vector<std::string>& path);

// Reads the text of one root ("HKEY_CURRENT_USER"). Lines that cannot be read, and sections of
// another root, are skipped and counted in skipped; the rest is kept.
RegNode parseRegFile(std::string_view text, std::string_view rootName, int* skipped = nullptr);
std::string formatRegFile(const RegNode& root, std::string_view rootName);

} // namespace qvreg
