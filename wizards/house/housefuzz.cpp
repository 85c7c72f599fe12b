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

std::vector<std::vector<uint8_t>> houseParameterSeeds() {
    const std::string written = house::parameterFile();
    return {std::vector<uint8_t>(written.begin(), written.end())};
}
