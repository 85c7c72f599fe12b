// The texture list of a render file and the loading of its pictures (SetTextureFiles), the
// kind words shared by both readers, and the resolution of picture paths.
#include "sceneread.h"

#include "paths/paths.h"
#include "text/cp932.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace lustrel {

// ext includes its dot. Case is ignored, so "A.QZB" matches ".qzb".
bool hasExtension(std::string_view path, std::string_view ext) {
    const size_t dot = qvtext::findLast(path, '.');
    if (dot == std::string_view::npos)
        return false;
    return qvtext::toLowerAscii(path.substr(dot)) == qvtext::toLowerAscii(ext);
}

int32_t materialKindOf(std::string_view word) {
    switch (word.empty() ? 0 : word[0]) {
    case 'M':
        return MaterialMirror;
    case 'T':
        return MaterialTransparent;
    case 'L':
        return MaterialFourth;
    default:
        return MaterialNormal; // 'N', and a word this reader does not know
    }
}

// Two letters decide for 'L' and 'S': "LO" is a point light and any other 'L' word a line light,
// "SU" is parallel and any other 'S' word a spot. The text reader stops with LUSTREL_ERR_LIGHT on
// LightRefused.
int32_t lightKindOf(std::string_view word) {
    const char first = word.empty() ? 0 : word[0];
    const char second = word.size() > 1 ? word[1] : 0;
    switch (first) {
    case 'L':
        return second == 'O' ? LightPoint : LightLine;
    case 'S':
        return second == 'U' ? LightParallel : LightSpot;
    case 'O':
        return LightPointSet;
    case 'P':
        return LightRefused;
    default:
        return -1;
    }
}

namespace {

bool canOpen(const std::string& path) {
    if (path.empty())
        return false;
    FILE* f = qvpath::openFile(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool isFile(const std::string& path) {
    return qvpath::fileSize(path) >= 0;
}

} // namespace

// The record starts zeroed and the path must be shorter than the array, so the copy always keeps a
// terminating zero. A path that is too long gives an empty path with exists 0.
TextureFile makeTextureFile(const std::string& path) {
    TextureFile t{};
    if (path.size() >= sizeof t.path)
        return t; // does not fit the record: refused
    std::memcpy(t.path, path.data(), path.size());
    t.exists = canOpen(path) ? 1 : 0;
    return t;
}

// The first existing file wins, so a stored path that is valid from the working directory beats a
// picture beside the render file. For "/w/scene.qza" and a relative "pic/a.bmp" that is not found
// directly, the tries are /w/pic/a.bmp, /w/scene/a.bmp and /w/a.bmp.
std::string resolvePicturePath(std::string_view stored, std::string_view renderPath) {
    if (stored.empty())
        return std::string();
    const std::string asStored(stored);
    if (isFile(asStored))
        return asStored;
    const std::string native = qvpath::fromStored(stored);
    if (isFile(native))
        return native;
    const std::string folder = qvpath::folderOf(renderPath);
    const std::string base = qvpath::baseName(native);
    std::string candidates[3];
    if (!qvpath::isAbsolute(native))
        candidates[0] = qvpath::join(folder, native);
    // The engine copies the pictures of a text render file into a folder named after it.
    std::string stem = qvpath::baseName(renderPath);
    if (const size_t dot = qvtext::findLast(stem, '.'); dot != std::string::npos)
        stem.resize(dot);
    candidates[1] = qvpath::join(qvpath::join(folder, stem), base);
    candidates[2] = qvpath::join(folder, base);
    for (const std::string& c : candidates)
        if (!c.empty() && isFile(c))
            return c;
    // Nothing was found: the converted path is still returned, so the caller keeps a name for the
    // picture that is absent.
    return native;
}

// ---- SetTextureFiles --------------------------------------------------------------------------

namespace {

// Builds one texture from its entry, with the picture from the TextureFile record's path.
void loadTexture(RayState& s, const TextureEntry& e, const TextureFile& file, RayTexture& t) {
    // The type goes first because setTextureCode reads the kind it sets.
    setTextureType(t, e.type);
    setTextureWrap(t, e.wrap);
    setTextureCode(t, e.code);
    t.bump = e.bump;
    // The length is bounded by the array, so a record filled to its last byte without a
    // terminating zero is not read past its end.
    std::string path(file.path, strnlen(file.path, sizeof file.path));
    switch (loadBmpChannels(path, t.width, t.height, t.rgb)) {
    case BmpLoad::Ok:
        break;
    case BmpLoad::CannotOpen:
        s.fail(LUSTREL_ERR_BITMAP);
        break;
    case BmpLoad::NoMemory:
        s.fail(LUSTREL_ERR_MEMORY);
        break;
    case BmpLoad::Refused:
        break; // not a plain BMP: no picture, no error
    }
    // buildAlphaMap indexes rgb by width and height, so it runs only with a picture. An error
    // noted above does not stop the remaining textures from loading.
    if (!t.hasPicture())
        return;
    const int32_t mode = e.alpha == 'S' ? 2 : 1; // any other alpha word counts as 'F'
    buildAlphaMap(t, mode, e.numbers[0], e.numbers[1], e.numbers[2], e.numbers[3]);
}

} // namespace

// Reads the render file a second time for the entries' letters and numbers, while the picture
// paths come from s.textureFiles, which must be filled before. A null path counts as empty. The
// early returns all come before the texture list is cleared, so they leave the earlier textures in
// place.
int32_t loadTextureFiles(RayState& s, const char* path) {
    const std::string file = path ? path : "";
    std::vector<TextureEntry> entries;
    try {
        std::string data;
        if (hasExtension(file, ".qzb")) {
            if (!readWholeFile(file, data)) {
                s.fail(LUSTREL_ERR_FILE);
                return s.errorWord;
            }
            // The record is a byte offset into the file; it is checked against the data before the
            // seek.
            if (!s.imageRecord || uint64_t(*s.imageRecord) > data.size())
                return s.errorWord;
            qvrender::BinaryReader r(data);
            r.seek(size_t(*s.imageRecord));
            int32_t n;
            // Refuses a count that the remaining bytes cannot hold at 16 bytes an entry, before
            // the loop starts. The product is taken in 64 bits, so a large n cannot wrap.
            if (!r.readInt(n) || n < 0 || uint64_t(n) * 16 > r.remaining())
                return s.errorWord;
            for (int32_t i = 0; i < n; ++i) {
                TextureEntry e;
                if (!readTextureEntryBinary(r, e))
                    break;
                entries.push_back(std::move(e));
            }
        } else {
            if (!readWholeFile(file, data))
                return s.errorWord;
            WordReader r(data);
            std::string_view w;
            bool found = false;
            while (!found && r.word(w))
                found = qvrender::textTagOf(w) == RenderTag::Image;
            int32_t n;
            // An entry has at least six words, each of one character and a blank, hence 12 bytes.
            // The last word needs no blank after it, hence the + 1: one entry "a B T M D F" has 11
            // bytes and passes as 12 > 12 is false.
            if (!found || !r.integer(n) || n < 0 || uint64_t(n) * 12 > r.remaining() + 1)
                return s.errorWord;
            for (int32_t i = 0; i < n; ++i) {
                TextureEntry e;
                // An entry that cannot be read ends the list, and the ones before it are still
                // loaded.
                if (!readTextureEntryText(r, e))
                    break;
                entries.push_back(std::move(e));
            }
        }
        // Entry i takes its picture from TextureFile record i; entries beyond the records have
        // no path to take.
        if (entries.size() > s.textureFiles.size())
            entries.resize(s.textureFiles.size());
        // Clearing first gives every texture its default values again; the letter setters keep the
        // old value on an unknown letter, so a reused texture would carry over settings.
        s.scene.textures.clear();
        s.scene.textures.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            loadTexture(s, entries[i], s.textureFiles[i], s.scene.textures[i]);
        s.textureCount = int32_t(entries.size());
    } catch (const std::bad_alloc&) {
        // Memory can run out halfway through the list, for instance in buildAlphaMap; the whole
        // list is dropped so that no half-built texture is left to sample.
        s.scene.textures.clear();
        s.fail(LUSTREL_ERR_MEMORY);
    }
    return s.errorWord;
}

} // namespace lustrel
