// Single-precision vectors of the tracer. Every intermediate is a float, as the tracer's
// constants and tie-breaks are stated for float arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

namespace lustrel {

struct V3 {
    float x = 0, y = 0, z = 0;

    constexpr V3() = default;
    constexpr V3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator-(V3 a) {
    return {-a.x, -a.y, -a.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(float s, V3 a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator/(V3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline V3& operator+=(V3& a, V3 b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}
// Per-channel product of two colours.
inline V3 mul(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3 a) {
    return std::sqrt(dot(a, a));
}
// A zero vector stays zero instead of turning into NaNs.
inline V3 normalise(V3 a) {
    const float l = length(a);
    return l > 0 ? a / l : V3{};
}
inline bool isFinite(V3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// x raised to the integer h by halving (division toward zero); every intermediate is a float and
// nothing clamps. A negative h (a damaged file) acts as its magnitude.
inline float ipow(float x, int32_t h) {
    if (h == 0)
        return 1.0f;
    if (h == 1)
        return x;
    float y = ipow(x, h / 2);
    y = y * y;
    if (h % 2 != 0)
        y = y * x;
    return y;
}

// Float to int toward zero, limited to the int range (NaN gives 0), so that no conversion of an
// out-of-range float is undefined.
inline int32_t truncToInt(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace lustrel
