#include "scene/actions/Easing.h"

#include <cmath>

namespace talvik2d {
namespace easing {

namespace {
constexpr float kEasingPi = 3.1415927f;
constexpr float kEasingHalfPi = 1.5707964f;
constexpr float kEasingDefaultPeriod = 0.3f;
constexpr float kEasingOvershoot = 1.70158f;
constexpr float kEasingOvershootPlusOne = 2.70158f;
constexpr float kEasingOvershootInOut = 2.5949094f; // 1.70158 x 1.525
constexpr float kEasingOvershootInOutPlusOne = 3.5949094f;

float periodOrDefault(float period) { return period == 0.0f ? kEasingDefaultPeriod : period; }
} // namespace

float linear(float time) { return time; }

float sineEaseIn(float time) { return 1.0f - std::cos(time * kEasingHalfPi); }

float sineEaseOut(float time) { return std::sin(time * kEasingHalfPi); }

float sineEaseInOut(float time) { return -0.5f * (std::cos(kEasingPi * time) - 1.0f); }

float quadraticIn(float time) { return time * time; }

float quadraticOut(float time) { return -time * (time - 2.0f); }

float quadraticInOut(float time) {
    float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * t2 * t2;
    const float u = t2 - 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float cubicEaseIn(float time) { return time * time * time; }

float cubicEaseOut(float time) {
    const float u = time - 1.0f;
    return u * u * u + 1.0f;
}

float cubicEaseInOut(float time) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * t2 * t2 * t2;
    const float u = t2 - 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float quartEaseIn(float time) { return time * time * time * time; }

float quartEaseOut(float time) {
    const float u = time - 1.0f;
    return -(u * u * u * u - 1.0f);
}

float quartEaseInOut(float time) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * t2 * t2 * t2 * t2;
    const float u = t2 - 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}

float quintEaseIn(float time) { return time * time * time * time * time; }

float quintEaseOut(float time) {
    const float u = time - 1.0f;
    return u * u * u * u * u + 1.0f;
}

float quintEaseInOut(float time) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * t2 * t2 * t2 * t2 * t2;
    const float u = t2 - 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float expoEaseIn(float time) { return time == 0.0f ? 0.0f : std::exp2(10.0f * (time - 1.0f)) - 0.001f; }

float expoEaseOut(float time) { return time == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * time); }

float expoEaseInOut(float time) {
    const float t2 = time * 2.0f;
    const float v = t2 - 1.0f;
    if (t2 < 1.0f) return 0.5f * std::exp2(10.0f * v);
    return 0.5f * (2.0f - std::exp2(-10.0f * v));
}

float circEaseIn(float time) { return -(std::sqrt(1.0f - time * time) - 1.0f); }

float circEaseOut(float time) {
    const float u = time - 1.0f;
    return std::sqrt(1.0f - u * u);
}

float circEaseInOut(float time) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return -0.5f * (std::sqrt(1.0f - t2 * t2) - 1.0f);
    const float u = t2 - 2.0f;
    return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
}

float elasticEaseIn(float time, float period) {
    if (time == 0.0f || time == 1.0f) return time;
    const float p = periodOrDefault(period);
    const float u = time - 1.0f;
    return std::sin(((u + p * -0.25f) * -kEasingPi) * 2.0f / p) * std::exp2(10.0f * u);
}

float elasticEaseOut(float time, float period) {
    if (time == 0.0f || time == 1.0f) return time;
    const float p = periodOrDefault(period);
    return std::exp2(-10.0f * time) * std::sin(((time - p * 0.25f) * kEasingPi) * 2.0f / p) + 1.0f;
}

float elasticEaseInOut(float time, float period) {
    if (time == 0.0f || time == 1.0f) return time;
    float p = period;
    if (p == 0.0f) p = 0.45000002f;
    const float s = p * 0.25f;
    const float v = time * 2.0f - 1.0f;
    if (v < 0.0f) return -0.5f * std::exp2(10.0f * v) * std::sin(((v - s) * kEasingPi) * 2.0f / p);
    return std::exp2(-10.0f * v) * std::sin(((v - s) * kEasingPi) * 2.0f / p) * 0.5f + 1.0f;
}

float backEaseIn(float time) { return time * time * (kEasingOvershootPlusOne * time - kEasingOvershoot); }

float backEaseOut(float time) {
    const float u = time - 1.0f;
    return u * u * (kEasingOvershootPlusOne * u + kEasingOvershoot) + 1.0f;
}

float backEaseInOut(float time) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * (t2 * t2 * (kEasingOvershootInOutPlusOne * t2 - kEasingOvershootInOut));
    const float u = t2 - 2.0f;
    return 0.5f * (u * u * (kEasingOvershootInOutPlusOne * u + kEasingOvershootInOut)) + 1.0f;
}

float bounceTime(float time) {
    const double wide = time;
    if (wide < 1.0 / 2.75) return 7.5625f * time * time;
    if (wide < 2.0 / 2.75) {
        const float u = time - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (wide < 2.5 / 2.75) {
        const float u = time - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    const float u = time - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

float bounceEaseIn(float time) { return 1.0f - bounceTime(1.0f - time); }

float bounceEaseOut(float time) { return bounceTime(time); }

float bounceEaseInOut(float time) {
    if (time < 0.5f) return 0.5f * (1.0f - bounceTime(1.0f - time * 2.0f));
    return 0.5f * bounceTime(time * 2.0f - 1.0f) + 0.5f;
}

float easeIn(float time, float rate) { return std::pow(time, rate); }

float easeOut(float time, float rate) {
    const float inverse = 1.0f / rate;
    return std::pow(time, inverse);
}

float easeInOut(float time, float rate) {
    const float t2 = time * 2.0f;
    if (t2 < 1.0f) return 0.5f * std::pow(t2, rate);
    return 1.0f - 0.5f * std::pow(2.0f - t2, rate);
}

float cubicBezier(float a, float b, float c, float d, float t) {
    const float u = 1.0f - t;
    return std::pow(u, 3.0f) * a + 3.0f * t * (u * u) * b + 3.0f * (t * t) * u * c + std::pow(t, 3.0f) * d;
}

float customEase(float time, const float* params) {
    if (!params) return time;
    const float u = 1.0f - time;
    return params[1] * (u * u * u) + 3.0f * params[3] * time * (u * u) + 3.0f * params[5] * (time * time) * u +
           params[7] * (time * time * time);
}

float tweenTo(float time, TweenType type, const float* params) {
    const float period = params ? params[0] : kEasingDefaultPeriod;
    switch (type) {
    case Custom:
        return customEase(time, params);
    case Linear:
        return linear(time);
    case SineIn:
        return sineEaseIn(time);
    case SineOut:
        return sineEaseOut(time);
    case SineInOut:
        return sineEaseInOut(time);
    case QuadIn:
        return quadraticIn(time);
    case QuadOut:
        return quadraticOut(time);
    case QuadInOut:
        return quadraticInOut(time);
    case CubicIn:
        return cubicEaseIn(time);
    case CubicOut:
        return cubicEaseOut(time);
    case CubicInOut:
        return cubicEaseInOut(time);
    case QuartIn:
        return quartEaseIn(time);
    case QuartOut:
        return quartEaseOut(time);
    case QuartInOut:
        return quartEaseInOut(time);
    case QuintIn:
        return quintEaseIn(time);
    case QuintOut:
        return quintEaseOut(time);
    case QuintInOut:
        return quintEaseInOut(time);
    case ExpoIn:
        return expoEaseIn(time);
    case ExpoOut:
        return expoEaseOut(time);
    case ExpoInOut:
        return expoEaseInOut(time);
    case CircIn:
        return circEaseIn(time);
    case CircOut:
        return circEaseOut(time);
    case CircInOut:
        return circEaseInOut(time);
    case ElasticIn:
        return elasticEaseIn(time, period);
    case ElasticOut:
        return elasticEaseOut(time, period);
    case ElasticInOut:
        return elasticEaseInOut(time, period);
    case BackIn:
        return backEaseIn(time);
    case BackOut:
        return backEaseOut(time);
    case BackInOut:
        return backEaseInOut(time);
    case BounceIn:
        return bounceEaseIn(time);
    case BounceOut:
        return bounceEaseOut(time);
    case BounceInOut:
        return bounceEaseInOut(time);
    }
    return sineEaseInOut(time);
}

} // namespace easing
} // namespace talvik2d
