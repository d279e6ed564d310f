// The 3D physics sample in the player, headless at a fixed step: its autopilot drops the boxes onto the floor
// and the pillar and touches two points the walker crosses the navigation mesh to, as its log lines tell;
// the last frame read back against a golden.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

TEST(Physics3DSample, BoxesLandAndTheWalkerReachesTheTouchedPoints) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/physics3d";
    const std::string out = testkit::makeGameFolder("physics3d-sample", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 240 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "physics3d: "), "physics3d: walking to -2, 8\n"
                                                                   "physics3d: arrived at -2, 8\n"
                                                                   "physics3d: walking to 7, 2\n"
                                                                   "physics3d: arrived at 7, 2\n"
                                                                   "physics3d: 4 boxes, 4 resting, 4 landed\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("physics3d_sample_160x120", image, 2, 0.002));
}

} // namespace
