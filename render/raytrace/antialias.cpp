/*
 * Turns an anti-alias type and level into sample offsets around the pixel's point, with weights
 * that sum to 1 up to rounding. buildAntiAliasTable drops unknown types first, then checks the
 * level, and only then either copies a fixed pattern or computes an n by n grid. Type 2 starts
 * from the type 1 grid and replaces its weights. The only thing written is the caller's table, and
 * entries past its count keep their old contents.
 */
#include "antialias.h"

#include "raystate.h"

#include <cmath>
#include <cstdio>

namespace lustrel {

namespace {

struct Pattern {
    int32_t level;
    // Shorter patterns leave the rest of the 16 pairs zero. The level doubles as the number of
    // points read, so it must equal the number listed.
    float xy[16][2];
};

// The fixed sample patterns of type 3, one per allowed level, in search order. Some points of
// the 3- and 6-sample patterns lie outside the pixel; they are used as they are.
const Pattern kPatterns[] = {
    {1, {{0, 0}}},
    {2, {{-0.25f, 0.25f}, {0.25f, -0.25f}}},
    {3, {{0.0033922635f, 0.33179674f}, {0.28061628f, -0.2495619f}, {-0.2738171f, -0.5868446f}}},
    {4, {{-0.125f, -0.25f}, {-0.375f, 0.25f}, {0.375f, -0.25f}, {0.125f, 0.25f}}},
    {5, {{0, 0}, {-0.2f, -0.4f}, {0.2f, 0.4f}, {0.4f, -0.2f}, {-0.4f, 0.2f}}},
    {6,
     {{-0.035353534f, -0.035353534f},
      {-0.36363637f, -0.2979798f},
      {0.035353534f, 0.36868685f},
      {0.36868685f, 0.035353534f},
      {0.2979798f, -0.36363637f},
      {-0.7979798f, -0.7979798f}}},
    {8,
     {{0.0625f, -0.0625f},
      {-0.4375f, 0.4375f},
      {-0.1875f, 0.1875f},
      {0.1875f, 0.3125f},
      {0.3125f, -0.3125f},
      {0.4375f, 0.0625f},
      {-0.0625f, -0.4375f},
      {-0.3125f, -0.1875f}}},
    {9,
     {{0, 0},
      {-0.33333334f, 0.44444445f},
      {0, -0.33333334f},
      {0, 0.33333334f},
      {-0.33333334f, -0.22222222f},
      {0.33333334f, -0.11111111f},
      {-0.33333334f, 0.11111111f},
      {0.33333334f, 0.22222222f},
      {0.33333334f, -0.44444445f}}},
    {12,
     {{-0.083333336f, 0.125f},
      {0.41666666f, 0.375f},
      {-0.25f, -0.125f},
      {-0.083333336f, 0.375f},
      {0.25f, -0.375f},
      {0.41666666f, -0.375f},
      {0.25f, 0.125f},
      {-0.25f, 0.375f},
      {0.18333334f, -0.125f},
      {0.41666666f, -0.125f},
      {-0.41666666f, 0.125f},
      {0.083333336f, 0.375f}}},
    {16,
     {{-0.125f, -0.0625f},
      {0.125f, -0.4375f},
      {0.375f, -0.3125f},
      {-0.375f, -0.4375f},
      {-0.125f, 0.1875f},
      {0.375f, -0.0625f},
      {0.125f, 0.0625f},
      {-0.125f, 0.4375f},
      {0.125f, -0.1875f},
      {-0.325f, 0.0625f},
      {-0.375f, 0.3125f},
      {-0.125f, -0.3125f},
      {0.375f, 0.4375f},
      {0.375f, 0.1875f},
      {-0.325f, -0.1875f},
      {0.125f, 0.3125f}}},
};

// A linear search; null for a level without a pattern, such as 7, which is how antiLevelAllowed
// refuses it.
const Pattern* patternOf(int32_t level) {
    for (const Pattern& p : kPatterns)
        if (p.level == level)
            return &p;
    return nullptr;
}

void singleSample(AntiTable& table) {
    table.count = 1;
    table.x[0] = table.y[0] = 0;
    table.weight[0] = 1;
}

} // namespace

bool antiLevelAllowed(int32_t type, int32_t level) {
    switch (type) {
    case 1:
    case 2:
        return level >= 1 && level <= 8;
    case 3:
        return patternOf(level) != nullptr;
    default:
        return true;
    }
}

void reportAntiLevel(int32_t type) {
    const char* what =
        type == 3 ? "Antiareas level error (1 - 6,8,9,12,16)" : "Antiareas level error (1 - 8)";
    // The flush below pushes the line out at once even when standard output is buffered.
    std::printf("Tolvane_Raytracer ERROR : %s !!\n", what);
    std::fflush(stdout);
}

void buildAntiAliasTable(int32_t type, int32_t level, AntiTable& table) {
    if (type < 1 || type > 3)
        return;
    if (!antiLevelAllowed(type, level)) {
        reportAntiLevel(type);
        singleSample(table);
        return;
    }
    if (type == 3) {
        // The dereference relies on the level check above, which has already found this pattern.
        const Pattern& p = *patternOf(level);
        table.count = level;
        for (int32_t k = 0; k < level; ++k) {
            table.x[k] = p.xy[k][0];
            table.y[k] = p.xy[k][1];
            table.weight[k] = 1.0f / float(level);
        }
        return;
    }
    // Grids: the first index runs along x.
    const int32_t n = level;
    const float step = 1.0f / float(n);
    // Grid levels count samples per side: level 8 gives 64 entries, which the table's arrays must
    // hold.
    table.count = n * n;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const int32_t e = i * n + j;
            // Samples sit at cell centres, within -0.5 to 0.5. At level 3, i = 1 and j = 2 give
            // entry 5 at (0, 0.333).
            table.x[e] = (float(i) + 0.5f) * step - 0.5f;
            table.y[e] = (float(j) + 0.5f) * step - 0.5f;
            table.weight[e] = 1.0f / float(n * n);
        }
    if (type == 2) {
        float sum = 0;
        for (int32_t e = 0; e < n * n; ++e) {
            // The weight falls linearly with distance from the pixel's point, then is divided by
            // the sum. At level 3 the centre has 0.5 of a sum of about 1.281, so it ends near
            // 0.39.
            table.weight[e] = 0.5f - std::sqrt(table.x[e] * table.x[e] + table.y[e] * table.y[e]);
            sum += table.weight[e];
        }
        for (int32_t e = 0; e < n * n; ++e)
            table.weight[e] /= sum;
    }
}

} // namespace lustrel
