// A builder sequence's sound channel plays its effects through the simple audio engine, at their keyframe
// times and with their own gain and pan, heard on the loopback device.
#include <gtest/gtest.h>

#include "editor-support/builder/ZQBAnimationManager.h"
#include "runtime/Director.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/Node.h"
#include "sound/LoopbackKit.h"

using namespace talvik2d;
using namespace talvikbuilder;

namespace {

using BuilderSound = soundkit::LoopbackTest;

ZQBKeyframe* soundKeyframe(float time, const std::string& file, float pitch, float pan, float gain) {
    ZQBKeyframe* k = ZQBKeyframe::create();
    k->setTime(time);
    k->setValue(Value(ValueVector{Value(file), Value(pitch), Value(pan), Value(gain)}));
    return k;
}

TEST_F(BuilderSound, SoundKeyframesPlayAtTheirTimesWithTheirPanAndGain) {
    const std::string low = soundkit::writeTone("builder-low.wav", soundkit::FileKind::WAV16, 44100, 0.3, {440.0});
    const std::string high = soundkit::writeTone("builder-high.wav", soundkit::FileKind::WAV16, 44100, 0.3, {880.0});
    // Loaded ahead, as a game preloads its effects; this also opens the device.
    Sonavik::SimpleAudioEngine::getInstance()->preloadEffect(low.c_str());
    Sonavik::SimpleAudioEngine::getInstance()->preloadEffect(high.c_str());
    auto* manager = new ZQBAnimationManager();
    ZQBSequenceProperty* channel = ZQBSequenceProperty::create();
    channel->getKeyframes().pushBack(soundKeyframe(0.1f, low, 1.0f, -1.0f, 1.0f)); // hard left
    channel->getKeyframes().pushBack(soundKeyframe(0.5f, high, 1.0f, 1.0f, 0.5f)); // hard right, half gain
    Sequence* action = manager->actionForSoundChannel(channel);
    ASSERT_NE(action, nullptr);
    Node* node = Node::create();
    node->onEnter();
    node->runAction(action);
    ActionManager* actions = Director::getInstance()->getActionManager();
    // Frames of 1/60 s, the device rendered in step: nothing before the first keyframe.
    const auto frames = [&](int count) {
        soundkit::Stereo out;
        for (int i = 0; i < count; ++i) {
            actions->update(1.0f / 60.0f);
            soundkit::Stereo part = soundkit::render(1.0 / 60.0);
            out.left.insert(out.left.end(), part.left.begin(), part.left.end());
            out.right.insert(out.right.end(), part.right.begin(), part.right.end());
        }
        return out;
    };
    soundkit::Stereo before = frames(5);
    EXPECT_LT(soundkit::peak(before.mix()), 1e-4);
    soundkit::Stereo first = frames(12); // through 0.28 s
    EXPECT_GT(soundkit::goertzel(first.left, soundkit::kLoopbackRate, 440.0), 1e-3);
    EXPECT_LT(soundkit::goertzel(first.right, soundkit::kLoopbackRate, 440.0),
              soundkit::goertzel(first.left, soundkit::kLoopbackRate, 440.0) / 10);
    EXPECT_LT(soundkit::goertzel(first.mix(), soundkit::kLoopbackRate, 880.0), 1e-6);
    frames(14); // to 0.52 s: the low tone has ended, the high one begins
    soundkit::Stereo second = frames(10);
    EXPECT_GT(soundkit::goertzel(second.right, soundkit::kLoopbackRate, 880.0), 1e-4);
    EXPECT_LT(soundkit::goertzel(second.left, soundkit::kLoopbackRate, 880.0),
              soundkit::goertzel(second.right, soundkit::kLoopbackRate, 880.0) / 10);
    // Half the gain of the first: a quarter of its power.
    EXPECT_LT(soundkit::peak(second.right), 0.7 * soundkit::peak(first.left));
    node->onExit();
    manager->release();
}

} // namespace
