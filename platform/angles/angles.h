// The values of pi and of the degree conversions. Stored scenes, exported files, render files and
// pictures were made with each of these precisions, so each keeps its own: a formula uses the one
// it was made with, and the float forms are the doubles rounded once.
#pragma once

namespace qvangle {

// pi to double precision, and what follows from it.
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kRadiansPerDegree = kPi / 180.0;
inline constexpr double kDegreesPerRadian = 180.0 / kPi;
inline constexpr float kPiF = static_cast<float>(kPi);
inline constexpr float kRadiansPerDegreeF = static_cast<float>(kRadiansPerDegree);

// pi as the engine's stored scenes and exported files were made with, and its conversions.
inline constexpr double kScenePi = 3.141592653;
inline constexpr double kSceneRadiansPerDegree = 0.017453292516666667; // kScenePi / 180
inline constexpr double kSceneDegreesPerRadian = 57.29577952383886;    // 180 / kScenePi
inline constexpr float kScenePiF = static_cast<float>(kScenePi);
inline constexpr float kSceneRadiansPerDegreeF = static_cast<float>(kSceneRadiansPerDegree);
inline constexpr float kSceneDegreesPerRadianF = static_cast<float>(kSceneDegreesPerRadian);

// The factor with which the render files give the field of view in degrees.
inline constexpr float kRenderFileDegreesPerRadian = 57.295776f;

// The ray tracer's spot cone, whose cosine at 90 degrees and near it is rounded with this factor.
inline constexpr double kRayTraceRadiansPerDegree = 0.017453292519943313;

// pi to 14 decimals, as the modeller's drawing-area input and profile formulas take it.
inline constexpr double kShortPi = 3.14159265358979;
inline constexpr double kShortHalfPi = kShortPi / 2;
inline constexpr double kShortTwoPi = 2 * kShortPi;
inline constexpr double kShortRadiansPerDegree = kShortPi / 180;

// pi to six decimals, as the house wizard's roof slopes are made with.
inline constexpr double kSixDigitPi = 3.141592;

} // namespace qvangle
