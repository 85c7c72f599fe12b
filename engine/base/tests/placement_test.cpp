/*
 * Checks a placement, which is a location, Euler angles in degrees and a size, by comparing its
 * results with hand-worked numbers, exact bytes or exact text. The file tests write a record
 * through a stream in an inner scope, so that the stream is destroyed before the bytes are
 * compared, and then load it back through a second stream of the same version. The VRML tests run
 * a writer lambda through one helper and compare the text it leaves. The length unit and the VRML
 * indentation switch are shared by the whole process, so a test that changes one puts it back.
 */
#include "base/placement.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "gl/surface.h"
#include "lefields.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "qvtest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leFloats;
using qvtest::readBytes;
using qvtest::writeBytes;

// Nine different values, each exact in binary32, so a file round trip can be compared with == and
// two swapped fields would show up.
Qvc_Offset sample() {
    return Qvc_Offset({1.5f, -2.0f, 3.25f}, {10.0f, 20.0f, 30.0f}, {2.0f, 0.5f, 4.0f});
}

// Tolerance 0 selects exact comparison, for values that are stored or copied. Results that pass
// through sines and cosines need a tolerance above 0. Exact comparison treats -0.0f and 0.0f as
// equal.
void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 0.0f) {
    if (tolerance == 0.0f) {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
    } else {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
    }
}

void expectSame(const Qvc_Offset& a, const Qvc_Offset& b) {
    expectVector(a.location, b.location.x, b.location.y, b.location.z);
    expectVector(a.rotation, b.rotation.x, b.rotation.y, b.rotation.z);
    expectVector(a.size, b.size.x, b.size.y, b.size.z);
}

// Sets the process-wide length unit for one scope. The destructor restores the old unit even when
// a failed ASSERT leaves the test early, so later tests don't inherit it.
class ScopedLengthUnit {
public:
    explicit ScopedLengthUnit(int32_t unit) : old_(drawInfo().lengthUnit) {
        drawInfo().lengthUnit = unit;
    }
    ~ScopedLengthUnit() { drawInfo().lengthUnit = old_; }

private:
    int32_t old_;
};

// The lines a VRML writer of a placement produced, with the indentation switch off.
std::string vrmlOf(const qvtest::TempDir& dir, void (*write)(Qvc_VrmlStream&)) {
    const std::string path = dir.file("placement.wrl");
    {
        // The stream must be destroyed before the file is read back below, otherwise buffered text
        // could be missing from the result.
        Qvc_VrmlStream stream(path.c_str(), "w");
        EXPECT_TRUE(stream.isOpen());
        write(stream);
    }
    return qvtest::readText(path);
}

// Reads numbers until the first thing that isn't one, so a trailing comma has to be cut off by the
// caller. An empty keyword means that the line starts directly with a number.
std::vector<double> numbersOf(const std::string& line, const std::string& keyword) {
    std::istringstream in(line);
    std::string word;
    if (!keyword.empty()) {
        in >> word;
        EXPECT_EQ(word, keyword);
    }
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

} // namespace

// ---- Values -------------------------------------------------------------------------------

TEST(Placement, StartsAndResetsAtRest) {
    Qvc_Offset p;
    expectVector(p.location, 0, 0, 0);
    expectVector(p.rotation, 0, 0, 0);
    expectVector(p.size, 1, 1, 1);

    p = sample();
    // Multiplies per axis: (2, 0.5, 4) times (2, 3, 0.5) is (4, 1.5, 2), exact in binary32.
    p.scaleSize(2.0f, 3.0f, 0.5f);
    expectVector(p.size, 4.0f, 1.5f, 2.0f);
    p.setLocation(1, 2, 3);
    p.setRotation(Vector3{4, 5, 6});
    p.setSize(7, 8, 9);
    expectVector(p.location, 1, 2, 3);
    expectVector(p.rotation, 4, 5, 6);
    expectVector(p.size, 7, 8, 9);

    Qvc_Offset copy;
    copy = p;
    // Self-assignment has to leave the values as they are.
    copy = copy;
    expectSame(copy, p);

    p.reset();
    expectSame(p, Qvc_Offset());
}

// ---- Transform ----------------------------------------------------------------------------

TEST(Placement, ScalesTurnsAboutXYZAndMoves) {
    struct Case {
        Qvc_Offset placement;
        Vector3 point;
        Vector3 expected;
    };
    // The order is scale, turn, move. In the second case (1, 0, 0) is scaled to (2, 0, 0), turned
    // 90 degrees about z to (0, 2, 0), then moved by (1, 2, 3) to (1, 4, 3). Moving before turning
    // would give another point.
    const Case cases[] = {
        {Qvc_Offset({0, 0, 0}, {0, 0, 90}, {1, 1, 1}), {1, 0, 0}, {0, 1, 0}},
        {Qvc_Offset({1, 2, 3}, {0, 0, 90}, {2, 1, 1}), {1, 0, 0}, {1, 4, 3}},
        {Qvc_Offset({0, 0, 0}, {90, 0, 0}, {1, 1, 1}), {0, 1, 0}, {0, 0, 1}},
        // About x first, then z: (0, 1, 0) goes to (0, 0, 1), which z leaves in place.
        {Qvc_Offset({0, 0, 0}, {90, 0, 90}, {1, 1, 1}), {0, 1, 0}, {0, 0, 1}},
        // About y: x goes to -z.
        {Qvc_Offset({0, 0, 0}, {0, 90, 0}, {1, 1, 1}), {1, 0, 0}, {0, 0, -1}},
        {Qvc_Offset({5, 6, 7}, {0, 0, 0}, {2, 3, 4}), {1, 1, 1}, {7, 9, 11}},
    };
    for (const Case& c : cases) {
        const Vector3 out = c.placement.transformPoint(c.point);
        expectVector(out, c.expected.x, c.expected.y, c.expected.z, 1e-5f);
    }

    // The 16 floats hold one transformed axis per group of four and the location in 12 to 14,
    // which is the layout OpenGL uses for its column-major matrices.
    float m[16];
    Qvc_Offset({1, 2, 3}, {0, 0, 90}, {2, 1, 1}).matrix(m);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f); // row 0: x axis, scaled by 2, turned onto y
    EXPECT_NEAR(m[1], 2.0f, 1e-6f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[12], 1.0f); // row 3: the location
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Placement, AppliesToTheDrawingMatrixAsTheBackEndsSteps) {
    const int32_t surface = qvCreateHeadlessSurface(8, 8);
    // A negative handle means that no context could be made, which skips the test instead of
    // failing it.
    if (surface < 0)
        GTEST_SKIP() << "no headless OpenGL context here";
    ASSERT_TRUE(qvgl::makeCurrent(surface));

    // Three different angles that are not quarter turns, with unequal sizes, so that any other
    // order of the steps gives a different matrix.
    const Qvc_Offset p({1.0f, -2.0f, 3.0f}, {30.0f, -45.0f, 60.0f}, {2.0f, 0.5f, 1.5f});
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // OpenGL multiplies each new step on the right, so the last call acts on a point first: scale,
    // then x, y and z, then the move. The calls therefore run in the reverse of the order in which
    // a point is transformed.
    glTranslatef(p.location.x, p.location.y, p.location.z);
    glRotatef(p.rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(p.rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(p.rotation.x, 1.0f, 0.0f, 0.0f);
    glScalef(p.size.x, p.size.y, p.size.z);
    float expected[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);

    glLoadIdentity();
    p.applyToMatrix();
    float got[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, got);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << i;

    // It multiplies what is there.
    glLoadIdentity();
    glTranslatef(10.0f, 0.0f, 0.0f);
    // A placement at rest is the identity, so the translation of 10 already in the matrix must
    // survive. Loading a matrix instead of multiplying would reset element 12 to 0.
    Qvc_Offset().applyToMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, got);
    EXPECT_EQ(got[12], 10.0f);
    EXPECT_EQ(got[0], 1.0f);

    // The context is released before its surface is unregistered.
    qvgl::releaseCurrent();
    qvUnregisterSurface(surface);
}

// ---- Scene file ---------------------------------------------------------------------------

TEST(Placement, PlainRecordIs44Bytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("plain.qzm");
    {
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(sample().saveFilePlain(out), 0);
    }
    // Nine floats take 36 bytes and the two trailing integers, both -1, take 8, which makes 44.
    const std::string expected =
        leFloats({1.5f, -2.0f, 3.25f, 10, 20, 30, 2.0f, 0.5f, 4.0f}) + le32(-1) + le32(-1);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(expected.size(), 44u);

    Qvc_FileStream in(path.c_str(), "rb");
    Qvc_Offset back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectSame(back, sample());
}

TEST(Placement, FramedRecordIs60Bytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("framed.qzm");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        // The version is set on both the writing and the reading stream. Version 10 goes with the
        // framed layout here, and version 8 with the plain one in the zero-size test.
        out.setVersion(10);
        EXPECT_EQ(sample().saveFile(out), 0);
    }
    // The same 44 bytes as the plain record between two markers of 8 characters each: 8 + 44 + 8 =
    // 60.
    const std::string expected = "%KEY09AA" +
                                 leFloats({1.5f, -2.0f, 3.25f, 10, 20, 30, 2.0f, 0.5f, 4.0f}) +
                                 le32(-1) + le32(-1) + "%YEK09AA";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(expected.size(), 60u);

    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(10);
    Qvc_Offset back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectSame(back, sample());
    // Nothing is left over, so loading also consumes the closing marker.
    EXPECT_EQ(in.remainingBytes(), 0);
}

TEST(Placement, FramedRecordsInsideAnotherRecordReadBack) {
    qvtest::TempDir dir;
    const std::string path = dir.file("nested.qzm");
    const Qvc_Offset first = sample();
    // Differs from the first record, so loading the same record twice or in the wrong order would
    // be noticed.
    const Qvc_Offset second({9, 8, 7}, {0, 0, 0}, {1, 1, 1});
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.write("QZ", 1, 2); // an unframed header
        out.setVersion(10);
        // The integers 11 and 22 enclose the two placements inside the outer block. They show
        // whether the read position is right before the first and after the second record.
        out.beginBlock(9);
        out.writeInt32(11);
        first.saveFile(out);
        second.saveFile(out);
        out.writeInt32(22);
        out.endBlock(9);
    }
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    char header[2];
    // The two header bytes lie outside any block, so they are read by hand before the block calls
    // start.
    in.read(header, 1, 2, 0);
    in.setVersion(10);
    in.resync(1);

    in.resync(1);
    int32_t v = 0;
    in.readInt32(v);
    EXPECT_EQ(v, 11);
    Qvc_Offset a, b;
    EXPECT_EQ(a.loadFile(in), 0);
    // Follows the first load with no resync between them: each load has to stop exactly behind its
    // own closing marker, or this one would start in the wrong place.
    EXPECT_EQ(b.loadFile(in), 0);
    expectSame(a, first);
    expectSame(b, second);
    in.readInt32(v);
    EXPECT_EQ(v, 22);
    // After the 22 only the end of the outer block is left, and this call moves past it.
    in.resync(1);
    EXPECT_EQ(in.remainingBytes(), 0);
}

TEST(Placement, ZeroSizeLoadsAsATenThousandth) {
    qvtest::TempDir dir;
    for (bool framed : {false, true}) {
        const std::string path = dir.file(framed ? "zero9.qzm" : "zero8.qzm");
        const Qvc_Offset flat({0, 0, 0}, {0, 0, 0}, {2.0f, 0.0f, 1.0f});
        // A negative zero compares equal to zero, so it has to be replaced as well. This record
        // has it in x and an ordinary zero in y.
        Qvc_Offset negative = flat;
        negative.size.x = -0.0f;
        {
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            out.setVersion(framed ? 10 : 8);
            framed ? flat.saveFile(out) : flat.saveFilePlain(out);
            framed ? negative.saveFile(out) : negative.saveFilePlain(out);
        }
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(framed ? 10 : 8);
        Qvc_Offset back;
        back.loadFile(in);
        expectVector(back.size, 2.0f, 0.0001f, 1.0f);
        // The same object is loaded again, so x must change from 2 to 0.0001, while z keeps its
        // nonzero value of 1.
        back.loadFile(in);
        expectVector(back.size, 0.0001f, 0.0001f, 1.0f);
    }
}

TEST(Placement, TruncatedRecordReportsTheReadErrorAndKeepsTheRest) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    // Six whole floats fill location and rotation. The two extra bytes are half of size.x, so the
    // read fails there.
    writeBytes(path, leFloats({1, 2, 3, 4, 5, 6}) + "\x01\x02");
    Qvc_FileStream in(path.c_str(), "rb");
    Qvc_Offset p({7, 7, 7}, {8, 8, 8}, {3, 3, 3});
    EXPECT_EQ(p.loadFile(in), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);
    expectVector(p.location, 1, 2, 3);
    expectVector(p.rotation, 4, 5, 6);
    // Fields behind the failed read keep their earlier value of 3. size.x is left unchecked
    // because only two of its four bytes were in the file.
    EXPECT_EQ(p.size.y, 3.0f);
    EXPECT_EQ(p.size.z, 3.0f);
}

TEST(Placement, ReadingIntoAPartConvertsTheLocationAfterTheLoad) {
    qvtest::TempDir dir;
    const std::string path = dir.file("metres.qzm");
    {
        Qvc_FileStream out(path.c_str(), "wb");
        Qvc_Offset({1.5f, -2.0f, 0.25f}, {0, 0, 45}, {2, 2, 2}).saveFilePlain(out);
    }
    // Unit 1 is centimetres and the file unit 2 below is metres, so a converted length grows by
    // 100: 1.5 becomes 150 and 0.25 becomes 25.
    ScopedLengthUnit centimetres(1);
    Qvc_FileStream in(path.c_str(), "rb");
    in.setConvertLengths(1);
    in.setFileUnit(2); // the file was written in metres
    Qvc_Offset p;
    p.loadFile(in);
    expectVector(p.location, 1.5f, -2.0f, 0.25f); // the placement itself converts nothing
    // Converting is a separate step for the caller after the load. Only the location is a length;
    // angles and size factors must not be scaled.
    in.convertLength(p.location);
    expectVector(p.location, 150.0f, -200.0f, 25.0f, 1e-4f);
    expectVector(p.rotation, 0, 0, 45);
    expectVector(p.size, 2, 2, 2);
}

// ---- VRML ---------------------------------------------------------------------------------

TEST(Placement, PlacementAtRestWritesNoTransformField) {
    qvtest::TempDir dir;
    EXPECT_EQ(vrmlOf(dir, [](Qvc_VrmlStream& s) { Qvc_Offset().vrmlFileOut(s); }), "");
}

TEST(Placement, TransformFieldsAreLeftOutOrCleaned) {
    qvtest::TempDir dir;
    // An x of 2e6 is written as 0, while the other two components stay. The zero rotation gets no
    // line, and the size is written with all three factors because one of them differs from 1.
    EXPECT_EQ(vrmlOf(dir,
                     [](Qvc_VrmlStream& s) {
                         Qvc_Offset({2e6f, 1.0f, -0.5f}, {0, 0, 0}, {1, 1, 2}).vrmlFileOut(s);
                     }),
              "translation 0 1 -0.5\nscale 1 1 2\n");
    // Half a degree is 0.0087 radians: too small for a Transform.
    EXPECT_EQ(vrmlOf(dir,
                     [](Qvc_VrmlStream& s) {
                         Qvc_Offset({0, 0, 0}, {0, 0, 0.5f}, {1, 1, 1}).vrmlFileOut(s);
                     }),
              "");
}

TEST(Placement, TransformRotationIsOneAxisAndRadians) {
    qvtest::TempDir dir;
    const std::string text = vrmlOf(dir, [](Qvc_VrmlStream& s) {
        Qvc_Offset({0, 0, 0}, {90, 0, 0}, {1, 1, 1}).vrmlFileOut(s);
    });
    ASSERT_EQ(text.back(), '\n');
    // Compared as numbers, not as text, because the axis and angle are computed and their last
    // digits may vary. 90 degrees is 1.5707963 radians.
    const auto n = numbersOf(text, "rotation");
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0], 1.0, 1e-5);
    EXPECT_NEAR(n[1], 0.0, 1e-5);
    EXPECT_NEAR(n[2], 0.0, 1e-5);
    EXPECT_NEAR(n[3], 1.5707963, 1e-4);
}

TEST(Placement, KeyValuesOfTheThreeInterpolators) {
    qvtest::TempDir dir;
    // Selector 0 writes the location, 1 the rotation and 2 the size, and 7 gives the size too.
    // Unlike the Transform fields, values at rest are still written, since a VRML interpolator
    // needs one value for each key. The y of 2e6 again becomes 0.
    EXPECT_EQ(vrmlOf(dir,
                     [](Qvc_VrmlStream& s) {
                         const Qvc_Offset p({1, 2e6f, 3}, {0, 0, 0}, {4, 5, 6});
                         p.vrmlKeyFileOut(s, 0);
                         p.vrmlKeyFileOut(s, 1);
                         p.vrmlKeyFileOut(s, 2);
                         p.vrmlKeyFileOut(s, 7);
                     }),
              "1 0 3,\n0.0 0.0 1.0 0.0,\n4 5 6,\n4 5 6,\n");

    // Half a degree still gets its axis and angle as a key value.
    const std::string text = vrmlOf(dir, [](Qvc_VrmlStream& s) {
        Qvc_Offset({0, 0, 0}, {0, 0, 0.5f}, {1, 1, 1}).vrmlKeyFileOut(s, 1);
    });
    ASSERT_EQ(text.substr(text.size() - 2), ",\n");
    // The closing ",\n" is cut off so that just the four numbers are parsed. 0.5 degrees times
    // pi/180 is 0.0087266.
    const auto n = numbersOf(text.substr(0, text.size() - 2), "");
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 1.0);
    EXPECT_NEAR(n[3], 0.0087266, 1e-4);
}

TEST(Placement, TransformLinesAreIndentedByTheStream) {
    qvtest::TempDir dir;
    const std::string path = dir.file("indent.wrl");
    // The switch is global and the other VRML tests expect it off, so it is turned off again once
    // the stream is gone.
    setVrmlIndentSwitch(1);
    {
        Qvc_VrmlStream stream(path.c_str(), "w");
        stream.setIndentText("\t");
        // Two levels of depth put the indent text, one tab, twice in front of the line.
        stream.raiseDepth();
        stream.raiseDepth();
        Qvc_Offset({1, 2, 3}, {0, 0, 0}, {1, 1, 1}).vrmlFileOut(stream);
    }
    setVrmlIndentSwitch(0);
    EXPECT_EQ(qvtest::readText(path), "\t\ttranslation 1 2 3\n");
}
