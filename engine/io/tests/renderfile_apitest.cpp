// Render files written through libvendra.so: the sections and their fields read back from the
// text and binary forms, the failures that must leave no file, and the files handed to the
// z-buffer renderer (libcalderin.so, loaded from the staged tree) whose pictures are checked
// pixel by pixel.
#include "vendra.h"

#include "../../model/tests/apitest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using apitest::basic;

// ---- Fixtures ---------------------------------------------------------------------------------

using qvtest::put16;
using qvtest::put32;

// A 24-bit bitmap of one colour.
std::vector<uint8_t> solidBmp(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    // BMP rows are padded to a multiple of four bytes. A width of 8 gives 24 bytes and no padding,
    // while a width of 5 would give 15 bytes rounded up to 16.
    const uint32_t row = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = {'B', 'M'};
    // The total size is the 54 header bytes (a 14-byte file header and a 40-byte info header) plus
    // the rows; an 8 by 8 picture comes to 54 + 24 * 8 = 246. The fields must be put in exactly
    // this order, since the vector is the file.
    put32(out, 54 + row * uint32_t(height));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    // The info header's last six fields are compression, image size, the two resolutions and the
    // two palette counts. Zero is valid for each of them in an uncompressed 24-bit picture.
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    // A positive height means that the bottom row comes first. One colour fills the picture, so
    // the order of the rows makes no difference here.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (uint32_t k = uint32_t(width) * 3; k < row; ++k)
            out.push_back(0);
    }
    return out;
}

// Lines of a text file without their CR LF; every line must end with CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop stops once the start reaches the end of the text, so a final CR LF adds no empty
    // line: "a\r\nb\r\n" gives two lines. The tests that expect "#POLYGON-END" at the last index
    // rely on this.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The failure is recorded without leaving the function, and the unfinished rest is
            // kept as a line, so a caller still gets everything that was read.
            ADD_FAILURE() << "a line without CR LF: " << text.substr(start);
            lines.push_back(text.substr(start));
            break;
        }
        // Catches a bare LF inside a line, which the search for CR LF would otherwise pass over
        // silently.
        EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The index of the first line equal to (or, with prefix, starting with) the text; -1 when none.
int findLine(const std::vector<std::string>& lines, const std::string& text, bool prefix = false,
             int from = 0) {
    // Searching backwards from position 0 can match only at the start of the line, which makes it
    // a "starts with" test. Without prefix the whole line must match, which keeps "#POLYGON" apart
    // from "#POLYGON-END".
    for (int i = from; i < int(lines.size()); ++i)
        if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text)
            return i;
    return -1;
}

int countLines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The head lines of the mesh records ("M 1 0 0", "S 4 0 0") in file order.
std::vector<std::string> meshHeads(const std::vector<std::string>& lines) {
    // The blank after the letter matters: a material kind such as "MIRROR" also starts with M but
    // is no mesh record. Vertex lines start with a number and drop out at the first letter.
    std::vector<std::string> heads;
    for (const std::string& line : lines)
        if (line.size() > 2 && (line[0] == 'M' || line[0] == 'S') && line[1] == ' ')
            heads.push_back(line);
    return heads;
}

// Reads little-endian fields of a binary render file in order.
class BinaryReader {
public:
    // A read past the end returns zero or an empty string, leaves the position where it was and
    // clears ok_, which nothing sets again. A test can therefore read a long run of fields and ask
    // ok() once at the end.
    explicit BinaryReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool has(std::size_t n) const { return at_ + n <= bytes_.size(); }
    int32_t int32() {
        if (!has(4)) {
            ok_ = false;
            return 0;
        }
        // The value is built byte by byte, so the result does not depend on the host's byte order:
        // 01 02 00 00 gives 1 + 2 * 256 = 513.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return int32_t(v);
    }
    float real() {
        // The four bytes are taken as an integer and their bits copied into the float, with no
        // numeric conversion: 00 00 80 3F gives 1.0. A short read gives 0.0 and clears ok_.
        const int32_t v = int32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string bytes(std::size_t n) {
        if (!has(n)) {
            ok_ = false;
            return {};
        }
        std::string s(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n));
        at_ += n;
        return s;
    }
    std::string counted() {
        const int32_t n = int32();
        // A negative count has to be refused before the cast, which would turn it into a huge
        // size. A positive count that runs past the end is caught by bytes().
        return n < 0 ? (ok_ = false, std::string()) : bytes(std::size_t(n));
    }
    // '#' and the counted tag.
    std::string tag() {
        // A wrong first byte is consumed all the same and the count is read after it. The returned
        // tag may then be nonsense, but ok_ stays false.
        if (bytes(1) != "#")
            ok_ = false;
        return counted();
    }
    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The z-buffer renderer, loaded once from the staged tree.
struct ZBuffer {
    using MainFn = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, const char*, int32_t);
    MainFn zMain = nullptr;
    // The pointer stays null when either the library or its symbol cannot be found, and the tests
    // then skip. RTLD_NOW resolves the symbols at loading, so an unresolved function shows here
    // and not in the middle of a test. The handle is never closed, which keeps the pointer valid
    // until the process ends.
    ZBuffer() {
        const std::string lib = qvtest::stageDir() + "/lib/libcalderin.so";
        if (void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL))
            zMain = reinterpret_cast<MainFn>(dlsym(handle, "zMain"));
    }
};

const ZBuffer& zbuffer() {
    // The static object is built at the first call, so the library is loaded only when a test asks
    // for it, and only once.
    static const ZBuffer z;
    return z;
}

// The pixel (red, green, blue) at x, y (from the top) of a 24-bit bottom-up bitmap.
std::array<int, 3> pixelAt(const std::vector<uint8_t>& bmp, int x, int y) {
    // The result -1, -1, -1 cannot be a real colour. It stands for a file too short to hold the
    // headers, or for a pixel beyond the data.
    if (bmp.size() < 54)
        return {-1, -1, -1};
    auto u32 = [&](std::size_t at) {
        return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
               uint32_t(bmp[at + 3]) << 24;
    };
    const int32_t width = int32_t(u32(18)), height = int32_t(u32(22));
    const uint32_t offset = u32(10);
    const std::size_t row = (std::size_t(width) * 3 + 3) / 4 * 4;
    // The y given counts from the top while the file starts with the bottom row, hence height - 1
    // - y. In a 64 by 48 picture a row takes 192 bytes, so pixel (1, 1) lies at offset + 192 * 46
    // + 3.
    const std::size_t at = offset + row * std::size_t(height - 1 - y) + std::size_t(x) * 3;
    if (at + 3 > bmp.size())
        return {-1, -1, -1};
    return {bmp[at + 2], bmp[at + 1], bmp[at]};
}

// The ray tracer's reader, loaded once from the staged tree: the records it fills are read by
// their documented offsets (a view 316 bytes, a texture 260).
struct RayTracer {
    int32_t (*initOne)(const char*) = nullptr;
    void (*freeObjects)() = nullptr;
    void (*formatAll)() = nullptr;
    int32_t (*viewCount)() = nullptr;
    const char* (*views)() = nullptr;
    int32_t (*textureCount)() = nullptr;
    const char* (*textures)() = nullptr;
    // Each symbol is looked up on its own and stays null when it is absent. If the library itself
    // does not load, the constructor returns early with every pointer still null.
    RayTracer() {
        const std::string lib = qvtest::stageDir() + "/lib/liblustrel.so";
        void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return;
        initOne = reinterpret_cast<int32_t (*)(const char*)>(dlsym(h, "InitOne"));
        freeObjects = reinterpret_cast<void (*)()>(dlsym(h, "FreeObjects"));
        formatAll = reinterpret_cast<void (*)()>(dlsym(h, "FormatAll"));
        viewCount = reinterpret_cast<int32_t (*)()>(dlsym(h, "GetViewCnt"));
        views = reinterpret_cast<const char* (*)()>(dlsym(h, "GetPVP"));
        textureCount = reinterpret_cast<int32_t (*)()>(dlsym(h, "GetNumTexture"));
        textures = reinterpret_cast<const char* (*)()>(dlsym(h, "GetPTF"));
    }
    // All seven functions are needed, so a library that lacks even one counts as not loaded and
    // the test is skipped before any call goes through a null pointer.
    bool loaded() const {
        return initOne && freeObjects && formatAll && viewCount && views && textureCount &&
               textures;
    }
};

const RayTracer& rayTracer() {
    static const RayTracer r;
    return r;
}

// The helpers build a scene through the public API, write() exports it, and the tests then read
// the file back. Helpers that return a value use the EXPECT checks, because a failed ASSERT
// returns without a value and so compiles only in a void function.
class RenderFileApi : public apitest::EngineApiTest {
protected:
    // The strings made by str() are freed together here, so a test can pass them to any number of
    // calls without keeping track of them. They must not be freed elsewhere.
    void TearDown() override {
        for (QvBasicString s : strings)
            qvFreeBasicString(s);
        EngineApiTest::TearDown();
    }

    QvBasicString* str(const std::string& s) {
        // Adding to the end of a deque does not move the elements already there, so pointers
        // returned earlier stay valid when one test, or even one expression, asks for several
        // strings. A vector could move them.
        strings.push_back(basic(s));
        return &strings.back();
    }

    int32_t write(int32_t parts, const std::string& path, int32_t w = 64, int32_t h = 48) {
        // The engine's code is returned unchecked, since some tests expect a failure such as -11
        // or -13. The default size of 64 by 48 is also what the binary test finds in its views.
        return Qvi_RaytraceFileOut(parts, str(path), w, h);
    }

    // A model in the part with one shape of the type, placed; the shape's index.
    int32_t addShape(int32_t parts, int32_t type, Vector3 location, Vector3 size,
                     int32_t* modelOut = nullptr) {
        // A negative index means that the part has no model yet, so one is made and attached.
        // Later calls for the same part reuse it, which is why a test can take the model from its
        // first call and use it for shapes added afterwards. The tests use type 1 as the sphere
        // and type 2 as the box.
        int32_t model = Qvi_GetPartsModelIndex(parts);
        if (model < 0) {
            model = Qvi_CreateModel();
            EXPECT_GE(model, 0);
            EXPECT_GE(Qvi_AddModel(parts, model), 0);
        }
        const int32_t shape = Qvi_CreateShape(model, type);
        EXPECT_GE(shape, 0);
        Vector3 rotation{0, 0, 0};
        EXPECT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
        if (modelOut)
            *modelOut = model;
        return shape;
    }

    int32_t colour(float r, float g, float b, float opacity = 1.0f, int32_t type = 0) {
        const int32_t c = Qvi_CreateColor();
        EXPECT_GE(c, 0);
        // The record starts zeroed, so any field not set below has a known value. The object and
        // emission colours are both given the same red, green and blue, while ambient and specular
        // stay zero.
        ColorRecord record{};
        for (int k = 0; k < 3; ++k) {
            record.ambient[k] = 0.0f;
            record.specular[k] = 0.0f;
        }
        record.object[0] = r;
        record.object[1] = g;
        record.object[2] = b;
        record.emission[0] = r;
        record.emission[1] = g;
        record.emission[2] = b;
        record.opacity = opacity;
        record.refractiveIndex = 1.0f;
        record.reflectance = 0.25f;
        record.highlight = 0.5f;
        record.type = type;
        EXPECT_EQ(Qvi_SetColor(c, &record, str("c")), 0);
        return c;
    }

    // A texture of a solid picture written into the scene folder, with the packed switches
    // (bit 0 shaded, bit 1 black transparent, bit 2 seal).
    int32_t texture(const std::string& name, int32_t switches, uint8_t r = 0, uint8_t g = 200,
                    uint8_t b = 0) {
        // The picture is written before the texture is created, so the path already names a real
        // file. It lies in a folder apart from the render files, which lets a test tell the
        // exported copy from the original, or remove the original.
        qvtest::writeFile(pictures.file(name), solidBmp(8, 8, r, g, b));
        const int32_t t = Qvi_CreateTexture(str(pictures.file(name)));
        EXPECT_GE(t, 0);
        EXPECT_EQ(Qvi_SetTextureInfo(t, 0, 0, 1.0f, 1.0f, switches, 0, 0.0f), 0);
        return t;
    }

    // The camera of view 0 looking along +y at the origin from 3 m away.
    void lookAtOrigin() {
        // The eye is 3000 units down the y axis and the direction has length 1, so a distance of
        // 3000 puts the target exactly at the origin, where the tests place their boxes.
        const Vector3 eye{0, -3000, 0}, direction{0, 1, 0};
        const float fov = 40.0f, bank = 0.0f, distance = 3000.0f;
        ASSERT_EQ(Qvi_SetView(0, 0, &eye, &direction, &fov, &bank, &distance, nullptr), 0);
    }

    qvtest::TempDir dir;               // where the render files go
    qvtest::TempDir pictures;          // the scene's pictures
    std::deque<QvBasicString> strings; // stable addresses for the by-reference arguments
};

// ---- Text form --------------------------------------------------------------------------------

TEST_F(RenderFileApi, TextFormOrdersItsSectionsAndCopiesThePictures) {
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {1000, 1000, 1000}, &model);
    const int32_t sphere = addShape(0, 1, {2000, 0, 0}, {500, 500, 500});
    const int32_t wood = texture("wood.bmp", 1); // shaded
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, wood), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(model, box), 0);
    const int32_t red = colour(1, 0, 0);
    ASSERT_EQ(Qvi_SetShapeColor(model, sphere, red), 0);
    ASSERT_EQ(Qvi_SetFogMode(1), 0);

    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(write(0, dir.file("room.qza")), 0);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "the current folder must stay";

    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("room.qza")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("#VIEW \"", 0), 0u);
    const int back = findLine(lines, "#BACKCOLOR");
    const int fog = findLine(lines, "#FOG");
    const int image = findLine(lines, "#IMAGE 1");
    const int shade = findLine(lines, "#TEXSHADE 1");
    const int material = findLine(lines, "#MATERIAL", true);
    const int light = findLine(lines, "#LIGHT", true);
    const int polygon = findLine(lines, "#POLYGON");
    const int end = findLine(lines, "#POLYGON-END");
    // findLine gives -1 for a missing section, so this check and the rising comparisons after it
    // prove presence as well as order: a missing section would break the chain at its own
    // comparison.
    ASSERT_GT(back, 0);
    EXPECT_LT(back, fog);
    EXPECT_LT(fog, image);
    // The "#IMAGE 1" head is followed by its single entry, so "#TEXSHADE 1" comes two lines after
    // it. The line below that holds the number of the shaded entry, counted from 1.
    EXPECT_EQ(shade, image + 2);
    EXPECT_EQ(lines[shade + 1], "1");
    EXPECT_LT(shade, material);
    EXPECT_LT(material, light);
    EXPECT_LT(light, polygon);
    EXPECT_LT(polygon, end);
    EXPECT_EQ(end, int(lines.size()) - 1);

    // The picture is named by the folder beside the file and copied there.
    const std::string folder = dir.path() + "/room";
    EXPECT_EQ(lines[image + 1], "\"" + folder + "/wood.bmp\" BMP T M D F");
    EXPECT_EQ(qvtest::readFile(folder + "/wood.bmp"), qvtest::readFile(pictures.file("wood.bmp")));

    // The textured box refers to entry 1 with coordinates; the sphere to material red + 1.
    const std::vector<std::string> heads = meshHeads(lines);
    ASSERT_FALSE(heads.empty());
    // The first number of a mesh head is the material, counted from 1, and the second is the
    // "#IMAGE" entry, with 0 for no picture. A red at colour index 1 would therefore give "M 2 0
    // 0".
    EXPECT_EQ(heads.front(), "S 1 1 0");
    EXPECT_EQ(heads.back(), "M " + std::to_string(red + 1) + " 0 0");
    const int firstS = findLine(lines, "S 1 1 0");
    // Three vertices, each followed by its u v line.
    for (int k = 0; k < 3; ++k) {
        // The head is followed by pairs of vertex and u v lines, so the u v lines stand 2, 4 and 6
        // lines below it. The two numbers are read but not stored, and %n sets fields only after
        // both have matched; a missing number leaves it at 0.
        int fields = 0;
        std::sscanf(lines[firstS + 2 + 2 * k].c_str(), "%*f %*f%n", &fields);
        EXPECT_GT(fields, 0) << lines[firstS + 2 + 2 * k];
    }
}

TEST_F(RenderFileApi, MaterialsCountTheColoursAndEndWithTheFixedTranslucentOne) {
    addShape(0, 1, {0, 0, 0}, {500, 500, 500});
    colour(0.2f, 0.4f, 0.6f, 0.999f);  // translucent, however little
    colour(0.5f, 0.5f, 0.5f, 0.5f, 1); // a mirror whatever its opacity
    ASSERT_EQ(write(0, dir.file("m.qza")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("m.qza")));
    // Four materials are the default colour, the two created above and the fixed one that the
    // writer adds at the end.
    const int head = findLine(lines, "#MATERIAL 4");
    ASSERT_GE(head, 0);
    // Colour 0 (the default): kind and five lines.
    EXPECT_EQ(lines[head + 1], "NORMAL");
    // The default colour takes six lines, head + 1 to head + 6, so the next material starts at
    // head + 7. A translucent or mirror material has one line more, which gives the steps of 7
    // further down.
    const int trans = head + 7;
    EXPECT_EQ(lines[trans], "TRANS");
    EXPECT_EQ(lines[trans + 1], "0.2 0.4 0.6");
    EXPECT_EQ(lines[trans + 4], "64");
    EXPECT_EQ(lines[trans + 6], "0.999 1");
    const int mirror = trans + 7;
    EXPECT_EQ(lines[mirror], "MIRROR");
    EXPECT_EQ(lines[mirror + 6], "0.25"); // the reflectance line only
    const int fixed = mirror + 7;
    const std::vector<std::string> expected = {"TRANS", "0.5 0.5 0.5", "0.8 0.8 0.8", "0 0 0",
                                               "0",     "0 0 0",       "0.5 1"};
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(lines[fixed + int(k)], expected[k]) << k;
    // The light section must follow the seven lines of the fixed material at once, which shows
    // that nothing was written after it.
    EXPECT_EQ(lines[fixed + 7].rfind("#LIGHT", 0), 0u);
}

TEST_F(RenderFileApi, KeyingOfThePicturesFollowsTheirSwitches) {
    int32_t model = -1;
    struct Case {
        const char* name;
        int32_t switches;
        const char* keying;
    };
    // The seal switch wins over the black one: 2 alone gives B, while 4 and 6 both give M. Shading
    // does not affect the keying, so switches 1 gives the same "D F" as 0.
    const Case cases[] = {{"plain.bmp", 0, "D F"},
                          {"black.bmp", 2, "B S 0 0 1 255"},
                          {"seal.bmp", 4, "M S 0 0 1 255"},
                          {"both.bmp", 6, "M S 0 0 1 255"},
                          {"shaded.bmp", 1, "D F"}};
    float x = 0;
    for (const Case& c : cases) {
        const int32_t shape = addShape(0, 2, {x, 0, 0}, {100, 100, 100}, &model);
        x += 300;
        ASSERT_EQ(Qvi_SetShapeTexture(model, shape, texture(c.name, c.switches)), 0);
    }
    // A second shape with the same picture and switches but another mapping shares an entry.
    const int32_t again = addShape(0, 2, {x, 0, 0}, {100, 100, 100});
    // Entries are merged by picture and switches, and the mapping is not compared. Six boxes
    // therefore give five entries, and the sixth box refers to entry 1.
    const int32_t same = Qvi_CreateTexture(str(pictures.file("plain.bmp")));
    ASSERT_EQ(Qvi_SetTextureInfo(same, 1, 2, 3.0f, 3.0f, 0, 1, 45.0f), 0);
    ASSERT_EQ(Qvi_SetShapeTexture(model, again, same), 0);

    ASSERT_EQ(write(0, dir.file("keys.qza")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("keys.qza")));
    const int head = findLine(lines, "#IMAGE 5");
    ASSERT_GE(head, 0);
    for (int k = 0; k < 5; ++k) {
        // The entries stand in the order in which the shapes use the pictures, and each path
        // points into a folder named after the render file, "keys" for keys.qza.
        const std::string expected =
            "\"" + dir.path() + "/keys/" + cases[k].name + "\" BMP T M " + cases[k].keying;
        EXPECT_EQ(lines[head + 1 + k], expected);
    }
    // Only shaded.bmp has the shading switch, so the section counts one entry and names it by its
    // place in the image list, 5.
    EXPECT_EQ(lines[head + 6], "#TEXSHADE 1");
    EXPECT_EQ(lines[head + 7], "5");
    const std::vector<std::string> heads = meshHeads(lines);
    // A box has six faces of two triangles each, so it writes 12 records and six boxes write 72.
    // Box s starts at record 12 * s, and the last one must show entry 1 again.
    ASSERT_EQ(heads.size(), 6u * 12u);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(heads[std::size_t(s) * 12], "S 1 " + std::to_string(s < 5 ? s + 1 : 1) + " 0");
}

TEST_F(RenderFileApi, APartWritesTheCurrentViewLightZeroAndItsOwnFrame) {
    const int32_t child = Qvi_CreateChildParts(0);
    ASSERT_GT(child, 0);
    // The offset and the turn are chosen to be visible: if the placement were applied, x would lie
    // near 5000 and not at 500 from the origin.
    Vector3 position{5000, 0, 0}, rotation{0, 0, 90}, size{1, 1, 1};
    ASSERT_EQ(Qvi_SetPartsOffset(child, &position, &rotation, &size), 0);
    addShape(child, 2, {0, 0, 0}, {1000, 1000, 1000});
    addShape(0, 1, {0, 0, 0}, {100, 100, 100}); // outside the written subtree
    // This lamp is switched on but must not appear in the part's file, which writes light 0 even
    // though that one is off.
    const int32_t lamp = Qvi_CreateLight();
    ASSERT_GE(lamp, 0);
    ASSERT_EQ(Qvi_OnLight(lamp), 1);

    ASSERT_EQ(write(child, dir.file("part.qza")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("part.qza")));
    // The name is spelled as bytes so that the encoding of this source file cannot alter it. The
    // binary test at the end expects the same bytes without the quotes.
    static const std::string viewName = "#VIEW \"\x8c\xbb\x8d\xdd\x82\xcc\x8e\x8b\x93\x5f\"";
    EXPECT_EQ(countLines(lines, "#VIEW"), 1);
    EXPECT_EQ(lines[0], viewName);
    EXPECT_EQ(findLine(lines, "#LIGHT 1") >= 0, true);
    // Light 0 is off: its colour and ambient colour are zeros.
    const int light = findLine(lines, "#LIGHT 1");
    ASSERT_GE(light, 0);
    EXPECT_EQ(lines[light + 2], "0 0 0");
    EXPECT_EQ(lines[light + 3], "0 0 0");
    // Only the box, in the part's own frame: the placement of the part is not applied.
    const std::vector<std::string> heads = meshHeads(lines);
    ASSERT_EQ(heads.size(), 12u);
    const int first = findLine(lines, heads[0]);
    float x, y, z;
    ASSERT_EQ(std::sscanf(lines[first + 1].c_str(), "%f %f %f", &x, &y, &z), 3);
    // The box is 1000 wide and centred, so each corner lies 500 from the origin. The sign is
    // dropped because the test does not fix which corner comes first.
    EXPECT_FLOAT_EQ(std::fabs(x), 500.0f);
    EXPECT_FLOAT_EQ(std::fabs(y), 500.0f);

    // The scene writes its lights that are on, and the child's box moved by its placement.
    ASSERT_EQ(write(0, dir.file("scene.qza")), 0);
    const std::vector<std::string> scene = crlfLines(qvtest::readText(dir.file("scene.qza")));
    EXPECT_GE(findLine(scene, "#LIGHT 1"), 0);
    // With the placement applied the child's box reaches from 4500 to 5500 in x, while the root's
    // sphere stays close to 0. A first number above 4000 therefore tells the two apart.
    bool moved = false;
    for (const std::string& line : scene)
        if (std::sscanf(line.c_str(), "%f %f %f", &x, &y, &z) == 3 && x > 4000.0f)
            moved = true;
    EXPECT_TRUE(moved);
}

TEST_F(RenderFileApi, HiddenPartsFollowTheDisplayMode) {
    int32_t model = -1;
    addShape(0, 1, {0, 0, 0}, {100, 100, 100}, &model);
    const int32_t hidden = Qvi_CreateChildParts(0);
    const int32_t below = Qvi_CreateChildParts(hidden);
    int32_t hiddenModel = -1;
    const int32_t hiddenBox = addShape(hidden, 2, {0, 0, 0}, {100, 100, 100}, &hiddenModel);
    ASSERT_EQ(Qvi_SetShapeTexture(hiddenModel, hiddenBox, texture("ghost.bmp", 0)), 0);
    addShape(below, 1, {0, 0, 0}, {50, 50, 50});
    // Only the middle part is switched off. The part below it keeps its own setting, so its
    // treatment in modes 1 and 2 comes from its parent.
    ASSERT_EQ(Qvi_SetPartsDisp(hidden, 0), 0);

    struct Case {
        int32_t mode;
        const char* hiddenHead; // the head of the hidden parts' records, "" when none
    };
    // Material 2 is the fixed translucent one (one colour in the table).
    const Case cases[] = {{0, "S 1 1 0"}, {1, "S 2 0 0"}, {2, ""}};
    // Mode 0 has to run first: it sets the number of records with everything drawn, and mode 1 is
    // then compared with it.
    std::size_t shown = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(Qvi_SetPartsDispMode(c.mode), 0);
        const std::string path = dir.file("hidden" + std::to_string(c.mode) + ".qza");
        ASSERT_EQ(write(0, path), 0) << c.mode;
        const std::vector<std::string> lines = crlfLines(qvtest::readText(path));
        // The hidden parts' picture is listed in every mode.
        EXPECT_GE(findLine(lines, "#IMAGE 1"), 0) << c.mode;
        const std::vector<std::string> heads = meshHeads(lines);
        if (c.mode == 2) {
            EXPECT_EQ(heads.size(), 1u); // the root's sphere alone
            continue;
        }
        if (c.mode == 0)
            shown = heads.size();
        ASSERT_EQ(heads.size(), shown) << c.mode;
        // Record 0 is the root's sphere, written as a single record, so record 1 is the first
        // triangle of the hidden box.
        EXPECT_EQ(heads[1], c.hiddenHead) << c.mode;
        if (c.mode == 1) {
            // The child of the hidden parts is hidden too, and no record carries coordinates.
            EXPECT_EQ(heads.back(), "M 2 0 0");
            const int first = findLine(lines, "S 2 0 0");
            ASSERT_GE(first, 0);
            // Without u v lines the three vertices follow the head directly, each with six
            // numbers. A u v line in between would hold only two, and the count of 6 would fail.
            for (int k = 1; k <= 3; ++k) {
                float v[6];
                EXPECT_EQ(std::sscanf(lines[first + k].c_str(), "%f %f %f %f %f %f", &v[0], &v[1],
                                      &v[2], &v[3], &v[4], &v[5]),
                          6)
                    << "a vertex, no u v: " << lines[first + k];
            }
        }
    }
}

TEST_F(RenderFileApi, TheExtensionChoosesTheForm) {
    addShape(0, 2, {0, 0, 0}, {100, 100, 100});
    struct Case {
        const char* name;
        bool binary;
    };
    // The extension is compared without regard to case and as a whole: ".QzB" is binary, but
    // ".qzbx" is not. Any other extension gives the text form.
    for (const Case& c : {Case{"a.qzb", true}, Case{"b.QZB", true}, Case{"c.QzB", true},
                          Case{"d.qzbx", false}, Case{"e.qza", false}, Case{"f.txt", false}}) {
        ASSERT_EQ(write(0, dir.file(c.name)), 0) << c.name;
        const std::vector<uint8_t> bytes = qvtest::readFile(dir.file(c.name));
        ASSERT_GE(bytes.size(), 5u) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4) == "#RAY", c.binary) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5) == "#VIEW", !c.binary) << c.name;
    }
}

// ---- Binary form ------------------------------------------------------------------------------

TEST_F(RenderFileApi, BinaryFormCarriesThePicturesAsArchives) {
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {1000, 1000, 1000}, &model);
    // Switches 3 are bit 0 and bit 1 together, so this picture must appear both in the shading
    // list and with the keying letter B.
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture("wood.bmp", 3)), 0); // shaded, black keyed
    const int32_t red = colour(1, 0, 0);
    const int32_t sphere = addShape(0, 1, {0, 0, 2000}, {300, 300, 300});
    ASSERT_EQ(Qvi_SetShapeColor(model, sphere, red), 0);

    ASSERT_EQ(write(0, dir.file("room.qzb")), 0);
    EXPECT_FALSE(qvtest::readFile(dir.file("room.qzb")).empty());
    BinaryReader in(qvtest::readFile(dir.file("room.qzb")));
    // This opening mark has no length after it, unlike the later tags, so it is read as four plain
    // bytes and not with tag().
    EXPECT_EQ(in.bytes(4), "#RAY");
    EXPECT_EQ(in.int32(), 1);
    const int32_t views = in.int32();
    EXPECT_GE(views, 1);
    // Archived pictures: one entry, an LHA archive holding the picture.
    ASSERT_EQ(in.int32(), 1);
    EXPECT_EQ(in.counted(), "wood.bmp");
    const int32_t size = in.int32();
    // The size is checked before the archive is taken apart, so the substr and back calls below
    // have bytes to look at. In an LHA header the method name starts at offset 2.
    ASSERT_GT(size, 21);
    const std::string archive = in.bytes(std::size_t(size));
    EXPECT_EQ(archive.substr(2, 3), "-lh");
    EXPECT_EQ(archive.back(), '\0'); // the end mark of the archive
    for (int32_t v = 0; v < views; ++v) {
        ASSERT_EQ(in.tag(), "VIEW");
        in.counted();
        // The twelve numbers are read only to move past them. The picture size that follows must
        // be the one passed to write().
        for (int k = 0; k < 12; ++k)
            in.real();
        EXPECT_EQ(in.int32(), 64);
        EXPECT_EQ(in.int32(), 48);
    }
    EXPECT_EQ(in.tag(), "BACKCOLOR");
    for (int k = 0; k < 3; ++k)
        in.real();
    ASSERT_EQ(in.tag(), "IMAGE");
    EXPECT_EQ(in.int32(), 1);
    EXPECT_EQ(in.counted(), "wood.bmp");
    EXPECT_EQ(in.counted(), "BMP");
    // These are the letters of the text form's "T M B S" without blanks, and the four numbers
    // after it follow as integers.
    EXPECT_EQ(in.bytes(4), "TMBS");
    for (int32_t expected : {0, 0, 1, 255})
        EXPECT_EQ(in.int32(), expected);
    ASSERT_EQ(in.tag(), "TEXSHADE");
    EXPECT_EQ(in.int32(), 1);
    EXPECT_EQ(in.int32(), 1);
    ASSERT_EQ(in.tag(), "MATERIAL");
    // Three materials are the default colour, the red one and the fixed translucent one.
    EXPECT_EQ(in.int32(), 3);
    ASSERT_TRUE(in.ok());

    // No temporary archive is left behind.
    const std::string folder = qvtest::programTempFolder();
    struct stat st;
    // The folder itself must exist; otherwise the missing wood.lzh below would prove nothing about
    // the clean-up.
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << "the archives are made in " << folder;
    EXPECT_NE(stat((folder + "/wood.lzh").c_str(), &st), 0);
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(RenderFileApi, FailuresLeaveNoFileAndReportTheirCode) {
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {100, 100, 100}, &model);
    const int32_t wood = texture("wood.bmp", 0);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, wood), 0);

    // A part index outside the table.
    for (int32_t bad : {-1, 9999}) {
        EXPECT_EQ(write(bad, dir.file("bad.qza")), -2) << bad;
    }
    // A text file name without extension: nothing is written.
    EXPECT_EQ(write(0, dir.file("noext")), -11);
    EXPECT_FALSE(qvtest::readFile(dir.file("noext")).size() > 0);
    // A folder that cannot be created.
    EXPECT_EQ(write(0, dir.file("missing/room.qza")), -11);

    // The picture folder cannot be made (a file holds its name): -13, and an earlier file of
    // that name stays as it was.
    qvtest::writeText(dir.file("blocked"), "a file, not a folder");
    qvtest::writeText(dir.file("blocked.qza"), "earlier");
    EXPECT_EQ(write(0, dir.file("blocked.qza")), -13);
    EXPECT_EQ(qvtest::readText(dir.file("blocked.qza")), "earlier");

    // The picture has gone since it was loaded: it cannot be packed into the binary form.
    ASSERT_EQ(std::remove(pictures.file("wood.bmp").c_str()), 0);
    EXPECT_EQ(write(0, dir.file("gone.qzb")), -13);
    EXPECT_TRUE(qvtest::readFile(dir.file("gone.qzb")).empty());
    // Nothing of a temporary file stays in the folder.
    for (const char* left : {"bad.qza", "gone.qzb"})
        EXPECT_TRUE(qvtest::readFile(dir.file(left)).empty()) << left;
    const int boxesBefore = boxes;
    EXPECT_GT(boxesBefore, 0); // the errors were shown

    // The text form names the copy even when the copy fails, and succeeds.
    EXPECT_EQ(write(0, dir.file("text.qza")), 0);
}

TEST_F(RenderFileApi, RenderRunningFollowsTheFrontEndsMark) {
    EXPECT_EQ(Qvi_IsRenderRunning(), 0);
    const std::string mark = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/TolvaneRender.lock";
    const int fd = ::open(mark.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Qvi_IsRenderRunning(), 0); // the file alone is no running front-end
    // A flock lock belongs to the opened file and not to the process, so a lock held here also
    // shows to a separate open in the same process. LOCK_NB makes the test fail at once, not wait,
    // if something else holds the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Qvi_IsRenderRunning(), 1);
    ::close(fd);
    // Closing the only descriptor releases the lock while the file stays in place, so the answer
    // must go back to 0.
    EXPECT_EQ(Qvi_IsRenderRunning(), 0);
}

// ---- Read by the renderer ---------------------------------------------------------------------

TEST_F(RenderFileApi, TheZBufferRendererDrawsBothForms) {
    if (!zbuffer().zMain)
        GTEST_SKIP() << "libcalderin.so is not staged";
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {1000, 1000, 1000}, &model);
    ASSERT_EQ(Qvi_SetShapeColor(model, box, colour(1, 0, 0)), 0);
    lookAtOrigin();
    for (const char* name : {"red.qza", "red.qzb"}) {
        ASSERT_EQ(write(0, dir.file(name), 64, 48), 0) << name;
        const std::string bmp = dir.file(std::string(name) + ".bmp");
        ASSERT_EQ(
            zbuffer().zMain(dir.file(name).c_str(), bmp.c_str(), 64, 48, 0, 0, 0, 255, nullptr, 0),
            0)
            << name;
        const std::vector<uint8_t> picture = qvtest::readFile(bmp);
        // The near face of the box is 2500 from the eye. A 40 degree field reaches about 910 to
        // each side there, while the box reaches 500, so the centre pixel hits the box and the
        // corner sees only background.
        const std::array<int, 3> centre = pixelAt(picture, 32, 24);
        const std::array<int, 3> corner = pixelAt(picture, 1, 1);
        // The limits leave room for shading: the test asks for a clearly red centre, not an exact
        // colour. The background is not shaded and is compared exactly.
        EXPECT_GT(centre[0], 150) << name;
        EXPECT_LT(centre[2], 60) << name;
        EXPECT_EQ(corner, (std::array<int, 3>{0, 0, 255})) << name;
    }
}

TEST_F(RenderFileApi, TheZBufferRendererFindsThePicturesOfBothForms) {
    if (!zbuffer().zMain)
        GTEST_SKIP() << "libcalderin.so is not staged";
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {1000, 1000, 1000}, &model);
    // The colour is white so that it cannot pass for the picture: without the texture, red and
    // blue would be as bright as green and the upper limits below would fail.
    ASSERT_EQ(Qvi_SetShapeColor(model, box, colour(1, 1, 1)), 0);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture("green.bmp", 0, 0, 200, 0)), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(model, box), 0);
    lookAtOrigin();
    for (const char* name : {"tex.qza", "tex.qzb"}) {
        ASSERT_EQ(write(0, dir.file(name), 64, 48), 0) << name;
        const std::string bmp = dir.file(std::string(name) + ".bmp");
        ASSERT_EQ(
            zbuffer().zMain(dir.file(name).c_str(), bmp.c_str(), 64, 48, 0, 0, 0, 255, nullptr, 0),
            0)
            << name;
        const std::array<int, 3> centre = pixelAt(qvtest::readFile(bmp), 32, 24);
        EXPECT_GT(centre[1], 100) << name; // the green picture, not the white colour
        EXPECT_LT(centre[0], 80) << name;
        EXPECT_LT(centre[2], 80) << name;
    }
}

TEST_F(RenderFileApi, TheRayTracerReadsBothForms) {
    const RayTracer& tracer = rayTracer();
    if (!tracer.loaded())
        GTEST_SKIP() << "liblustrel.so is not staged";
    int32_t model = -1;
    const int32_t box = addShape(0, 2, {0, 0, 0}, {1000, 1000, 1000}, &model);
    ASSERT_EQ(Qvi_SetShapeTexture(model, box, texture("stone.bmp", 0)), 0);
    lookAtOrigin();
    for (const char* name : {"trace.qza", "trace.qzb"}) {
        // The size differs from write()'s default of 64 by 48, so finding 80 by 60 shows that the
        // values come from the call.
        ASSERT_EQ(write(0, dir.file(name), 80, 60), 0) << name;
        // The library is loaded once and keeps its records between calls, so they are freed and
        // reset before each file. Otherwise the second form could be counted together with the
        // first.
        tracer.freeObjects();
        tracer.formatAll();
        ASSERT_EQ(tracer.initOne(dir.file(name).c_str()), 0) << name;
        ASSERT_GE(tracer.viewCount(), 1) << name;
        const char* view = tracer.views();
        ASSERT_NE(view, nullptr);
        int32_t width = 0, height = 0;
        // The width and height are the last eight bytes of the 316-byte view record, at 308 and
        // 312. Copying them with memcpy avoids reading an integer through a char pointer.
        std::memcpy(&width, view + 308, 4);
        std::memcpy(&height, view + 312, 4);
        EXPECT_EQ(width, 80) << name;
        EXPECT_EQ(height, 60) << name;
        ASSERT_EQ(tracer.textureCount(), 1) << name;
        const char* picture = tracer.textures();
        ASSERT_NE(picture, nullptr);
        int32_t exists = 0;
        // The flag fills the last four bytes of the 260-byte texture record, and the name is read
        // as a string from its start. The flag is 1 when the tracer has found the picture,
        // whichever form it came from.
        std::memcpy(&exists, picture + 256, 4);
        EXPECT_EQ(exists, 1) << name << ": " << picture;
        EXPECT_NE(std::string(picture).find("stone.bmp"), std::string::npos) << picture;
        tracer.freeObjects();
    }
}

TEST_F(RenderFileApi, TheBackgroundPictureTravelsWithBothForms) {
    addShape(0, 2, {0, 0, 0}, {100, 100, 100});
    qvtest::writeFile(pictures.file("sky.bmp"), solidBmp(4, 4, 10, 20, 250));
    ASSERT_EQ(Qvi_SetBackImage(str(pictures.file("sky.bmp"))), 0);

    ASSERT_EQ(write(0, dir.file("sky.qza")), 0);
    const std::vector<std::string> lines = crlfLines(qvtest::readText(dir.file("sky.qza")));
    const int back = findLine(lines, "#BACKIMAGE");
    ASSERT_GE(back, 0);
    EXPECT_EQ(lines[back + 1], "\"" + dir.path() + "/sky/sky.bmp\" ");
    EXPECT_EQ(qvtest::readFile(dir.path() + "/sky/sky.bmp"),
              qvtest::readFile(pictures.file("sky.bmp")));

    // The binary form packs it as the last archived picture, after the textures.
    int32_t model = Qvi_GetPartsModelIndex(0);
    // Shape 0 is the box added at the start. The texture is given to it only after the text form
    // has been checked, so the binary file has two pictures whose order can be tested.
    ASSERT_EQ(Qvi_SetShapeTexture(model, 0, texture("wood.bmp", 0)), 0);
    ASSERT_EQ(write(0, dir.file("sky.qzb")), 0);
    BinaryReader in(qvtest::readFile(dir.file("sky.qzb")));
    EXPECT_EQ(in.bytes(4), "#RAY");
    in.int32();
    in.int32();
    ASSERT_EQ(in.int32(), 2);
    EXPECT_EQ(in.counted(), "wood.bmp");
    // The archive is skipped by its stored size. Were that size wrong, the next name or the "VIEW"
    // tag would not be found where it is expected.
    in.bytes(std::size_t(in.int32()));
    EXPECT_EQ(in.counted(), "sky.bmp");
    const int32_t size = in.int32();
    ASSERT_GT(size, 0);
    in.bytes(std::size_t(size));
    EXPECT_EQ(in.tag(), "VIEW");
    EXPECT_TRUE(in.ok());
}

TEST_F(RenderFileApi, TheBinaryFileOfAPartCountsOneView) {
    const int32_t child = Qvi_CreateChildParts(0);
    addShape(child, 2, {0, 0, 0}, {100, 100, 100});
    ASSERT_EQ(write(child, dir.file("part.qzb")), 0);
    BinaryReader in(qvtest::readFile(dir.file("part.qzb")));
    EXPECT_EQ(in.bytes(4), "#RAY");
    EXPECT_EQ(in.int32(), 1);
    EXPECT_EQ(in.int32(), 1);
    EXPECT_EQ(in.int32(), 0); // no archived pictures
    EXPECT_EQ(in.tag(), "VIEW");
    EXPECT_EQ(in.counted(), "\x8c\xbb\x8d\xdd\x82\xcc\x8e\x8b\x93\x5f");
    for (int k = 0; k < 12; ++k)
        in.real();
    in.int32();
    in.int32();
    EXPECT_EQ(in.tag(), "BACKCOLOR");
    for (int k = 0; k < 3; ++k)
        in.real();
    // The materials follow the background colour directly: with no pictures in use, the image and
    // shading sections are left out altogether and not written with a count of 0.
    EXPECT_EQ(in.tag(), "MATERIAL");
    // No colour was created, so the two materials are the default one and the fixed translucent
    // one.
    EXPECT_EQ(in.int32(), 2);
    EXPECT_TRUE(in.ok());
}

} // namespace
