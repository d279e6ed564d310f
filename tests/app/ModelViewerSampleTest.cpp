// The model-viewer sample in the player: the cube from its bundle turns under the light, as its log lines
// tell, and its last frame read back against a golden.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

TEST(ModelViewerSample, TheModelTurnsUnderTheLight) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/model-viewer";
    const std::string out = testkit::makeGameFolder("model-viewer", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 150 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "viewer: "), "viewer: 1 mesh at 45.0 degrees\n"
                                                                "viewer: 1 mesh at 90.0 degrees\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("model_viewer_160x120", image, 2, 0.002));
}

} // namespace
