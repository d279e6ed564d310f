// The model-viewer sample in the player: the cube from its bundle turns under the light, as its log lines
// tell, and its last frame read back against a golden.
#include <gtest/gtest.h>

#include <cstdint>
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

// Each face shows the texture's four quarters once: next to the face's own edges every quarter keeps its
// colour, with nothing of the quarter on the far side of the texture blended in.
TEST(ModelViewerSample, NoForeignColourAlongTheFaceEdges) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/model-viewer";
    const std::string out = testkit::makeGameFolder("model-viewer-edges", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 150 --fixed-step 0.0166666667 --size 640x480 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    ASSERT_EQ(image.width, 640);
    struct Point {
        int x, y, r, g, b;
    };
    // Points a few pixels inside the front face's outline (its top, left, bottom and right edges).
    for (const Point& p :
         {Point{310, 55, 255, 0, 0}, Point{340, 75, 255, 0, 0}, Point{190, 300, 0, 0, 255}, Point{200, 315, 0, 0, 255},
          Point{400, 395, 255, 255, 0}, Point{500, 195, 0, 255, 0}, Point{490, 220, 0, 255, 0}}) {
        const uint8_t* px = &image.pixels[(static_cast<size_t>(p.y) * image.width + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 12) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 12) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 12) << p.x << "," << p.y;
    }
}

} // namespace
