// Point lists, strip and segment outlines: building and growth, the 65,535 cap, copies, the
// segment lists they fill, and drawing into a real OpenGL context (Mesa, headless): the pieces
// the back end is given, read back through OpenGL feedback, and the lines on the pixels.
#include "geometry/outline.h"

#include "base/glbackend.h"
#include "base/table.h"
#include "model/drawinfo.h"
#include "model/engine.h"

#include "vendra.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

void expectPoint(Vector3 expected, Vector3 actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Walks the slot array up to the capacity, not the count, because filled and empty slots can be
// mixed: with slots {null, p, null} the count is 1, yet p sits at index 1. The points are copied
// by value, so the result outlives releaseSegmentList.
std::vector<Vector3> listPoints(const Qvc_SegmentList& list) {
    std::vector<Vector3> points;
    for (uint32_t s = 0; s < list.capacity; ++s) {
        if (list.slots[s] != nullptr) {
            points.push_back(*list.slots[s]);
        }
    }
    return points;
}

// Fault injection is process-wide: make sure a test leaves it off.
struct FailureGuard {
    // A destructor also runs when an ASSERT returns early from the test body, which a reset
    // written at the end of the test would miss.
    ~FailureGuard() { qvtable::failAllocationAfter(-1); }
};

// ---- Building and growth ------------------------------------------------------------------------

TEST(OutlineTest, PointsGrowBy50AndCompactToTheCount) {
    // grownTo is the capacity after the last addPoint and before compact. Growth comes only when a
    // point finds the list full: 120 points from 50 go 50, 100, 150, while exactly 50 points leave
    // 50 alone and the 51st makes it 100.
    struct GrowthCase {
        const char* name;
        uint16_t capacity;
        int points;
        uint16_t grownTo;
        uint16_t compactedTo;
    };
    const GrowthCase cases[] = {
        {"120 from 50", 50, 120, 150, 120}, {"exactly full", 50, 50, 50, 50},
        {"one past full", 50, 51, 100, 51}, {"3 from 50", 50, 3, 50, 3},
        {"from nothing", 0, 1, 50, 1},      {"none", 10, 0, 10, 0},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_SegmentOutline list(c.capacity);
        EXPECT_EQ(c.capacity, list.capacity());
        for (int i = 0; i < c.points; ++i) {
            ASSERT_EQ(1, list.addPoint(float(i), float(2 * i), float(-i)));
        }
        EXPECT_EQ(c.grownTo, list.capacity());
        list.compact();
        EXPECT_EQ(c.compactedTo, list.capacity());
        EXPECT_EQ(c.points, list.pointCount());
        // Compacting a list without points leaves no array at all, so points() is null and callers
        // have to go by pointCount().
        if (c.points == 0) {
            EXPECT_EQ(nullptr, list.points());
        }
        for (int i = 0; i < c.points; ++i) {
            expectPoint({float(i), float(2 * i), float(-i)}, list.pointAt(i));
        }
    }
}

TEST(OutlineTest, CompactedListGrowsAgainBy50) {
    Qvc_StripOutline list(50, 2);
    list.beginStrip();
    for (int i = 0; i < 3; ++i) {
        list.addPoint(float(i), 0, 0);
    }
    // Compacting leaves the list exactly full at 3, so the next point must grow it. The step is
    // added to the present capacity, 3 + 50 = 53, and not rounded to a multiple of 50. The open
    // strip stays open and counts the new point as its fourth.
    list.compact();
    EXPECT_EQ(3, list.capacity());
    list.addPoint(9, 9, 9);
    EXPECT_EQ(53, list.capacity());
    EXPECT_EQ(4, list.stripLength(0));
}

// The strip array grows sooner than the point array: beginStrip adds 5 when one free entry or none
// is left. From 2, the first strip finds two free and changes nothing; the second finds one and
// makes it 7. From 7, the sixth strip still finds two free, the seventh finds one and gives 12.
TEST(OutlineTest, StripLengthsGrowBy5WhenOneEntryIsLeft) {
    struct StripCase {
        uint16_t capacity;
        int strips;
        uint16_t grownTo;
    };
    const StripCase cases[] = {{2, 1, 2}, {2, 2, 7}, {0, 1, 5}, {7, 6, 7}, {7, 7, 12}, {1, 1, 6}};
    for (const StripCase& c : cases) {
        Qvc_StripOutline outline(10, c.capacity);
        for (int s = 0; s < c.strips; ++s) {
            ASSERT_EQ(1, outline.beginStrip());
        }
        EXPECT_EQ(c.grownTo, outline.stripCapacity()) << c.capacity << " / " << c.strips;
        outline.compact();
        EXPECT_EQ(c.strips, outline.stripCapacity());
        EXPECT_EQ(c.strips, outline.stripCount());
    }
}

TEST(OutlineTest, StripsTakeThePointsThatFollow) {
    Qvc_StripOutline outline(4, 1);
    outline.beginStrip();
    outline.addPoint(0, 0, 0);
    outline.addPoint(1, 0, 0);
    outline.addPoint(2, 0, 0);
    // A strip is opened by beginStrip even if no point follows, so the second call here leaves
    // strip 1 with length 0 and the next points go to strip 2.
    outline.beginStrip();
    outline.beginStrip(); // an empty strip
    outline.addPoint(3, 0, 0);
    outline.addPoint(4, 0, 0);
    EXPECT_EQ(3, outline.stripCount());
    EXPECT_EQ(3, outline.stripLength(0));
    EXPECT_EQ(0, outline.stripLength(1));
    EXPECT_EQ(2, outline.stripLength(2));
    // Indices outside the strips give length 0, and below, point indices outside 0 to 4 give the
    // origin. Callers therefore can't tell a bad index from a real point at the origin.
    EXPECT_EQ(0, outline.stripLength(3));
    EXPECT_EQ(0, outline.stripLength(-1));
    EXPECT_EQ(5, outline.pointCount());
    expectPoint({0, 0, 0}, outline.pointAt(5));
    expectPoint({0, 0, 0}, outline.pointAt(-1));
}

TEST(OutlineTest, PointsBeforeAnyStripBeginOne) {
    Qvc_StripOutline outline(4, 2);
    // No strip is open yet, so addPoint opens strip 0 itself; otherwise the points would belong to
    // no strip length.
    ASSERT_EQ(1, outline.addPoint(1, 2, 3));
    outline.addPoint(4, 5, 6);
    EXPECT_EQ(1, outline.stripCount());
    EXPECT_EQ(2, outline.stripLength(0));
}

TEST(OutlineTest, SegmentOutlinesHaveNoStrips) {
    Qvc_SegmentOutline outline(8);
    // On a segment outline beginStrip reports success and changes nothing, so code that holds a
    // Qvc_PointList can call it for either kind, as the 65,535 point test does.
    EXPECT_EQ(1, outline.beginStrip());
    outline.addPoint(0, 0, 0);
    outline.addPoint(1, 1, 1);
    EXPECT_EQ(0, outline.stripCount());
    EXPECT_EQ(0, outline.stripLength(0));
    EXPECT_EQ(2, outline.pointCount());
}

TEST(OutlineTest, ScalePointsAboutACentre) {
    Qvc_SegmentOutline outline(4);
    outline.addPoint(1, 2, 3);
    outline.addPoint(-4, 0, 8);
    outline.scalePoints({10, 20, 30}, 2.5f);
    expectPoint({2.5f, 5, 7.5f}, outline.pointAt(0));
    expectPoint({-10, 0, 20}, outline.pointAt(1));
}

// ---- The 65,535 cap -----------------------------------------------------------------------------

TEST(OutlineTest, PointsStopAt65535) {
    for (const bool strips : {false, true}) {
        SCOPED_TRACE(strips ? "strip outline" : "segment outline");
        std::unique_ptr<Qvc_PointList> list;
        if (strips) {
            list = std::make_unique<Qvc_StripOutline>(50, 1);
        } else {
            list = std::make_unique<Qvc_SegmentOutline>(50);
        }
        // Called through the base class for both kinds: it opens strip 0 in one and has no effect
        // in the other.
        list->beginStrip();
        for (int i = 0; i < 65535; ++i) {
            ASSERT_EQ(1, list->addPoint(float(i), 0, 0));
        }
        // Steps of 50 reach 65,500 and the next would be 65,550, which a uint16_t can't hold, so
        // the last step is cut to 65,535.
        EXPECT_EQ(65535, list->capacity());
        // Clearing first makes sure that the error read below comes from the refused point and not
        // from an earlier call.
        clearEngineError();
        EXPECT_EQ(0, list->addPoint(1, 1, 1));
        EXPECT_EQ(kErrMemory, engineLastError());
        // The refused point leaves the count, the last stored point and the strip length as they
        // were.
        EXPECT_EQ(65535, list->pointCount());
        expectPoint({65534, 0, 0}, list->pointAt(65534));
        if (strips) {
            EXPECT_EQ(65535, list->stripLength(0));
        }
    }
}

TEST(OutlineTest, StripsStopAt65535) {
    // From 0, steps of 5 land exactly on 65,535. With 65,534 strips begun, one entry is left and
    // growth would be due, but the capacity is at its limit; the call must still succeed and use
    // that last entry. Only the next one fails.
    Qvc_StripOutline outline(0, 0);
    for (int s = 0; s < 65535; ++s) {
        ASSERT_EQ(1, outline.beginStrip()) << s;
    }
    EXPECT_EQ(65535, outline.stripCapacity());
    clearEngineError();
    EXPECT_EQ(0, outline.beginStrip());
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(65535, outline.stripCount());
}

TEST(OutlineTest, SegmentListStopsAt65535Points) {
    Qvc_SegmentOutline outline(0);
    for (int i = 0; i < 40000; ++i) {
        outline.addPoint(float(i), 0, 0);
    }
    Qvc_SegmentList list;
    // A null matrix passes the points on unchanged. Collecting appends to what the list holds, so
    // the second call below starts from 40,000.
    outline.collectSegments(list, nullptr);
    EXPECT_EQ(40000, list.count);
    clearEngineError();
    outline.collectSegments(list, nullptr); // 25,535 more fit: 12,767 pairs and no half pair
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(65534, list.count);
    EXPECT_EQ(65534, list.capacity);
    // One place is left, 65,535 - 65,534. A segment needs two, so it is refused whole and uses
    // none; the single point that follows takes the place, and the one after it is refused.
    EXPECT_EQ(0, appendSegment(list, {0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(1, appendSegmentPoint(list, {2, 2, 2}));
    EXPECT_EQ(0, appendSegmentPoint(list, {3, 3, 3}));
    EXPECT_EQ(65535, list.count);
    releaseSegmentList(list);
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(nullptr, list.slots);
}

// ---- Copies -------------------------------------------------------------------------------------

TEST(OutlineTest, CopyFromTakesTheLargerCapacity) {
    // capacityAfter is the larger of the two capacities, whatever the number of points: a source
    // of 100 holding 60 gives 100, and a target of 100 keeps its 100 for 7 points.
    struct CopyCase {
        uint16_t ownCapacity, sourceCapacity;
        int sourcePoints;
        uint16_t capacityAfter;
    };
    const CopyCase cases[] = {
        {10, 100, 60, 100}, {100, 10, 7, 100}, {0, 50, 0, 50}, {20, 20, 20, 20}};
    for (const CopyCase& c : cases) {
        Qvc_SegmentOutline source(c.sourceCapacity), target(c.ownCapacity);
        for (int i = 0; i < c.sourcePoints; ++i) {
            source.addPoint(float(i), 1, 2);
        }
        // This point has to be gone after the copy, since copyFrom replaces and does not append.
        // In the row with capacity 0 it also grows the target to 50 before the copy.
        target.addPoint(-1, -1, -1);
        // Zero means success here, the reverse of addPoint and beginStrip, which return 1. On
        // failure copyFrom returns the error code itself.
        EXPECT_EQ(0, target.copyFrom(source));
        EXPECT_EQ(c.capacityAfter, target.capacity());
        ASSERT_EQ(c.sourcePoints, target.pointCount());
        for (int i = 0; i < c.sourcePoints; ++i) {
            expectPoint({float(i), 1, 2}, target.pointAt(i));
        }
    }
}

TEST(OutlineTest, CloneCopiesPointsAndStrips) {
    Qvc_StripOutline strip(10, 2);
    strip.beginStrip();
    strip.addPoint(0, 0, 0);
    strip.addPoint(1, 0, 0);
    strip.beginStrip();
    strip.addPoint(2, 0, 0);
    // The caller owns the clone, so a unique_ptr takes it. The cast below checks that the clone
    // keeps the concrete kind although it is handed over as a base pointer.
    std::unique_ptr<Qvc_PointList> copy(strip.clone());
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, dynamic_cast<Qvc_StripOutline*>(copy.get()));
    EXPECT_EQ(3, copy->pointCount());
    EXPECT_EQ(2, copy->stripCount());
    EXPECT_EQ(2, copy->stripLength(0));
    EXPECT_EQ(1, copy->stripLength(1));
    // Changing the source shows that nothing is shared: this adds to the source's strip 1, and the
    // scaling turns its point (1, 0, 0) into (3, 0, 0), while the clone keeps length 1 and (1, 0,
    // 0).
    strip.addPoint(5, 5, 5);
    strip.scalePoints({0, 0, 0}, 3);
    EXPECT_EQ(1, copy->stripLength(1));
    expectPoint({1, 0, 0}, copy->pointAt(1));

    Qvc_SegmentOutline segments(4);
    segments.addPoint(1, 2, 3);
    segments.addPoint(4, 5, 6);
    std::unique_ptr<Qvc_PointList> segmentCopy(segments.clone());
    ASSERT_NE(nullptr, dynamic_cast<Qvc_SegmentOutline*>(segmentCopy.get()));
    EXPECT_EQ(2, segmentCopy->pointCount());
    expectPoint({4, 5, 6}, segmentCopy->pointAt(1));
}

// ---- Out of memory ------------------------------------------------------------------------------

TEST(OutlineTest, FailedAllocationsKeepWhatTheListHad) {
    FailureGuard guard;
    {
        clearEngineError();
        // The argument is the number of allocations that still succeed before one fails. With 0
        // the point array fails, and the strip array made after it succeeds, so the failure
        // happens once and must be armed again for each case. A constructor returns nothing, so
        // the error shows only through engineLastError.
        qvtable::failAllocationAfter(0);
        Qvc_StripOutline outline(10, 2);
        EXPECT_EQ(kErrMemory, engineLastError());
        EXPECT_EQ(0, outline.capacity());
        EXPECT_EQ(2, outline.stripCapacity()); // the second array was made
    }
    // Two points fill this list and one strip leaves one free entry, so the next addPoint and the
    // next beginStrip each have to allocate.
    Qvc_StripOutline outline(2, 2);
    outline.beginStrip(); // the second would leave one entry: it grows
    outline.addPoint(1, 1, 1);
    outline.addPoint(2, 2, 2);
    clearEngineError();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(0, outline.addPoint(3, 3, 3));
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(2, outline.pointCount());
    EXPECT_EQ(2, outline.stripLength(0));
    EXPECT_EQ(2, outline.capacity());

    clearEngineError();
    qvtable::failAllocationAfter(0);
    // One entry is still free, but growth comes first and its failure refuses the strip, so the
    // count stays at 1.
    EXPECT_EQ(0, outline.beginStrip());
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(1, outline.stripCount());

    clearEngineError();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(nullptr, outline.clone());
    EXPECT_EQ(kErrMemory, engineLastError());

    clearEngineError();
    // The first allocation succeeds and the next fails, so clone has already begun its work; it
    // must still return null and not a clone without its points.
    qvtable::failAllocationAfter(1); // the clone's points
    EXPECT_EQ(nullptr, outline.clone());
    EXPECT_EQ(kErrMemory, engineLastError());

    Qvc_SegmentOutline big(100);
    big.addPoint(7, 8, 9);
    clearEngineError();
    qvtable::failAllocationAfter(0);
    // Shrinking needs an allocation too. When it fails, the list keeps its larger array and its
    // point, which is why the capacity is still 100 for the copy below.
    big.compact();
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(100, big.capacity());
    expectPoint({7, 8, 9}, big.pointAt(0));

    Qvc_SegmentOutline small(1);
    clearEngineError();
    qvtable::failAllocationAfter(0);
    // The target has room for 1 and the source has capacity 100, so the copy must allocate. The
    // failure leaves the target's own capacity and count untouched.
    EXPECT_EQ(kErrMemory, small.copyFrom(big));
    EXPECT_EQ(1, small.capacity());
    EXPECT_EQ(0, small.pointCount());

    Qvc_SegmentList list;
    // A second point completes the pair (7, 8, 9) to (1, 1, 1); with one point there would be no
    // segment to collect and nothing to fail.
    big.addPoint(1, 1, 1);
    qvtable::failAllocationAfter(2); // the slots, the first point, then the second fails
    big.collectSegments(list, nullptr);
    // The second point of the pair fails after the first was stored, so the first is taken back:
    // the list never keeps half a segment. The slots are checked as well as the count, since a
    // point left behind would not show in the count.
    EXPECT_EQ(0, list.count);
    EXPECT_TRUE(listPoints(list).empty());
    releaseSegmentList(list);
}

// ---- Collecting segments ------------------------------------------------------------------------

TEST(OutlineTest, StripsOfThreeAndTwoGiveSixPoints) {
    // A strip of n points gives n - 1 segments, and each puts two points in the list: 3 points
    // give 4, 2 give 2, 1 gives none. The inner point p[1] ends one segment and begins the next,
    // so it appears twice.
    Qvc_StripOutline outline(10, 2);
    const Vector3 p[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}, {6, 5, 5}};
    outline.beginStrip();
    for (int i = 0; i < 3; ++i) {
        outline.addPoint(p[i].x, p[i].y, p[i].z);
    }
    outline.beginStrip();
    outline.addPoint(p[3].x, p[3].y, p[3].z);
    outline.addPoint(p[4].x, p[4].y, p[4].z);
    outline.beginStrip(); // one point: no segment
    outline.addPoint(9, 9, 9);
    Qvc_SegmentList list;
    outline.collectSegments(list, nullptr);
    const std::vector<Vector3> got = listPoints(list);
    const Vector3 expected[] = {p[0], p[1], p[1], p[2], p[3], p[4]};
    ASSERT_EQ(6u, got.size());
    EXPECT_EQ(6, list.count);
    for (int i = 0; i < 6; ++i) {
        expectPoint(expected[i], got[i]);
    }
    releaseSegmentList(list);
}

TEST(OutlineTest, SegmentsAreTurnedByTheColumnOrderMatrix) {
    // Scale 2 on x, a quarter turn about z (x → y), then a move by (10, 20, 30); column order,
    // the translation in elements 12 to 14.
    const float m[16] = {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    Qvc_SegmentOutline outline(4);
    // x = 1 picks column 0, (0, 2, 0); with the translation that is (10, 22, 30).
    outline.addPoint(1, 0, 0);
    // Column 1 gives (-1, 0, 0) and twice column 2 gives (0, 0, 2); with the translation that is
    // (9, 20, 32). Reading the matrix by rows would give other values for both points.
    outline.addPoint(0, 1, 2);
    outline.addPoint(5, 5, 5); // odd: no partner
    Qvc_SegmentList list;
    outline.collectSegments(list, m);
    const std::vector<Vector3> got = listPoints(list);
    ASSERT_EQ(2u, got.size());
    expectPoint({10, 22, 30}, got[0]);
    expectPoint({9, 20, 32}, got[1]);
    releaseSegmentList(list);
}

TEST(OutlineTest, SegmentListFillsEmptySlotsFirst) {
    Qvc_SegmentList list;
    list.capacity = 3;
    // Built by hand to leave a hole on each side of slot 1. Null marks a slot as empty, so the
    // array must start zeroed, and count has to be set to match the one filled slot.
    list.slots = static_cast<Vector3**>(std::calloc(3, sizeof(Vector3*)));
    list.slots[1] = new Vector3{7, 7, 7};
    list.count = 1;
    Qvc_SegmentOutline outline(4);
    for (int i = 0; i < 4; ++i) {
        outline.addPoint(float(i), 0, 0);
    }
    outline.collectSegments(list, nullptr);
    EXPECT_EQ(5, list.count);
    ASSERT_EQ(5, list.capacity); // two empty slots used, then one more slot a point
    // Point 0 takes slot 0, 7 keeps slot 1, point 1 takes slot 2, and points 2 and 3 go into slots
    // added at the end. Slot order is therefore not the order of collection once a list has holes.
    const float order[] = {0, 7, 1, 2, 3};
    for (int s = 0; s < 5; ++s) {
        ASSERT_NE(nullptr, list.slots[s]);
        EXPECT_EQ(order[s], list.slots[s]->x) << s;
    }
    releaseSegmentList(list);
}

// ---- Drawing ------------------------------------------------------------------------------------

constexpr int kSize = 200; // pixels; the view shows -20 … 20 on x and y, 5 pixels a unit

// Gives each drawing test its own headless surface and context with a fixed view, and two ways to
// look at a draw: feedback returns the exact line ends, drawAndRead with litNear checks the
// pixels.
class OutlineDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The draw info outlives the test, so the view is saved before anything can fail; TearDown
        // runs even when an ASSERT below stops SetUp.
        savedView_ = drawInfo().currentView;
        surface_ = qvCreateHeadlessSurface(kSize, kSize);
        ASSERT_GT(surface_, 0) << "no headless OpenGL surface";
        // makeViewCurrent takes no argument, so the view has to be chosen before it is called.
        drawInfo().currentView = 0;
        createContext(surface_);
        ASSERT_TRUE(makeViewCurrent());
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-20, 20, -20, 20, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With depth testing and lighting off, the colour set before a draw reaches the pixels
        // unchanged, as the colour limits in litNear need.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
    }
    void TearDown() override {
        // The contexts go before the surface they were made for. The test on surface_ covers a
        // SetUp that got none.
        deleteContexts();
        if (surface_ > 0) {
            qvUnregisterSurface(surface_);
        }
        drawInfo().currentView = savedView_;
    }

    struct Line {
        float x0, y0, x1, y1;
    };

    // The lines the outline gives OpenGL, in window coordinates, through feedback mode.
    std::vector<Line> feedback(const Qvc_PointList& outline) {
        // One line takes 5 values, a token and two x, y pairs, so there is room for 40,000 lines.
        std::vector<GLfloat> buffer(200000);
        // OpenGL requires the buffer to be set before feedback mode is entered. In that mode
        // nothing reaches the frame buffer, so drawAndRead has to draw again.
        glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        outline.draw();
        // Leaving feedback mode returns the number of values written, or a negative number if the
        // buffer overflowed; the loop below then doesn't run.
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0) << "feedback buffer too small";
        std::vector<Line> lines;
        for (GLint k = 0; k + 4 < used;) {
            const GLint token = GLint(buffer[k]);
            // The reset token marks a line at which the stipple pattern restarts, such as the
            // first of a strip. Both tokens are followed by the same four values.
            EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
            lines.push_back({buffer[k + 1], buffer[k + 2], buffer[k + 3], buffer[k + 4]});
            k += 5;
        }
        return lines;
    }

    void drawAndRead(const Qvc_PointList& outline) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setColor(0x0000FF00); // green
        outline.draw();
        glFinish();
        pixels_.assign(kSize * kSize * 4, 0);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        ASSERT_EQ(GL_NO_ERROR, glGetError());
    }

    // Whether a green pixel lies within 1 pixel of the scene point (x, y).
    bool litNear(float x, float y) const {
        // Scene point (-10, -15) becomes pixel (50, 25). glReadPixels returns the bottom row
        // first, so y needs no flip.
        const int cx = int((x + 20.0f) * 5.0f), cy = int((y + 20.0f) * 5.0f);
        for (int py = cy - 1; py <= cy + 1; ++py) {
            for (int px = cx - 1; px <= cx + 1; ++px) {
                // Points at the edge of the view have neighbours outside the buffer, and a
                // negative px would otherwise read from the row before.
                if (px < 0 || py < 0 || px >= kSize || py >= kSize) {
                    continue;
                }
                const uint8_t* p = &pixels_[(py * kSize + px) * 4];
                if (p[1] > 200 && p[0] < 40 && p[2] < 40) {
                    return true;
                }
            }
        }
        return false;
    }

    static float windowX(float x) { return (x + 20.0f) * 5.0f; }
    static float windowY(float y) { return (y + 20.0f) * 5.0f; }

    int32_t surface_ = 0;
    std::vector<uint8_t> pixels_;

private:
    int32_t savedView_ = -1;
};

// Point i of a 600-point strip: round a circle of radius 15, all distinct.
Vector3 circlePoint(int i) {
    // Neighbouring points lie about 0.16 units, or 0.8 pixels, apart, far more than the 0.01
    // tolerance, so a skipped or repeated point shows up. Index 600 comes round to point 0 again.
    const double a = 2 * 3.14159265358979 * i / 600.0;
    return Vector3{float(15 * std::cos(a)), float(15 * std::sin(a)), 0};
}

// Pieces hold at most 256 points and are given as (start, points). Strip pieces share one point,
// or the segment between them would be lost: 600 points start at 0, 255 and 510, leaving 90.
// Segment batches share none and stay even so that no pair is split: 601 points give 256, 256 and
// 88, and the odd one is dropped.
TEST(OutlineTest, DrawingPieces) {
    struct PieceCase {
        const char* name;
        bool strip;
        uint32_t first, count;
        std::vector<std::pair<uint32_t, uint32_t>> pieces;
    };
    const PieceCase cases[] = {
        {"strip of 600", true, 0, 600, {{0, 256}, {255, 256}, {510, 90}}},
        {"strip of 256", true, 10, 256, {{10, 256}}},
        {"strip of 257", true, 0, 257, {{0, 256}, {255, 2}}},
        {"strip of 2", true, 4, 2, {{4, 2}}},
        {"strip of 1", true, 4, 1, {}},
        {"7 segment points", false, 0, 7, {{0, 6}}},
        {"601 segment points", false, 0, 601, {{0, 256}, {256, 256}, {512, 88}}},
        {"257 segment points", false, 0, 257, {{0, 256}}},
        {"1 segment point", false, 0, 1, {}},
    };
    for (const PieceCase& c : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> got;
        auto visit = [&](uint32_t start, uint32_t points) { got.push_back({start, points}); };
        if (c.strip) {
            // Strip pieces start at the strip's own first point, so a strip at index 10 gives (10,
            // 256). Segment batches always count from 0 and take no start.
            forEachStripPiece(c.first, c.count, visit);
        } else {
            forEachSegmentBatch(c.count, visit);
        }
        EXPECT_EQ(c.pieces, got) << c.name;
    }
}

TEST_F(OutlineDrawing, LongStripLosesNoSegmentAtItsJoins) {
    Qvc_StripOutline outline(50, 1);
    outline.beginStrip();
    for (int i = 0; i < 600; ++i) {
        const Vector3 p = circlePoint(i);
        outline.addPoint(p.x, p.y, p.z);
    }
    const std::vector<Line> lines = feedback(outline);
    ASSERT_EQ(599u, lines.size()); // 255 + 255 + 89 segments: the pieces share 255 and 510
    // Both ends are compared in order, so a missing, doubled or reversed segment at a join fails
    // at its own index.
    for (int s = 0; s < 599; ++s) {
        const Vector3 a = circlePoint(s), b = circlePoint(s + 1);
        EXPECT_NEAR(windowX(a.x), lines[s].x0, 0.01f) << s;
        EXPECT_NEAR(windowY(a.y), lines[s].y0, 0.01f) << s;
        EXPECT_NEAR(windowX(b.x), lines[s].x1, 0.01f) << s;
        EXPECT_NEAR(windowY(b.y), lines[s].y1, 0.01f) << s;
    }
}

TEST_F(OutlineDrawing, StripsDrawSeparatelyAndSinglePointsNotAtAll) {
    Qvc_StripOutline outline(10, 3);
    outline.beginStrip();
    outline.addPoint(-10, -10, 0);
    outline.addPoint(10, -10, 0);
    outline.addPoint(10, 10, 0);
    outline.beginStrip();
    outline.addPoint(-10, 10, 0); // alone: nothing
    outline.beginStrip();
    outline.addPoint(-15, 0, 0);
    outline.addPoint(-5, 0, 0);
    const std::vector<Line> lines = feedback(outline);
    // Strips of 3, 1 and 2 points give 2 + 0 + 1 lines.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NEAR(windowX(10), lines[1].x0, 0.01f);  // the first strip goes on from its corner
    EXPECT_NEAR(windowX(-15), lines[2].x0, 0.01f); // the third starts afresh

    drawAndRead(outline);
    EXPECT_TRUE(litNear(0, -10));  // bottom side
    EXPECT_TRUE(litNear(10, 0));   // right side
    EXPECT_TRUE(litNear(-10, 0));  // the third strip
    // The third strip ends at x = -5, which is 10 pixels away and well outside the one pixel
    // litNear allows.
    EXPECT_FALSE(litNear(-3, 0));  // past its end
    EXPECT_FALSE(litNear(0, 10));  // the strips are not joined
    EXPECT_FALSE(litNear(-10, 5)); // nor the lone point to anything
    // If the first strip were closed into a loop, the line from (10, 10) back to (-10, -10) would
    // pass through here.
    EXPECT_FALSE(litNear(0, 0));
}

TEST_F(OutlineDrawing, SegmentOutlineDrawsPairsAndDropsAnOddPoint) {
    Qvc_SegmentOutline outline(8);
    const float points[7][2] = {{-15, -15}, {-5, -15}, {5, -15}, {15, -15},
                                {-15, 15},  {15, 15},  {0, 0}};
    for (const auto& p : points) {
        outline.addPoint(p[0], p[1], 0);
    }
    const std::vector<Line> lines = feedback(outline);
    // Seven points make three pairs; the seventh has no partner.
    ASSERT_EQ(3u, lines.size());
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(windowX(points[2 * s][0]), lines[s].x0, 0.01f);
        EXPECT_NEAR(windowX(points[2 * s + 1][0]), lines[s].x1, 0.01f);
    }
    drawAndRead(outline);
    EXPECT_TRUE(litNear(-10, -15));
    EXPECT_TRUE(litNear(10, -15));
    EXPECT_FALSE(litNear(0, -15)); // between the first two segments
    EXPECT_TRUE(litNear(0, 15));
    EXPECT_FALSE(litNear(0, 0)); // the seventh point
    // A line from the sixth point (15, 15) to the leftover (0, 0) would pass through here.
    EXPECT_FALSE(litNear(7, 7));
}

TEST_F(OutlineDrawing, LongSegmentOutlineIsDrawnInEvenBatches) {
    // 601 points: batches of 256, 256 and 88 points, the last point left over.
    Qvc_SegmentOutline outline(50);
    for (int i = 0; i < 601; ++i) {
        const Vector3 p = circlePoint(i);
        outline.addPoint(p.x, p.y, p.z);
    }
    const std::vector<Line> lines = feedback(outline);
    // The batches give 128 + 128 + 44 segments.
    ASSERT_EQ(300u, lines.size());
    for (int s = 0; s < 300; ++s) {
        // Segment s takes points 2s and 2s + 1, so unlike a strip the end of one segment is not
        // the start of the next.
        const Vector3 a = circlePoint(2 * s), b = circlePoint(2 * s + 1);
        EXPECT_NEAR(windowX(a.x), lines[s].x0, 0.01f) << s;
        EXPECT_NEAR(windowY(b.y), lines[s].y1, 0.01f) << s;
    }
}

TEST_F(OutlineDrawing, EmptyOutlinesDrawNothing) {
    Qvc_StripOutline strip(0, 0);
    Qvc_SegmentOutline segments(0);
    EXPECT_TRUE(feedback(strip).empty());
    EXPECT_TRUE(feedback(segments).empty());
    // Compacting must also cope with outlines that hold nothing, and drawing afterwards must still
    // give no lines and raise no OpenGL error.
    strip.compact();
    segments.compact();
    EXPECT_TRUE(feedback(strip).empty());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

} // namespace
