// Packing one file into an LHA archive with the -lh5- method: LZSS over an 8 KiB window, coded
// in blocks with three canonical Huffman tables (literal/length, the table lengths' own table and
// the position table) in the layout every LHA reader decodes. The whole file is packed in memory:
// the suite packs pictures and sounds, never anything the size of a disc.
#include "lha.h"

#include "paths/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <queue>
#include <sys/stat.h>
#include <vector>

namespace qvlha {

namespace {

constexpr int kWindowBits = 13;
constexpr int kWindow = 1 << kWindowBits;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1; // 510
constexpr int kPositionCodes = kWindowBits + 1;                // 14
constexpr int kLengthCodes = 19;                               // the code-length table's table
constexpr int kMaxCodeLength = 16;
constexpr int kMaxChain = 128;
// A block counts its codes in 16 bits; smaller blocks also follow changing statistics.
constexpr std::size_t kBlockCodes = 16384;

uint16_t crc16(const std::vector<uint8_t>& data) {
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
            t[i] = c;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (uint8_t b : data)
        crc = uint16_t((crc >> 8) ^ table[(crc ^ b) & 0xFF]);
    return crc;
}

class BitWriter {
public:
    // Most significant bit first, as LHA readers take them.
    void put(int count, unsigned value) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = uint8_t((acc_ << 1) | ((value >> i) & 1));
            if (++filled_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                filled_ = 0;
            }
        }
    }
    std::vector<uint8_t> finish() {
        if (filled_ > 0)
            out_.push_back(uint8_t(acc_ << (8 - filled_)));
        filled_ = 0;
        acc_ = 0;
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    uint8_t acc_ = 0;
    int filled_ = 0;
};

// Huffman code lengths of at most kMaxCodeLength bits: when the plain tree is too deep, the
// counts are flattened and the tree built again, which costs little on the sizes packed here.
std::vector<int> codeLengths(std::vector<uint64_t> freq) {
    const std::size_t n = freq.size();
    std::vector<int> lengths(n, 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int left, right;
        };
        std::vector<Node> nodes;
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (std::size_t s = 0; s < n; ++s)
            if (freq[s] > 0) {
                nodes.push_back({freq[s], -1 - int(s), 0});
                queue.push({freq[s], int(nodes.size()) - 1});
            }
        if (nodes.size() < 2)
            return lengths; // one symbol or none: the caller writes the single-value form
        while (queue.size() > 1) {
            const Item a = queue.top();
            queue.pop();
            const Item b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            queue.push({a.first + b.first, int(nodes.size()) - 1});
        }
        std::fill(lengths.begin(), lengths.end(), 0);
        int deepest = 0;
        std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[std::size_t(index)];
            if (node.left < 0) {
                lengths[std::size_t(-1 - node.left)] = depth;
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= kMaxCodeLength)
            return lengths;
        for (uint64_t& f : freq)
            if (f > 0)
                f = f / 2 + 1;
    }
}

// Canonical codes: shorter codes first, equal lengths in symbol order (the readers' table order).
std::vector<unsigned> canonicalCodes(const std::vector<int>& lengths) {
    std::array<unsigned, kMaxCodeLength + 2> count{}, next{};
    for (int len : lengths)
        if (len > 0)
            ++count[std::size_t(len)];
    unsigned code = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        next[std::size_t(len)] = code;
        code = (code + count[std::size_t(len)]) << 1;
    }
    std::vector<unsigned> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] > 0)
            codes[s] = next[std::size_t(lengths[s])]++;
    return codes;
}

struct Table {
    std::vector<int> lengths;
    std::vector<unsigned> codes;
    int single = -1; // the one symbol of a table with fewer than two used symbols

    explicit Table(const std::vector<uint64_t>& freq) {
        lengths = codeLengths(freq);
        const bool coded = std::any_of(lengths.begin(), lengths.end(), [](int l) { return l > 0; });
        if (!coded) {
            single = 0;
            for (std::size_t s = 0; s < freq.size(); ++s)
                if (freq[s] > 0)
                    single = int(s);
        }
        codes = canonicalCodes(lengths);
    }
    void put(BitWriter& bits, int symbol) const {
        if (single < 0)
            bits.put(lengths[std::size_t(symbol)], codes[std::size_t(symbol)]);
    }
};

struct Code {
    uint16_t symbol;   // literal byte, or 256 + length - 3
    uint16_t distance; // back distance - 1, for a match
};

int bitLength(unsigned v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The runs of the literal/length table's code lengths, as the length table codes them:
// 0 one zero, 1 a run of 3-18 zeros (4 more bits), 2 a run of 20 or more (9 more bits), k + 2 a
// length k. The callback receives each code and its extra bits.
template <typename Emit> void lengthRuns(const std::vector<int>& lengths, int used, Emit emit) {
    int i = 0;
    while (i < used) {
        const int k = lengths[std::size_t(i++)];
        if (k != 0) {
            emit(k + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < used && lengths[std::size_t(i)] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int r = 0; r < run; ++r)
                emit(0, 0, 0);
        } else if (run <= 18) {
            emit(1, 4, unsigned(run - 3));
        } else if (run == 19) {
            emit(0, 0, 0);
            emit(1, 4, 15);
        } else {
            emit(2, 9, unsigned(run - 20));
        }
    }
}

int usedCount(const std::vector<int>& lengths) {
    int n = int(lengths.size());
    while (n > 0 && lengths[std::size_t(n - 1)] == 0)
        --n;
    return n;
}

// A table's code lengths in the 3-bit form (7 and more continue in unary); after position
// `special` a 2-bit count of following zero lengths (up to position 6) is skipped.
void putSmallLengths(BitWriter& bits, const std::vector<int>& lengths, int countBits, int special) {
    const int n = usedCount(lengths);
    bits.put(countBits, unsigned(n));
    int i = 0;
    while (i < n) {
        const int k = lengths[std::size_t(i++)];
        if (k <= 6)
            bits.put(3, unsigned(k));
        else
            bits.put(k - 3, (1u << (k - 3)) - 2);
        if (i == special) {
            while (i < 6 && lengths[std::size_t(i)] == 0)
                ++i;
            bits.put(2, unsigned(i - 3) & 3);
        }
    }
}

void putBlock(BitWriter& bits, const std::vector<Code>& codes) {
    std::vector<uint64_t> literalFreq(kLiteralCodes, 0), positionFreq(kPositionCodes, 0);
    for (const Code& c : codes) {
        ++literalFreq[c.symbol];
        if (c.symbol >= 256)
            ++positionFreq[std::size_t(bitLength(c.distance))];
    }
    const Table literals(literalFreq);
    const Table positions(positionFreq);

    bits.put(16, unsigned(codes.size()));
    if (literals.single < 0) {
        std::vector<uint64_t> lengthFreq(kLengthCodes, 0);
        const int used = usedCount(literals.lengths);
        lengthRuns(literals.lengths, used, [&](int code, int, unsigned) { ++lengthFreq[code]; });
        const Table lengthTable(lengthFreq);
        if (lengthTable.single < 0) {
            putSmallLengths(bits, lengthTable.lengths, 5, 3);
        } else {
            bits.put(5, 0);
            bits.put(5, unsigned(lengthTable.single));
        }
        bits.put(9, unsigned(used));
        lengthRuns(literals.lengths, used, [&](int code, int extra, unsigned value) {
            lengthTable.put(bits, code);
            if (extra > 0)
                bits.put(extra, value);
        });
    } else {
        bits.put(5, 0);
        bits.put(5, 0);
        bits.put(9, 0);
        bits.put(9, unsigned(literals.single));
    }
    if (positions.single < 0) {
        putSmallLengths(bits, positions.lengths, 4, -1);
    } else {
        bits.put(4, 0);
        bits.put(4, unsigned(positions.single));
    }

    for (const Code& c : codes) {
        literals.put(bits, c.symbol);
        if (c.symbol < 256)
            continue;
        const int n = bitLength(c.distance);
        positions.put(bits, n);
        if (n > 1)
            bits.put(n - 1, c.distance & ((1u << (n - 1)) - 1));
    }
}

std::vector<uint8_t> compressLh5(const std::vector<uint8_t>& data) {
    const std::size_t size = data.size();
    constexpr int kHashBits = 15;
    std::vector<int32_t> head(std::size_t(1) << kHashBits, -1);
    std::vector<int32_t> previous(size, -1);
    auto hashAt = [&](std::size_t i) {
        return ((unsigned(data[i]) << 10) ^ (unsigned(data[i + 1]) << 5) ^ data[i + 2]) &
               ((1u << kHashBits) - 1);
    };
    auto insert = [&](std::size_t i) {
        if (i + kMinMatch > size)
            return;
        const unsigned h = hashAt(i);
        previous[i] = head[h];
        head[h] = int32_t(i);
    };

    BitWriter bits;
    std::vector<Code> block;
    std::size_t pos = 0;
    while (pos < size) {
        int bestLength = 0;
        std::size_t bestDistance = 0;
        if (pos + kMinMatch <= size) {
            const std::size_t limit = std::min<std::size_t>(kMaxMatch, size - pos);
            int32_t candidate = head[hashAt(pos)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const std::size_t distance = pos - std::size_t(candidate);
                if (distance > kWindow)
                    break;
                std::size_t len = 0;
                while (len < limit && data[std::size_t(candidate) + len] == data[pos + len])
                    ++len;
                if (int(len) > bestLength) {
                    bestLength = int(len);
                    bestDistance = distance;
                    if (len == limit)
                        break;
                }
                candidate = previous[std::size_t(candidate)];
            }
        }
        if (bestLength >= kMinMatch) {
            block.push_back({uint16_t(256 + bestLength - kMinMatch), uint16_t(bestDistance - 1)});
            for (int k = 0; k < bestLength; ++k)
                insert(pos + std::size_t(k));
            pos += std::size_t(bestLength);
        } else {
            block.push_back({data[pos], 0});
            insert(pos);
            ++pos;
        }
        if (block.size() == kBlockCodes) {
            putBlock(bits, block);
            block.clear();
        }
    }
    if (!block.empty())
        putBlock(bits, block);
    return bits.finish();
}

uint32_t dosTime(time_t when) {
    struct tm local {};
    if (!localtime_r(&when, &local) || local.tm_year < 80)
        return (0u << 25) | (1u << 21) | (1u << 16); // 1980-01-01
    return (uint32_t(local.tm_year - 80) << 25) | (uint32_t(local.tm_mon + 1) << 21) |
           (uint32_t(local.tm_mday) << 16) | (uint32_t(local.tm_hour) << 11) |
           (uint32_t(local.tm_min) << 5) | uint32_t(local.tm_sec / 2);
}

void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

PackResult packFile(std::string_view archivePath, std::string_view filePath) {
    const std::string name = qvpath::baseName(filePath);
    // A level-0 header holds the name in one byte of length, beside 22 bytes of fields.
    if (!isPlainBaseName(name) || name.size() > 200)
        return PackResult::BadName;
    FILE* in = qvpath::openFile(filePath, "rb");
    if (!in)
        return PackResult::CannotOpen;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    std::size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (data.size() + got > kMaxPackedLength) {
            tooLarge = true;
            break;
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    const bool readError = std::ferror(in) != 0;
    struct stat info {};
    const time_t modified = ::fstat(::fileno(in), &info) == 0 ? info.st_mtime : ::time(nullptr);
    std::fclose(in);
    if (tooLarge)
        return PackResult::TooLarge;
    if (readError)
        return PackResult::CannotOpen;

    // An empty member has nothing to code: it is stored.
    const std::vector<uint8_t> packed = data.empty() ? std::vector<uint8_t>() : compressLh5(data);
    std::vector<uint8_t> archive;
    archive.push_back(0); // header size, below
    archive.push_back(0); // header checksum, below
    for (char c : std::string(data.empty() ? "-lh0-" : "-lh5-"))
        archive.push_back(uint8_t(c));
    putLE(archive, uint32_t(packed.size()), 4);
    putLE(archive, uint32_t(data.size()), 4);
    putLE(archive, dosTime(modified), 4);
    archive.push_back(0x20); // archive attribute
    archive.push_back(0);    // header level 0
    archive.push_back(uint8_t(name.size()));
    archive.insert(archive.end(), name.begin(), name.end());
    putLE(archive, crc16(data), 2);
    archive[0] = uint8_t(archive.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < archive.size(); ++i)
        sum += archive[i];
    archive[1] = uint8_t(sum);
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.push_back(0); // end of the archive

    return qvpath::writeFileAtomically(archivePath, archive.data(), archive.size())
               ? PackResult::Ok
               : PackResult::WriteFailed;
}

const char* describe(PackResult result) {
    switch (result) {
    case PackResult::Ok:
        return "packed";
    case PackResult::CannotOpen:
        return "the file cannot be read";
    case PackResult::BadName:
        return "the file's name cannot be stored in an archive";
    case PackResult::TooLarge:
        return "the file is too large to pack";
    case PackResult::WriteFailed:
        return "the archive cannot be written";
    }
    return "unknown";
}

} // namespace qvlha
