// Test sounds: a WAV file of silence (16-bit mono PCM) of a given length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundtest {

inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// True when the file was written.
inline bool writeSilentWave(const std::string& path, double seconds, uint32_t rate = 22050) {
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    putLe(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(bytes, 16, 4);
    putLe(bytes, 1, 2); // PCM
    putLe(bytes, 1, 2); // mono
    putLe(bytes, rate, 4);
    putLe(bytes, rate * 2, 4);
    putLe(bytes, 2, 2);
    putLe(bytes, 16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    putLe(bytes, dataBytes, 4);
    bytes.resize(bytes.size() + dataBytes, 0);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace soundtest
