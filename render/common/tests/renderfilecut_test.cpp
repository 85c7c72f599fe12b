// Where a text render file without its end record stops.
#include "renderfilecut.h"

#include <gtest/gtest.h>

TEST(RenderFileCut, NamesTheLineWhereAFileWithoutItsEndRecordStops) {
    struct Case {
        const char* name;
        std::string text;
        int32_t line;
    } cases[] = {
        {"complete", "#VIEW \"a\"\r\n1 2 3\r\n#POLYGON\r\nS 1 0 0\r\n#POLYGON-END\r\n", 0},
        {"sections after the end record", "#POLYGON\r\n#POLYGON-END\r\n#VOXEL 20\r\n", 0},
        {"cut inside a number", "#VIEW \"a\"\r\n1 2 3\r\n#POLYGON\r\nM 1 0 0\r\n4\r\n0.2", 6},
        {"cut after a line end, blank lines left", "#POLYGON\r\nS 1 0 0\r\n\r\n  \r\n", 2},
        {"cut before the polygon section", "#VIEW \"a\"\n1 2 3\n#MATERIAL 2\nNORMAL\n", 4},
        {"cut inside the end record", "#POLYGON\nS 1 0 0\n#POLYGON-E", 3},
        {"empty", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvrender::textCutLine(c.text), c.line);
    }
}
