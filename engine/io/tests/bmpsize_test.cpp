// The last error after a BMP size query of a file shorter than its headers: the stream reports
// the short read, and the query leaves the word at 0 behind it.
#include "base/error.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BmpSize, AShortFileLeavesTheLastErrorAtZero) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.bmp");
    const std::vector<std::vector<uint8_t>> files = {
        {'B'}, {'B', 'M', 1, 2, 3}, std::vector<uint8_t>(20, 'B')};
    for (std::vector<uint8_t> bytes : files) {
        bytes[0] = 'B';
        if (bytes.size() > 1)
            bytes[1] = 'M';
        SCOPED_TRACE(bytes.size());
        qvtest::writeFile(path, bytes);
        QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
        int32_t w = 0, h = 0, bits = 0, size = 0;
        setEngineError(-5);
        EXPECT_LT(Qvi_GetBmpSize(&name, &w, &h, &bits, &size), 0);
        EXPECT_EQ(engineLastError(), 0);
        qvFreeBasicString(name);
    }
}
