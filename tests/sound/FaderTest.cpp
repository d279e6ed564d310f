// Interpolation curves and the property modifiers that follow them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "sound/QJFloatInterpolator.h"
#include "sound/QJSoundEngine.h"
#include "sound/QJSoundEngineFader.h"
#include "sound/SoundKit.h"

using namespace talvik2d;

namespace {

TEST(Interpolator, Curves) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    const Case cases[] = {
        {kIT_Linear, 0.0f, 1.0f, 0.25f, 0.25f},
        {kIT_SCurve, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kIT_Linear, 0.0f, 1.0f, 0.5f, 0.5f},
        {kIT_SCurve, 0.0f, 1.0f, 0.5f, 0.5f},
        {kIT_Exponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kIT_Exponential, 0.0f, 1.0f, 0.5f, 0.030250f},
        {kIT_Exponential, 0.0f, 1.0f, 1.0f, 1.0f},
        {kIT_Exponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {kIT_Exponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {5, 0.2f, 0.9f, 0.5f, 0.0f},
        {5, 0.2f, 0.9f, 1.0f, 0.9f},
        {kIT_Linear, 0.2f, 0.9f, 3.0f, 0.9f},
        {kIT_Linear, 0.2f, 0.9f, std::numeric_limits<float>::quiet_NaN(), 0.9f},
    };
    for (const Case& c : cases) {
        QJFloatInterpolator curve(c.type, c.start, c.end);
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-6) << "type " << c.type << " t " << c.t;
    }
}

class Target : public QJPropertyModifier {
public:
    Target(int type, float start, float end) : QJPropertyModifier(type, start, end) {}
    float value = -1.0f;
    int stops = 0;

protected:
    void _setTargetProperty(float v) override { value = v; }
    void _stopTarget() override { ++stops; }
};

TEST(PropertyModifier, StepsAndStops) {
    Target modifier(kIT_Linear, 0.0f, 1.0f);
    modifier.modify(0.5f);
    EXPECT_FLOAT_EQ(modifier.value, 0.5f);
    modifier.modify(1.2f);
    EXPECT_FLOAT_EQ(modifier.value, 1.0f);
    EXPECT_EQ(modifier.stops, 0);
    modifier.setStopTargetWhenComplete(true);
    modifier.modify(1.2f);
    EXPECT_EQ(modifier.stops, 1);
    modifier.setEndValue(0.3f);
    EXPECT_FLOAT_EQ(modifier.endValue(), 0.3f);
    EXPECT_FLOAT_EQ(modifier.interpolator().end(), 0.3f);
    modifier.setInterpolationType(5);
    modifier.modify(0.7f);
    EXPECT_FLOAT_EQ(modifier.value, 0.0f);
    modifier.modify(1.0f);
    EXPECT_FLOAT_EQ(modifier.value, 0.3f);
}

TEST(PropertyModifier, EngineFaderMovesTheMasterGain) {
    soundkit::useNullBackend();
    soundkit::useDefaultDevice();
    QJSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    QJSoundEngineFader fader(&engine, kIT_Linear, 1.0f, 0.0f);
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.75f);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.0f);
}

} // namespace
