// What a script's simple audio engine plays, heard on the loopback device: the short playEffect form plays
// the file as it is, a pitch given by the script shifts it.
#include "CoreModuleFixture.h"

#include <string>
#include <utility>
#include <vector>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "sound/SimpleAudioEngine.h"
#include "sound/SoundKit.h"

using scripttest::GeneratedBindings;

namespace {

class SimpleAudioLoopback : public GeneratedBindings {
protected:
    void SetUp() override {
        soundkit::useNullBackend();
        soundkit::useLoopbackDevice();
        GeneratedBindings::SetUp();
        const std::string tone =
            soundkit::writeTone("script-effect.wav", soundkit::FileKind::WAV16, soundkit::kLoopbackRate, 0.5, {880.0});
        JS::RootedValue path(cx(), talvik2d::std_string_to_jsval(cx(), tone));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "tone", path));
    }
    void TearDown() override {
        GeneratedBindings::TearDown();
        Sonavik::SimpleAudioEngine::end();
        soundkit::useDefaultDevice();
    }
    // Power at the tone's frequency and an octave below in a tenth of a second of output.
    std::pair<double, double> heard() {
        const std::vector<float> mix = soundkit::render(0.1).mix();
        return {soundkit::goertzel(mix, soundkit::kLoopbackRate, 880.0),
                soundkit::goertzel(mix, soundkit::kLoopbackRate, 440.0)};
    }
};

TEST_F(SimpleAudioLoopback, EffectsPlayAtTheirPitch) {
    // The device opens with the platform engine, at the first call that reaches it.
    ASSERT_TRUE(core()->evalString("var sae = zq.AudioEngine.getInstance(); sae.getEffectsVolume();"));
    const auto silent = heard();
    ASSERT_TRUE(core()->evalString("var plain = sae.playEffect(tone);"));
    const auto plain = heard();
    ASSERT_TRUE(core()->evalString("sae.stopEffect(plain); sae.playEffect(tone, false, 0.5);"));
    soundkit::render(0.02); // the stopped effect's tail
    const auto lowered = heard();
    EXPECT_LT(silent.first, 1e-6);
    EXPECT_GT(plain.first, 100 * plain.second);
    EXPECT_GT(lowered.second, 100 * lowered.first);
    ASSERT_TRUE(core()->evalString("zq.AudioEngine.end();"));
}

} // namespace
