// Writes the seed corpora of the wizards' parameter-file targets with the wizards' own writers:
//   fuzz_wizard_seeds <fuzz/corpus>
#include "housescript.h"
#include "terrainfile.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void write(const fs::path& folder, const std::vector<std::vector<uint8_t>>& seeds) {
    fs::create_directories(folder);
    for (size_t k = 0; k < seeds.size(); ++k)
        std::ofstream(folder / ("seed-" + std::to_string(k) + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(seeds[k].data()),
                   std::streamsize(seeds[k].size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 1;
    write(fs::path(argv[1]) / "terrain_parameters", terrainParameterSeeds());
    write(fs::path(argv[1]) / "house_parameters", houseParameterSeeds());
    return 0;
}
