#pragma once

#include <gtest/gtest.h>

#include "device/linux/SharedALContext.h"
#include "sound/AudioEngine.h"
#include "sound/SimpleAudioEngine.h"
#include "sound/SoundKit.h"

namespace soundkit {

// A test on the loopback device: time moves only as the test renders. Both stacks are ended after it.
class LoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        useNullBackend();
        useLoopbackDevice();
    }
    void TearDown() override {
        talvik2d::experimental::AudioEngine::end();
        talvik2d::experimental::AudioEngine::setClock(nullptr);
        Sonavik::SimpleAudioEngine::end();
        useDefaultDevice();
        EXPECT_FALSE(talvik2d::SharedALContext::isOpen()) << "a stack kept the device";
    }
};

} // namespace soundkit
