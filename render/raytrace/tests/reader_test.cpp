// Reading render files into the scene: the text sections of the ray tracer, light and material
// kinds, polygon objects with their bounds, and the binary form with its archived pictures,
// names and damaged records.
#include "qvtest.h"
#include "raystate.h"
#include "sceneread.h"
#include "scenewriter.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace lustrelscene;
using lustrel::RayState;

namespace {

// Works on the reader's own functions with a RayState passed in, where the exported interface
// keeps one state for the process. Each read overwrites the file and the state of the one before,
// so a test may read several times, but it has to copy what it wants to compare later.
class raytraceReader : public ::testing::Test {
protected:
    // The file name ends in .qza, which selects the text reader. formatAll runs first because
    // initOne is meant to start from a cleared state; the returned value is the error of the load,
    // 0 for none.
    int32_t readText(const std::string& text) {
        const std::string path = dir.file("scene.qza");
        qvtest::writeText(path, text);
        lustrel::formatAll(s);
        return lustrel::initOne(s, path.c_str());
    }
    // The same steps under a .qzb name, which leads to the binary reader.
    int32_t readBinary(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file("scene.qzb");
        qvtest::writeFile(path, bytes);
        lustrel::formatAll(s);
        return lustrel::initOne(s, path.c_str());
    }
    RayState s;
    qvtest::TempDir dir;
};

// The smallest view a file can do with, as a file without any is refused. In order: eye, viewing
// direction, up, then near 1, far 100, field of view 60 and a picture of 64 by 48.
std::string viewLines() {
    return "#VIEW \"v\"\r\n0 -10 0\r\n0 1 0\r\n0 0 1\r\n1 100 60 64 48\r\n";
}

// The four bytes of a number with the lowest first, as the binary form stores them. 100000 is
// 0x000186A0 and gives A0 86 01 00; -1 gives four times FF.
std::vector<uint8_t> i32(int32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}

void append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
}

} // namespace

TEST_F(raytraceReader, TracerSections) {
    // A "#VOXEL" section with a single number sets the x division alone; y and z keep the default
    // of 10.
    ASSERT_EQ(readText("#VOXEL 20\r\n#RAY-CAST 5 0.05\r\n#GAIN 1 0.5 0.25\r\n" + viewLines()), 0);
    EXPECT_EQ(s.divX, 20);
    EXPECT_EQ(s.divY, 10);
    EXPECT_EQ(s.divZ, 10);
    EXPECT_EQ(s.rayCast, 5);
    EXPECT_FLOAT_EQ(s.minGain, 0.05f);
    EXPECT_FLOAT_EQ(s.attenuation[1], 0.5f);
    EXPECT_FLOAT_EQ(s.attenuation[2], 0.25f);
    // Zero and negative divisions are passed over without an error. The expected 10 is the default
    // set by this load, not the 20 of the load before.
    ASSERT_EQ(readText("#VOXEL 0\r\n#VOXEL -4\r\n" + viewLines()), 0);
    EXPECT_EQ(s.divX, 10);
}

TEST_F(raytraceReader, ViewNames) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"#VIEW \"with a blank\"", "with a blank"},
        {"#VIEW \"\"", ""},
        {"#VIEW plain name ", "plain name"},
        {"#VIEW before\" only", " before"}, // the rest of the line after the tag word
        {"#VIEW \"a\"b\"", "a\"b"},
    };
    // The name runs from the first quote to the last one on the line, so an inner quote stays in
    // it; without a leading quote it is the rest of the line less the blanks at its end. The five
    // numbers behind are all different, so that a value stored in the wrong field would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(readText(std::string(c.line) + "\r\n0 -10 0\r\n0 1 0\r\n0 0 1\r\n1 2 3 4 5\r\n"),
                  0);
        ASSERT_EQ(s.views.size(), 1u);
        EXPECT_STREQ(s.views[0].name, c.name);
        EXPECT_EQ(s.views[0].width, 4);
        EXPECT_EQ(s.views[0].height, 5);
        EXPECT_FLOAT_EQ(s.views[0].far, 2);
    }
    // A name source longer than 254 bytes is cut there.
    ASSERT_EQ(readText("#VIEW \"" + std::string(400, 'n') + "\"\r\n0 0 0\r\n0 1 0\r\n0 0 1\r\n" +
                       "1 2 3 4 5\r\n"),
              0);
    EXPECT_EQ(std::strlen(s.views[0].name), 252u); // 254 bytes less the blank and the quote
    // The characters beyond the cut are dropped with their line. If they were read on as values,
    // the width could not be 4.
    EXPECT_EQ(s.views[0].width, 4);
}

TEST_F(raytraceReader, LightKinds) {
    // Five kinds that are accepted and a sixth, "PLANE", that is not. The bad one is last so that
    // the five before it can be checked, and the "#GAIN" section follows to show where reading
    // resumes.
    const std::string text = viewLines() +
                             "#LIGHT 6\r\n"
                             "LINE\r\n1 1 1\r\n0 0 0\r\n0 0 0\r\n4 0 0\r\n"
                             "LOCAL\r\n1 1 1\r\n0 0 0\r\n1 2 3\r\n"
                             "SUN\r\n1 1 1\r\n0 0 0\r\n0 0 2\r\n"
                             "SPOT\r\n1 1 1\r\n0 0 0\r\n0 0 5\r\n0 0 -1\r\n2.9 60\r\n"
                             "OSET\r\n1 1 1\r\n0 0 0\r\n3\r\n0 0 0\r\n3 0 0\r\n0 3 0\r\n"
                             "PLANE\r\n1 1 1\r\n0 0 0\r\n0 0 0\r\n"
                             "#GAIN 3 0 0\r\n";
    EXPECT_EQ(readText(text), LUSTREL_ERR_LIGHT);
    ASSERT_EQ(s.scene.lights.size(), 5u); // the lights before the refused one
    const auto& L = s.scene.lights;
    EXPECT_EQ(L[0].kind, lustrel::LightLine);
    // The line light becomes a row of points with both ends included: from 0 to 4 along x there
    // are five, one unit apart. Their centre is at 2, and the direction has length 1.
    ASSERT_EQ(L[0].points.size(), 5u);
    EXPECT_FLOAT_EQ(L[0].points[0].x, 0);
    EXPECT_FLOAT_EQ(L[0].points[1].x, 1);
    EXPECT_FLOAT_EQ(L[0].points[4].x, 4);
    EXPECT_FLOAT_EQ(L[0].centre.x, 2);
    EXPECT_FLOAT_EQ(L[0].direction.x, 1);
    EXPECT_EQ(L[1].kind, lustrel::LightPoint);
    EXPECT_FLOAT_EQ(L[1].position.z, 3);
    EXPECT_EQ(L[2].kind, lustrel::LightParallel);
    // The file gives 0 0 2, and the stored direction is brought to length 1. The first axis of its
    // frame stands at a right angle to it, hence the product of 0 below.
    EXPECT_FLOAT_EQ(L[2].direction.z, 1);
    EXPECT_FLOAT_EQ(std::abs(lustrel::dot(L[2].frame.a, L[2].direction)), 0);
    EXPECT_EQ(L[3].kind, lustrel::LightSpot);
    // The exponent is a whole number and is cut, not rounded: 2.9 becomes 2. The angle is in
    // degrees and is used as it stands, not halved, since the cosine of 60 degrees is 0.5.
    EXPECT_EQ(L[3].exponent, 2);
    EXPECT_NEAR(L[3].cosine, 0.5f, 1e-6f);
    EXPECT_EQ(L[4].kind, lustrel::LightPointSet);
    // The centre of a point set is the mean of its points: (0 + 3 + 0) / 3 = 1 in x, and likewise
    // in y.
    EXPECT_FLOAT_EQ(L[4].centre.x, 1);
    EXPECT_FLOAT_EQ(L[4].centre.y, 1);
    // Reading goes on after the light section.
    EXPECT_FLOAT_EQ(s.attenuation[0], 3);
}

TEST_F(raytraceReader, MaterialKinds) {
    // The materials share five lines: three triples, the highlight number and one more triple.
    // After that a MIRROR has one number, a TRANS two and a LAST one, while a NORMAL and an
    // unknown word have none. Reading too many or too few for one kind would shift the next, so
    // the order of kinds here tests the lengths as well.
    const std::string text = viewLines() +
                             "#MATERIAL 5\r\n"
                             "NORMAL\r\n1 0 0\r\n0 0 0\r\n0 0 0\r\n10\r\n0 0 0\r\n"
                             "MIRROR\r\n0 1 0\r\n0 0 0\r\n0 0 0\r\n0\r\n0 0 0\r\n0.7\r\n"
                             "TRANS\r\n0 0 1\r\n0 0 0\r\n0 0 0\r\n0\r\n0 0 0\r\n0.3 1.4\r\n"
                             "LAST\r\n1 1 1\r\n0 0 0\r\n0 0 0\r\n0\r\n0 0 0\r\n7\r\n"
                             "XOTHER\r\n0.5 0.5 0.5\r\n0 0 0\r\n0 0 0\r\n0\r\n0 0 0\r\n"
                             "#GAIN 2 0 0\r\n";
    ASSERT_EQ(readText(text), 0);
    const auto& M = s.scene.materials;
    ASSERT_EQ(M.size(), 5u);
    EXPECT_EQ(M[0].kind, lustrel::MaterialNormal);
    EXPECT_EQ(M[0].highlight, 10);
    EXPECT_EQ(M[1].kind, lustrel::MaterialMirror);
    EXPECT_FLOAT_EQ(M[1].reflectance, 0.7f);
    EXPECT_EQ(M[2].kind, lustrel::MaterialTransparent);
    EXPECT_FLOAT_EQ(M[2].opacity, 0.3f);
    EXPECT_FLOAT_EQ(M[2].refraction, 1.4f);
    EXPECT_EQ(M[3].kind, lustrel::MaterialFourth);
    EXPECT_EQ(M[3].extra, 7);
    EXPECT_EQ(M[4].kind, lustrel::MaterialNormal); // an unknown word: normal
    // The section behind the list is found, so the five materials used up exactly their own lines.
    EXPECT_FLOAT_EQ(s.attenuation[0], 2);
    // A section shorter than its count ends at the next tag; the tag is still read.
    ASSERT_EQ(readText(viewLines() + "#MATERIAL 3\r\nNORMAL\r\n1 1 1\r\n0 0 0\r\n0 0 0\r\n0\r\n" +
                       "0 0 0\r\n#GAIN 4 0 0\r\n" + std::string(200, ' ')),
              0);
    // The count of 3 is an upper bound, not a promise: one material is stored and the read still
    // returns 0.
    EXPECT_EQ(s.scene.materials.size(), 1u);
    EXPECT_FLOAT_EQ(s.attenuation[0], 4);
}

TEST_F(raytraceReader, PolygonObjectsAndTheirBounds) {
    Scene scene;
    Object mesh;
    for (int i = 0; i < 5; ++i)
        mesh.vertices.push_back({{float(i), 0, float(i % 2)}, {0, 0, 1}});
    // The numbers in a file count from 1 within their object. The middle triangle names vertex 3
    // twice and so has no area.
    mesh.triangles = {{1, 2, 3}, {3, 3, 5}, {2, 4, 5}};
    scene.objects.push_back(mesh);
    Object single;
    single.mesh = false;
    single.material = 0;
    single.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
    scene.objects.push_back(single);
    ASSERT_EQ(readText(scene.text()), 0);
    // The triangle 3 3 5 is dropped, the mesh's others stay.
    ASSERT_EQ(s.scene.triangles.size(), 3u);
    // In the scene the numbers count from 0. With 3 3 5 gone, the second triangle is the file's 2
    // 4 5, stored as 1 3 4.
    EXPECT_EQ(s.scene.triangles[1].v[0], 1);
    EXPECT_EQ(s.scene.triangles[1].v[2], 4);
    EXPECT_EQ(s.scene.triangles[2].material, -1); // number 0: the default material
    // The vertices of all objects share one list. The mesh put five there, so the single polygon
    // starts at 5.
    EXPECT_EQ(s.scene.triangles[2].v[0], 5);

    // Each body breaks one rule: vertex numbers lie between 1 and the count, counts are not
    // negative, and a count may not ask for more than the rest of the file can hold. The last rule
    // matters for sizes such as 1000000000, which must not lead to an allocation of that size
    // before a vertex is read.
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"vertex number above the count", "M 1 0 0\r\n3\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n"
                                          "0 1 0 0 0 1\r\n1\r\n1 2 4\r\n"},
        {"vertex number 0", "M 1 0 0\r\n3\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n"
                            "1\r\n0 1 2\r\n"},
        {"negative vertex count", "M 1 0 0\r\n-3\r\n"},
        {"more vertices than the file holds", "M 1 0 0\r\n1000000000\r\n0 0 0 0 0 1\r\n"},
        {"more triangles than the file holds", "M 1 0 0\r\n3\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n"
                                               "0 1 0 0 0 1\r\n2000000000\r\n1 2 3\r\n"},
        {"negative pair count", "M 1 0 -1\r\n3\r\n"},
        {"a word for a number", "S 1 0 0\r\n0 0 0 0 0 1\r\nx 0 0 0 0 1\r\n0 1 0 0 0 1\r\n"},
    };
    const std::string good = "S 1 0 0\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good object before, the bad one, a good one after it in the same section, and a
        // section behind the end tag.
        ASSERT_EQ(readText(viewLines() + "#POLYGON\r\n" + good + c.body + good +
                           "#POLYGON-END\r\n#GAIN 5 0 0\r\n"),
                  0);
        // The first good object stays, and the bad one leaves nothing behind, not even the
        // vertices read before its error: 3 remain, not 6. The good object after it is not read,
        // as the reader skips ahead to the next section. The text form reports no error for this,
        // whereas the binary form returns LUSTREL_ERR_FILE.
        EXPECT_EQ(s.scene.triangles.size(), 1u);
        EXPECT_EQ(s.scene.vertices.size(), 3u);
        EXPECT_FLOAT_EQ(s.attenuation[0], 5);
    }
}

TEST_F(raytraceReader, TextureNumbersGiveOnePairPerVertex) {
    // A texture number above 0 means one u v pair per vertex, whatever the pair count says.
    ASSERT_EQ(readText(viewLines() + "#POLYGON\r\nM 1 1 0\r\n3\r\n0 0 0 0 0 1\r\n0.5 0.25\r\n"
                                     "1 0 0 0 0 1\r\n1 0\r\n0 1 0 0 0 1\r\n0 1\r\n1\r\n1 2 3\r\n"
                                     "#POLYGON-END\r\n"),
              0);
    // The object line gives texture 1 and a pair count of 0. If the count were obeyed, the pair
    // 0.5 0.25 would be taken for the start of the next vertex and the object would fail.
    ASSERT_EQ(s.scene.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(s.scene.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(s.scene.vertices[0].v, 0.25f);
    EXPECT_EQ(s.scene.triangles[0].texture, 1);
}

TEST_F(raytraceReader, MoreViewsThanCountedAreNotStored) {
    // A view name holding "#VIEW" counts one word more than there are views.
    ASSERT_EQ(readText("#VIEW \"a #VIEW b\"\r\n0 0 0\r\n0 1 0\r\n0 0 1\r\n1 2 3 4 5\r\n"), 0);
    // The name supplies a second word that begins with "#VIEW", so the count is 2, but only the
    // one record that was read is stored. The count may serve to reserve room and must not be
    // taken for the number of views.
    EXPECT_EQ(s.views.size(), 1u);
    EXPECT_STREQ(s.views[0].name, "a #VIEW b");
}

TEST_F(raytraceReader, RealsAreTheFloatOfTheNearestDouble) {
    // As scanf reads them: the decimal's nearest double, then that double's nearest float, for
    // the plain decimals of a scene as for every other form.
    auto expected = [](std::string_view w, float& f) {
        const char* first = w.data() + (!w.empty() && w[0] == '+' ? 1 : 0);
        double d = 0;
        const auto r = std::from_chars(first, w.data() + w.size(), d);
        if (r.ec != std::errc() || !std::isfinite(d) || std::fabs(d) > 3.0e38)
            return false;
        // Two roundings on purpose, decimal to double and double to float. Going straight to float
        // can differ in the last bit for decimals close to the middle between two floats.
        f = float(d);
        return true;
    };
    // Hand-picked edges: both signs of zero, the numbers around 2^53 = 9007199254740992 where a
    // double stops holding every integer, 16777217 = 2^24 + 1 which no float holds, digit strings
    // too long for 64 bits, the smallest floats, missing digits on either side of the point, and
    // words that are no number at all.
    std::vector<std::string> words = {"0",
                                      "-0",
                                      "0.0",
                                      "-0.0",
                                      "1",
                                      "-1",
                                      "0.300000012",
                                      "-0.0530828014",
                                      "3.5999999",
                                      "0.100000001",
                                      "9007199254740991",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.1234567890123456789",
                                      "0.00000000000000000000001",
                                      "0.0000000000000000000001",
                                      "1.00000000000000000000001",
                                      "16777217",
                                      "0.5x",
                                      "1e3",
                                      "-2.5E-3",
                                      "+2.5",
                                      ".5",
                                      "-.5",
                                      "5.",
                                      "-5.",
                                      "00012.50",
                                      "340282346638528859811704183484516925440",
                                      "3.0e38",
                                      "4e38",
                                      "1.401298464e-45",
                                      "7.006492321624085e-46",
                                      "2.5-",
                                      "1.5.5",
                                      "-",
                                      "--1",
                                      "-x"};
    // A fixed seed gives the same words on each run, so a failure can be repeated.
    std::mt19937_64 random(51);
    for (int k = 0; k < 20000; ++k) {
        // Floats printed as the scene writer prints them, and decimals of every length.
        const uint32_t bits = uint32_t(random());
        const float f = std::bit_cast<float>(bits);
        char text[64];
        // Random bits also form infinities and NaNs, which are skipped. The bound of 1e15 keeps
        // the second print inside the buffer: a sign, at most 16 digits, the point and 23 decimals
        // are 41 characters of the 64.
        if (std::isfinite(f) && std::fabs(f) < 1e15f) {
            std::snprintf(text, sizeof text, "%.9g", double(f));
            words.push_back(text);
            std::snprintf(text, sizeof text, "%.*f", int(random() % 24), double(f));
            words.push_back(text);
        }
        std::string digits = random() % 2 ? "-" : "";
        // Up to 19 digits before the point and 23 behind it, so the words range from those a
        // double holds exactly to those far past its precision.
        const int whole = 1 + int(random() % 19), fraction = int(random() % 24);
        for (int i = 0; i < whole; ++i)
            digits += char('0' + random() % 10);
        if (fraction > 0) {
            digits += '.';
            for (int i = 0; i < fraction; ++i)
                digits += char('0' + random() % 10);
        }
        words.push_back(digits);
    }
    for (const std::string& w : words) {
        SCOPED_TRACE(w);
        float want = 0;
        const bool readable = expected(w, want);
        for (const char* blank : {"", " ", "\r\n"}) {
            // Alone, before another word, and run into letters, which end the leading part.
            const std::string text = w + blank + (*blank ? "next" : "");
            lustrel::WordReader r(text);
            float got = 0;
            ASSERT_EQ(r.real(got), readable);
            if (readable) {
                // The bits are compared instead of the values, so a wrong sign on zero or an error
                // in the last place fails.
                EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want));
            }
            std::string_view after;
            if (*blank) {
                ASSERT_TRUE(r.word(after));
                // A number that is read takes its whole word with it: after "0.5x" comes "next",
                // not "x". One that cannot be read leaves the word in place for the caller to read
                // as text.
                EXPECT_EQ(after, readable ? std::string_view("next") : std::string_view(w));
            } else {
                EXPECT_EQ(r.word(after), !readable);
            }
        }
        const std::string joinedText = w + "x 1";
        lustrel::WordReader joined(joinedText);
        float got = 0;
        // The expectation is worked out again with the letter attached and not carried over from
        // the word alone. "1e3x" still gives 1000, and "-x" remains unreadable; in that case the
        // joined word comes back complete.
        const bool leading = expected(w + "x", want);
        ASSERT_EQ(joined.real(got), leading);
        if (leading) {
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want));
        }
        std::string_view after;
        ASSERT_TRUE(joined.word(after));
        EXPECT_EQ(after, leading ? std::string_view("1")
                                 : std::string_view(joinedText).substr(0, w.size() + 1));
    }
}

TEST_F(raytraceReader, IntegersAreWholeWordsOrTheirRealCutTowardZero) {
    // A whole number has to fit 32 bits. A word that is not a plain whole number is read as a real
    // and cut toward zero before its range matters: 2147483647.5 becomes 2147483647, while
    // 2147483648 is refused. "1e3" gives 1000 by the same way, and "12ab" gives its leading 12.
    const struct {
        const char* text;
        bool read;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"17", true, 17},
        {"+17", true, 17},
        {"-17", true, -17},
        {"00012", true, 12},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"3.7", true, 3},
        {"-3.7", true, -3},
        {"2147483647.5", true, INT32_MAX},
        {"1e3", true, 1000},
        {"12ab", true, 12},
        {"ab", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Two blanks stand in front so that the position tells more: after a refusal it is 0, not
        // 2, which means that the blanks too are given back.
        const std::string text = std::string("  ") + c.text + " 5";
        lustrel::WordReader r(text);
        int32_t v = -99;
        ASSERT_EQ(r.integer(v), c.read);
        if (c.read) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(r.position(), 0u); // the word stays unread
        }
        std::string_view next;
        ASSERT_TRUE(r.word(next));
        EXPECT_EQ(next, c.read ? "5" : c.text);
    }
}

TEST_F(raytraceReader, ViewCountIsTheWordsThatBeginWithTheTag) {
    // The words of the reader: runs of other characters, cut into words of 255 characters.
    auto wordCount = [](std::string_view text) {
        lustrel::WordReader r(text);
        std::string_view w;
        int32_t n = 0;
        while (r.word(w))
            n += w.substr(0, 5) == "#VIEW";
        return n;
    };
    // Runs as long as the longest word, to place the cut at a chosen spot. Behind 255 letters
    // "#VIEW" begins a new word and counts. Behind 254 the '#' is still the last character of the
    // first word, so "VIEW" is left and does not count. Behind 250 the first tag fills the word to
    // 255, and the other two form one word that counts once.
    const std::string run(255, 'a');
    const std::vector<std::string> texts = {"#VIEW",
                                            "#VIEW #VIEW",
                                            "a#VIEW",
                                            "#VIEWS\n#VIEW-2",
                                            "#VIE",
                                            "##VIEW",
                                            run + "#VIEW",
                                            run + "a#VIEW",
                                            run + run + "#VIEW #VIEW",
                                            run.substr(1) + "#VIEW",
                                            run.substr(5) + "#VIEW#VIEW#VIEW",
                                            "\t\v\f#VIEW\r\n#VIEW"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        // countTextViews works on the raw text and must arrive at the reader's count, as the two
        // would otherwise disagree on what a word is. The two fixed numbers after the loop guard
        // against both being wrong in the same way.
        EXPECT_EQ(lustrel::countTextViews(t), wordCount(t));
    }
    EXPECT_EQ(lustrel::countTextViews(run + "#VIEW"), 1);
    EXPECT_EQ(lustrel::countTextViews("a#VIEW"), 0);
    // Texts of tags, letters and blanks of every kind, with long runs.
    std::mt19937 random(51);
    // Runs of 255 and 252 letters among the short pieces move the cut to changing places,
    // including the middle of a tag.
    const std::string pieces[] = {"#VIEW", "#", "V", "a", " ", "\n", "\t", run, run.substr(3)};
    for (int k = 0; k < 3000; ++k) {
        std::string t;
        const int n = int(random() % 40);
        for (int i = 0; i < n; ++i)
            t += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(t);
        ASSERT_EQ(lustrel::countTextViews(t), wordCount(t));
    }
}

// ---- Binary form ------------------------------------------------------------------------------

TEST_F(raytraceReader, BinaryReadsTheSameSceneAsText) {
    Scene scene;
    scene.views[0].name = "binary view";
    scene.background = {0.1f, 0.2f, 0.3f};
    scene.fogKind = 2;
    scene.fogDensity = 0.5f;
    Material mirror;
    mirror.kind = "MIRROR";
    mirror.reflectance = 0.25f;
    scene.materials.push_back(mirror);
    Light sun;
    sun.kind = "SUN";
    sun.a = {0, 0, 3};
    Light spot;
    spot.kind = "SPOT";
    spot.a = {1, 2, 3};
    spot.b = {0, 0, -1};
    spot.exponent = 3.5f;
    spot.angle = 90;
    scene.lights = {sun, spot};
    // Material 2 is the mirror added above, as the scene comes with one material of its own and
    // the numbers count from 1.
    scene.box({0, 0, 0}, {1, 1, 1}, 2);
    ASSERT_EQ(readBinary(scene.binary({})), 0);
    // The text read below fills the same member again, so the binary result has to be copied
    // first.
    RayState fromBinary = s;
    ASSERT_EQ(readText(scene.text()), 0);
    ASSERT_EQ(fromBinary.views.size(), 1u);
    EXPECT_STREQ(fromBinary.views[0].name, "binary view");
    EXPECT_FLOAT_EQ(fromBinary.background.z, 0.3f);
    EXPECT_EQ(fromBinary.fogKind, 2);
    EXPECT_FLOAT_EQ(fromBinary.fogDensity, 0.5f);
    ASSERT_EQ(fromBinary.scene.materials.size(), 2u);
    EXPECT_FLOAT_EQ(fromBinary.scene.materials[1].reflectance, 0.25f);
    ASSERT_EQ(fromBinary.scene.lights.size(), 2u);
    // The values are treated as in the text form: the exponent 3.5 is cut to 3, and 90 degrees
    // gives a cosine of 0.
    EXPECT_EQ(fromBinary.scene.lights[1].exponent, 3);
    EXPECT_NEAR(fromBinary.scene.lights[1].cosine, 0, 1e-6f);
    EXPECT_EQ(fromBinary.scene.triangles.size(), s.scene.triangles.size());
    EXPECT_EQ(fromBinary.scene.vertices.size(), s.scene.vertices.size());
    EXPECT_FLOAT_EQ(fromBinary.scene.vertices[5].position.y, s.scene.vertices[5].position.y);
    // The binary form keeps the tracer's defaults.
    EXPECT_EQ(fromBinary.rayCast, 3);
    EXPECT_EQ(fromBinary.divX, 10);
}

TEST_F(raytraceReader, BinaryRefusedLightStopsItsRecordOnly) {
    Scene scene;
    Light point;
    Light refused;
    refused.kind = "PLANE";
    scene.lights = {point, refused};
    scene.box({0, 0, 0}, {1, 1, 1}, 1);
    // The refused light's values are not read: write the record without them, as a reader
    // that stops there expects the next record.
    std::vector<uint8_t> b = scene.binary({});
    // The error is returned, but the point light read before the refused one remains in the scene.
    EXPECT_EQ(readBinary(b), LUSTREL_ERR_LIGHT);
    EXPECT_EQ(s.scene.lights.size(), 1u);
}

TEST_F(raytraceReader, BinaryDamageIsAFileError) {
    Scene scene;
    scene.views.push_back(View{});
    scene.box({0, 0, 0}, {1, 1, 1}, 1);
    const std::vector<uint8_t> good = scene.binary({});
    ASSERT_EQ(readBinary(good), 0);
    const size_t triangles = s.scene.triangles.size();

    // Cut inside the last object: the objects before stay, the error is reported.
    std::vector<uint8_t> cut(good.begin(), good.end() - 30);
    EXPECT_EQ(readBinary(cut), LUSTREL_ERR_FILE);
    EXPECT_EQ(s.views.size(), 2u);
    EXPECT_LT(s.scene.triangles.size(), triangles);
    // Ending cleanly after an object without the end tag is no error.
    std::vector<uint8_t> noEnd(good.begin(), good.end() - (1 + 4 + 11));
    EXPECT_EQ(readBinary(noEnd), 0);
    EXPECT_EQ(s.scene.triangles.size(), triangles);
    // Not "#RAY".
    std::vector<uint8_t> magic = good;
    magic[1] = 'X';
    EXPECT_EQ(readBinary(magic), LUSTREL_ERR_FILE);
    // A view count the file cannot hold, and fewer than there are VIEW records.
    std::vector<uint8_t> views = good;
    // The view count is the four bytes at offset 8 of the header. 100000 views could not fit in
    // the bytes that follow, so the count is refused by itself; with 1 the count is plausible, and
    // the second view record is what breaks it.
    std::copy_n(i32(100000).begin(), 4, views.begin() + 8);
    EXPECT_EQ(readBinary(views), LUSTREL_ERR_FILE);
    std::copy_n(i32(1).begin(), 4, views.begin() + 8);
    EXPECT_EQ(readBinary(views), LUSTREL_ERR_FILE);
    EXPECT_EQ(s.views.size(), 1u);
    // A negative archive count, and a record tag longer than any tag.
    std::vector<uint8_t> archives = good;
    // The archive count follows the view count, at offset 12, and ends the 16 byte header.
    std::copy_n(i32(-1).begin(), 4, archives.begin() + 12);
    EXPECT_EQ(readBinary(archives), LUSTREL_ERR_FILE);
    std::vector<uint8_t> tag = good;
    // This file has no archives, so the first record starts at 16 with its '#', and the length of
    // its tag is at 17.
    std::copy_n(i32(100000).begin(), 4, tag.begin() + 17);
    EXPECT_EQ(readBinary(tag), LUSTREL_ERR_FILE);
}

TEST_F(raytraceReader, BinaryCountsAndVertexNumbersAreBounded) {
    // Puts a hand-made object into a valid file: the scene is written without objects, its 16 byte
    // end tag is cut off, and the tag is written again behind the object. The damage is thereby
    // confined to the object under test.
    auto file = [](const std::vector<uint8_t>& object) {
        Scene scene;
        scene.objects.clear();
        std::vector<uint8_t> b = scene.binary({});
        b.resize(b.size() - (1 + 4 + 11)); // the end tag goes after the object
        append(b, object);
        b.push_back('#');
        append(b, i32(11));
        for (char c : std::string("POLYGON-END"))
            b.push_back(uint8_t(c));
        return b;
    };
    // Builds a mesh whose stated vertex count may differ from the vertices written, which is how a
    // count of 0x7FFFFFFF gets by with three. A vertex is six floats, position and normal; texture
    // 0 and pair count 0 mean that no u v values follow.
    auto mesh = [](int32_t vertices, int32_t writtenVertices, int32_t triangles,
                   std::vector<int32_t> numbers) {
        std::vector<uint8_t> o = {'M'};
        append(o, i32(1));
        append(o, i32(0));
        append(o, i32(0));
        append(o, i32(vertices));
        for (int32_t v = 0; v < writtenVertices * 6; ++v)
            append(o, i32(0x3F800000)); // 1.0f
        append(o, i32(triangles));
        for (int32_t n : numbers)
            append(o, i32(n));
        return o;
    };
    EXPECT_EQ(readBinary(file(mesh(3, 3, 1, {1, 2, 3}))), 0);
    EXPECT_EQ(s.scene.triangles.size(), 1u);
    // Number 4 with three vertices is one too many. The object is dropped whole, so no triangle is
    // left.
    EXPECT_EQ(readBinary(file(mesh(3, 3, 1, {1, 2, 4}))), LUSTREL_ERR_FILE);
    EXPECT_TRUE(s.scene.triangles.empty());
    EXPECT_EQ(readBinary(file(mesh(3, 3, 1, {-1, 2, 3}))), LUSTREL_ERR_FILE);
    EXPECT_EQ(readBinary(file(mesh(0x7FFFFFFF, 3, 1, {1, 2, 3}))), LUSTREL_ERR_FILE);
    EXPECT_EQ(readBinary(file(mesh(3, 3, 0x7FFFFFFF, {1, 2, 3}))), LUSTREL_ERR_FILE);
    EXPECT_EQ(readBinary(file(mesh(3, 3, -1, {}))), LUSTREL_ERR_FILE);
    // A NaN coordinate.
    std::vector<uint8_t> nan = mesh(3, 3, 1, {1, 2, 3});
    // The first coordinate lies at 17: one byte for the 'M' and four numbers of four bytes, the
    // last being the vertex count. The bits 0x7FC00000 are a NaN.
    std::copy_n(i32(0x7FC00000).begin(), 4, nan.begin() + 17);
    EXPECT_EQ(readBinary(file(nan)), LUSTREL_ERR_FILE);
}

// ---- Archived pictures ------------------------------------------------------------------------

namespace {

// 2 x 2 pixels of three bytes each, 12 bytes that all hold 200.
std::vector<uint8_t> redPicture() {
    return bmp24(2, 2, std::vector<uint8_t>(12, 200));
}

} // namespace

TEST_F(raytraceReader, ArchivedPicturesLandInThisProcesssOwnFolder) {
    Scene scene;
    scene.textures = {{"wood.bmp", 'M', 'D'}};
    scene.backImage = "sky.bmp";
    const std::vector<uint8_t> pic = redPicture();
    ASSERT_EQ(readBinary(scene.binary({{"wood.bmp", storedLzh("wood.bmp", pic)},
                                       {"sky.bmp", storedLzh("sky.bmp", pic)}})),
              0);
    // Kept as a copy, because the second read below clears and refills the state while the folder
    // still has to be looked at.
    const std::string folder = s.unpackFolder;
    ASSERT_FALSE(folder.empty());
    // The process number is part of the folder's name, so two processes that run at once do not
    // overwrite each other's pictures.
    EXPECT_EQ(std::filesystem::path(folder).filename().string(),
              "~qzbtmp-" + std::to_string(::getpid()));
    EXPECT_EQ(folder.rfind(std::getenv("XDG_RUNTIME_DIR"), 0), 0u);
    ASSERT_EQ(s.textureFiles.size(), 1u);
    EXPECT_EQ(std::string(s.textureFiles[0].path), folder + "/wood.bmp");
    EXPECT_EQ(s.textureFiles[0].exists, 1);
    EXPECT_EQ(*s.backgroundPath, folder + "/sky.bmp");
    EXPECT_EQ(qvtest::readFile(folder + "/wood.bmp"), pic);
    // No archive is left behind; the next binary read empties the folder first.
    qvtest::writeFile(folder + "/stale.bmp", pic);
    Scene plain;
    ASSERT_EQ(readBinary(plain.binary({})), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/stale.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/wood.bmp"));
    // The folder is emptied, not removed: it still exists after a read that unpacks nothing.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(raytraceReader, ArchiveAndPictureNamesMustBePlainBaseNames) {
    const std::vector<uint8_t> pic = redPicture();
    // Names with a parent step, a folder, a drive or a separator of either kind, and the empty
    // name. Joined to the unpack folder, some of them would lead out of it, so they are refused
    // before anything is written.
    for (const std::string bad :
         {"../up.bmp", "sub/dir.bmp", "/abs.bmp", "C:drive.bmp", "back\\slash.bmp", "..", ""}) {
        SCOPED_TRACE(bad);
        Scene scene;
        // The member inside has a harmless name, so it is the name in the file's own record that
        // causes the error.
        EXPECT_EQ(readBinary(scene.binary({{bad, storedLzh("up.bmp", pic)}})), LUSTREL_ERR_FILE);
        EXPECT_TRUE(s.views.empty()); // the records behind the archives are not read
        // The same names in the IMAGE and BACKIMAGE records.
        Scene named;
        // A name in the IMAGE record is held to the same rule even when the file carries no
        // archive.
        named.textures = {{bad, 'M', 'D'}};
        EXPECT_EQ(readBinary(named.binary({})), LUSTREL_ERR_FILE);
        Scene back;
        back.backImage = bad;
        if (!bad.empty()) { // an empty name writes no BACKIMAGE record
            EXPECT_EQ(readBinary(back.binary({})), LUSTREL_ERR_FILE);
        }
    }
    // An archive name needs the '.' its archive's own name is made from.
    Scene scene;
    EXPECT_EQ(readBinary(scene.binary({{"noextension", storedLzh("noextension", pic)}})),
              LUSTREL_ERR_FILE);
    // An archive that does not hold the picture it is named for, or a damaged one.
    EXPECT_EQ(readBinary(scene.binary({{"a.bmp", storedLzh("other.bmp", pic)}})), LUSTREL_ERR_FILE);
    std::vector<uint8_t> damaged = storedLzh("a.bmp", pic);
    // Flips one byte ten from the end, inside the stored data, so that the archive still looks
    // whole but its content has changed.
    damaged[damaged.size() - 10] ^= 0xFF;
    EXPECT_EQ(readBinary(scene.binary({{"a.bmp", damaged}})), LUSTREL_ERR_FILE);
    EXPECT_EQ(readBinary(scene.binary({{"a.bmp", {1, 2, 3}}})), LUSTREL_ERR_FILE);
    // A member stored with a folder lands in the unpack folder under the expected name.
    ASSERT_EQ(readBinary(scene.binary({{"a.bmp", storedLzh("../a.bmp", pic)}})), 0);
    EXPECT_EQ(qvtest::readFile(s.unpackFolder + "/a.bmp"), pic);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(s.unpackFolder).parent_path() / "a.bmp"));
    // Nothing was written outside the folder.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(s.unpackFolder).parent_path() / "up.bmp"));
}

TEST_F(raytraceReader, SetTextureFilesLoadsTheArchivedPictures) {
    Scene scene;
    scene.textures = {{"wood.bmp", 'M', 'B', true}};
    const std::vector<uint8_t> pic = redPicture();
    ASSERT_EQ(readBinary(scene.binary({{"wood.bmp", storedLzh("wood.bmp", pic)}})), 0);
    // initOne only notes which pictures the file names; loadTextureFiles then turns that record
    // into textures. The order therefore matters, and both need the state of the same load.
    ASSERT_TRUE(s.imageRecord.has_value());
    EXPECT_EQ(lustrel::loadTextureFiles(s, dir.file("scene.qzb").c_str()), 0);
    ASSERT_EQ(s.scene.textures.size(), 1u);
    const lustrel::RayTexture& t = s.scene.textures[0];
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.code, 2);
    EXPECT_EQ(t.wrap, lustrel::WrapRepeat);
    // One alpha byte per pixel, 2 x 2 = 4, all at 255.
    EXPECT_EQ(t.alpha, std::vector<uint8_t>(4, 255));
    // A binary file without IMAGE record loads nothing.
    Scene plain;
    ASSERT_EQ(readBinary(plain.binary({})), 0);
    EXPECT_EQ(lustrel::loadTextureFiles(s, dir.file("scene.qzb").c_str()), 0);
    // The wood texture of the load before is gone, since the new load started from a cleared state
    // and had no record to fill it from.
    EXPECT_TRUE(s.scene.textures.empty());
}
