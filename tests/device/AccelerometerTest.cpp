#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Device.h"
#include "device/linux/GCControllerConnectionEventHandler.h"
#include "device/linux/ZQAccelerometerDispatcher.h"
#include "kit/DirectorKit.h"
#include "runtime/Acceleration.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerAcceleration.h"

using namespace talvik2d;

namespace {

using Orientation = ZQAccelerometerDispatcher::Orientation;
using Sample = ZQAccelerometerDispatcher::Sample;

struct Heard {
    double x, y, z, timestamp;
};

// Samples go in through the dispatcher as the sensor would hand them; a listener on the director's dispatcher
// records what arrives.
class AccelerometerTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        // A director that does not make its dispatcher yet gets one for the test.
        if (!director->getEventDispatcher()) {
            ownDispatcher = new EventDispatcher();
            ownDispatcher->setEnabled(true);
            director->setEventDispatcher(ownDispatcher);
        }
        listener = EventListenerAcceleration::create([this](Acceleration* a, Event*) {
            heard.push_back(Heard{a->x, a->y, a->z, a->timestamp});
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        accelerometer = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher();
        ASSERT_NE(accelerometer, nullptr);
    }
    void TearDown() override {
        director->getEventDispatcher()->removeEventListener(listener);
        ZQAccelerometerDispatcher::destroyInstance();
        if (ownDispatcher) {
            director->setEventDispatcher(nullptr);
            ownDispatcher->release();
        }
        testkit::DirectorTest::TearDown();
    }

    EventDispatcher* ownDispatcher = nullptr;
    EventListenerAcceleration* listener = nullptr;
    ZQAccelerometerDispatcher* accelerometer = nullptr;
    std::vector<Heard> heard;
};

struct OrientationCase {
    Orientation orientation;
    double x, y;
};

TEST_F(AccelerometerTest, SamplesTurnWithTheScreen) {
    const OrientationCase cases[] = {
        {Orientation::PORTRAIT, 0.1, -0.9},
        {Orientation::LANDSCAPE_RIGHT, 0.9, 0.1},
        {Orientation::LANDSCAPE_LEFT, -0.9, -0.1},
        // Upside down swaps the axes as well as negating them.
        {Orientation::PORTRAIT_UPSIDE_DOWN, 0.9, -0.1},
    };
    Device::setAccelerometerEnabled(true);
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        heard.clear();
        accelerometer->setOrientation(c.orientation);
        accelerometer->accelerometer(Sample{0.1, -0.9, 0.2, 12.5});
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_DOUBLE_EQ(heard[0].x, c.x);
        EXPECT_DOUBLE_EQ(heard[0].y, c.y);
        EXPECT_DOUBLE_EQ(heard[0].z, 0.2);
        EXPECT_DOUBLE_EQ(heard[0].timestamp, 12.5);
    }
}

TEST_F(AccelerometerTest, UnknownOrientationIsReportedAndTheSampleStillDispatched) {
    Device::setAccelerometerEnabled(true);
    accelerometer->setOrientation(Orientation::UNKNOWN);
    testing::internal::CaptureStdout();
    accelerometer->accelerometer(Sample{0.1, -0.9, 0.2, 1.0});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("unknow orientation"), std::string::npos);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(heard[0].x, 0.1);
    EXPECT_DOUBLE_EQ(heard[0].y, -0.9);
}

TEST_F(AccelerometerTest, SamplesFlowOnlyWhileEnabled) {
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
    accelerometer->accelerometer(Sample{1, 0, 0, 1});
    EXPECT_TRUE(heard.empty());

    Device::setAccelerometerEnabled(true);
    accelerometer->accelerometer(Sample{1, 0, 0, 2});
    accelerometer->accelerometer(Sample{0, 1, 0, 3});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(heard[1].y, 1.0);

    Device::setAccelerometerEnabled(false);
    accelerometer->accelerometer(Sample{0, 0, 1, 4});
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(AccelerometerTest, IntervalStartsAtFiftySamplesASecond) {
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.02f);
    Device::setAccelerometerInterval(0.1f);
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.1f);
    // A new dispatcher starts over.
    ZQAccelerometerDispatcher::destroyInstance();
    accelerometer = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher();
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.02f);
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
}

TEST(GCControllerConnectionEventHandler, BlocksHearConnectionsOfTheirController) {
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    ASSERT_NE(handler, nullptr);
    std::vector<std::string> calls;
    // No window, so GLFW is not running and there is nothing to observe; the blocks are kept all the same.
    EXPECT_FALSE(handler->observerConnection([&](int c) { calls.push_back("connected " + std::to_string(c)); },
                                             [&](int c) { calls.push_back("disconnected " + std::to_string(c)); }));
    handler->onControllerConnected(2);
    handler->onControllerDisconnected(2);
    handler->onControllerConnected(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"connected 2", "disconnected 2", "connected 0"}));

    GCControllerConnectionEventHandler::destroyInstance();
    GCControllerConnectionEventHandler::getInstance()->onControllerConnected(1);
    EXPECT_EQ(calls.size(), 3u);
    GCControllerConnectionEventHandler::destroyInstance();
}

} // namespace
