// The binary form (.qzb): a header with the archived pictures, then records, each '#', a counted
// tag and its values, framed by the renderers' common reader (common/renderfile.h). Every count
// and length is checked against what the file still holds; a damaged record stops the reading
// with the file error, and the records read before it stay.
#include "sceneread.h"

#include "lha/lha.h"
#include "renderfile.h"
#include "unpackfolder.h"

#include <cstring>
#include <new>

namespace lustrel {

namespace {

// A name from the file that is joined to the unpack folder: a plain base name only.
bool isUnpackName(std::string_view name) {
    return qvlha::isPlainBaseName(name);
}

// One pass over one file. Each record method starts with the cursor just past its tag and returns
// false only for a damaged record, which run() turns into the file error. An end without an error
// goes through stop_ instead.
class BinarySceneReader {
public:
    BinarySceneReader(RayState& s, std::string_view data) : s_(s), r_(data), src_{r_} {}

    void run() {
        qvrender::BinaryHeader header;
        if (!qvrender::readBinaryHeader(r_, header))
            return damaged();
        // The pictures archived in the header land in this process's private unpack folder.
        const bool unpacked = qvrender::readArchives(r_, header.archives, true);
        // Stored before the result is tested, so the state knows the folder even when unpacking
        // failed part of the way.
        s_.unpackFolder = qvrender::unpackFolder();
        if (!unpacked)
            return damaged();
        // The callback returns true to go on to the next record and false to end the reading.
        const qvrender::RecordsEnd end =
            qvrender::readBinaryRecords(r_, [this](RenderTag tag, qvrender::BinaryReader&) {
                bool ok = true;
                switch (tag) {
                case RenderTag::View:
                    ok = view();
                    break;
                case RenderTag::BackColour:
                    ok = backColour();
                    break;
                case RenderTag::BackImage:
                    ok = backImage();
                    break;
                case RenderTag::Fog:
                    ok = fog();
                    break;
                case RenderTag::Image:
                    ok = images();
                    break;
                case RenderTag::TexShade:
                    ok = texShade();
                    break;
                case RenderTag::Material:
                    ok = materials();
                    break;
                case RenderTag::Light:
                    ok = lights();
                    break;
                case RenderTag::Polygon:
                    ok = polygons();
                    break;
                // Ends the reading without an error; records behind this tag are not looked at.
                case RenderTag::PolygonEnd:
                    return false;
                // A tag not handled above is no error: none of its values are read here, and the
                // reading goes on.
                default:
                    break;
                }
                if (!ok) {
                    damaged();
                    return false;
                }
                return !stop_;
            });
        if (end == qvrender::RecordsEnd::Damaged)
            damaged();
    }

private:
    void damaged() { s_.fail(LUSTREL_ERR_FILE); }

    bool view() {
        std::string name;
        float values[12];
        ViewPos v{};
        if (!r_.readCounted(name, qvrender::kMaxBinaryName) || !r_.readFloats(values, 12) ||
            !r_.readInt(v.width) || !r_.readInt(v.height))
            return false;
        // This class does not set viewSlots, so it must be set before run(). With 2 slots the
        // views get the indices 0 and 1 and a third is refused; with 0 slots the first one already
        // fails.
        if (s_.views.size() >= s_.viewSlots)
            return false; // more views than the header announced
        // The copy has no length test of its own: it relies on the kMaxBinaryName limit given to
        // readCounted above, which must fit in v.name.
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
        // Read into a local array first, so a record cut short leaves the earlier background
        // untouched.
        float c[3];
        if (!r_.readFloats(c, 3))
            return false;
        s_.background = {c[0], c[1], c[2]};
        return true;
    }

    bool backImage() {
        std::string name;
        // The name is tested before it is joined to the folder, so a name with a path in it makes
        // the record damaged.
        if (!r_.readCounted(name, qvrender::kMaxBinaryName) || !isUnpackName(name))
            return false;
        s_.backgroundPath = qvrender::unpackedPath(name);
        // An empty path from unpackedPath also counts as damage.
        return !s_.backgroundPath->empty();
    }

    bool fog() {
        // These two floats are read only to move the cursor past them.
        float f[3];
        if (!r_.readInt(s_.fogKind) || !r_.readFloat(s_.fogDensity) || !r_.readFloats(f, 2))
            return false;
        return true;
    }

    bool images() {
        // Taken before the count is read, so it is the offset of the count itself, not of the
        // first entry.
        s_.imageRecord = int64_t(r_.position());
        int32_t n;
        if (!r_.readInt(n) || !countFits(src_, n, 4))
            return false;
        // A later image record replaces the list of an earlier one, whereas views add up. Clearing
        // comes after the count test, so a bad count leaves the old list in place.
        s_.textureFiles.clear();
        s_.textureCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            TextureEntry e;
            // Only the path of the entry is used here; the rest must still be read to reach the
            // next entry.
            if (!readTextureEntryBinary(r_, e) || !isUnpackName(e.path))
                return false;
            s_.textureFiles.push_back(makeTextureFile(qvrender::unpackedPath(e.path)));
            // Updated on each turn, so the count matches the files kept even if a later entry is
            // damaged.
            s_.textureCount = int32_t(s_.textureFiles.size());
        }
        return true;
    }

    bool texShade() {
        int32_t k, v;
        if (!r_.readInt(k) || !countFits(src_, k, 1))
            return false;
        for (int32_t i = 0; i < k; ++i)
            r_.readInt(v);
        return true;
    }

    bool materials() {
        int32_t n;
        if (!r_.readInt(n) || !countFits(src_, n, 14))
            return false;
        // As with the images, the last record wins, and a count that does not fit leaves the
        // earlier materials alone.
        s_.scene.materials.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string kind;
            RayMaterial m;
            if (!r_.readCounted(kind, qvrender::kMaxBinaryName))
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
        if (!r_.readInt(n) || !countFits(src_, n, 7))
            return false;
        s_.scene.lights.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string kind;
            if (!r_.readCounted(kind, qvrender::kMaxBinaryName))
                return false;
            RayLight L;
            L.kind = lightKindOf(kind);
            // A refused kind sets its own error but is not damage: the lights stored so far stay,
            // the rest of the list is not read, and true lets the record loop continue.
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

    // Reads objects until a byte other than 'M' or 'S' turns up. That byte is consumed, and ends
    // the list without an error unless it is a '#' whose tag cannot be read.
    bool polygons() {
        for (;;) {
            uint8_t c;
            if (!r_.readByte(c)) { // the file ends without its end tag: reading ends there
                stop_ = true;
                return true;
            }
            // The closing tag is consumed here without being looked at, so the record loop goes on
            // behind it and does not see it.
            if (c == '#') {
                std::string tag;
                return r_.readCounted(tag, qvrender::kMaxBinaryName);
            }
            if (c != 'M' && c != 'S')
                return true;
            if (!readPolygonObject(src_, c == 'M', s_.scene))
                return false;
        }
    }

    RayState& s_;
    // Must stay declared before src_, which is initialised from it: members are built in the order
    // of declaration.
    qvrender::BinaryReader r_;
    BinarySource src_;
    // Set when the data runs out between polygon objects; it ends the record loop without the file
    // error.
    bool stop_ = false;
};

} // namespace

// Reads the header alone, without unpacking pictures or reading records. On failure views keeps
// its old value.
bool readBinaryViewCount(std::string_view data, int32_t& views) {
    qvrender::BinaryReader r(data);
    qvrender::BinaryHeader header;
    if (!qvrender::readBinaryHeader(r, header))
        return false;
    views = header.views;
    return true;
}

// Returns nothing: failures are reported through s.fail, and what was stored before them stays in
// s. Only running out of memory is caught here; other exceptions reach the caller.
void readBinaryScene(RayState& s, std::string_view data) {
    try {
        BinarySceneReader(s, data).run();
    } catch (const std::bad_alloc&) {
        s.fail(LUSTREL_ERR_MEMORY);
    }
}

// The length of an entry depends on its content: a bump float follows the type only for 'B', and
// the numbers follow only when alpha is 'S'. Skipping or adding a read would shift everything
// behind it. On false, e may be partly filled. The path is not checked here, so the caller must do
// that before using it as a file name.
bool readTextureEntryBinary(qvrender::BinaryReader& r, TextureEntry& e) {
    std::string format;
    uint8_t b;
    if (!r.readCounted(e.path, qvrender::kMaxBinaryName) ||
        !r.readCounted(format, qvrender::kMaxBinaryName) || !r.readByte(b))
        return false;
    e.type = char(b);
    if (e.type == 'B' && !r.readFloat(e.bump))
        return false;
    if (!r.readByte(b))
        return false;
    e.wrap = char(b);
    if (!r.readByte(b))
        return false;
    e.code = char(b);
    if (!r.readByte(b))
        return false;
    e.alpha = char(b);
    if (e.alpha == 'S')
        for (int32_t& v : e.numbers)
            if (!r.readInt(v))
                return false;
    return true;
}

} // namespace lustrel
