/*
 * Turns the wizard's answers into a binary little-endian script, and makes and checks the fixed
 * six-byte parameter file. ScriptBuilder writes the colours, then a chain of parts from the top of
 * the house down, then the view and the sizes, all in one pass into a Writer. Counts are written
 * ahead of what they count and not patched later, so the order of the calls is the format. Each
 * part's height is relative to the part before it.
 */
#include "housescript.h"

#include "angles/angles.h"
#include "text/cp932.h"

#include <cmath>
#include <cstring>

namespace house {

namespace {

// Little-endian records of the binary script.
class Writer {
public:
    Writer& tag(const char* t) {
        out_.append(t, 4);
        return *this;
    }
    Writer& i16(int32_t v) {
        const auto u = uint16_t(int16_t(v));
        out_.push_back(char(u & 0xFF));
        out_.push_back(char(u >> 8));
        return *this;
    }
    Writer& i32(int32_t v) {
        const auto u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            out_.push_back(char(u >> (8 * i)));
        return *this;
    }
    Writer& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(int32_t(u));
    }
    Writer& byte(uint8_t b) {
        out_.push_back(char(b));
        return *this;
    }
    // A short byte count and the CP932 bytes of a text written in UTF-8 here.
    Writer& str(const char* utf8) {
        // The count is of converted bytes, not characters: 屋根 is two characters and gives 4.
        const std::string bytes = qvtext::sj(utf8);
        i16(int32_t(bytes.size()));
        out_ += bytes;
        return *this;
    }
    Writer& color(int r, int g, int b) {
        return byte(uint8_t(r)).byte(uint8_t(g)).byte(uint8_t(b));
    }
    Writer& placement(float x, float y, float z, float rz, float sx, float sy, float sz) {
        return f32(x).f32(y).f32(z).f32(0).f32(0).f32(rz).f32(sx).f32(sy).f32(sz);
    }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

struct Colour {
    const char* name;
    uint8_t rgb[4][3];
    uint8_t opacity, highlight;
};

// A row's place is the colour number that cube() and header() are given, and build() writes the
// count as 5, so a new row or order must change those too.
constexpr Colour kColours[5] = {
    {"壁・天井", {{204, 204, 204}, {102, 102, 102}, {102, 102, 102}, {0, 0, 0}}, 127, 127},
    {"屋根", {{255, 0, 0}, {41, 41, 41}, {0, 0, 0}, {0, 0, 0}}, 127, 255},
    {"床", {{71, 26, 20}, {63, 63, 63}, {153, 153, 143}, {0, 0, 0}}, 255, 153},
    {"基礎", {{89, 102, 115}, {127, 127, 127}, {127, 127, 127}, {0, 0, 0}}, 255, 127},
    {"敷地", {{0, 128, 0}, {127, 127, 127}, {127, 127, 127}, {0, 0, 0}}, 255, 127},
};

const char* const kInterior[3] = {"1階インテリア", "2階インテリア", "3階インテリア"};
const char* const kFloorPlan[3] = {"1階間取り", "2階間取り", "3階間取り"};
const char* const kCeiling[3] = {"1階天井", "2階天井", "3階天井"};

class ScriptBuilder {
public:
    explicit ScriptBuilder(const HouseValues& v)
        : v_(v), ft_(v.floorThickness), wt_(v.wallThickness),
          H_(v.ceilingHeight + 2 * v.floorThickness), W_(v.width * 1000), D_(v.depth * 1000) {}

    std::string build() {
        w_.i32(2).tag("SHAP").tag("UNIT").i16(0).tag("COLR").i16(5);
        for (const Colour& c : kColours) {
            w_.str(c.name);
            for (const auto& rgb : c.rgb)
                w_.color(rgb[0], rgb[1], rgb[2]);
            w_.byte(c.opacity).byte(c.highlight);
        }
        part("エクステリア", 0);
        // Two counts follow a part: its own shapes, then the parts nested in it, here none and
        // one.
        w_.i16(0).i16(1);
        const int32_t t = v_.houseType;
        const bool flat = t == Flat;
        if (flat) {
            part("1階天井", H_ - 2 * ft_);
            ceilingBlock();
        } else {
            // Types 0, 1 and 2 have 3, 2 and 1 storeys. With storeys of 2700 and a foundation of
            // 600, type 0 puts the roof at 8700.
            part("屋根", float(3 - t) * H_ + v_.foundationHeight);
            if (v_.guide) {
                w_.i16(1);
                roof();
                w_.i16(1);
            } else {
                w_.i16(0).i16(1);
            }
            part(kCeiling[2 - t], -ft_);
            ceilingBlock();
        }
        const int32_t top = flat ? 1 : 3 - t;
        for (int32_t n = top; n >= 1; --n) {
            // From one ceiling to the next the steps add up to -H_: (2 × ft_ - H_) - ft_ - ft_. In
            // the house with its roof at 8700 the lowest floor plan lands at 600, and the
            // foundation part comes to 0.
            part(kInterior[n - 1], 2 * ft_ - H_);
            w_.i16(0).i16(1);
            part(kFloorPlan[n - 1], -ft_);
            if (v_.guide) {
                // storeyBox() writes exactly these five shapes: one floor and four walls.
                w_.i16(5);
                storeyBox();
            } else {
                w_.i16(0);
            }
            if (n > 1) {
                w_.i16(1);
                part(kCeiling[n - 2], -ft_);
                ceilingBlock();
            }
        }
        if (!flat) {
            w_.i16(1);
            part("基礎・敷地", -v_.foundationHeight);
            w_.i16(2);
            // Heights are those of the cube's middle, so the foundation fills 0 to its height and
            // the site's top lies at 0.
            cube("基礎", 3, 0, 0, v_.foundationHeight / 2, 0, W_, D_, v_.foundationHeight);
            cube("敷地", 4, 0, 0, -ft_ / 2, 0, v_.siteWidth * 1000, v_.siteDepth * 1000, ft_);
        }
        w_.i16(0);
        view();
        w_.tag("THCK").f32(wt_).f32(H_).f32(ft_);
        w_.tag("GINT").f32(v_.gridInterval);
        w_.tag("GRDW").i16(2).f32(-v_.width * 500).f32(v_.width * 500);
        w_.i16(2).f32(-v_.depth * 500).f32(v_.depth * 500).i16(0);
        w_.tag("EXIT");
        return w_.bytes();
    }

private:
    void part(const char* name, float z) {
        w_.tag("PART").str(name).placement(0, 0, z, 0, 1, 1, 1).tag("LYRL").byte('Y');
    }
    void header(const char* tag, const char* name, int colour, float x, float y, float z, float rz,
                float sx, float sy, float sz) {
        w_.tag(tag).str(name).placement(x, y, z, rz, sx, sy, sz).i16(colour).i16(-1);
    }
    void cube(const char* name, int colour, float x, float y, float z, float rz, float sx, float sy,
              float sz) {
        header("CUBE", name, colour, x, y, z, rz, sx, sy, sz);
    }
    void wall(const char* name, float x, float y, float rz, float length) {
        header("WALL", name, 0, x, y, H_ / 2, rz, length, wt_, H_);
        w_.byte('N').byte('N').byte('O');
    }
    // Either way it ends by announcing one nested part, so the caller must write a part next.
    void ceilingBlock() {
        if (v_.guide) {
            w_.i16(1);
            cube("天井", 0, 0, 0, ft_ / 2, 0, W_ - 2 * wt_, D_ - 2 * wt_, ft_);
            w_.i16(1);
        } else {
            w_.i16(0).i16(1);
        }
    }
    void roof() {
        const float g = v_.gridInterval;
        // Wider by half a grid step, a quarter on each side: a 1000 grid gives 250.
        header("ROOF", "屋根", 1, 0, 0, 1000, 0, W_ + g / 2, D_ + g / 2, 2000);
        w_.byte('Y');
        const float w = v_.width;
        const float d = v_.depth;
        // Only the longer side gets a share above 0: 12 by 9 gives 0.25 and 0, a square gives 0
        // and 0.
        if (w >= d)
            w_.f32((w - d) / w).f32(0);
        else
            w_.f32(0).f32((d - w) / d);
    }
    void storeyBox() {
        cube("床", 2, 0, 0, ft_ / 2, 0, W_ - 2 * wt_, D_ - 2 * wt_, ft_);
        const float halfW = v_.width * 500;
        const float halfD = v_.depth * 500;
        // Centres lie half a wall thickness inside the outline, so the outer faces meet it: 10 m
        // deep with 100 walls puts this one at 4950.
        wall("壁1", 0, halfD - wt_ / 2, 0, W_);
        wall("壁2", -halfW + wt_ / 2, 0, 90, D_);
        wall("壁3", 0, -halfD + wt_ / 2, 180, W_);
        wall("壁4", halfW - wt_ / 2, 0, 270, D_);
    }
    void view() {
        // 2.1 times the plan's diagonal, in millimetres; for 10 m by 10 m the viewpoint below
        // stands at x 21000 and y -21000.
        const float s = float(
            2.1 * std::sqrt(double(v_.width) * v_.width + double(v_.depth) * v_.depth) * 1000);
        const double a = 45 * qvangle::kSixDigitPi / 180;
        const double e = 47 * qvangle::kSixDigitPi / 180;
        w_.tag("VIEW").f32(0).f32(0).i16(1).str("現在の視点");
        w_.f32(float(s / std::sqrt(2.0)))
            .f32(float(-s / std::sqrt(2.0)))
            .f32(float(s * std::tan(e)));
        w_.f32(float(-std::cos(a) * std::cos(-a)))
            .f32(float(-std::cos(a) * std::sin(-a)))
            .f32(float(-std::sin(a)));
        w_.f32(40).f32(0).f32(float(s / std::cos(a)));
    }

    const HouseValues& v_;
    const float ft_, wt_, H_, W_, D_;
    Writer w_;
};

} // namespace

std::string wizardScript(const HouseValues& v) {
    return ScriptBuilder(v).build();
}

std::string parameterFile() {
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    return std::string("\x04\x00NULL", 6);
}

bool parseParameterFile(const uint8_t* data, std::size_t size) {
    if (!data || size < 2)
        return false;
    const std::size_t count = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    // The size is tested before memcmp(), so it does not read past the data, and extra bytes are
    // refused.
    return count == 4 && size == 6 && std::memcmp(data + 2, "NULL", 4) == 0;
}

} // namespace house
