// Test archives written by hand: level-0 headers with stored (-lh0-) data, so that tests can make
// members of any name (folders, "..", absolute paths), directory members and damaged CRCs. Real
// compressed archives come from jlha-utils, an independent implementation.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lhatest {

inline uint16_t crc16(const std::string& data) {
    uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

struct Member {
    std::string name;
    std::string data;
    std::string method = "-lh0-";
    int crcDelta = 0;
};

// A directory member: liblhasa reads these from level-2 headers (a directory-name extension).
inline std::vector<uint8_t> directoryHeader(const std::string& name) {
    std::vector<uint8_t> h;
    auto u16 = [&](unsigned v) {
        h.push_back(uint8_t(v));
        h.push_back(uint8_t(v >> 8));
    };
    u16(0); // the header's whole size, below
    for (char c : std::string("-lhd-"))
        h.push_back(uint8_t(c));
    for (int i = 0; i < 8; ++i)
        h.push_back(0); // packed and original size
    for (uint8_t b : {0x98, 0x74, 0x29, 0x6b})
        h.push_back(b); // a Unix time stamp
    h.push_back(0x20);
    h.push_back(2); // level 2
    u16(0);         // CRC of no data
    h.push_back('U');
    u16(unsigned(name.size()) + 4); // extension: type, name, separator 0xFF, next size
    h.push_back(0x02);
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0xFF);
    u16(0);
    h[0] = uint8_t(h.size());
    h[1] = uint8_t(h.size() >> 8);
    return h;
}

inline std::vector<uint8_t> archive(const std::vector<Member>& members) {
    std::vector<uint8_t> out;
    for (const Member& m : members) {
        if (m.method == "-lhd-") {
            const auto d = directoryHeader(m.name);
            out.insert(out.end(), d.begin(), d.end());
            continue;
        }
        std::vector<uint8_t> h;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h.push_back(uint8_t(v >> (8 * i)));
        };
        h.push_back(uint8_t(22 + m.name.size()));
        h.push_back(0); // checksum, below
        h.insert(h.end(), m.method.begin(), m.method.begin() + 5);
        u32(uint32_t(m.data.size()));
        u32(uint32_t(m.data.size()));
        u32(0x4F210000); // a DOS time stamp
        h.push_back(0x20);
        h.push_back(0); // level 0
        h.push_back(uint8_t(m.name.size()));
        h.insert(h.end(), m.name.begin(), m.name.end());
        const uint16_t crc = uint16_t(crc16(m.data) + m.crcDelta);
        h.push_back(uint8_t(crc));
        h.push_back(uint8_t(crc >> 8));
        unsigned sum = 0;
        for (std::size_t i = 2; i < h.size(); ++i)
            sum += h[i];
        h[1] = uint8_t(sum);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    out.push_back(0);
    return out;
}

// Packs `file` of `folder` into `archiveName` there with jlha ("a"); false when jlha cannot run.
inline bool packWithJlha(const std::string& folder, const std::string& archiveName,
                         const std::string& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        const int devnull = ::open("/dev/null", 1);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execlp("jlha", "jlha", "a", archiveName.c_str(), file.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace lhatest
