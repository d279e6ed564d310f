// The physics toy sample in the player: its script builds a cp.Space with the classes, drops eight pieces,
// counts landings with a method-form collision handler and takes the sinkers out from post-step callbacks,
// as its log lines tell; the last frame read back shows the pieces resting inside the cup and nothing above.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"

namespace {

using testkit::countIn;
using testkit::Region;

TEST(PhysicsToyGame, PiecesLandInTheCupAndSinkersLeaveAfterTheStep) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/physics-toy";
    const std::string out = testkit::makeGameFolder("physics-toy", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game,
        "--frames 240 --fixed-step 0.0166666667 --seed 7 --size 480x320 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Fixed steps make the simulation the same every run: both sinkers land and go, six pieces stay.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "physics-toy: "),
              "physics-toy: ball 1 at 154\n"
              "physics-toy: box 2 at 211\n"
              "physics-toy: ball 3 at 269\n"
              "physics-toy: sinker 4 at 326\n"
              "physics-toy: ball 5 at 154\n"
              "physics-toy: box 6 at 211\n"
              "physics-toy: ball 7 at 269\n"
              "physics-toy: sinker gone, 6 left\n"
              "physics-toy: sinker 8 at 326\n"
              "physics-toy: debug drawing on\n"
              "physics-toy: sinker gone, 6 left\n"
              "physics-toy: 6 bodies, 6 in the cup, 5 landed, 2 sunk\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;

    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 320);
    // The pieces (and the debug drawing over them) are warm; the background is a dark blue gradient.
    auto warm = [](const uint8_t* p) { return p[0] > 150 && p[0] > p[2] + 60; };
    // Inside the cup, between its walls (x 96..384) and above its floor (y 120, row 200).
    EXPECT_GT(countIn(image, Region{"cup", 104, 100, 376, 194}, warm), 6000);
    // Nothing is left above the cup or outside it.
    for (const Region& empty : {Region{"sky", 0, 0, 480, 80}, Region{"left", 0, 80, 90, 320},
                                Region{"right", 390, 80, 480, 320}, Region{"below", 0, 210, 480, 320}})
        EXPECT_EQ(countIn(image, empty, warm), 0) << empty.what;
}

// The cup is drawn in its own sand colour from the first frames, before the debug drawing (from frame 100) draws
// over it: script colours are bytes, 0 to 255.
TEST(PhysicsToyGame, TheCupIsDrawnBeforeTheDebugDrawing) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/physics-toy";
    const std::string out = testkit::makeGameFolder("physics-toy-cup", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 30 --seed 7 --size 480x320 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    auto sand = [](const uint8_t* p) {
        return std::abs(p[0] - 230) < 12 && std::abs(p[1] - 204) < 12 && std::abs(p[2] - 128) < 12;
    };
    // The floor (y 120, row 200) between the walls, and the walls (x 96 and 384) up to the cup's height.
    EXPECT_GT(countIn(image, Region{"floor", 110, 194, 370, 206}, sand), 1500);
    EXPECT_GT(countIn(image, Region{"left wall", 90, 100, 102, 194}, sand), 500);
    EXPECT_GT(countIn(image, Region{"right wall", 378, 100, 390, 194}, sand), 500);
}

} // namespace
