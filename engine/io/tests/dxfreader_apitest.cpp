// DXF drawings of other programs read through libvendra.so: the faces that arrive are read back
// from the part written as a DirectX X file (its mesh positions and triangles).
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Point = std::array<float, 3>;

// One group pair of a 3DFACE: the code and the corner and axis it gives.
struct FacePair {
    int corner; // 0 to 3
    int axis;   // 0 x, 1 y, 2 z
};

// The face's corners as the writers put them: the group codes in the order of the list.
std::string faceEntity(const std::vector<FacePair>& order, const std::array<Point, 4>& corners,
                       const std::string& tail) {
    std::string text = "  0\n3DFACE\n  8\nPLATE\n";
    for (const FacePair& p : order) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", double(corners[p.corner][p.axis]));
        text += std::to_string(10 * (p.axis + 1) + p.corner) + "\n" + value + "\n";
    }
    return text + tail;
}

std::vector<FacePair> cornerByCorner(std::vector<int> corners) {
    std::vector<FacePair> order;
    for (int c : corners)
        for (int axis = 0; axis < 3; ++axis)
            order.push_back({c, axis});
    return order;
}

std::vector<FacePair> axisByAxis() {
    std::vector<FacePair> order;
    for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < 4; ++c)
            order.push_back({c, axis});
    return order;
}

std::string drawing(const std::string& entities) {
    return "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

struct Mesh {
    std::vector<Point> positions;
    std::vector<std::array<int, 3>> triangles;
};

// The first mesh of an X file: "n;" then n lines "x;y;z;," and "m;" then m lines "3;a,b,c;,".
Mesh firstMesh(const std::string& text) {
    Mesh mesh;
    std::size_t at = text.find("Mesh {");
    if (at == std::string::npos)
        return mesh;
    auto nextLine = [&]() {
        const std::size_t start = text.find('\n', at) + 1;
        at = start;
        return text.substr(start, text.find('\r', start) - start);
    };
    const int n = std::atoi(nextLine().c_str());
    for (int k = 0; k < n; ++k) {
        Point p{};
        std::sscanf(nextLine().c_str(), "%f;%f;%f;", &p[0], &p[1], &p[2]);
        mesh.positions.push_back(p);
    }
    const int m = std::atoi(nextLine().c_str());
    for (int k = 0; k < m; ++k) {
        std::array<int, 3> t{};
        std::sscanf(nextLine().c_str(), "3;%d,%d,%d;", &t[0], &t[1], &t[2]);
        mesh.triangles.push_back(t);
    }
    return mesh;
}

class DxfReaderApi : public apitest::EngineApiTest {
protected:
    // The drawing read in cm into the current unit cm; the triangles' corners that arrived.
    std::vector<Point> corners(const std::string& text) {
        const std::string path = dir.file("plate.dxf");
        qvtest::writeText(path, text);
        const int32_t part = Qvi_DXFRead(str(path), 1, 0, 0, 1, 0);
        EXPECT_GT(part, 0);
        if (part <= 0)
            return {};
        const std::string xfile = dir.file("plate.x");
        EXPECT_EQ(Qvi_XFileOut(part, str(xfile)), 0);
        const Mesh mesh = firstMesh(qvtest::readText(xfile));
        std::vector<Point> seen;
        for (const std::array<int, 3>& t : mesh.triangles)
            for (int v : t) {
                EXPECT_GE(v, 0);
                EXPECT_LT(v, int(mesh.positions.size()));
                if (v >= 0 && v < int(mesh.positions.size()))
                    seen.push_back(mesh.positions[std::size_t(v)]);
            }
        Qvi_DeleteParts(part);
        return seen;
    }

    qvtest::TempDir dir;
    apitest::BasicStrings str;
};

// A square away from the origin: a corner left at (0, 0, 0) shows as a spike to the origin.
const std::array<Point, 4> kSquare = {Point{20, 10, 5}, Point{60, 10, 5}, Point{60, 50, 5},
                                      Point{20, 50, 5}};

TEST_F(DxfReaderApi, AFaceKeepsItsCornersWhateverOrderItsCodesComeIn) {
    ASSERT_EQ(Qvi_SetUnit(1), 0);
    // The corners in the file's own order, as the face reads when its codes come 10, 11, 12, 13.
    const std::vector<Point> expected =
        corners(drawing(faceEntity(cornerByCorner({0, 1, 2, 3}), kSquare, "")));
    ASSERT_EQ(expected.size(), 6u); // two triangles
    const std::set<Point> expectedCorners(expected.begin(), expected.end());
    ASSERT_EQ(expectedCorners.size(), 4u);
    // Scaled by the unit factor alone: the ratio of two sides stays as in the file.
    const auto [low, high] =
        std::minmax_element(expectedCorners.begin(), expectedCorners.end(),
                            [](const Point& a, const Point& b) { return a[0] < b[0]; });
    EXPECT_GT((*low)[0], 0.0f);
    EXPECT_FLOAT_EQ((*high)[0] / (*low)[0], 3.0f);

    struct Case {
        const char* name;
        std::vector<FacePair> order;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"13, 12, 11, 10", cornerByCorner({3, 2, 1, 0}), ""},
        {"11, 13, 10, 12", cornerByCorner({1, 3, 0, 2}), ""},
        {"all x, then all y, then all z", axisByAxis(), ""},
        {"z before y before x",
         {{3, 2},
          {3, 1},
          {3, 0},
          {2, 2},
          {2, 1},
          {2, 0},
          {1, 2},
          {1, 1},
          {1, 0},
          {0, 2},
          {0, 1},
          {0, 0}},
         ""},
        {"the edge flags and the colour between the corners",
         {{1, 0},
          {1, 1},
          {1, 2},
          {0, 0},
          {0, 1},
          {0, 2},
          {3, 0},
          {3, 1},
          {3, 2},
          {2, 0},
          {2, 1},
          {2, 2}},
         " 62\n7\n 70\n0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> seen = corners(drawing(faceEntity(c.order, kSquare, c.tail)));
        EXPECT_EQ(seen, expected);
        for (const Point& p : seen)
            EXPECT_TRUE(p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f) << "a corner at the origin";
    }
    EXPECT_EQ(boxes, 0);
}

// A triangle written as three corners only (no 13, 23, 33) stays one triangle.
TEST_F(DxfReaderApi, AFaceOfThreeCornersInAnyOrderIsOneTriangle) {
    ASSERT_EQ(Qvi_SetUnit(1), 0);
    const std::vector<Point> forward =
        corners(drawing(faceEntity(cornerByCorner({0, 1, 2}), kSquare, "")));
    ASSERT_EQ(forward.size(), 3u);
    const std::vector<Point> backward =
        corners(drawing(faceEntity(cornerByCorner({2, 1, 0}), kSquare, "")));
    EXPECT_EQ(backward, forward);
}

} // namespace
