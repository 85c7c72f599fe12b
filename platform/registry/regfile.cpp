#include "regfile.h"

#include "registry.h"
#include "text/cp932.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace qvreg {

std::string nameKey(std::string_view cp932) {
    return qvtext::toLowerAscii(qvtext::fromUtf8(qvtext::toUtf8(cp932)));
}

// Tree --------------------------------------------------------------------------------------

RegNode* RegNode::child(std::string_view name) const {
    const std::string k = nameKey(name);
    for (const auto& c : children)
        if (c->key == k)
            return c.get();
    return nullptr;
}

RegNode& RegNode::addChild(std::string_view name) {
    if (RegNode* existing = child(name))
        return *existing;
    auto node = std::make_unique<RegNode>();
    node->name = std::string(name);
    node->key = nameKey(name);
    children.push_back(std::move(node));
    return *children.back();
}

bool RegNode::removeChild(std::string_view name) {
    const std::string k = nameKey(name);
    const auto it =
        std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->key == k; });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

RegValue* RegNode::value(std::string_view name) {
    const std::string k = nameKey(name);
    for (RegValue& v : values)
        if (v.key == k)
            return &v;
    return nullptr;
}

const RegValue* RegNode::value(std::string_view name) const {
    return const_cast<RegNode*>(this)->value(name);
}

bool RegNode::setValue(std::string_view name, uint32_t type, std::vector<uint8_t> data) {
    if (RegValue* v = value(name)) {
        if (v->type == type && v->data == data)
            return false;
        v->type = type;
        v->data = std::move(data);
        return true;
    }
    values.push_back(RegValue{std::string(name), nameKey(name), type, std::move(data)});
    return true;
}

bool RegNode::removeValue(std::string_view name) {
    const std::string k = nameKey(name);
    const auto it =
        std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return v.key == k; });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

RegNode* findNode(RegNode& root, const std::vector<std::string>& path) {
    RegNode* node = &root;
    for (const std::string& name : path)
        if (!(node = node->child(name)))
            return nullptr;
    return node;
}

const RegNode* findNode(const RegNode& root, const std::vector<std::string>& path) {
    return findNode(const_cast<RegNode&>(root), path);
}

// Reading -----------------------------------------------------------------------------------

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && qvtext::toLowerAscii(a) == qvtext::toLowerAscii(b);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted text with \\ and \" escapes at the start of s; the rest behind the closing quote.
bool readQuoted(std::string_view& s, std::string* out) {
    if (s.empty() || s.front() != '"')
        return false;
    out->clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            ++i;
        *out += s[i];
    }
    return false;
}

// "01,02,ff" (blanks allowed around the bytes; empty for no bytes).
bool readHexBytes(std::string_view s, std::vector<uint8_t>* out) {
    out->clear();
    s = trim(s);
    if (s.empty())
        return true;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view item = trim(s.substr(0, comma));
        if (item.empty() || item.size() > 2)
            return false;
        int byte = 0;
        for (char c : item) {
            const int d = hexDigit(c);
            if (d < 0)
                return false;
            byte = byte * 16 + d;
        }
        out->push_back(static_cast<uint8_t>(byte));
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

std::vector<uint8_t> bytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The data after '=': a text, dword:, hex: or hex(type):.
bool readData(std::string_view s, uint32_t* type, std::vector<uint8_t>* data) {
    s = trim(s);
    if (!s.empty() && s.front() == '"') {
        std::string text;
        if (!readQuoted(s, &text) || !trim(s).empty())
            return false;
        *type = REG_SZ;
        *data = bytesOf(qvtext::fromUtf8(text));
        return true;
    }
    if (s.starts_with("dword:")) {
        s.remove_prefix(6);
        uint32_t v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (s.empty() || s.size() > 8 || r.ec != std::errc() || r.ptr != s.data() + s.size())
            return false;
        *type = REG_DWORD;
        data->resize(4);
        for (int i = 0; i < 4; ++i)
            (*data)[i] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    if (s.starts_with("hex:")) {
        *type = REG_BINARY;
        return readHexBytes(s.substr(4), data);
    }
    if (s.starts_with("hex(")) {
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos || close == 4)
            return false;
        uint32_t t = 0;
        const auto r = std::from_chars(s.data() + 4, s.data() + close, t, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + close)
            return false;
        if (!readHexBytes(s.substr(close + 2), data))
            return false;
        *type = t;
        // A text kept as bytes carries its terminating zero, as the .reg form writes it.
        if (t == REG_SZ) {
            const auto zero = std::find(data->begin(), data->end(), uint8_t(0));
            data->erase(zero, data->end());
        }
        return true;
    }
    return false;
}

// A section's path below the root ("HKEY_CURRENT_USER\SoftWare\x"); false for another root.
bool readSection(std::string_view line, std::string_view rootName, std::vector<std::string>* path) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    line = line.substr(1, line.size() - 2);
    const std::size_t sep = line.find('\\');
    if (!equalsNoCase(line.substr(0, sep), rootName))
        return false;
    path->clear();
    if (sep == std::string_view::npos)
        return true;
    // The UTF-8 text has no trail byte that could be taken for the separator.
    std::string_view rest = line.substr(sep + 1);
    while (true) {
        const std::size_t next = rest.find('\\');
        if (const std::string_view name = rest.substr(0, next); !name.empty())
            path->push_back(qvtext::fromUtf8(name));
        if (next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    return true;
}

bool readValueLine(std::string_view line, RegNode* node) {
    std::string name;
    if (line.starts_with("@"))
        line.remove_prefix(1);
    else if (!readQuoted(line, &name))
        return false;
    line = trim(line);
    if (line.empty() || line.front() != '=')
        return false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!readData(line.substr(1), &type, &data))
        return false;
    node->setValue(qvtext::fromUtf8(name), type, std::move(data));
    return true;
}

} // namespace

RegNode parseRegFile(std::string_view text, std::string_view rootName, int* skipped) {
    RegNode root;
    root.name = std::string(rootName);
    int bad = 0;
    RegNode* current = nullptr; // null before the first section and inside a foreign one
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    std::size_t pos = 0;
    auto nextLine = [&](std::string_view* line) {
        if (pos >= text.size())
            return false;
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        *line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        return true;
    };
    std::string_view line;
    bool first = true;
    while (nextLine(&line)) {
        if (line.empty() || line.front() == ';')
            continue;
        if (first && (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00")) {
            first = false;
            continue;
        }
        first = false;
        if (line.front() == '[') {
            std::vector<std::string> path;
            current = nullptr;
            if (readSection(line, rootName, &path)) {
                current = &root;
                for (const std::string& name : path)
                    current = &current->addChild(name);
            } else {
                ++bad;
            }
            continue;
        }
        // Long byte lists go on over several lines, each but the last ending in a backslash.
        std::string joined(line);
        const bool bytes = joined.find("=hex") != std::string::npos;
        while (bytes && !joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            const std::size_t before = pos;
            std::string_view more;
            if (!nextLine(&more))
                break;
            // A cut-off list must not swallow the section or value that follows it.
            if (!more.empty() &&
                (more.front() == '[' || more.front() == '"' || more.front() == '@')) {
                pos = before;
                break;
            }
            joined += more;
        }
        if (!current || !readValueLine(joined, current))
            ++bad;
    }
    if (skipped)
        *skipped = bad;
    return root;
}

// Writing -----------------------------------------------------------------------------------

namespace {

std::string quoted(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A text goes into the file as text when it comes back as the same bytes and holds no control
// character that would break the line; otherwise as its bytes.
bool writableAsText(const std::vector<uint8_t>& data) {
    const std::string text(data.begin(), data.end());
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return qvtext::fromUtf8(qvtext::toUtf8(text)) == text;
}

void appendHex(std::string* out, std::size_t column, const std::vector<uint8_t>& data) {
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            *out += ',';
            ++column;
            if (column > 76) {
                *out += "\\\n  ";
                column = 2;
            }
        }
        *out += digits[data[i] >> 4];
        *out += digits[data[i] & 15];
        column += 2;
    }
}

void appendValue(std::string* out, const RegValue& v) {
    const std::size_t start = out->size();
    *out += v.name.empty() ? std::string("@") : quoted(qvtext::toUtf8(v.name));
    *out += '=';
    if (v.type == REG_SZ && writableAsText(v.data)) {
        *out += quoted(qvtext::toUtf8(std::string(v.data.begin(), v.data.end())));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        const uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 |
                           uint32_t(v.data[2]) << 16 | uint32_t(v.data[3]) << 24;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
        *out += buffer;
    } else {
        std::vector<uint8_t> bytes = v.data;
        if (v.type == REG_SZ)
            bytes.push_back(0);
        if (v.type == REG_BINARY) {
            *out += "hex:";
        } else {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
            *out += buffer;
        }
        appendHex(out, out->size() - start, bytes);
    }
    *out += '\n';
}

void appendKey(std::string* out, const RegNode& node, const std::string& path) {
    *out += '[' + path + "]\n";
    for (const RegValue& v : node.values)
        appendValue(out, v);
    *out += '\n';
    for (const auto& c : node.children)
        appendKey(out, *c, path + '\\' + qvtext::toUtf8(c->name));
}

} // namespace

std::string formatRegFile(const RegNode& root, std::string_view rootName) {
    std::string out = "REGEDIT4\n\n";
    const std::string base(rootName);
    if (!root.values.empty()) {
        out += '[' + base + "]\n";
        for (const RegValue& v : root.values)
            appendValue(&out, v);
        out += '\n';
    }
    for (const auto& c : root.children)
        appendKey(&out, *c, base + '\\' + qvtext::toUtf8(c->name));
    return out;
}

} // namespace qvreg
