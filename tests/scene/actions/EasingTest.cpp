// Every easing curve against its formula written out here, in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scene/actions/Easing.h"

using namespace talvik2d;

namespace {

namespace ref {
const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

float cube(float x) { return x * x * x; }
float fourth(float x) { return x * x * x * x; }
float fifth(float x) { return x * x * x * x * x; }

float bounceTime(float t) {
    if (static_cast<double>(t) < 1 / 2.75) return 7.5625f * t * t;
    if (static_cast<double>(t) < 2 / 2.75) return 7.5625f * (t - 0.54545456f) * (t - 0.54545456f) + 0.75f;
    if (static_cast<double>(t) < 2.5 / 2.75) return 7.5625f * (t - 0.8181818f) * (t - 0.8181818f) + 0.9375f;
    return 7.5625f * (t - 0.95454544f) * (t - 0.95454544f) + 0.984375f;
}

float elasticIn(float t, float p) {
    if (t == 0.0f || t == 1.0f) return t;
    const float u = t - 1.0f;
    return std::sin(((u + p * -0.25f) * -kPi) * 2.0f / p) * std::exp2(10.0f * u);
}

float elasticOut(float t, float p) {
    if (t == 0.0f || t == 1.0f) return t;
    return std::exp2(-10.0f * t) * std::sin(((t - p * 0.25f) * kPi) * 2.0f / p) + 1.0f;
}

float elasticInOut(float t, float p) {
    if (t == 0.0f || t == 1.0f) return t;
    if (p == 0.0f) p = 0.3f * 1.5f;
    const float v = 2.0f * t - 1.0f;
    if (v < 0.0f) return -0.5f * std::exp2(10.0f * v) * std::sin(((v - p * 0.25f) * kPi) * 2.0f / p);
    return std::exp2(-10.0f * v) * std::sin(((v - p * 0.25f) * kPi) * 2.0f / p) * 0.5f + 1.0f;
}
} // namespace ref

struct Curve {
    std::string name;
    std::function<float(float)> actual;
    std::function<float(float)> expected;
};

std::vector<Curve> curves() {
    using namespace ref;
    return {
        {"sineEaseIn", easing::sineEaseIn, [](float t) { return 1.0f - std::cos(t * kHalfPi); }},
        {"sineEaseOut", easing::sineEaseOut, [](float t) { return std::sin(t * kHalfPi); }},
        {"sineEaseInOut", easing::sineEaseInOut, [](float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }},
        {"quadraticIn", easing::quadraticIn, [](float t) { return t * t; }},
        {"quadraticOut", easing::quadraticOut, [](float t) { return -t * (t - 2.0f); }},
        {"quadraticInOut", easing::quadraticInOut,
         [](float t) {
             const float t2 = 2.0f * t;
             return t2 < 1.0f ? 0.5f * t2 * t2 : -0.5f * ((t2 - 1.0f) * ((t2 - 1.0f) - 2.0f) - 1.0f);
         }},
        {"cubicEaseIn", easing::cubicEaseIn, [](float t) { return cube(t); }},
        {"cubicEaseOut", easing::cubicEaseOut, [](float t) { return cube(t - 1.0f) + 1.0f; }},
        {"cubicEaseInOut", easing::cubicEaseInOut,
         [](float t) { return 2.0f * t < 1.0f ? 0.5f * cube(2.0f * t) : 0.5f * (cube(2.0f * t - 2.0f) + 2.0f); }},
        {"quartEaseIn", easing::quartEaseIn, [](float t) { return fourth(t); }},
        {"quartEaseOut", easing::quartEaseOut, [](float t) { return -(fourth(t - 1.0f) - 1.0f); }},
        {"quartEaseInOut", easing::quartEaseInOut,
         [](float t) { return 2.0f * t < 1.0f ? 0.5f * fourth(2.0f * t) : -0.5f * (fourth(2.0f * t - 2.0f) - 2.0f); }},
        {"quintEaseIn", easing::quintEaseIn, [](float t) { return fifth(t); }},
        {"quintEaseOut", easing::quintEaseOut, [](float t) { return fifth(t - 1.0f) + 1.0f; }},
        {"quintEaseInOut", easing::quintEaseInOut,
         [](float t) { return 2.0f * t < 1.0f ? 0.5f * fifth(2.0f * t) : 0.5f * (fifth(2.0f * t - 2.0f) + 2.0f); }},
        {"expoEaseIn", easing::expoEaseIn,
         [](float t) { return t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f; }},
        {"expoEaseOut", easing::expoEaseOut, [](float t) { return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }},
        {"expoEaseInOut", easing::expoEaseInOut,
         [](float t) {
             const float v = 2.0f * t - 1.0f;
             return 2.0f * t < 1.0f ? 0.5f * std::exp2(10.0f * v) : 0.5f * (2.0f - std::exp2(-10.0f * v));
         }},
        {"circEaseIn", easing::circEaseIn, [](float t) { return -(std::sqrt(1.0f - t * t) - 1.0f); }},
        {"circEaseOut", easing::circEaseOut, [](float t) { return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f)); }},
        {"circEaseInOut", easing::circEaseInOut,
         [](float t) {
             const float t2 = 2.0f * t;
             return t2 < 1.0f ? -0.5f * (std::sqrt(1.0f - t2 * t2) - 1.0f)
                              : 0.5f * (std::sqrt(1.0f - (t2 - 2.0f) * (t2 - 2.0f)) + 1.0f);
         }},
        {"elasticEaseIn 0.3", [](float t) { return easing::elasticEaseIn(t, 0.3f); },
         [](float t) { return elasticIn(t, 0.3f); }},
        {"elasticEaseOut 0.3", [](float t) { return easing::elasticEaseOut(t, 0.3f); },
         [](float t) { return elasticOut(t, 0.3f); }},
        {"elasticEaseInOut 0.3", [](float t) { return easing::elasticEaseInOut(t, 0.3f); },
         [](float t) { return elasticInOut(t, 0.3f); }},
        {"elasticEaseIn 0.5", [](float t) { return easing::elasticEaseIn(t, 0.5f); },
         [](float t) { return elasticIn(t, 0.5f); }},
        // A period of 0 falls back to 0.3 instead of dividing by zero; the in-out curve keeps its 0.45.
        {"elasticEaseIn 0", [](float t) { return easing::elasticEaseIn(t, 0.0f); },
         [](float t) { return elasticIn(t, 0.3f); }},
        {"elasticEaseOut 0", [](float t) { return easing::elasticEaseOut(t, 0.0f); },
         [](float t) { return elasticOut(t, 0.3f); }},
        {"elasticEaseInOut 0", [](float t) { return easing::elasticEaseInOut(t, 0.0f); },
         [](float t) { return elasticInOut(t, 0.45000002f); }},
        {"backEaseIn", easing::backEaseIn, [](float t) { return t * t * (2.70158f * t - 1.70158f); }},
        {"backEaseOut", easing::backEaseOut,
         [](float t) { return (t - 1.0f) * (t - 1.0f) * (2.70158f * (t - 1.0f) + 1.70158f) + 1.0f; }},
        {"backEaseInOut", easing::backEaseInOut,
         [](float t) {
             const float t2 = 2.0f * t;
             if (t2 < 1.0f) return 0.5f * t2 * t2 * (3.5949094f * t2 - 2.5949094f);
             const float u = t2 - 2.0f;
             return 0.5f * u * u * (3.5949094f * u + 2.5949094f) + 1.0f;
         }},
        {"bounceEaseIn", easing::bounceEaseIn, [](float t) { return 1.0f - bounceTime(1.0f - t); }},
        {"bounceEaseOut", easing::bounceEaseOut, [](float t) { return bounceTime(t); }},
        {"bounceEaseInOut", easing::bounceEaseInOut,
         [](float t) {
             return t < 0.5f ? 0.5f * (1.0f - bounceTime(1.0f - 2.0f * t)) : 0.5f * bounceTime(2.0f * t - 1.0f) + 0.5f;
         }},
        {"easeIn 2", [](float t) { return easing::easeIn(t, 2.0f); }, [](float t) { return std::pow(t, 2.0f); }},
        {"easeOut 3", [](float t) { return easing::easeOut(t, 3.0f); },
         [](float t) { return std::pow(t, 1.0f / 3.0f); }},
        {"easeInOut 3", [](float t) { return easing::easeInOut(t, 3.0f); },
         [](float t) {
             return 2.0f * t < 1.0f ? 0.5f * std::pow(2.0f * t, 3.0f) : 1.0f - 0.5f * std::pow(2.0f - 2.0f * t, 3.0f);
         }},
        {"cubicBezier 0 0.2 0.9 1", [](float t) { return easing::cubicBezier(0.0f, 0.2f, 0.9f, 1.0f, t); },
         [](float t) {
             return std::pow(1.0f - t, 3.0f) * 0.0f + 3.0f * t * ((1.0f - t) * (1.0f - t)) * 0.2f +
                    3.0f * (t * t) * (1.0f - t) * 0.9f + std::pow(t, 3.0f) * 1.0f;
         }},
        {"tweenTo Linear", [](float t) { return easing::tweenTo(t, easing::Linear, nullptr); },
         [](float t) { return t; }},
        {"tweenTo ElasticOut null", [](float t) { return easing::tweenTo(t, easing::ElasticOut, nullptr); },
         [](float t) { return elasticOut(t, 0.3f); }},
        {"tweenTo ElasticInOut null", [](float t) { return easing::tweenTo(t, easing::ElasticInOut, nullptr); },
         [](float t) { return elasticInOut(t, 0.3f); }},
        {"tweenTo 31", [](float t) { return easing::tweenTo(t, static_cast<easing::TweenType>(31), nullptr); },
         [](float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }},
        {"tweenTo -2", [](float t) { return easing::tweenTo(t, static_cast<easing::TweenType>(-2), nullptr); },
         [](float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }},
        {"tweenTo Custom null", [](float t) { return easing::tweenTo(t, easing::Custom, nullptr); },
         [](float t) { return t; }},
    };
}

TEST(EasingTest, EveryCurveMatchesItsFormula) {
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.3f, 0.36f, 0.7f, 0.9f, 0.95f, 1.25f, -0.25f};
    for (const Curve& curve : curves()) {
        for (float t : times) {
            const float expected = curve.expected(t);
            const float actual = curve.actual(t);
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(actual)) << curve.name << " at " << t;
            } else {
                EXPECT_EQ(actual, expected) << curve.name << " at " << t;
            }
        }
    }
}

TEST(EasingTest, TweenToDispatchesEveryKindToItsCurve) {
    const float period[] = {0.4f};
    const std::vector<std::pair<easing::TweenType, std::function<float(float)>>> kinds = {
        {easing::SineIn, easing::sineEaseIn},
        {easing::SineOut, easing::sineEaseOut},
        {easing::SineInOut, easing::sineEaseInOut},
        {easing::QuadIn, easing::quadraticIn},
        {easing::QuadOut, easing::quadraticOut},
        {easing::QuadInOut, easing::quadraticInOut},
        {easing::CubicIn, easing::cubicEaseIn},
        {easing::CubicOut, easing::cubicEaseOut},
        {easing::CubicInOut, easing::cubicEaseInOut},
        {easing::QuartIn, easing::quartEaseIn},
        {easing::QuartOut, easing::quartEaseOut},
        {easing::QuartInOut, easing::quartEaseInOut},
        {easing::QuintIn, easing::quintEaseIn},
        {easing::QuintOut, easing::quintEaseOut},
        {easing::QuintInOut, easing::quintEaseInOut},
        {easing::ExpoIn, easing::expoEaseIn},
        {easing::ExpoOut, easing::expoEaseOut},
        {easing::ExpoInOut, easing::expoEaseInOut},
        {easing::CircIn, easing::circEaseIn},
        {easing::CircOut, easing::circEaseOut},
        {easing::CircInOut, easing::circEaseInOut},
        {easing::BackIn, easing::backEaseIn},
        {easing::BackOut, easing::backEaseOut},
        {easing::BackInOut, easing::backEaseInOut},
        {easing::BounceIn, easing::bounceEaseIn},
        {easing::BounceOut, easing::bounceEaseOut},
        {easing::BounceInOut, easing::bounceEaseInOut},
        {easing::ElasticIn, [](float t) { return easing::elasticEaseIn(t, 0.4f); }},
        {easing::ElasticOut, [](float t) { return easing::elasticEaseOut(t, 0.4f); }},
        {easing::ElasticInOut, [](float t) { return easing::elasticEaseInOut(t, 0.4f); }},
    };
    EXPECT_EQ(static_cast<int>(easing::BounceInOut), 30);
    for (const auto& [type, curve] : kinds)
        for (float t : {0.2f, 0.6f}) EXPECT_EQ(easing::tweenTo(t, type, period), curve(t)) << type << " at " << t;
}

TEST(EasingTest, StatedValues) {
    EXPECT_EQ(easing::expoEaseIn(1.0f), 0.999f);
    EXPECT_EQ(easing::expoEaseInOut(0.0f), 0.00048828125f);
    EXPECT_EQ(easing::expoEaseInOut(1.0f), 0.99951171875f);
    EXPECT_EQ(easing::bounceEaseOut(1.0f), 1.0f);
    EXPECT_EQ(easing::bounceEaseOut(0.5f), 0.765625f);
    EXPECT_NEAR(easing::tweenTo(0.25f, easing::SineInOut, nullptr), 0.14644661f, 1e-7f);
    const float custom[] = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    EXPECT_FLOAT_EQ(easing::customEase(0.5f, custom), 0.5375f);
    EXPECT_FLOAT_EQ(easing::tweenTo(0.5f, easing::Custom, custom), 0.5375f);
    EXPECT_TRUE(std::isnan(easing::circEaseIn(1.5f)));
    for (float p : {0.0f, 0.3f, 0.7f}) {
        EXPECT_EQ(easing::elasticEaseIn(0.0f, p), 0.0f);
        EXPECT_EQ(easing::elasticEaseIn(1.0f, p), 1.0f);
        EXPECT_TRUE(std::isfinite(easing::elasticEaseIn(0.5f, p)));
        EXPECT_TRUE(std::isfinite(easing::elasticEaseOut(0.5f, p)));
    }
}

} // namespace
