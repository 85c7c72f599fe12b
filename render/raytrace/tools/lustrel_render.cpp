// lustrel-render: renders one view of a render file (.qza or .qzb) into a 24-bit BMP through the
// ray tracer's exported calls, in the order the render front-end makes them.
#include "renderloop.h"

#include "paths/paths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

void usage() {
    std::fprintf(stderr, "usage: lustrel-render [options] <render file> <output.bmp>\n"
                         "  --view N          view number (0-based, default 0)\n"
                         "  --size WxH        image size (default: the view's)\n"
                         "  --anti TYPE LEVEL anti-aliasing: 1 grid, 2 weighted grid, 3 pattern\n"
                         "  --depth N         ray cast depth\n"
                         "  --gain G          minimum gain\n"
                         "  --voxel X Y Z     voxel grid cells per axis\n"
                         "  --bg R G B        background colour, 0..255\n"
                         "  --picture PATH    background picture (BMP); \"\" for none\n"
                         "  --threads N       tracing threads (default: one per core)\n"
                         "  --quiet           no timing line\n"
                         "exit: 0 done, 1 usage, 2 unreadable scene, 3 picture not written,\n"
                         "      4 picture written from a text render file that was cut short\n");
}

bool toInt(const char* s, int32_t& v) {
    char* end = nullptr;
    const long x = std::strtol(s, &end, 10);
    if (!end || *end || end == s || x < INT32_MIN || x > INT32_MAX)
        return false;
    v = int32_t(x);
    return true;
}

} // namespace

static int run(int argc, char** argv) {
    lustrelrender::Options o;
    bool quiet = false;
    int32_t threads = 0; // one per core
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) {
            if (i + n >= argc) {
                usage();
                std::exit(1);
            }
        };
        int32_t x, y, z;
        if (a == "--view") {
            need(1);
            if (!toInt(argv[++i], o.view))
                return usage(), 1;
        } else if (a == "--size") {
            need(1);
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
                o.height <= 0 || o.width > 32768 || o.height > 32768)
                return usage(), 1;
        } else if (a == "--anti") {
            need(2);
            if (!toInt(argv[i + 1], x) || !toInt(argv[i + 2], y))
                return usage(), 1;
            o.antiType = x;
            o.antiLevel = y;
            i += 2;
        } else if (a == "--depth") {
            need(1);
            if (!toInt(argv[++i], x))
                return usage(), 1;
            o.rayCast = x;
        } else if (a == "--gain") {
            need(1);
            o.minGain = std::strtof(argv[++i], nullptr);
        } else if (a == "--voxel") {
            need(3);
            if (!toInt(argv[i + 1], x) || !toInt(argv[i + 2], y) || !toInt(argv[i + 3], z))
                return usage(), 1;
            o.voxels = Vec{x, y, z};
            i += 3;
        } else if (a == "--bg") {
            need(3);
            if (!toInt(argv[i + 1], x) || !toInt(argv[i + 2], y) || !toInt(argv[i + 3], z))
                return usage(), 1;
            o.background = Vec{x, y, z};
            i += 3;
        } else if (a == "--picture") {
            need(1);
            o.backgroundPicture = argv[++i];
        } else if (a == "--threads") {
            need(1);
            if (!toInt(argv[++i], threads) || threads < 1 || threads > 1024)
                return usage(), 1;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return 1;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        usage();
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const lustrelrender::Loaded loaded = lustrelrender::loadScene(files[0], o);
    if (!loaded.read) {
        std::fprintf(stderr, "lustrel-render: cannot read %s (InitOne: error word %d)\n",
                     files[0].c_str(), loaded.error);
        return 2;
    }
    // A texture, the background picture or the grid that failed would trace as background and
    // look complete: no picture rather than a wrong one.
    if (loaded.error == LUSTREL_ERR_LIMIT) {
        std::fprintf(stderr,
                     "lustrel-render: %s: error word %d after InitTwo (GetErrorWord): the "
                     "picture (%dx%d), the ray depth or the voxel grid is beyond its bound\n",
                     files[0].c_str(), loaded.error, loaded.width, loaded.height);
        FreeObjects();
        return 2;
    }
    if (loaded.error != 0) {
        std::fprintf(stderr, "lustrel-render: %s: error word %d after InitTwo (GetErrorWord)\n",
                     files[0].c_str(), loaded.error);
        FreeObjects();
        return 2;
    }
    // The ray tracer refuses an anti-aliasing level that its type does not have (it says so
    // and keeps the level it had): no picture in a quality that was not asked for.
    if (o.antiLevel && (GetAntiType() != *o.antiType || GetAntiLevel() != *o.antiLevel)) {
        std::fprintf(stderr, "lustrel-render: --anti %d %d: level %d is not one of type %d\n",
                     *o.antiType, *o.antiLevel, *o.antiLevel, *o.antiType);
        FreeObjects();
        return 1;
    }
    if (loaded.width <= 0 || loaded.height <= 0 || loaded.width > 32768 || loaded.height > 32768) {
        std::fprintf(stderr, "lustrel-render: bad image size %dx%d\n", loaded.width, loaded.height);
        return 2;
    }
    // One thread traces through the calls the front-end makes; more through the row pool.
    lustrelrender::Image img;
    std::optional<lustrelrender::RowPool> pool;
    if (threads != 1) {
        try {
            pool.emplace(threads);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lustrel-render: no threads (%s); tracing on one\n", e.what());
        }
    }
    img = pool ? lustrelrender::renderPixels(loaded, *pool) : lustrelrender::renderPixels(loaded);
    FreeObjects();
    const std::vector<uint8_t> bmp = lustrelrender::encodeBmp(img);
    qvpath::ReplacingFile output(files[1]);
    if (!output.isOpen() || !output.write(bmp.data(), bmp.size()) || !output.commit()) {
        std::fprintf(stderr, "lustrel-render: cannot write %s\n", files[1].c_str());
        return 3;
    }
    if (!quiet) {
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %dx%d in %.2f s\n", files[1].c_str(), img.width, img.height, s);
    }
    // The picture shows what the file holds; a scene cut short is not a complete render.
    if (loaded.cutLine != 0) {
        std::fprintf(stderr,
                     "lustrel-render: %s: line %d: the file ends before #POLYGON-END (it was cut "
                     "short); %s shows only what was read\n",
                     files[0].c_str(), loaded.cutLine, files[1].c_str());
        return 4;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Memory that runs out anywhere (the picture, its BMP, the threads' states) ends the run with
    // a message and the code of a failed render, never an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lustrel-render: out of memory (error word %d)\n", LUSTREL_ERR_MEMORY);
    } catch (const std::length_error&) {
        std::fprintf(stderr, "lustrel-render: out of memory (error word %d)\n", LUSTREL_ERR_MEMORY);
    }
    FreeObjects();
    return 2;
}
