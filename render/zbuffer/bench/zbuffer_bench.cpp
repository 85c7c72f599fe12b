// The z-buffer renderer on a furnished room at 1024 x 768: a textured floor, walls with a window,
// a ceiling, a table, three spheres, a cone and a torus, lit by a sun and a lamp. Reported as
// triangles and picture pixels per second, for drawing alone and for whole calls that read a text
// render file and write the BMP. The heavy room (heavyroom.h) is rendered as zMain renders it, in
// this process for the time and in a child process for the peak memory, beside lustrel-render on
// the same file. Every picture written is checked against the checksum of picturesums.h.
#include "angles/angles.h"
#include "heavyroom.h"
#include "picturesums.h"
#include "renderer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using zbuf::RenderTriangle;
using zbuf::ZVector;

constexpr int kWidth = 1024, kHeight = 768;

struct RoomBuilder {
    std::vector<RenderTriangle> triangles;

    void triangle(int material, int texture, const ZVector p[3], const ZVector n[3],
                  const ZVector uv[3]) {
        RenderTriangle t;
        t.material = material;
        t.texture = texture;
        for (int k = 0; k < 3; ++k) {
            t.worldPos[k] = p[k];
            t.worldNormal[k] = n[k];
            if (texture >= 1)
                t.texCoord[k] = uv[k];
        }
        triangles.push_back(t);
    }

    // A flat rectangle from `origin` along `u` and `v`, cut into nu x nv quads.
    void panel(int material, int texture, ZVector origin, ZVector u, ZVector v, int nu, int nv,
               float repeat = 1.0f) {
        const ZVector n = u.cross(v).normalised();
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                auto at = [&](int a, int b) {
                    return origin + u * (float(a) / nu) + v * (float(b) / nv);
                };
                auto tex = [&](int a, int b) {
                    return ZVector(repeat * float(a) / nu, repeat * float(b) / nv, 0);
                };
                const ZVector p1[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
                const ZVector p2[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
                const ZVector t1[3] = {tex(i, j), tex(i + 1, j), tex(i + 1, j + 1)};
                const ZVector t2[3] = {tex(i, j), tex(i + 1, j + 1), tex(i, j + 1)};
                const ZVector nn[3] = {n, n, n};
                triangle(material, texture, p1, nn, t1);
                triangle(material, texture, p2, nn, t2);
            }
    }

    void box(int material, ZVector lo, ZVector hi) {
        const ZVector dx(hi.x - lo.x, 0, 0), dy(0, hi.y - lo.y, 0), dz(0, 0, hi.z - lo.z);
        panel(material, 0, lo, dy, dx, 1, 1);      // bottom
        panel(material, 0, lo + dz, dx, dy, 1, 1); // top
        panel(material, 0, lo, dx, dz, 1, 1);      // front
        panel(material, 0, lo + dy, dz, dx, 1, 1); // back
        panel(material, 0, lo, dz, dy, 1, 1);      // left
        panel(material, 0, lo + dx, dy, dz, 1, 1); // right
    }

    // A surface of revolution about the vertical axis through `centre`: profile(t) gives the
    // radius and height, its derivative the normal.
    template <typename Profile>
    void revolve(int material, int texture, ZVector centre, int around, int along,
                 Profile profile) {
        auto point = [&](int i, int j, ZVector& p, ZVector& n) {
            const float a = 2 * qvangle::kPiF * float(i) / around;
            const float t = float(j) / along;
            float r, z, nr, nz;
            profile(t, r, z, nr, nz);
            p = centre + ZVector(r * std::cos(a), r * std::sin(a), z);
            n = ZVector(nr * std::cos(a), nr * std::sin(a), nz).normalised();
        };
        for (int j = 0; j < along; ++j)
            for (int i = 0; i < around; ++i) {
                ZVector p[4], n[4];
                point(i, j, p[0], n[0]);
                point(i + 1, j, p[1], n[1]);
                point(i + 1, j + 1, p[2], n[2]);
                point(i, j + 1, p[3], n[3]);
                const ZVector uv[4] = {{float(i) / around, float(j) / along, 0},
                                       {float(i + 1) / around, float(j) / along, 0},
                                       {float(i + 1) / around, float(j + 1) / along, 0},
                                       {float(i) / around, float(j + 1) / along, 0}};
                const ZVector pa[3] = {p[0], p[1], p[2]}, na[3] = {n[0], n[1], n[2]},
                              ua[3] = {uv[0], uv[1], uv[2]};
                const ZVector pb[3] = {p[0], p[2], p[3]}, nb[3] = {n[0], n[2], n[3]},
                              ub[3] = {uv[0], uv[2], uv[3]};
                if (!(p[0] == p[1]) && !(p[1] == p[2]))
                    triangle(material, texture, pa, na, ua);
                if (!(p[0] == p[2]) && !(p[2] == p[3]))
                    triangle(material, texture, pb, nb, ub);
            }
    }

    void sphere(int material, int texture, ZVector c, float radius, int around, int along) {
        revolve(material, texture, c, around, along,
                [&](float t, float& r, float& z, float& nr, float& nz) {
                    const float phi = qvangle::kPiF * (t - 0.5f);
                    r = radius * std::cos(phi);
                    z = radius * std::sin(phi);
                    nr = std::cos(phi);
                    nz = std::sin(phi);
                });
    }
};

// Materials: 1 floor (textured), 2 walls, 3 ceiling, 4 wood, 5 red, 6 glass, 7 brass, 8 green.
void addMaterials(zbuf::ZMaterialList& list) {
    auto add = [&](ZVector diffuse, ZVector ambient, ZVector specular, int highlight,
                   float opacity = 1.0f) {
        zbuf::ZMaterial m;
        m.diffuse = diffuse;
        m.ambient = ambient;
        m.specular = specular;
        m.highlight = highlight;
        m.opacity = opacity;
        m.kind = opacity < 1.0f ? 2 : 0;
        list.append(m);
    };
    add({0.7f, 0.6f, 0.5f}, {0.3f, 0.25f, 0.2f}, {0.1f, 0.1f, 0.1f}, 8);
    add({0.85f, 0.82f, 0.75f}, {0.4f, 0.4f, 0.35f}, {0, 0, 0}, 0);
    add({0.9f, 0.9f, 0.9f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0);
    add({0.55f, 0.35f, 0.2f}, {0.25f, 0.15f, 0.1f}, {0.3f, 0.3f, 0.3f}, 32);
    add({0.8f, 0.1f, 0.1f}, {0.3f, 0.05f, 0.05f}, {0.8f, 0.8f, 0.8f}, 64);
    add({0.6f, 0.8f, 0.9f}, {0.2f, 0.3f, 0.3f}, {0.9f, 0.9f, 0.9f}, 96, 0.4f);
    add({0.8f, 0.6f, 0.2f}, {0.3f, 0.2f, 0.1f}, {1, 0.9f, 0.6f}, 48);
    add({0.2f, 0.6f, 0.3f}, {0.1f, 0.2f, 0.1f}, {0.4f, 0.4f, 0.4f}, 16);
}

std::string writeCheckerBmp(const std::string& path, int size, uint32_t a, uint32_t b) {
    const int stride = (size * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + std::size_t(stride) * size, 0);
    auto put = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, uint32_t(file.size()));
    put(10, 54);
    put(14, 40);
    put(18, uint32_t(size));
    put(22, uint32_t(size));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t c = ((x / 16 + y / 16) & 1) ? a : b;
            uint8_t* p = &file[54 + std::size_t(y) * stride + 3 * std::size_t(x)];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

struct Room {
    std::string folder;
    std::vector<RenderTriangle> triangles;
    std::string floorTexture, pictureTexture;

    Room() {
        folder = std::filesystem::temp_directory_path().string() + "/zbuffer-bench-" +
                 std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        floorTexture = writeCheckerBmp(folder + "/floor.bmp", 256, 0x8B5A2B, 0xC49A6C);
        pictureTexture = writeCheckerBmp(folder + "/picture.bmp", 128, 0x204080, 0xE0C040);

        RoomBuilder b;
        // Floor 8 x 8 m, ceiling at 2.6 m.
        b.panel(1, 1, {-4, -4, 0}, {8, 0, 0}, {0, 8, 0}, 16, 16, 4.0f);
        b.panel(3, 0, {-4, -4, 2.6f}, {0, 8, 0}, {8, 0, 0}, 8, 8);
        // Side walls and the wall behind the camera.
        b.panel(2, 0, {-4, -4, 0}, {0, 0, 2.6f}, {0, 8, 0}, 4, 8);
        b.panel(2, 0, {4, -4, 0}, {0, 8, 0}, {0, 0, 2.6f}, 8, 4);
        b.panel(2, 0, {-4, -4, 0}, {8, 0, 0}, {0, 0, 2.6f}, 8, 4);
        // Back wall with a window 2 m wide from 0.9 m to 2.1 m, glass in it.
        b.panel(2, 0, {-4, 4, 0}, {0, 0, 0.9f}, {8, 0, 0}, 2, 8);
        b.panel(2, 0, {-4, 4, 2.1f}, {0, 0, 0.5f}, {8, 0, 0}, 1, 8);
        b.panel(2, 0, {-4, 4, 0.9f}, {0, 0, 1.2f}, {3, 0, 0}, 2, 3);
        b.panel(2, 0, {1, 4, 0.9f}, {0, 0, 1.2f}, {3, 0, 0}, 2, 3);
        b.panel(6, 0, {-1, 4.05f, 0.9f}, {0, 0, 1.2f}, {2, 0, 0}, 1, 1);
        // A picture on the left wall.
        b.panel(2, 2, {-3.9f, 0.5f, 1.0f}, {0, 0, 1.0f}, {0, 1.5f, 0}, 1, 1);
        // Table: top and four legs.
        b.box(4, {-1.0f, 0.5f, 0.72f}, {1.0f, 1.7f, 0.78f});
        for (float x : {-0.92f, 0.86f})
            for (float y : {0.58f, 1.56f})
                b.box(4, {x, y, 0}, {x + 0.06f, y + 0.06f, 0.72f});
        // Spheres on and beside the table, one textured.
        b.sphere(5, 0, {-0.4f, 1.0f, 0.93f}, 0.15f, 32, 16);
        b.sphere(7, 0, {0.35f, 1.2f, 0.88f}, 0.1f, 32, 16);
        b.sphere(8, 2, {2.4f, 2.5f, 0.4f}, 0.4f, 48, 24);
        // A cone lamp shade and a torus.
        b.revolve(7, 0, {-2.5f, 2.5f, 1.2f}, 40, 4,
                  [](float t, float& r, float& z, float& nr, float& nz) {
                      r = 0.35f * (1 - t) + 0.02f;
                      z = 0.5f * t;
                      nr = 0.5f;
                      nz = 0.33f;
                  });
        b.revolve(8, 0, {1.8f, 0.0f, 0.1f}, 48, 24,
                  [](float t, float& r, float& z, float& nr, float& nz) {
                      const float a = 2 * qvangle::kPiF * t;
                      r = 0.35f + 0.1f * std::cos(a);
                      z = 0.1f * std::sin(a);
                      nr = std::cos(a);
                      nz = std::sin(a);
                  });
        triangles = std::move(b.triangles);
    }
    ~Room() { std::filesystem::remove_all(folder); }

    zbuf::RenderView view() const {
        zbuf::RenderView v;
        v.eye = {0.3f, -3.6f, 1.6f};
        v.direction = ZVector(-0.15f, 1.0f, -0.22f).normalised();
        const ZVector side = v.direction.cross(ZVector(0, 0, 1)).normalised();
        v.up = side.cross(v.direction).normalised();
        v.nearDistance = 0.1f;
        v.farDistance = 30.0f;
        v.fov = 70.0f;
        v.width = v.fileWidth = kWidth;
        v.height = v.fileHeight = kHeight;
        v.shadingType = 1;
        v.name = "bench";
        zbuf::buildViewMatrix(v);
        return v;
    }

    void load(zbuf::ZRenderer& r) const {
        r.views = {view()};
        r.triangles.clear();
        for (const RenderTriangle& t : triangles)
            r.triangles.appendTriangle(t);
        r.materials.clear();
        addMaterials(r.materials);
        zbuf::TextStream lights("#LIGHT 2\nSUN\n0.6 0.6 0.55\n0.15 0.15 0.15\n0.4 -0.6 0.7\n"
                                "LOCAL\n0.5 0.45 0.35\n0.1 0.1 0.1\n-2.5 2.5 1.5\n");
        r.lights.readLightsText(lights);
        zbuf::TextStream textures("#IMAGE 2\n\"" + floorTexture + "\" BMP T M D F\n\"" +
                                  pictureTexture + "\" BMP T M D F\n#TEXSHADE 1\n1\n");
        r.textures.readTexturesText(textures);
        r.backdrop.reset();
        r.backdrop.setColour(200, 220, 255);
    }

    // The same scene as a text render file.
    std::string writeText() const {
        std::ostringstream o;
        const zbuf::RenderView v = view();
        o << "#VIEW \"bench\"\r\n"
          << v.eye.x << " " << v.eye.y << " " << v.eye.z << "\r\n"
          << v.direction.x << " " << v.direction.y << " " << v.direction.z << "\r\n"
          << v.up.x << " " << v.up.y << " " << v.up.z << "\r\n0.1 30 70 " << kWidth << " "
          << kHeight << "\r\n";
        o << "#BACKCOLOR\r\n0.78 0.86 1\r\n#IMAGE 2\r\n\"" << floorTexture << "\" BMP T M D F\r\n\""
          << pictureTexture << "\" BMP T M D F\r\n#TEXSHADE 1\r\n1\r\n";
        zbuf::ZMaterialList materials;
        addMaterials(materials);
        o << "#MATERIAL " << materials.size() << "\r\n";
        for (std::size_t i = 1; i <= materials.size(); ++i) {
            const zbuf::ZMaterial& m = materials.material(int32_t(i));
            o << (m.kind == 2 ? "TRANS" : "NORMAL") << "\r\n";
            for (const ZVector& c : {m.diffuse, m.ambient, m.specular})
                o << c.x << " " << c.y << " " << c.z << "\r\n";
            o << m.highlight << "\r\n0 0 0\r\n";
            if (m.kind == 2)
                o << m.opacity << " 1\r\n";
        }
        o << "#LIGHT 2\r\nSUN\r\n0.6 0.6 0.55\r\n0.15 0.15 0.15\r\n0.4 -0.6 0.7\r\n"
             "LOCAL\r\n0.5 0.45 0.35\r\n0.1 0.1 0.1\r\n-2.5 2.5 1.5\r\n#POLYGON\r\n";
        for (const RenderTriangle& t : triangles) {
            o << "S " << t.material << " " << t.texture << " 0\r\n";
            for (int k = 0; k < 3; ++k) {
                o << t.worldPos[k].x << " " << t.worldPos[k].y << " " << t.worldPos[k].z << "  "
                  << t.worldNormal[k].x << " " << t.worldNormal[k].y << " " << t.worldNormal[k].z
                  << "\r\n";
                if (t.texture >= 1)
                    o << t.texCoord[k].x << " " << t.texCoord[k].y << "\r\n";
            }
        }
        o << "#POLYGON-END\r\n";
        const std::string path = folder + "/room.qza";
        std::ofstream(path, std::ios::binary) << o.str();
        return path;
    }
};

const Room& room() {
    static const Room instance;
    return instance;
}

void reportRates(benchmark::State& state, std::size_t triangles) {
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawRoom(benchmark::State& state) {
    zbuf::ZRenderer renderer;
    room().load(renderer);
    for (auto _ : state) {
        renderer.renderView(renderer.views[0]);
        benchmark::DoNotOptimize(renderer.image.pixels().data());
    }
    reportRates(state, room().triangles.size());
    // The picture, to look at: ZBUFFER_BENCH_PICTURE=room.bmp.
    if (const char* keep = std::getenv("ZBUFFER_BENCH_PICTURE"))
        renderer.image.writeBmp(keep);
}
BENCHMARK(BM_DrawRoom)->Unit(benchmark::kMillisecond);

// FNV-1a of a file's bytes; 0 for a file that cannot be read.
uint64_t fileSum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    uint64_t h = 1469598103934665603ull;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            h = (h ^ uint8_t(buffer[i])) * 1099511628211ull;
    }
    return h;
}

// The picture written must be the one the renderer has always made of this scene.
void checkPicture(benchmark::State& state, const std::string& bmp, uint64_t kept) {
    const uint64_t sum = fileSum(bmp);
    if (sum != kept) {
        std::fprintf(stderr, "%s: picture checksum 0x%016llx, kept 0x%016llx\n", bmp.c_str(),
                     (unsigned long long)sum, (unsigned long long)kept);
        state.SkipWithError("the picture differs from the kept one");
    }
}

int32_t renderLikeZMain(zbuf::ZRenderer& renderer, const std::string& scene,
                        const std::string& bmp) {
    return renderer.render(scene.c_str(), bmp.c_str(), kWidth, kHeight, 0, 200, 220, 255, "", 1);
}

void BM_RenderRoomFromTextFile(benchmark::State& state) {
    const std::string scene = room().writeText();
    const std::string bmp = room().folder + "/room.bmp";
    zbuf::ZRenderer renderer;
    for (auto _ : state) {
        if (renderLikeZMain(renderer, scene, bmp) != 0)
            state.SkipWithError("render failed");
    }
    reportRates(state, room().triangles.size());
    checkPicture(state, bmp, benchsums::kRoomPicture);
}
BENCHMARK(BM_RenderRoomFromTextFile)->Unit(benchmark::kMillisecond);

// The heavy room's files in a folder of their own: its floor.bmp is not the room's, and the
// cases run in any order.
const std::string& heavyRoomFile() {
    static const std::string path = [] {
        const std::string folder = room().folder + "/heavy";
        std::filesystem::create_directories(folder);
        return heavyroom::writeHeavyRoom(folder);
    }();
    return path;
}

// The whole zMain call on the heavy room: reading the text file, drawing, writing the BMP.
void BM_RenderHeavyRoom(benchmark::State& state) {
    const std::string& scene = heavyRoomFile();
    const std::string bmp = room().folder + "/heavy.bmp";
    for (auto _ : state) {
        zbuf::ZRenderer renderer; // a fresh one, as a first call of the library has
        if (renderLikeZMain(renderer, scene, bmp) != 0)
            state.SkipWithError("render failed");
    }
    checkPicture(state, bmp, benchsums::kHeavyPicture);
}
BENCHMARK(BM_RenderHeavyRoom)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading alone, as zMain reads: the heavy room's text file, and the same scene in the binary
// form with its pictures archived, into a fresh renderer each time.
const std::string& heavyRoomBinaryFile() {
    static const std::string path = [] {
        const std::string folder =
            std::filesystem::path(heavyRoomFile()).parent_path().string(); // and its pictures
        const std::string file = folder + "/heavy.qzb";
        const std::vector<uint8_t> bytes =
            roomscene::binaryWithPictures(heavyroom::heavyRoomScene(folder));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }();
    return path;
}

void readHeavyRoom(benchmark::State& state, const std::string& scene, bool binary) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        zbuf::ZRenderer renderer;
        if ((binary ? renderer.readBinary(scene) : renderer.readText(scene)) != 0)
            state.SkipWithError("reading failed");
        triangles = renderer.triangles.size();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles);
    state.counters["bytes/s"] = benchmark::Counter(double(std::filesystem::file_size(scene)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
void BM_ReadHeavyRoomText(benchmark::State& state) {
    readHeavyRoom(state, heavyRoomFile(), false);
}
void BM_ReadHeavyRoomBinary(benchmark::State& state) {
    readHeavyRoom(state, heavyRoomBinaryFile(), true);
}
BENCHMARK(BM_ReadHeavyRoomText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHeavyRoomBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

// A child process's wall time and largest resident size (MiB), as /usr/bin/time reports them:
// the resident size a process reports of its own child includes what the parent had resident
// when it started the child, so the child must be started by a small process.
bool runChild(const std::vector<std::string>& command, double& seconds, double& peakMiB) {
    const std::string report = room().folder + "/child-usage.txt";
    std::vector<std::string> args = {"/usr/bin/time", "-q", "-f", "%M %e", "-o", report};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    double kib = 0;
    std::ifstream(report) >> kib >> seconds;
    peakMiB = kib / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && kib > 0;
}

// The heavy room rendered once in a child process of this program (see main): its largest
// resident size.
void BM_HeavyRoomPeakMemory(benchmark::State& state) {
    const std::string& scene = heavyRoomFile();
    const std::string bmp = room().folder + "/heavy-child.bmp";
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        if (!runChild({self, "--render-once", scene, bmp}, seconds, peak))
            state.SkipWithError("the child render failed");
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = peak;
    checkPicture(state, bmp, benchsums::kHeavyPicture);
}
BENCHMARK(BM_HeavyRoomPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

#ifdef LUSTREL_RENDER_PATH
// lustrel-render on the same file with one thread (its time is the ray tracer's, not shown here).
void BM_HeavyRoomTracerPeakMemory(benchmark::State& state) {
    const std::string& scene = heavyRoomFile();
    const std::string bmp = room().folder + "/heavy-tracer.bmp";
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        if (!runChild({LUSTREL_RENDER_PATH, "--threads", "1", "--quiet", scene, bmp}, seconds,
                      peak) &&
            !runChild({LUSTREL_RENDER_PATH, "--quiet", scene, bmp}, seconds, peak))
            state.SkipWithError("lustrel-render failed");
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_HeavyRoomTracerPeakMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
#endif

} // namespace

// `--render-once <scene> <bmp>`: one render as zMain makes it, for the peak memory of a process
// that does nothing else.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--render-once") {
        zbuf::ZRenderer renderer;
        return renderLikeZMain(renderer, argv[2], argv[3]) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
