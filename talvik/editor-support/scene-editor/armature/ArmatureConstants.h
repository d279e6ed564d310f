#pragma once

namespace talvikstudio {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// From this data version on, key-frame poses are relative to the bone's rest pose.
constexpr float kRelativePoseVersion = 0.3f;
// The easing type of a segment that is not interpolated.
constexpr int kNoInterpolation = 10000;

} // namespace talvikstudio
