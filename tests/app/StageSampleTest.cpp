// The stage sample in the player, headless at a fixed step: the builder title scene's outlets, callback
// keyframe and chained timelines, and the skeleton hero's walk, as logged; its last frame against a golden.
#include <gtest/gtest.h>

#include <string>

#include "kit/FrameFill.h"
#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace stage_sample_test {

TEST(StageSample, PlaysTheTitleTimelinesAndTheWalkTheSameEveryRun) {
    const std::string sample = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/stage";
    const std::string shot = testkit::testOutputDir() + "/stage-frame.png";
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, sample, "--frames 150 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The hero steps every 0.3 s from 0.15 s; the banner lands half way through "intro", which chains into
    // "idle", which chains into itself; the completions come a frame or two after the nominal times, as the
    // first step of a run is at 0 s.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "stage: "),
              "stage: outlets title, ground, sun, banner, caption; the title is its own outlet: true\n"
              "stage: step front at frame 9\n"
              "stage: step back at frame 27\n"
              "stage: the banner landed at frame 31\n"
              "stage: step front at frame 46\n"
              "stage: intro done at frame 62, now idle\n"
              "stage: step back at frame 64\n"
              "stage: idle done at frame 87, now idle\n"
              "stage: idle done at frame 112, now idle\n"
              "stage: at frame 120 the hero is at x 109.0 after 7 steps; the sun has turned 30.0 degrees; 3 "
              "timelines done\n"
              "stage: idle done at frame 137, now idle\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("stage_sample_160x120", image, 2, 0.002));
}

// The title keeps its 160-wide layout in any frame: at 640x480 it is the 160x120 picture four times over, and
// at the player's default 640x960 the sky reaches the top, the ground the bottom and the hero walks on it.
TEST(StageSample, FillsTheDefaultAndFourByThreeFrames) {
    const std::string sample = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/stage";
    for (const testkit::FrameSize& c : testkit::defaultAndFourByThree()) {
        SCOPED_TRACE(c.name);
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::playInFrame(TALVIK_PLAYER, sample, "--frames 150 --fixed-step 0.0166666667", c,
                                         testkit::testOutputDir() + "/stage-frame-" + c.name + ".png", image));
        if (c.height == 480) {
            EXPECT_TRUE(testkit::matchesGoldenImage("stage_sample_160x120", testkit::blockCentres(image, 4), 8, 0.04));
            continue;
        }
        EXPECT_GT(testkit::rowShareNear(image, 0, 70, 130, 200, 4), 0.99);
        EXPECT_GT(testkit::rowShareNear(image, c.height - 1, 60, 140, 60, 4), 0.99);
        // The hero (4 times the design size) stands on the ground: its orange shirt just above it.
        int shirt = 0;
        for (int y = c.height - 24 * 4 - 40 * 4; y < c.height - 24 * 4; ++y)
            shirt += testkit::rowShareNear(image, y, 230, 90, 40, 40) > 0.0;
        EXPECT_GT(shirt, 20);
    }
}

} // namespace stage_sample_test
