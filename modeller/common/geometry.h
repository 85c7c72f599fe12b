// Inverse trigonometric helpers with the modeller's fixed conventions, on which the drawing-area
// input and the profile editor's formulas rely. Radians unless the name says degrees.
#pragma once

#include <cstdint>

inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = 1.570796326794895;

// 0 for 0; π/2 for 1 or more; -π/2 for -1 or less; otherwise atan(x / √(1 - x²)).
double Qvb_ArcSin(float x);
// π/2 for 0; 0 for 1 or more; π for -1 or less; otherwise atan(√(1 - x²) / x), so that for
// -1 < x < 0 the answer lies in (-π/2, 0), not the principal value. Arguments that rounding
// pushed beyond ±1 are answered as ±1.
double Qvb_ArcCos(float x);
// atan(y / x), plus π when x < 0; for x = 0, π/2 when y > 0, else -π/2: -π/2 to 3π/2.
double Qvb_ArcTan2(float y, float x);
double Qvb_ArcSinDeg(float x);
double Qvb_ArcCosDeg(float x);
double Qvb_ArcTan2Deg(float y, float x);
bool Qvb_IsPowerOfTwo(int32_t n);
