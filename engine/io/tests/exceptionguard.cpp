// No exception crosses the C interface: each exported routine here runs with the n-th allocation
// failing, for every n until it runs through, and must answer its own result or the engine's
// out-of-memory code with the last error set to it. A program of its own, since it replaces the
// global operator new.
#include "base/error.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The allocations left before one fails; negative: none fails.
long gAllocationsBeforeFailure = -1;

} // namespace

void* operator new(std::size_t size) {
    if (gAllocationsBeforeFailure == 0) {
        gAllocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (gAllocationsBeforeFailure > 0)
        --gAllocationsBeforeFailure;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The other forms through the one above, so that every allocation of the program comes from
// malloc (a sanitizer's own forms would not pair with the deletes here).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}

// What the operator new above took from malloc goes back to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct Basic {
    explicit Basic(const std::string& text)
        : s(qvAllocBasicString(text.data(), uint32_t(text.size()))) {}
    ~Basic() { qvFreeBasicString(s); }
    QvBasicString s;
};

class ExceptionGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        const int32_t child = Qvi_CreateChildParts(0);
        ASSERT_GT(child, 0);
        model = Qvi_CreateModel();
        ASSERT_GE(model, 0);
        ASSERT_EQ(Qvi_AddModel(child, model), 0);
        for (int32_t type : {1, 2, 3})
            ASSERT_GE(Qvi_CreateShape(model, type), 0);
        ASSERT_EQ(Qvi_SaveFile(0, &scene.s, &comment.s, 0, 0), 0);
    }
    void TearDown() override { Qvi_Terminate(); }

    // Runs the call with the n-th allocation failing, for every n of the first 64 and then
    // for n growing by an eighth, until the call allocates no more than n times; every run
    // that fails must give -16 (or -17, a table that cannot grow) with the last error set (or
    // left 0, as the scene file routines leave it, unless `strict`).
    void sweep(const char* what, const std::function<int32_t()>& call, bool strict = false) {
        SCOPED_TRACE(what);
        for (long n = 0; n < 100000000; n = n < 64 ? n + 1 : n + n / 8) {
            gAllocationsBeforeFailure = n;
            int32_t result = 0;
            try {
                result = call();
            } catch (...) {
                gAllocationsBeforeFailure = -1;
                ADD_FAILURE() << "allocation " << n << ": an exception left the interface";
                return;
            }
            const bool failed = gAllocationsBeforeFailure == -1;
            gAllocationsBeforeFailure = -1;
            if (!failed) {
                EXPECT_GE(result, 0) << "with every allocation granted";
                EXPECT_GT(n, 0) << "the call allocates nothing";
                return;
            }
            if (result >= 0)
                continue; // the routine went on without what it could not have
            // Out of memory, or a table that could not grow for it.
            ASSERT_TRUE(result == kErrMemory || result == kErrTableFull)
                << "allocation " << n << " gave " << result;
            // The scene file routines leave the word at 0 whatever their result.
            ASSERT_TRUE(engineLastError() == result || (!strict && engineLastError() == 0))
                << "allocation " << n;
        }
        ADD_FAILURE() << "never ran through";
    }

    int32_t model = -1;
    qvtest::TempDir dir;
    Basic scene{dir.file("scene.qzm")};
    Basic comment{"a comment"};
};

TEST_F(ExceptionGuard, FailedAllocationsBecomeTheOutOfMemoryCode) {
    Basic vrml(dir.file("scene.wrl")), none("");
    Basic render(dir.file("scene.txt")), xfile(dir.file("scene.x"));
    Basic copy(dir.file("copy.qzm"));
    sweep("save", [&] { return Qvi_SaveFile(0, &copy.s, &comment.s, 0, 3); });
    sweep("load", [&] {
        QvBasicString out = nullptr;
        int32_t flags = 0;
        const int32_t result = Qvi_LoadFile(-1, &scene.s, &out, 0, &flags);
        qvFreeBasicString(out);
        return result;
    });
    sweep("VRML", [&] { return Qvi_SaveVRMLFile(0, &vrml.s, 0, &none.s, &none.s, &none.s, 0); });
    sweep("render file", [&] { return Qvi_RaytraceFileOut(0, &render.s, 64, 48); });
    sweep("X file", [&] { return Qvi_XFileOut(0, &xfile.s); });
    sweep("model", [&] { return Qvi_CreateModel(); });
}

// Routines of the shapes, views, walks, selection, actions and anchors, each on the scene of the
// fixture: what their allocations throw comes back as the out-of-memory code too.
TEST_F(ExceptionGuard, FailedAllocationsInEveryFamilyBecomeTheOutOfMemoryCode) {
    Basic description("an anchor"), url("http://example.invalid/a.wrl");
    ASSERT_EQ(Qvi_CreateNewAction(model), 0);
    const int32_t walk = Qvi_CreateLead();
    ASSERT_GE(walk, 2);
    float step = 0.0f; // each placement differs from the last, so that the shape is rebuilt
    const struct {
        const char* what;
        std::function<int32_t()> call;
    } cases[] = {
        {"place shape",
         [&] {
             step += 1.0f;
             Vector3 location{step, 0.0f, 0.0f}, rotation{0.0f, 0.0f, 0.0f};
             Vector3 size{1.0f, 1.0f, 1.0f};
             return Qvi_SetShapeOffset(model, 0, &location, &rotation, &size);
         }},
        {"select shape", [&] { return Qvi_SelectShape(model, 1); }},
        {"action keys", [&] { return Qvi_SetActionNum(model, 12); }},
        {"shape anchor", [&] { return Qvi_SetShapeAnchor(model, 0, &description.s, &url.s); }},
        {"walk", [&] { return Qvi_CreateLead(); }},
        {"point of a walk",
         [&] {
             const Vector3 eye{0.0f, -10.0f, 0.0f}, direction{0.0f, 1.0f, 0.0f};
             const float fieldOfView = 45.0f, bank = 0.0f, distance = 10.0f;
             return Qvi_InsertViewWithTime(walk, 0, &eye, &direction, &fieldOfView, &bank,
                                           &distance, 1.0);
         }},
        {"pick",
         [&] {
             const Vector3 origin{0.0f, -50.0f, 0.0f}, direction{0.0f, 1.0f, 0.0f};
             int32_t parts = 0, found = 0, shape = 0, mesh = 0, face = 0, corner = 0;
             float distance = 0.0f;
             const int32_t result = Qvi_Select(0, &origin, &direction, 0, &parts, &found, &shape,
                                               &mesh, &face, &corner, &distance);
             return result == -1 ? 0 : result;
         }},
    };
    for (const auto& c : cases)
        sweep(c.what, c.call, true);
}

} // namespace
