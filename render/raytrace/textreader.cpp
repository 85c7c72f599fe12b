// The text form (.qza): blank-separated words; a word that begins with a tag starts its
// section, every other word is passed over. A damaged section ends with what it read and
// reading goes on with the next tag.
#include "antialias.h"
#include "sceneread.h"

#include "text/cp932.h"

#include <cstring>
#include <new>

namespace lustrel {

namespace {

bool isPolygonEnd(std::string_view w) {
    return qvrender::textTagOf(w) == RenderTag::PolygonEnd;
}

// The name source of a view: the rest of the "#VIEW" line, at most 254 bytes. With quotes the
// name ends before the last one and starts after the first one before that.
std::string viewName(std::string_view rest) {
    rest = rest.substr(0, qvtext::cutAtBoundary(rest, 254));
    const size_t last = rest.rfind('"');
    if (last == std::string_view::npos) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        return std::string(rest);
    }
    std::string_view name = rest.substr(0, last);
    const size_t first = name.find('"');
    if (first != std::string_view::npos)
        return std::string(name.substr(first + 1));
    // One quote with only blanks before it: a quoted name whose closing quote lay beyond the
    // 254 bytes; it keeps what fitted instead of becoming empty.
    if (name.find_first_not_of(" \t") == std::string_view::npos)
        return std::string(rest.substr(last + 1));
    return std::string(name);
}

class TextSceneReader {
public:
    TextSceneReader(RayState& s, std::string_view data) : s_(s), r_(data), src_{r_} {}

    void run() {
        std::string_view w;
        while (r_.word(w)) {
            switch (qvrender::textTagOf(w)) {
            case RenderTag::AntiLevel:
                antiLevel();
                break;
            case RenderTag::RayCast:
                rayCast();
                break;
            case RenderTag::Voxel:
                voxel();
                break;
            case RenderTag::View:
                view();
                break;
            case RenderTag::Material:
                materials();
                break;
            case RenderTag::Light:
                lights();
                break;
            case RenderTag::Gain:
                gain();
                break;
            case RenderTag::Polygon:
            case RenderTag::PolygonEnd: // a word that begins with "#POLYGON" starts the section
                polygons();
                break;
            case RenderTag::Image:
                images();
                break;
            case RenderTag::BackColour:
                backColour();
                break;
            case RenderTag::TexShade:
                texShade();
                break;
            case RenderTag::Fog:
                fog();
                break;
            case RenderTag::BackImage:
                backImage();
                break;
            case RenderTag::Unknown:
                break;
            }
        }
    }

private:
    void antiLevel() {
        int32_t type, level;
        if (!r_.integer(type) || !r_.integer(level))
            return;
        if (!antiLevelAllowed(type, level)) {
            reportAntiLevel(type);
            s_.fail(LUSTREL_ERR_ANTI_LEVEL);
            return;
        }
        s_.antiType = type;
        s_.antiLevel = level;
    }

    void rayCast() {
        int32_t depth;
        float gain;
        if (!r_.integer(depth))
            return;
        s_.rayCast = depth;
        if (r_.real(gain))
            s_.minGain = gain;
    }

    void voxel() {
        int32_t x;
        if (r_.integer(x) && x >= 1)
            s_.divX = x;
    }

    // A view that cannot be read is a damaged file: a caller would render a view it never had.
    void view() {
        const std::string name = viewName(r_.restOfLine());
        ViewPos v{};
        float values[12];
        for (float& f : values)
            if (!r_.real(f))
                return s_.fail(LUSTREL_ERR_FILE);
        if (!r_.integer(v.width) || !r_.integer(v.height))
            return s_.fail(LUSTREL_ERR_FILE);
        if (s_.views.size() >= s_.viewSlots)
            return; // more views than were counted
        std::memcpy(v.name, name.data(), std::min(name.size(), sizeof v.name - 1));
        v.index = int32_t(s_.views.size());
        v.eye = {values[0], values[1], values[2]};
        v.viewDir = {values[3], values[4], values[5]};
        v.up = {values[6], values[7], values[8]};
        v.near = values[9];
        v.far = values[10];
        v.fovy = values[11];
        s_.views.push_back(v);
    }

    void materials() {
        int32_t n;
        if (!r_.integer(n) || !countFits(src_, n, 14))
            return;
        s_.scene.materials.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string_view kind;
            const size_t at = r_.position();
            if (!r_.word(kind) || kind[0] == '#') {
                r_.setPosition(at);
                return;
            }
            RayMaterial m;
            m.kind = materialKindOf(kind);
            if (!readMaterialBody(src_, m))
                return;
            s_.scene.materials.push_back(m);
        }
    }

    void lights() {
        int32_t n;
        if (!r_.integer(n) || !countFits(src_, n, 7))
            return;
        s_.scene.lights.clear();
        for (int32_t i = 0; i < n; ++i) {
            std::string_view kind;
            const size_t at = r_.position();
            if (!r_.word(kind) || kind[0] == '#') {
                r_.setPosition(at);
                return;
            }
            RayLight L;
            L.kind = lightKindOf(kind);
            if (L.kind == LightRefused) {
                s_.fail(LUSTREL_ERR_LIGHT);
                return;
            }
            if (!readLightBody(src_, L, s_.lineSamples))
                return;
            s_.scene.lights.push_back(std::move(L));
        }
    }

    void gain() {
        float c[3];
        for (int i = 0; i < 3; ++i) {
            if (!r_.real(c[i]))
                return;
            s_.attenuation[i] = c[i];
        }
    }

    void polygons() {
        std::string_view w;
        while (r_.word(w)) {
            if (isPolygonEnd(w))
                return;
            if (w[0] != 'M' && w[0] != 'S')
                continue;
            if (!readPolygonObject(src_, w[0] == 'M', s_.scene)) {
                // A count or vertex number the file cannot mean: the section ends here.
                while (r_.word(w))
                    if (isPolygonEnd(w))
                        return;
                return;
            }
        }
    }

    void images() {
        int32_t n;
        if (!r_.integer(n) || !countFits(src_, n, 6))
            return;
        s_.textureFiles.clear();
        s_.textureCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            TextureEntry e;
            const size_t at = r_.position();
            std::string_view first;
            if (!r_.word(first) || first[0] == '#') {
                r_.setPosition(at);
                return;
            }
            r_.setPosition(at);
            if (!readTextureEntryText(r_, e))
                return;
            s_.textureFiles.push_back(makeTextureFile(resolvePicturePath(e.path, s_.renderPath)));
            s_.textureCount = int32_t(s_.textureFiles.size());
        }
    }

    void backColour() {
        float c[3];
        for (float& v : c)
            if (!r_.real(v))
                return;
        s_.background = {c[0], c[1], c[2]};
    }

    void texShade() {
        int32_t k, v;
        if (!r_.integer(k) || !countFits(src_, k, 1))
            return;
        for (int32_t i = 0; i < k; ++i)
            if (!r_.integer(v))
                return;
    }

    void fog() {
        int32_t kind;
        float density, unused;
        if (!r_.integer(kind))
            return;
        s_.fogKind = kind;
        if (!r_.real(density))
            return;
        s_.fogDensity = density;
        r_.real(unused);
        r_.real(unused);
    }

    void backImage() {
        std::string path;
        if (r_.pathWord(path))
            s_.backgroundPath = resolvePicturePath(path, s_.renderPath);
    }

    RayState& s_;
    WordReader r_;
    TextSource src_;
};

} // namespace

// The words WordReader gives, found from the '#' characters alone: a '#' starts a word when a
// blank or the start of the data comes before it, or when it lies a whole number of longest
// words into its run of other characters (which is cut into words of that length). The run's
// start is looked for backwards, no farther than the last '#', whose run start is known.
int32_t countTextViews(std::string_view data) {
    constexpr size_t kMaxWord = WordReader::kMaxWord;
    const std::string_view kViewTag = qvrender::textTag(RenderTag::View);
    const char* d = data.data();
    const size_t size = data.size();
    int32_t n = 0;
    size_t lastHash = 0, lastRunStart = 0;
    bool seen = false;
    for (size_t at = 0; at < size;) {
        const void* found = std::memchr(d + at, '#', size - at);
        if (!found)
            break;
        const size_t h = size_t(static_cast<const char*>(found) - d);
        size_t runStart = h;
        while (runStart > 0 && !WordReader::isBlank(d[runStart - 1])) {
            if (seen && runStart - 1 == lastHash) {
                runStart = lastRunStart;
                break;
            }
            --runStart;
        }
        if ((h - runStart) % kMaxWord == 0 && data.substr(h, kViewTag.size()) == kViewTag &&
            n < INT32_MAX)
            ++n;
        seen = true;
        lastHash = h;
        lastRunStart = runStart;
        at = h + 1;
    }
    return n;
}

void readTextScene(RayState& s, std::string_view data) {
    try {
        TextSceneReader(s, data).run();
    } catch (const std::bad_alloc&) {
        s.fail(LUSTREL_ERR_MEMORY);
    }
}

bool readTextureEntryText(WordReader& r, TextureEntry& e) {
    std::string_view w;
    if (!r.pathWord(e.path) || !r.word(w)) // the path and the format word ("BMP", not used)
        return false;
    if (!r.word(w))
        return false;
    e.type = w[0];
    if (e.type == 'B' && !r.real(e.bump))
        return false;
    if (!r.word(w))
        return false;
    e.wrap = w[0];
    if (!r.word(w))
        return false;
    e.code = w[0];
    if (!r.word(w))
        return false;
    e.alpha = w[0];
    if (e.alpha == 'S')
        for (int32_t& v : e.numbers)
            if (!r.integer(v))
                return false;
    return true;
}

} // namespace lustrel
