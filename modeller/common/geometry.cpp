#include "geometry.h"

#include <cmath>

double Qvb_ArcSin(float x) {
    if (x == 0)
        return 0;
    if (x >= 1)
        return kHalfPi;
    if (x <= -1)
        return -kHalfPi;
    return std::atan(x / std::sqrt(1.0 - double(x) * x));
}

double Qvb_ArcCos(float x) {
    if (x == 0)
        return kHalfPi;
    if (x >= 1)
        return 0;
    if (x <= -1)
        return kPi;
    return std::atan(std::sqrt(1.0 - double(x) * x) / x);
}

double Qvb_ArcTan2(float y, float x) {
    if (x != 0) {
        const double a = std::atan(double(y) / x);
        return x < 0 ? a + kPi : a;
    }
    return y > 0 ? kHalfPi : -kHalfPi;
}

double Qvb_ArcSinDeg(float x) {
    return Qvb_ArcSin(x) * 180 / kPi;
}

double Qvb_ArcCosDeg(float x) {
    return Qvb_ArcCos(x) * 180 / kPi;
}

double Qvb_ArcTan2Deg(float y, float x) {
    return Qvb_ArcTan2(y, x) * 180 / kPi;
}

bool Qvb_IsPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}
