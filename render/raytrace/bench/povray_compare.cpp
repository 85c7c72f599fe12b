// povray_compare: the benchmark room rendered by lustrel and by POV-Ray, on one thread each
// without anti-aliasing, to see how the ray tracer's speed compares with a well-known one.
// POV-Ray gets a twin of the scene written from what lustrel itself read: the very same
// triangles (one mesh2 per material), the same lights, camera and background, the shading
// matched roughly (ambient, diffuse, Blinn highlight, mirror reflection, refraction with a
// Fresnel split). Each side is run several times and the best is kept; both pictures go to the
// output folder as PNG. Without povray on PATH only lustrel is timed.
//
//   povray_compare [--heavy] [--scene-only] [--size WxH] [--voxels X Y Z] [--runs N] <folder>
//
// --heavy takes the heavy room; --scene-only writes the render file and the POV-Ray twin
// (room.pov or heavy.pov) into the folder and times nothing, for measure.py.
#include "angles/angles.h"
#include "picturesums.h"
#include "roomscene.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lustrel::V3;

struct Args {
    fs::path folder;
    int32_t width = 1024, height = 768;
    Vec voxels{10, 10, 10}; // the library's default division
    int runs = 3;
    roomscene::RoomKind room = roomscene::RoomKind::Plain;
    bool sceneOnly = false; // write the scene and its twin, time nothing
};

void usage() {
    std::fprintf(stderr,
                 "usage: povray_compare [--heavy] [--scene-only] [--size WxH] [--voxels X Y Z] "
                 "[--runs N] <output folder>\n");
}

bool toInt(const char* s, int32_t& v, int32_t lo, int32_t hi) {
    char* end = nullptr;
    errno = 0;
    const long x = std::strtol(s, &end, 10);
    if (errno || !end || *end || end == s || x < lo || x > hi)
        return false;
    v = int32_t(x);
    return true;
}

std::optional<Args> parseArgs(int argc, char** argv) {
    Args a;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string w = argv[i];
        const int left = argc - 1 - i;
        if (w == "--size" && left >= 1) {
            const std::string s = argv[++i];
            const size_t x = s.find('x');
            if (x == std::string::npos || !toInt(s.substr(0, x).c_str(), a.width, 1, 16384) ||
                !toInt(s.substr(x + 1).c_str(), a.height, 1, 16384))
                return std::nullopt;
        } else if (w == "--voxels" && left >= 3) {
            if (!toInt(argv[i + 1], a.voxels.x, 1, 1024) ||
                !toInt(argv[i + 2], a.voxels.y, 1, 1024) ||
                !toInt(argv[i + 3], a.voxels.z, 1, 1024))
                return std::nullopt;
            i += 3;
        } else if (w == "--heavy") {
            a.room = roomscene::RoomKind::Heavy;
        } else if (w == "--scene-only") {
            a.sceneOnly = true;
        } else if (w == "--runs" && left >= 1) {
            int32_t n;
            if (!toInt(argv[++i], n, 1, 100))
                return std::nullopt;
            a.runs = n;
        } else if (!w.empty() && w[0] != '-') {
            rest.push_back(w);
        } else {
            return std::nullopt;
        }
    }
    if (rest.size() != 1)
        return std::nullopt;
    a.folder = fs::absolute(rest[0]);
    return a;
}

// ---- Child processes ------------------------------------------------------------------------

std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

struct ChildResult {
    bool ran = false; // started and ended with status 0
    double wall = 0, cpu = 0;
};

// Runs program with its arguments (no shell) in folder, standard output and error into the
// given files, and measures its wall time and the CPU time (user and system) it used.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& folder, const fs::path& out, const fs::path& err) {
    ChildResult r;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return r;
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ran)
        std::fprintf(stderr, "%s failed (status %d); see %s\n", program.c_str(), status,
                     err.c_str());
    return r;
}

// PNG through netpbm: pnmtopng of a PNM file, with an alpha PGM when given; written to a
// temporary name and renamed when complete.
bool pnmToPng(const fs::path& pnm, const std::optional<fs::path>& alpha, const fs::path& png) {
    const std::optional<std::string> tool = findOnPath("pnmtopng");
    if (!tool)
        return false;
    std::vector<std::string> args;
    if (alpha)
        args.push_back("-alpha=" + alpha->string());
    args.push_back(pnm.string());
    const fs::path temp = png.string() + ".part";
    const ChildResult r =
        runChild(*tool, args, png.parent_path(), temp, png.parent_path() / "netpbm.log");
    std::error_code ec;
    if (!r.ran) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, png, ec);
    return !ec;
}

// lustrel's BMP as PNG: bmptopnm, then pnmtopng.
bool bmpToPng(const fs::path& bmp, const fs::path& png) {
    const std::optional<std::string> tool = findOnPath("bmptopnm");
    if (!tool)
        return false;
    const fs::path pnm = bmp.string() + ".ppm";
    const ChildResult r =
        runChild(*tool, {bmp.string()}, bmp.parent_path(), pnm, bmp.parent_path() / "netpbm.log");
    const bool done = r.ran && pnmToPng(pnm, std::nullopt, png);
    std::error_code ec;
    fs::remove(pnm, ec);
    return done;
}

bool writeBytes(const fs::path& p, const std::string& bytes) {
    const fs::path temp = p.string() + ".part";
    {
        std::ofstream f(temp, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f)
            return false;
    }
    std::error_code ec;
    fs::rename(temp, p, ec);
    return !ec;
}

// ---- Timing lustrel ----------------------------------------------------------------------------

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Times {
    double wall = 1e300, cpu = 1e300;
    void keepBest(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

struct LustrelRun {
    Times total;  // loading (reading, textures, grid) and tracing
    Times render; // tracing the pixels only
    lustrelrender::Loaded loaded;
    lustrelrender::Image image;
};

std::optional<LustrelRun> timeLustrel(const std::string& scene, const Args& a) {
    lustrelrender::Options o;
    o.width = a.width;
    o.height = a.height;
    o.antiType = 1;
    o.antiLevel = 1;
    o.voxels = a.voxels;
    LustrelRun run;
    for (int k = 0; k < a.runs; ++k) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = cpuNow();
        run.loaded = lustrelrender::loadScene(scene, o);
        if (run.loaded.error != 0) {
            std::fprintf(stderr, "lustrel does not load %s (%d)\n", scene.c_str(),
                         run.loaded.error);
            return std::nullopt;
        }
        const auto w1 = std::chrono::steady_clock::now();
        const double c1 = cpuNow();
        run.image = lustrelrender::renderPixels(run.loaded);
        const auto w2 = std::chrono::steady_clock::now();
        const double c2 = cpuNow();
        using D = std::chrono::duration<double>;
        run.total.keepBest(D(w2 - w0).count(), c2 - c0);
        run.render.keepBest(D(w2 - w1).count(), c2 - c1);
    }
    return run;
}

// ---- The scene in POV-Ray's language -------------------------------------------------------

// Floats in full (9 digits), or doubles in full with precise.
std::string num(double v, bool precise = false) {
    char b[32];
    std::snprintf(b, sizeof b, precise ? "%.17g" : "%.9g", v);
    return b;
}

std::string vec(V3 v) {
    return "<" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ">";
}

float mean(V3 v) {
    return (v.x + v.y + v.z) / 3;
}

bool hasPicture(const lustrel::RayState& s, int32_t texture) {
    return texture >= 1 && texture <= int32_t(s.scene.textures.size()) &&
           s.scene.textures[texture - 1].hasPicture() && s.scene.textures[texture - 1].kind == 0;
}

// The texture image of one material and texture as the tracer's local shade sees it: colour and
// alpha (code 0 replaces the colour, 1 mixes it with the diffuse by alpha, 2 replaces it and
// lets the alpha see through, 3 keeps the diffuse and lets the alpha see through). PPM and PGM
// are written top row first; the tracer keeps row 0 at the bottom.
std::string writeTexture(const lustrel::RayState& s, int32_t material,
                         const lustrel::RayMaterial& m, int32_t texture, const fs::path& folder,
                         bool& png) {
    const lustrel::RayTexture& t = s.scene.textures[texture - 1];
    const std::string base = "tex" + std::to_string(texture) + "_m" + std::to_string(material + 1);
    std::string ppm = "P6\n" + std::to_string(t.width) + " " + std::to_string(t.height) + "\n255\n";
    std::string pgm = "P5\n" + std::to_string(t.width) + " " + std::to_string(t.height) + "\n255\n";
    const bool seeThrough = (t.code == 2 || t.code == 3) && !t.alpha.empty();
    auto byte = [](float c) { return char(uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    for (int32_t y = t.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < t.width; ++x) {
            const size_t i = size_t(y) * t.width + x;
            const float a = t.alpha.empty() ? 1.0f : t.alpha[i] / 255.0f;
            const V3 texel{t.rgb[3 * i] / 255.0f, t.rgb[3 * i + 1] / 255.0f,
                           t.rgb[3 * i + 2] / 255.0f};
            V3 c = texel;
            if (t.code == 3)
                c = m.diffuse;
            else if (t.code == 1 && !t.alpha.empty())
                c = m.diffuse * (1 - a) + texel * a;
            ppm += byte(c.x);
            ppm += byte(c.y);
            ppm += byte(c.z);
            pgm += byte(seeThrough ? a : 1.0f);
        }
    writeBytes(folder / (base + ".ppm"), ppm);
    std::optional<fs::path> alpha;
    if (seeThrough) {
        writeBytes(folder / (base + "_alpha.pgm"), pgm);
        alpha = folder / (base + "_alpha.pgm");
    }
    png = pnmToPng(folder / (base + ".ppm"), alpha, folder / (base + ".png"));
    if (!png) // POV-Ray reads PPM as well, without the see-through part
        return base + ".ppm";
    std::error_code ec;
    fs::remove(folder / (base + ".ppm"), ec);
    if (alpha)
        fs::remove(*alpha, ec);
    return base + ".png";
}

// One texture of POV-Ray for a material and (when not 0) a texture image.
std::string povTexture(const lustrel::RayState& s, int32_t material, const lustrel::RayMaterial& m,
                       int32_t texture, V3 lightAmbient, const fs::path& folder) {
    const bool mirror = m.kind == lustrel::MaterialMirror;
    const bool glass = m.kind == lustrel::MaterialTransparent;
    // The mirror blends its local colour with the reflection; the glass its local colour with
    // what comes through, by opacity.
    const float local = mirror ? 1 - m.reflectance : (glass ? m.opacity : 1.0f);
    std::string pigment;
    if (texture != 0) {
        bool png = false;
        const std::string file = writeTexture(s, material, m, texture, folder, png);
        const lustrel::RayTexture& t = s.scene.textures[texture - 1];
        // The tracer takes texel bytes as linear values; POV-Ray would decode them as sRGB.
        pigment = "pigment { uv_mapping image_map { " + std::string(png ? "png" : "ppm") + " \"" +
                  file + "\" gamma 1.0" + (t.wrap == lustrel::WrapRepeat ? "" : " once") +
                  (glass ? " transmit all " + num(1 - m.opacity) : "") + " } }";
    } else if (glass) {
        pigment = "pigment { rgbt <" + num(m.diffuse.x) + ", " + num(m.diffuse.y) + ", " +
                  num(m.diffuse.z) + ", " + num(1 - m.opacity) + "> }";
    } else {
        pigment = "pigment { rgb " + vec(m.diffuse) + " }";
    }
    // Transmission already scales POV-Ray's ambient and diffuse terms; the rest is scaled here.
    const float lit = glass ? 1.0f : local;
    std::string finish = "finish { ambient rgb " +
                         vec(lustrel::mul(m.ambient, lightAmbient) * lit) + " diffuse " + num(lit);
    if (mean(m.specular) > 0)
        finish += " specular " + num(mean(m.specular) * local) + " roughness " +
                  num(m.highlight > 0 ? 1.0 / m.highlight : 1.0) + " metallic";
    if (mean(m.emission) > 0)
        finish += " emission rgb " + vec(m.emission * local);
    if (mirror && m.reflectance > 0)
        finish += " reflection { " + num(m.reflectance) + " }";
    if (glass)
        finish += " reflection { 0, " + num(1 - m.opacity) + " fresnel on } conserve_energy";
    finish += " }";
    return "texture { " + pigment + " " + finish + " }";
}

std::string povCamera(const ViewPos& v, int32_t width, int32_t height) {
    // The front-end's image plane: right = dir x up, up again = right x dir, the field of view
    // across the width. In double, as POV-Ray wants the three vectors perpendicular to 1e-10.
    using D3 = std::array<double, 3>;
    auto cross = [](D3 a, D3 b) {
        return D3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto scaled = [](D3 a, double to) {
        const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return l > 0 ? D3{a[0] * to / l, a[1] * to / l, a[2] * to / l} : a;
    };
    auto text = [](D3 a) {
        return "<" + num(a[0], true) + ", " + num(a[1], true) + ", " + num(a[2], true) + ">";
    };
    const D3 D = scaled({v.viewDir.x, v.viewDir.y, v.viewDir.z}, 1);
    const D3 R = scaled(cross(D, {v.up.x, v.up.y, v.up.z}), 1);
    const D3 V = scaled(cross(R, D), 1);
    const double aspect = double(width) / double(height);
    const double len = 0.5 * aspect / std::tan(double(v.fovy) * qvangle::kPi / 360.0);
    return "camera {\n  perspective\n  location " + vec({v.eye.x, v.eye.y, v.eye.z}) +
           "\n  direction " + text(scaled(D, len)) + "\n  right " + text(scaled(R, aspect)) +
           "\n  up " + text(V) + "\n  angle " + num(v.fovy) + "\n}\n";
}

std::string povLights(const lustrel::RayState& s, V3 sceneCentre, float sceneSize) {
    std::string out;
    auto point = [&](V3 p, V3 colour) {
        out += "light_source { " + vec(p) + " color rgb " + vec(colour) + " }\n";
    };
    for (const lustrel::RayLight& L : s.scene.lights) {
        switch (L.kind) {
        case lustrel::LightPoint:
            point(L.position, L.colour);
            break;
        case lustrel::LightParallel: // placed far outside, every ray parallel
            out += "light_source { " + vec(sceneCentre + L.direction * (100 * sceneSize)) +
                   " color rgb " + vec(L.colour) + " parallel point_at " + vec(sceneCentre) +
                   " }\n";
            break;
        case lustrel::LightSpot: {
            const double half =
                std::acos(std::clamp(double(L.cosine), -1.0, 1.0)) * 180.0 / qvangle::kPi;
            out += "light_source { " + vec(L.position) + " color rgb " + vec(L.colour) +
                   " spotlight point_at " + vec(L.position + lustrel::normalise(L.axis)) +
                   " radius " + num(half) + " falloff " + num(half) + " tightness " +
                   num(L.exponent) + " }\n";
            break;
        }
        case lustrel::LightLine:
        case lustrel::LightPointSet: // its sample points, sharing its colour
            for (const V3& p : L.points)
                point(p, L.colour / float(L.points.size()));
            break;
        default:
            break;
        }
    }
    return out;
}

// The whole scene: one mesh2 per material (the glass needs its own interior), with a texture per
// texture image used with that material; the vertices are lustrel's, normals and uv included.
std::string povScene(const lustrel::RayState& s, const ViewPos& view, V3 background, int32_t width,
                     int32_t height, const fs::path& folder) {
    V3 lightAmbient;
    for (const lustrel::RayLight& L : s.scene.lights)
        if (L.kind != lustrel::LightRefused)
            lightAmbient += L.ambient;
    V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const lustrel::RayVertex& v : s.scene.vertices)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v.position[a]);
            hi[a] = std::max(hi[a], v.position[a]);
        }
    const V3 centre = (lo + hi) * 0.5f;
    const float size = std::max(1.0f, lustrel::length(hi - lo));

    const lustrel::RayMaterial fallback = lustrel::defaultMaterial();
    std::ostringstream o;
    o << "// The ray tracer's benchmark room, triangle for triangle.\n#version 3.7;\n"
      << "global_settings { assumed_gamma 1.0 max_trace_level " << s.rayCast + 1 << " adc_bailout "
      << num(s.minGain) << " ambient_light rgb <1, 1, 1> }\n"
      << "#default { finish { ambient rgb " << vec(lustrel::mul(fallback.ambient, lightAmbient))
      << " diffuse 1 } }\n"
      << "background { rgb " << vec(background) << " }\n"
      << povCamera(view, width, height) << povLights(s, centre, size);

    // Triangles by material (the tracer's fallback for numbers outside the list: -1).
    std::map<int32_t, std::vector<int32_t>> byMaterial;
    const int32_t materials = int32_t(s.scene.materials.size());
    for (int32_t t = 0; t < int32_t(s.scene.triangles.size()); ++t) {
        const int32_t m = s.scene.triangles[t].material;
        byMaterial[m >= 0 && m < materials ? m : -1].push_back(t);
    }
    for (const auto& [m, triangles] : byMaterial) {
        const lustrel::RayMaterial& M = m >= 0 ? s.scene.materials[m] : fallback;
        std::map<int32_t, int32_t> vertexIndex, textureIndex;
        std::vector<int32_t> vertices, textures;
        for (int32_t t : triangles) {
            const lustrel::RayTriangle& T = s.scene.triangles[t];
            for (int32_t v : T.v)
                if (vertexIndex.emplace(v, int32_t(vertices.size())).second)
                    vertices.push_back(v);
            const int32_t tex = hasPicture(s, T.texture) ? T.texture : 0;
            if (textureIndex.emplace(tex, int32_t(textures.size())).second)
                textures.push_back(tex);
        }
        o << "mesh2 { // material " << m + 1 << "\n  vertex_vectors { " << vertices.size();
        for (int32_t v : vertices)
            o << ",\n    " << vec(s.scene.vertices[v].position);
        o << " }\n  normal_vectors { " << vertices.size();
        for (int32_t v : vertices) {
            const V3 n = s.scene.vertices[v].normal;
            // A zero normal (none in the file) would be refused: the face's own is used there.
            o << ",\n    " << vec(n.x == 0 && n.y == 0 && n.z == 0 ? V3{0, 0, 1} : n);
        }
        o << " }\n  uv_vectors { " << vertices.size();
        for (int32_t v : vertices)
            o << ", <" << num(s.scene.vertices[v].u) << ", " << num(s.scene.vertices[v].v) << ">";
        o << " }\n  texture_list { " << textures.size();
        for (int32_t tex : textures)
            o << ",\n    " << povTexture(s, m, M, tex, lightAmbient, folder);
        o << " }\n  face_indices { " << triangles.size();
        for (int32_t t : triangles) {
            const lustrel::RayTriangle& T = s.scene.triangles[t];
            const int32_t tex = hasPicture(s, T.texture) ? T.texture : 0;
            o << ",\n    <" << vertexIndex[T.v[0]] << ", " << vertexIndex[T.v[1]] << ", "
              << vertexIndex[T.v[2]] << ">, " << textureIndex[tex];
        }
        o << " }\n";
        if (M.kind == lustrel::MaterialTransparent)
            o << "  inside_vector <0, 0, 1>\n  interior { ior " << num(M.refraction) << " }\n";
        o << "}\n";
    }
    return o.str();
}

// POV-Ray's own figures from its statistics: the seconds of one phase ("Trace Time").
std::optional<double> povPhaseSeconds(const fs::path& log, const std::string& phase) {
    std::ifstream f(log);
    std::string line;
    while (std::getline(f, line)) {
        const size_t at = line.find(phase);
        const size_t open = line.find('(', at);
        if (at == std::string::npos || open == std::string::npos)
            continue;
        return std::strtod(line.c_str() + open + 1, nullptr);
    }
    return std::nullopt;
}

// The POV-Ray twin of the room's render file beside it (room.pov, heavy.pov); empty on failure.
fs::path writeTwin(const roomscene::Room& room, const Args& a) {
    lustrel::RayState twin; // the scene as the library reads it
    lustrel::formatAll(twin);
    if (lustrel::initOne(twin, room.path.c_str()) != 0 || twin.views.empty()) {
        std::fprintf(stderr, "%s does not load for the POV-Ray twin\n", room.path.c_str());
        return {};
    }
    lustrel::loadTextureFiles(twin, room.path.c_str());
    // The background as the front-end hands it back: bytes, as GetBg gives them.
    auto byte = [](float c) { return std::floor(c * 255.0f) / 255.0f; };
    const V3 background{byte(twin.background.x), byte(twin.background.y), byte(twin.background.z)};
    const fs::path pov = fs::path(room.path).replace_extension(".pov");
    if (!writeBytes(pov, povScene(twin, twin.views[0], background, a.width, a.height, a.folder))) {
        std::fprintf(stderr, "cannot write %s\n", pov.c_str());
        return {};
    }
    return pov;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Args> args = parseArgs(argc, argv);
    if (!args) {
        usage();
        return 2;
    }
    const Args& a = *args;
    std::error_code ec;
    fs::create_directories(a.folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s: %s\n", a.folder.c_str(), ec.message().c_str());
        return 1;
    }
    const roomscene::Room room(a.folder.string(), a.room);
    if (a.sceneOnly)
        return writeTwin(room, a).empty() ? 1 : 0;

    // ---- lustrel
    const std::optional<LustrelRun> lus = timeLustrel(room.path, a);
    if (!lus)
        return 1;
    const lustrel::RayStats rays = roomscene::countRays(room.path, lus->loaded, a.voxels);
    const double rayCount = double(rays.traced + rays.shadow);
    FreeObjects();
    const fs::path lustrelBmp = a.folder / "lustrel.bmp";
    roomscene::Room::writeFile(lustrelBmp.string(), lustrelrender::encodeBmp(lus->image));
    const bool lustrelPng = bmpToPng(lustrelBmp, a.folder / "lustrel.png");

    std::printf("scene: %s, %d x %d, one sample per pixel, voxels %d x %d x %d, best of %d\n",
                room.path.c_str(), a.width, a.height, a.voxels.x, a.voxels.y, a.voxels.z, a.runs);
    std::printf("lustrel:  %.3f s wall, %.3f s CPU (load %.3f s + trace %.3f s wall)\n",
                lus->total.wall, lus->total.cpu, lus->total.wall - lus->render.wall,
                lus->render.wall);
    std::printf("lustrel rays: %.0f per frame (%llu traced, %llu shadow), %.0f rays/s\n", rayCount,
                (unsigned long long)rays.traced, (unsigned long long)rays.shadow,
                rayCount / lus->render.wall);
    std::printf("lustrel picture: %s\n",
                (lustrelPng ? a.folder / "lustrel.png" : lustrelBmp).c_str());
    if (const auto kept = roomscene::keptSum(a.room == roomscene::RoomKind::Heavy, a.voxels);
        kept && a.width == 1024 && a.height == 768) {
        const bool same = roomscene::pictureSum(lus->image) == *kept;
        std::printf("lustrel picture checksum: %s\n", same ? "the kept one" : "DIFFERS");
        if (!same)
            return 1;
    }

    // ---- POV-Ray
    const std::optional<std::string> povray = findOnPath("povray");
    if (!povray) {
        std::printf("povray is not on PATH: the comparison is skipped\n");
        return 0;
    }
    const fs::path twin = writeTwin(room, a);
    if (twin.empty())
        return 1;
    const std::vector<std::string> povArgs{"+I" + twin.filename().string(),
                                           "+Opovray.png",
                                           "+FN",
                                           "+W" + std::to_string(a.width),
                                           "+H" + std::to_string(a.height),
                                           "-A",
                                           "+WT1",
                                           "-D",
                                           "-P",
                                           "File_Gamma=1.0"};
    Times pov;
    double traceBest = 1e300;
    for (int k = 0; k < a.runs; ++k) {
        const ChildResult r =
            runChild(*povray, povArgs, a.folder, a.folder / "povray.out", a.folder / "povray.log");
        if (!r.ran)
            return 1;
        pov.keepBest(r.wall, r.cpu);
        if (const std::optional<double> t = povPhaseSeconds(a.folder / "povray.log", "Trace Time"))
            traceBest = std::min(traceBest, *t);
    }
    std::printf("POV-Ray:  %.3f s wall, %.3f s CPU (its own trace time %.3f s)\n", pov.wall,
                pov.cpu, traceBest);
    std::printf("POV-Ray picture: %s\n", (a.folder / "povray.png").c_str());
    std::printf("ratio lustrel / POV-Ray: %.2f wall, %.2f CPU, %.2f trace only\n",
                lus->total.wall / pov.wall, lus->total.cpu / pov.cpu, lus->render.wall / traceBest);
    return 0;
}
