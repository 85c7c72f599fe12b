// Frame time of Qvi_Draw on a scene of about 100,000 triangles (boxes and spheres over four
// parts, one shape in six textured) drawn headless at 800 x 600: the perspective view alone and
// all four views, next to a baseline in the same process and context that draws the very same
// triangles (the meshes' faces cut into fans, under the same placements) with plain vertex
// arrays and one glDrawElements per mesh, in the same order, each shape in its own colour's
// material and with its picture (decal, or mixed with the lighting and lit on both sides) as a
// hand-written program would draw them. The summary line gives the ratio of the perspective
// view's time to the baseline's.
//
// Rendering runs on Mesa's threads (llvmpipe), so every figure is wall-clock time with glFinish
// inside the timed loop. On a busy machine compare medians of interleaved repetitions, and
// LP_NUM_THREADS=0 (Mesa rasterizing on the calling thread) for the whole work of a frame:
//   LP_NUM_THREADS=0 draw_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true (one command line)
#include "base/glbackend.h"
#include "benchscene.h"
#include "geometry/mesh.h"
#include "geometry/shapedef.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/shape.h"

#include "vendra.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
using benchscene::kPartsCount;
using benchscene::kShapesPerParts;

int32_t surfaces[4] = {};

// One mesh of the scene as the baseline draws it: the engine mesh's own arrays and its faces as
// a triangle list.
struct BaselineMesh {
    const Qvc_Mesh* mesh = nullptr;
    std::vector<uint16_t> triangles;
};

// How a shape's picture meets the lit colour.
enum class Picture { None, Decal, Mixed };

struct BaselineShape {
    Qvc_Offset placement; // applied when the meshes are kept in the unit frame
    bool unitFrame = false;
    float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, emission[4] = {};
    float shininess = 0;
    Picture picture = Picture::None;
    std::vector<BaselineMesh> meshes;
};

struct BaselineParts {
    Qvc_Offset placement;
    std::vector<BaselineShape> shapes;
    std::vector<BaselineParts> children;
};

BaselineParts baselineRoot;
std::size_t sceneTriangles = 0;
int sceneMeshes = 0;

// The baseline's own texture objects of the scene's two textures, made from the same checker.
GLuint pictureNames[2] = {};

void makeBaselinePictures() {
    const int w = 64, h = 64;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool red = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = 255;
            p[1] = p[2] = red ? 0 : 255;
        }
    glGenTextures(2, pictureNames);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLuint name : pictureNames) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
}

std::vector<uint16_t> fanTriangles(const Qvc_Mesh& mesh) {
    std::vector<uint16_t> out;
    const int32_t length = mesh.indexCount();
    for (int32_t j = 0; j < length;) {
        const uint16_t n = mesh.indexAt(j);
        if (j + 1 + n > length)
            break;
        for (uint16_t k = 2; k < n; ++k) {
            out.push_back(mesh.indexAt(j + 1));
            out.push_back(mesh.indexAt(j + k));
            out.push_back(mesh.indexAt(j + k + 1));
        }
        j += n + 1;
    }
    return out;
}

void collectParts(int32_t index, BaselineParts& into, int depth = 0) {
    Qvc_Parts* parts = getParts(index);
    if (!parts || depth > 16)
        return;
    into.placement = parts->placement;
    if (Qvc_Model* model = getModel(parts->modelIndex)) {
        for (int32_t s = 0; s < model->shapeCount; ++s) {
            const Qvc_Shape* shape = model->shape(s);
            if (!shape || !shape->primitive)
                continue;
            BaselineShape out;
            out.unitFrame = shape->meshFrame == kFrameUnit;
            out.placement = shape->primitive->placement;
            ColorRecord colour{};
            Qvi_GetColor(shape->colour, &colour, nullptr);
            for (int k = 0; k < 3; ++k) {
                out.ambient[k] = colour.ambient[k];
                out.diffuse[k] = colour.object[k];
                out.specular[k] = colour.specular[k];
                out.emission[k] = colour.emission[k];
            }
            out.diffuse[3] = colour.opacity;
            out.shininess = std::clamp(colour.highlight * 100.0f, 0.0f, 128.0f);
            int32_t switches = 0;
            if (shape->texture >= 0 &&
                Qvi_GetTextureInfo(shape->texture, nullptr, nullptr, nullptr, nullptr, &switches,
                                   nullptr, nullptr) == 0)
                out.picture = (switches & TEXTURE_MIX) ? Picture::Mixed : Picture::Decal;
            const float factor = shape->primitive->unitFactor;
            out.placement.location.x *= factor;
            out.placement.location.y *= factor;
            out.placement.location.z *= factor;
            for (uint16_t m = 0; m < shape->meshCount; ++m) {
                BaselineMesh mesh{shape->meshes[m], fanTriangles(*shape->meshes[m])};
                sceneTriangles += mesh.triangles.size() / 3;
                ++sceneMeshes;
                out.meshes.push_back(std::move(mesh));
            }
            into.shapes.push_back(std::move(out));
        }
    }
    for (uint16_t c = 0; c < parts->childCount; ++c) {
        into.children.emplace_back();
        collectParts(parts->children[c], into.children.back(), depth + 1);
    }
}

void drawBaselineParts(const BaselineParts& parts) {
    glPushMatrix();
    applyOffset(parts.placement);
    for (const BaselineShape& shape : parts.shapes) {
        if (shape.unitFrame) {
            glPushMatrix();
            applyOffset(shape.placement);
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, shape.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, shape.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shape.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, shape.emission);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shape.shininess);
        const bool pictured = shape.picture != Picture::None;
        if (pictured) {
            const bool mixed = shape.picture == Picture::Mixed;
            glBindTexture(GL_TEXTURE_2D, pictureNames[mixed ? 1 : 0]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mixed ? GL_MODULATE : GL_DECAL);
            glEnable(GL_TEXTURE_2D);
            glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            if (mixed) {
                const GLfloat grey[] = {0.7f, 0.7f, 0.7f, 1.0f};
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
                glDisable(GL_CULL_FACE);
                glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
            }
        }
        for (const BaselineMesh& mesh : shape.meshes) {
            glVertexPointer(3, GL_FLOAT, 0, mesh.mesh->vertices());
            glNormalPointer(GL_FLOAT, 0, mesh.mesh->normals());
            const Vector3* uv = pictured ? mesh.mesh->texCoords() : nullptr;
            if (uv)
                glTexCoordPointer(3, GL_FLOAT, 0, uv);
            glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size()), GL_UNSIGNED_SHORT,
                           mesh.triangles.data());
        }
        if (pictured) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
            if (shape.picture == Picture::Mixed) {
                glEnable(GL_CULL_FACE);
                glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
            }
        }
        if (shape.unitFrame)
            glPopMatrix();
    }
    for (const BaselineParts& child : parts.children)
        drawBaselineParts(child);
    glPopMatrix();
}

bool buildScene() {
    if (Qvi_Initialize() != 0)
        return false;
    for (int v = 0; v < 4; ++v)
        if ((surfaces[v] = qvCreateHeadlessSurface(kWidth, kHeight)) <= 0)
            return false;
    for (int v : {0, 1, 2, 3})
        if (Qvi_InitDraw(surfaces[v], v) != surfaces[v])
            return false;
    Qvi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth, kHeight);
    Qvi_SetGridMode(0);

    char folderTemplate[] = "/tmp/draw_bench.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return false;
    if (!benchscene::build(folder))
        return false;
    Vector3 eye{9.0f, -12.0f, 8.0f}, direction{-9.0f, 12.0f, -8.0f};
    float fieldOfView = 40.0f, bank = 0.0f, distance = 17.0f;
    Qvi_SetView(0, 0, &eye, &direction, &fieldOfView, &bank, &distance, nullptr);
    // The first frame builds whatever the shapes build lazily.
    for (int v = 0; v < 4; ++v)
        Qvi_Draw(v);
    collectParts(0, baselineRoot);
    return true;
}

void finish(int32_t view) {
    qvMakeSurfaceCurrent(surfaces[view]);
    glFinish();
}

void countFrames(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(sceneTriangles);
}

void BM_QviDrawPerspective(benchmark::State& state) {
    for (auto _ : state) {
        Qvi_Draw(3);
        finish(3);
    }
    countFrames(state);
}
BENCHMARK(BM_QviDrawPerspective)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QviDrawFourViews(benchmark::State& state) {
    for (auto _ : state) {
        for (int32_t v = 0; v < 4; ++v)
            Qvi_Draw(v);
        for (int32_t v = 0; v < 4; ++v)
            finish(v);
    }
    countFrames(state);
}
BENCHMARK(BM_QviDrawFourViews)->UseRealTime()->Unit(benchmark::kMillisecond);

// In view 3's context as the engine's last frame left it (projection, look-at, lights): lit,
// depth-tested, back faces culled (the scene's boxes and spheres are one-sided) but for the
// mixed pictures, each shape's material and picture.
void BM_Baseline(benchmark::State& state) {
    Qvi_Draw(3);
    qvMakeSurfaceCurrent(surfaces[3]);
    if (pictureNames[0] == 0)
        makeBaselinePictures();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawBaselineParts(baselineRoot);
        qvSwapSurface(surfaces[3]);
        glFinish();
    }
    countFrames(state);
}
BENCHMARK(BM_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each run's wall-clock time per frame for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // One run's time per frame, or the median of the repetitions when there are some.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && run.iterations > 0)
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!buildScene()) {
        std::fprintf(stderr, "draw_bench: the scene could not be set up\n");
        return 1;
    }
    std::printf("scene: %d parts, %d shapes, %d meshes, %zu triangles, %d x %d\n", kPartsCount,
                kPartsCount * kShapesPerParts, sceneMeshes, sceneTriangles, kWidth, kHeight);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const char* name) {
        const auto found = reporter.seconds.find(name);
        return found == reporter.seconds.end() ? 0.0 : found->second;
    };
    const double perspective = time("BM_QviDrawPerspective");
    const double four = time("BM_QviDrawFourViews");
    const double baseline = time("BM_Baseline");
    if (perspective > 0 && baseline > 0)
        std::printf("perspective %.2f ms (%.1f fps), four views %.2f ms (%.1f fps), baseline "
                    "%.2f ms (%.1f fps): perspective / baseline %.2f\n",
                    perspective * 1e3, 1.0 / perspective, four * 1e3, four > 0 ? 1.0 / four : 0.0,
                    baseline * 1e3, 1.0 / baseline, perspective / baseline);
    Qvi_TerminateDraw();
    Qvi_Terminate();
    benchmark::Shutdown();
    return 0;
}
