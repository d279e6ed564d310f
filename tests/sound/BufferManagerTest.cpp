// Effect paths to reusable sound ids, sound-source handles and interrupt groups.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/QJAudioInterruptTargetGroup.h"
#include "sound/QJBufferManager.h"
#include "sound/QJSoundEngine.h"
#include "sound/QJSoundSource.h"
#include "sound/SoundKit.h"

using namespace talvik2d;

namespace {

class BufferManager : public testing::Test {
protected:
    void SetUp() override {
        soundkit::useNullBackend();
        soundkit::useDefaultDevice();
        engine = std::make_unique<QJSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        manager = std::make_unique<QJBufferManager>(engine.get());
        p = soundkit::writeTone("bm-p.wav", soundkit::FileKind::WAV16, 8000, 0.2, {440.0});
        q = soundkit::writeTone("bm-q.wav", soundkit::FileKind::WAV16, 8000, 0.2, {550.0});
        r = soundkit::writeTone("bm-r.wav", soundkit::FileKind::WAV16, 8000, 0.2, {660.0});
    }
    void TearDown() override {
        manager.reset();
        engine.reset();
    }
    std::unique_ptr<QJSoundEngine> engine;
    std::unique_ptr<QJBufferManager> manager;
    std::string p, q, r;
};

TEST_F(BufferManager, IdsAreReusedLastFreedFirst) {
    EXPECT_EQ(manager->bufferForFile(p, true), 0);
    EXPECT_EQ(manager->bufferForFile(q, true), 1);
    EXPECT_EQ(manager->bufferForFile(p, true), 0) << "already mapped";
    manager->releaseBufferForFile(p);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(manager->bufferForFile(p, false), -1);
    EXPECT_EQ(manager->bufferForFile(r, true), 0);
    manager->releaseBufferForFile(soundkit::fixtureDir() + "/never.wav");
    EXPECT_EQ(manager->bufferForFile(q, false), 1) << "an unknown release changes nothing";
}

TEST_F(BufferManager, AFailedLoadKeepsItsIdFree) {
    EXPECT_EQ(manager->bufferForFile(soundkit::fixtureDir() + "/missing.wav", true), -1);
    EXPECT_EQ(manager->bufferForFile(q, true), 0);
}

TEST_F(BufferManager, SoundSourceHandles) {
    const int sound = manager->bufferForFile(p, true);
    QJSoundSource* source = engine->soundSourceForSound(sound, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), sound);
    EXPECT_NEAR(source->durationInSeconds(), 0.2f, 1e-4);
    source->setPan(0.5f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    source->setPitch(1.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    source->setLooping(true);
    EXPECT_TRUE(source->looping());

    source->setGain(0.8f);
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f) << "the kept gain";
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f) << "applied on unmute";

    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "disabling stops";
    EXPECT_FALSE(source->play()) << "a disabled source does not play";

    // The handle's source is locked: the round-robin skips it until the handle goes.
    const unsigned int locked = source->sourceId();
    for (int i = 0; i < 40; ++i) EXPECT_NE(engine->playSound(sound, 0, 1.0f, 0.0f, 1.0f, false), locked);
    source->release();
    bool taken = false;
    for (int i = 0; i < 32; ++i) taken |= engine->playSound(sound, 0, 1.0f, 0.0f, 1.0f, false) == locked;
    EXPECT_TRUE(taken);
}

class Switch : public QJAudioInterruptProtocol {
public:
    bool mute() const override { return muted; }
    void setMute(bool value) override {
        muted = value;
        ++calls;
    }
    bool enabled() const override { return on; }
    void setEnabled(bool value) override {
        on = value;
        ++calls;
    }
    bool muted = false;
    bool on = true;
    int calls = 0;
};

TEST(InterruptGroup, MembersFollowTheGroup) {
    QJAudioInterruptTargetGroup group;
    Switch a, b;
    group.addAudioInterruptTarget(&a);
    group.setMute(true);
    EXPECT_TRUE(a.muted);
    group.addAudioInterruptTarget(&b);
    EXPECT_TRUE(b.muted) << "a member added to a muted group is muted at once";
    group.setEnabled(false);
    EXPECT_FALSE(a.on);
    EXPECT_FALSE(b.on);
    const int before = a.calls;
    group.setEnabled(false);
    EXPECT_EQ(a.calls, before) << "no change, no call";
    group.removeAudioInterruptTarget(&a);
    group.setMute(false);
    EXPECT_TRUE(a.muted);
    EXPECT_FALSE(b.muted);
}

} // namespace
