#include "enginetest_support.h"

#include "model/engine.h"

#include "privatecups.h"
#include "vendra.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

// Every test process starts with a CUPS server that does not answer: no printer is known,
// whatever the machine has.
TEST(PaperSizes, WithoutAPrinterEveryAnswerIsMinusOneAndNoError) {
    enginetest::BoxRecorder recorder;
    QvBasicString device = qvAllocBasicString("NoSuchPrinter", 13);
    QvBasicString port = qvAllocBasicString("LPT1:", 5);
    setEngineError(-2);
    EXPECT_EQ(Qvi_GetPaperSizeNum(&device, &port), -1);
    EXPECT_EQ(engineLastError(), 0);
    for (int32_t position : {-1, 0, 1}) {
        setEngineError(-2);
        EXPECT_EQ(Qvi_GetPaperSizeIndex(&device, &port, position), -1);
        EXPECT_EQ(engineLastError(), 0);
    }
    EXPECT_EQ(Qvi_GetPaperSizeNum(nullptr, nullptr), -1);
    qvFreeBasicString(device);
    qvFreeBasicString(port);
}

// The scheduler of the test's own, whose default queue has the generic PostScript driver's
// papers: the default printer (no name) and the queue by name give its list, another name none.
TEST(PaperSizes, ThePrintersListComesFromItsScheduler) {
    enginetest::BoxRecorder recorder;
    qvtest::PrivateCups cups;
    ASSERT_TRUE(cups.ok()) << cups.error();
    QvBasicString queue = qvAllocBasicString(cups.queue().data(), uint32_t(cups.queue().size()));
    QvBasicString other = qvAllocBasicString("NoSuchPrinter", 13);
    const int32_t count = Qvi_GetPaperSizeNum(&queue, nullptr);
    EXPECT_GT(count, 0);
    EXPECT_EQ(Qvi_GetPaperSizeNum(nullptr, nullptr), count);
    EXPECT_EQ(Qvi_GetPaperSizeNum(&other, nullptr), -1);
    std::vector<int32_t> codes;
    for (int32_t position = 0; position < count; ++position)
        codes.push_back(Qvi_GetPaperSizeIndex(&queue, nullptr, position));
    EXPECT_NE(std::find(codes.begin(), codes.end(), 9), codes.end()); // A4
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end()); // Letter
    EXPECT_EQ(Qvi_GetPaperSizeIndex(&queue, nullptr, count), -1);
    qvFreeBasicString(queue);
    qvFreeBasicString(other);
}
