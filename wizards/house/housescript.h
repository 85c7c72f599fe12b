// The house-preparation wizard's files, without any window: the binary wizard script of the
// storey chain with its optional guide house, and the parameter file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace house {

enum HouseType : int32_t { ThreeStorey = 0, TwoStorey = 1, OneStorey = 2, Flat = 3 };

// Site and building sizes in metres, the other lengths in millimetres.
struct HouseValues {
    int32_t houseType = ThreeStorey;
    float siteWidth = 15, siteDepth = 15;
    float width = 10, depth = 10;
    float gridInterval = 0;
    float wallThickness = 0;
    float floorThickness = 0;
    float ceilingHeight = 0; // floor to ceiling
    float foundationHeight = 600;
    int32_t guide = 0;
};

// The whole binary script.
std::string wizardScript(const HouseValues& v);

// The parameter file: the counted string "NULL", 6 bytes.
std::string parameterFile();

// True when the bytes are a parameter file as the wizard writes it; the wizard keeps nothing in
// it, so anything else is ignored.
bool parseParameterFile(const uint8_t* data, std::size_t size);

} // namespace house

// Entry point for a fuzzing driver over the parameter-file reader (housefuzz.cpp).
int fuzzHouseParameters(const uint8_t* data, std::size_t size);
// The seeds of that driver: the parameter file as the wizard writes it.
std::vector<std::vector<uint8_t>> houseParameterSeeds();
