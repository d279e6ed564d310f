// The hill-walk sample in the player: the figure walks across the terrain on the ground's height, turns at
// the edge, as its log lines tell, and its last frame read back against a golden.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

TEST(HillWalkSample, TheFigureWalksAcrossTheHillUnderTheSky) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/hill-walk";
    const std::string out = testkit::makeGameFolder("hill-walk", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 400 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // 2.5 units a second from x -7; past x 7 it turns back.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "walk: "), "walk: x -4.50, ground 0.21, heading east\n"
                                                              "walk: x -2.00, ground 1.09, heading east\n"
                                                              "walk: x 0.50, ground 1.08, heading east\n"
                                                              "walk: x 3.00, ground 0.54, heading east\n"
                                                              "walk: x 5.50, ground -0.09, heading east\n"
                                                              "walk: x 6.00, ground -0.22, heading west\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("hill_walk_160x120", image, 2, 0.002));
}

} // namespace
