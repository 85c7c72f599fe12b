// The X-file output stream: texts, integers and fixed-notation reals, CR LF line ends, and the
// step back with which a writer replaces the "," and line end it has just written.
#include "base/xfilestream.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <string>

TEST(XFileStream, WritesFixedRealsAndStepsBackOverTheLastSeparator) {
    qvtest::TempDir dir;
    const std::string path = dir.file("frame.x");
    {
        Qvc_XFileStream out(path.c_str());
        ASSERT_TRUE(out.isOpen());
        out.putText("FrameTransformMatrix {");
        out.endLine();
        for (double v : {1.0, 0.0, -0.5, 1234.5678901}) {
            out.putReal(v);
            out.putText(",");
        }
        out.endLine();
        // The last "," and its line end become ";;".
        EXPECT_EQ(out.stepBack(3), 0);
        out.putText(";;");
        out.endLine();
        out.putInt(-12);
        out.putText(";");
        out.endLine();
        out.setRealDecimals(2);
        EXPECT_EQ(out.realDecimals(), 2);
        out.putReal(2.0 / 3.0);
        out.endLine();
        EXPECT_EQ(out.stepBack(0), 0);
    }
    EXPECT_EQ(qvtest::readText(path), "FrameTransformMatrix {\r\n"
                                      "1.000000,0.000000,-0.500000,1234.567890;;\r\n"
                                      "-12;\r\n"
                                      "0.67\r\n");
}

TEST(XFileStream, NeverStepsBackBeforeTheStart) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.x");
    {
        Qvc_XFileStream out(path.c_str());
        out.putText("ab");
        EXPECT_EQ(out.stepBack(10), 0);
        out.putText("X");
    }
    EXPECT_EQ(qvtest::readText(path), "Xb");
}
