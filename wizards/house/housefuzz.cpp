// The fuzzing entry of the house wizard's parameter-file reader: it takes exactly the file the
// wizard writes.
#include "housescript.h"

#include <cstring>

int fuzzHouseParameters(const uint8_t* data, std::size_t size) {
    const bool taken = house::parseParameterFile(data, size);
    const std::string written = house::parameterFile();
    if (taken != (size == written.size() && std::memcmp(data, written.data(), size) == 0))
        __builtin_trap();
    return 0;
}

// The file the wizard writes, and one of each way the reader refuses a file: too short for the
// count, another count, the count with a short or a long text, another text of the length.
std::vector<std::vector<uint8_t>> houseParameterSeeds() {
    const std::string written = house::parameterFile();
    const std::vector<uint8_t> file(written.begin(), written.end());
    std::vector<std::vector<uint8_t>> seeds = {
        file, {}, {0x04}, {0x05, 0x00, 'N', 'U', 'L', 'L'}, {0x04, 0x01, 'N', 'U', 'L', 'L'}};
    seeds.push_back(std::vector<uint8_t>(file.begin(), file.end() - 1));
    seeds.push_back(file);
    seeds.back().push_back('L');
    seeds.push_back(file);
    seeds.back()[5] = 'M';
    seeds.push_back(file);
    seeds.back()[2] = 'n';
    return seeds;
}
