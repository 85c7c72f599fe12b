// Writes the seed corpora of the engine's fuzz targets with the engine's own writers:
//   fuzz_engine_seeds <fuzz/corpus>
// Scene and part files in both formats, with images inside and packed; a colour file; BMP files
// of each depth through the reduction writer; an LHA archive through the packer. DXF and GIF
// files, which the engine only reads, are written here by hand in their plainest form.
#include "lha/lha.h"
#include "vendra.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Basic {
    explicit Basic(const std::string& text)
        : s(qvAllocBasicString(text.data(), uint32_t(text.size()))) {}
    ~Basic() { qvFreeBasicString(s); }
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    QvBasicString s;
};

void put(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put(const fs::path& file, const std::string& text) {
    put(file, std::vector<uint8_t>(text.begin(), text.end()));
}

void le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
}

// A 24-bit BMP of w x h pixels of a few colours.
std::vector<uint8_t> bmp24(int w, int h) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b = {'B', 'M'};
    le(b, uint32_t(54 + row * h), 4);
    le(b, 0, 4);
    le(b, 54, 4);
    le(b, 40, 4);
    le(b, uint32_t(w), 4);
    le(b, uint32_t(h), 4);
    le(b, 1, 2);
    le(b, 24, 2);
    for (int k = 0; k < 6; ++k)
        le(b, k == 0 ? 0 : 0, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < row; ++x)
            b.push_back(uint8_t(x * 37 + y * 11));
    return b;
}

// A scene of two parts, the second below the first, with models of several kinds of shape, the
// first textured with the picture.
int32_t buildScene(const std::string& picture) {
    Qvi_Initialize();
    const int32_t a = Qvi_CreateChildParts(0), b = Qvi_CreateChildParts(a);
    const int32_t m = Qvi_CreateModel(), n = Qvi_CreateModel();
    Qvi_AddModel(a, m);
    Qvi_AddModel(b, n);
    for (int32_t type : {1, 2, 3, 4})
        Qvi_CreateShape(m, type);
    Qvi_CreateShape(n, 5);
    Basic name(picture);
    const int32_t texture = Qvi_CreateTexture(&name.s);
    if (texture >= 0)
        Qvi_SetShapeTexture(m, 0, texture);
    Vector3 position{10.5f, -2.0f, 3.25f}, rotation{0, 30, 0}, size{1, 2, 1};
    Qvi_SetPartsOffset(a, &position, &rotation, &size);
    return a;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_engine_seeds <corpus folder>\n");
        return 1;
    }
    const fs::path root = argv[1];
    const fs::path work = fs::temp_directory_path() / "qv-engine-seeds";
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string picture = (work / "wood.bmp").string();
    put(picture, bmp24(4, 3));

    // Scene and part files: plain, old format, images inside, images packed.
    const int32_t part = buildScene(picture);
    struct Save {
        const char* name;
        int32_t flags;
    };
    for (const Save& save :
         {Save{"plain", 0}, Save{"old", 0x10}, Save{"images", 1}, Save{"packed", 5}}) {
        for (int whole = 0; whole < 2; ++whole) {
            const std::string file = (work / "out.qzm").string();
            Basic name(file), comment("seed");
            if (Qvi_SaveFile(whole ? 0 : part, &name.s, &comment.s, 0, save.flags) != 0)
                return 2;
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            put(root / (whole ? "engine_scene" : "engine_part") /
                    (std::string("seed-") + save.name + ".qzm"),
                bytes);
            fs::remove(file);
        }
    }

    // A colour file of the first colour.
    {
        const std::string file = (work / "out.qzc").string();
        ColorRecord record{};
        QvBasicString colourName = nullptr;
        Qvi_GetColor(0, &record, &colourName);
        Basic name(file), label("seed colour");
        if (Qvi_SaveColorFile(&name.s, 0, &record, &label.s) < 0)
            return 2;
        qvFreeBasicString(colourName);
        std::ifstream in(file, std::ios::binary);
        put(root / "engine_colour" / "seed-colour.qzc",
            std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
    }

    // BMP files: the picture and its reduction by the thumbnail writer.
    put(root / "engine_bmp" / "seed-24.bmp", bmp24(4, 3));
    {
        put(work / "big.bmp", bmp24(9, 7));
        Basic source((work / "big.bmp").string()), target((work / "small.bmp").string());
        if (Qvi_ThinningBMP(&source.s, &target.s, 2) == 0) {
            std::ifstream in(work / "small.bmp", std::ios::binary);
            put(root / "engine_bmp" / "seed-reduced.bmp",
                std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
        }
    }
    Qvi_Terminate();

    // An LHA archive of the picture, as a packed scene carries it.
    const std::string archive = (work / "wood.lzh").string();
    if (qvlha::packFile(archive, picture) != qvlha::PackResult::Ok)
        return 2;
    {
        std::ifstream in(archive, std::ios::binary);
        put(root / "engine_lha" / "seed-wood.lzh",
            std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
    }

    // DXF: a face, a polyline and a mesh, in the pairs of code and value.
    std::string dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n3DFACE\r\n  8\r\nWALL\r\n";
    const char* corners[4][3] = {
        {"0.5", "0", "0"}, {"10", "0", "0"}, {"10", "10.25", "0"}, {"0", "10", "1e1"}};
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis)
            dxf += "  " + std::to_string(10 * (axis + 1) + k) + "\r\n" + corners[k][axis] + "\r\n";
    dxf += "  0\r\nPOLYLINE\r\n  8\r\nROOF\r\n 66\r\n1\r\n 70\r\n9\r\n";
    for (const char* xy : {"0", "5", "10"})
        dxf += std::string("  0\r\nVERTEX\r\n  8\r\nROOF\r\n 10\r\n") + xy + "\r\n 20\r\n" + xy +
               "\r\n 30\r\n2.5\r\n 70\r\n32\r\n";
    dxf += "  0\r\nSEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    put(root / "engine_dxf" / "seed-face-polyline.dxf", dxf);

    // GIF: the plainest 1 x 1 pictures of both versions (header, screen, palette, image).
    for (const char* version : {"87a", "89a"}) {
        std::vector<uint8_t> gif = {
            'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])};
        for (uint8_t b : {1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255})
            gif.push_back(b);
        if (version[1] == '9')
            for (uint8_t b : {0x21, 0xF9, 4, 1, 0, 0, 0, 0})
                gif.push_back(b);
        for (uint8_t b : {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B})
            gif.push_back(b);
        put(root / "engine_gif" / (std::string("seed-") + version + ".gif"), gif);
    }
    // Scripts, which the engine only reads: a version-1 script of one empty part with a cube,
    // in the text and the binary form, for both the script and the plug-in script targets.
    for (bool text : {true, false}) {
        std::string out = text ? "1\n" : std::string("\x01\0\0\0", 4);
        auto tag = [&](const char* t) { out += (text ? "\n" : "") + std::string(t, 4); };
        auto number = [&](int32_t v, int bytes) {
            if (text)
                out += " " + std::to_string(v);
            else
                for (int k = 0; k < bytes; ++k)
                    out += char(uint32_t(v) >> (8 * k));
        };
        auto real = [&](float v) {
            if (text) {
                char t[32];
                std::snprintf(t, sizeof t, " %g", double(v));
                out += t;
            } else {
                char b[4];
                std::memcpy(b, &v, 4);
                out.append(b, 4);
            }
        };
        tag("SHAP");
        tag("PART");
        number(4, 2);
        out += text ? " room" : "room";
        for (float v : {1.5f, 2.0f, 3.0f, 0.0f, 0.0f, 45.0f, 1.0f, 1.0f, 1.0f})
            real(v);
        number(0, 2);
        number(0, 2);
        tag("EXIT");
        const std::string name = std::string("seed-room-") + (text ? "text" : "binary") + ".qzs";
        put(root / "engine_script" / name, out);
        put(root / "engine_plugin_script" / name, out);
    }
    fs::remove_all(work);
    return 0;
}
