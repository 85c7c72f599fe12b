// The binary form (.qzb): a header with the archived pictures, then records, each '#', a counted
// tag and its values. Every count and length is checked against what the file still holds; a
// damaged record stops the reading with the file error, and the records read before it stay.
#include "sceneread.h"

#include "lha/lha.h"
#include "unpackfolder.h"

#include <cstring>
#include <new>

namespace lustrel {

namespace {

constexpr int32_t kMaxName = 255; // names, kind words and tags that fit the fixed fields

// A name from the file that is joined to the unpack folder: a plain base name only.
bool isUnpackName(std::string_view name) {
    return qvlha::isPlainBaseName(name);
}

class BinarySceneReader {
public:
    BinarySceneReader(RayState& s, std::string_view data) : s_(s), r_(data), src_{r_} {}

    void run() {
        std::string_view magic;
        int32_t format, views, archives;
        if (!r_.bytes(4, magic) || magic != "#RAY" || !r_.int32(format) || !r_.int32(views) ||
            !r_.int32(archives) || !countFits(src_, archives, 2))
            return damaged();
        if (!unpack(archives))
            return;
        for (;;) {
            uint8_t mark;
            if (!r_.byte(mark) || mark != '#')
                return;
            std::string tag;
            if (!r_.counted(tag, kMaxName))
                return damaged();
            bool ok = true;
            if (tag == "VIEW")
                ok = view();
            else if (tag == "BACKCOLOR")
                ok = backColour();
            else if (tag == "BACKIMAGE")
                ok = backImage();
            else if (tag == "FOG")
                ok = fog();
            else if (tag == "IMAGE")
                ok = images();
            else if (tag == "TEXSHADE")
                ok = texShade();
            else if (tag == "MATERIAL")
                ok = materials();
            else if (tag == "LIGHT")
                ok = lights();
            else if (tag == "POLYGON")
                ok = polygons();
            else if (tag == "POLYGON-END")
                return;
            if (!ok)
                return damaged();
            if (stop_)
                return;
        }
    }

private:
    void damaged() { s_.fail(LUSTREL_ERR_FILE); }

    // The pictures archived in the header land in this process's private unpack folder.
    bool unpack(int32_t archives) {
        const std::string folder = qvrender::clearUnpackFolder();
        if (folder.empty()) {
            damaged();
            return false;
        }
        s_.unpackFolder = folder;
        for (int32_t i = 0; i < archives; ++i) {
            std::string name;
            int32_t size;
            std::string_view bytes;
            if (!r_.counted(name, kMaxName) || !r_.int32(size) || size < 0 ||
                !r_.bytes(size_t(size), bytes)) {
                damaged();
                return false;
            }
            // The archive's own name is the picture's with ".lzh": a name without '.' has none.
            if (name.find('.') == std::string::npos || !isUnpackName(name) ||
                qvrender::unpackArchivedFile(name, bytes.data(), bytes.size()).empty()) {
                damaged();
                return false;
            }
        }
        return true;
    }

    bool view() {
        std::string name;
        float values[12];
        ViewPos v{};
        if (!r_.counted(name, kMaxName) || !r_.floats(values, 12) || !r_.int32(v.width) ||
            !r_.int32(v.height))
            return false;
        if (s_.views.size() >= s_.viewSlots)
            return false; // more views than the header announced
        std::memcpy(v.name, name.data(), name.size());
        v.index = int32_t(s_.views.size());
        v.eye = {values[0], values[1], values[2]};
        v.viewDir = {values[3], values[4], values[5]};
        v.up = {values[6], values[7], values[8]};
        v.near = values[9];
        v.far = values[10];
        v.fovy = values[11];
        s_.views.push_back(v);
        return true;
    }

    bool backColour() {
        float c[3];
        if (!r_.floats(c, 3))
            return false;
        s_.background = {c[0], c[1], c[2]};
        return true;
    }

    bool backImage() {
        std::string name;
        if (!r_.counted(name, kMaxName) || !isUnpackName(name))
            return false;
        s_.backgroundPath = qvrender::unpackedPath(name);
        return !s_.backgroundPath->empty();
    }

    bool fog() {
        float f[3];
        if (!r_.int32(s_.fogKind) || !r_.float32(s_.fogDensity) || !r_.floats(f, 2))
            return false;
        return true;
    }

    bool images() {
        s_.imageRecord = int64_t(r_.position());
        int32_t n;
        if (!r_.int32(n) || !countFits(src_, n, 4))
            return false;
        s_.textureFiles.clear();
        s_.textureCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            TextureEntry e;
            if (!readTextureEntryBinary(r_, e) || !isUnpackName(e.path))
                return false;
            s_.textureFiles.push_back(makeTextureFile(qvrender::unpackedPath(e.path)));
            s_.textureCount = int32_t(s_.textureFiles.size());
        }
        return true;
    }

    bool texShade() {
        int32_t k, v;
        if (!r_.int32(k) || !countFits(src_, k, 1))
            return false;
        for (int32_t i = 0; i < k; ++i)
            r_.int32(v);
        return true;
    }

    bool materials() {
        int32_t n;
        if (!r_.int32(n) || !countFits(src_, n, 14))
            return false;
        s_.scene.materials.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string kind;
            RayMaterial m;
            if (!r_.counted(kind, kMaxName))
                return false;
            m.kind = materialKindOf(kind);
            if (!readMaterialBody(src_, m))
                return false;
            s_.scene.materials.push_back(m);
        }
        return true;
    }

    bool lights() {
        int32_t n;
        if (!r_.int32(n) || !countFits(src_, n, 7))
            return false;
        s_.scene.lights.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string kind;
            if (!r_.counted(kind, kMaxName))
                return false;
            RayLight L;
            L.kind = lightKindOf(kind);
            if (L.kind == LightRefused) {
                s_.fail(LUSTREL_ERR_LIGHT); // the record ends; its next byte starts a record
                return true;
            }
            if (!readLightBody(src_, L, s_.lineSamples))
                return false;
            s_.scene.lights.push_back(std::move(L));
        }
        return true;
    }

    bool polygons() {
        for (;;) {
            uint8_t c;
            if (!r_.byte(c)) { // the file ends without its end tag: reading ends there
                stop_ = true;
                return true;
            }
            if (c == '#') {
                std::string tag;
                return r_.counted(tag, kMaxName);
            }
            if (c != 'M' && c != 'S')
                return true;
            if (!readPolygonObject(src_, c == 'M', s_.scene))
                return false;
        }
    }

    RayState& s_;
    ByteReader r_;
    BinarySource src_;
    bool stop_ = false;
};

} // namespace

bool readBinaryViewCount(std::string_view data, int32_t& views) {
    ByteReader r(data);
    std::string_view magic;
    int32_t format;
    return r.bytes(4, magic) && magic == "#RAY" && r.int32(format) && r.int32(views);
}

void readBinaryScene(RayState& s, std::string_view data) {
    try {
        BinarySceneReader(s, data).run();
    } catch (const std::bad_alloc&) {
        s.fail(LUSTREL_ERR_MEMORY);
    }
}

bool readTextureEntryBinary(ByteReader& r, TextureEntry& e) {
    std::string format;
    uint8_t b;
    if (!r.counted(e.path, kMaxName) || !r.counted(format, kMaxName) || !r.byte(b))
        return false;
    e.type = char(b);
    if (e.type == 'B' && !r.float32(e.bump))
        return false;
    if (!r.byte(b))
        return false;
    e.wrap = char(b);
    if (!r.byte(b))
        return false;
    e.code = char(b);
    if (!r.byte(b))
        return false;
    e.alpha = char(b);
    if (e.alpha == 'S')
        for (int32_t& v : e.numbers)
            if (!r.int32(v))
                return false;
    return true;
}

} // namespace lustrel
