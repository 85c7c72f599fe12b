#include "enginetest_support.h"

#include "model/engine.h"

#include "vendra.h"

#include <gtest/gtest.h>

// No CUPS server answers in the tests: the printer's list cannot be had.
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
