// A wizard's parameter file (the terrain wizard's, or the house wizard's with QV_FUZZ_HOUSE)
// through the reader that reopens the wizard from a part's stored bytes: those come back from a
// scene file that may be anyone's.
#ifdef QV_FUZZ_HOUSE
#include "housescript.h"
#else
#include "terrainfile.h"
#endif

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef QV_FUZZ_HOUSE
    fuzzHouseParameters(data, size);
#else
    fuzzTerrainParameters(data, size);
#endif
    return 0;
}
