// The particle showcase sample in the player: two particle-script systems made from the game's main.js,
// started, paused, resumed, stopped until drained and started again, as its log lines tell; the last frame
// read back shows the fountain's blue-white drops and the fire's orange flames where they were placed.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"

namespace {

using testkit::countIn;
using testkit::Region;

TEST(ParticleShowcaseGame, SystemsFromScriptsStartPauseResumeStopAndDraw) {
    const std::string game = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/particles";
    const std::string out = testkit::makeGameFolder("particle-showcase", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game,
        "--frames 300 --fixed-step 0.0166666667 --seed 7 --size 480x320 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The fountain's particles live a fixed time at a fixed rate, so its counts are exact; the fire's vary.
    std::string lines = testkit::linesWithPrefix(run.output, "showcase: ");
    lines = std::regex_replace(lines, std::regex("fire ([0-9])/[1-9][0-9]*"), "fire $1/some");
    EXPECT_EQ(lines, "showcase: started fountain 1/0, fire 1/0\n"
                     "showcase: running fountain 1/160, fire 1/some\n"
                     "showcase: fire paused fountain 1/240, fire 2/some\n"
                     "showcase: fire resumed fountain 1/256, fire 1/some\n"
                     "showcase: fountain stopped fountain 0/256, fire 1/some\n"
                     "showcase: fountain drained fountain 0/0, fire 1/some\n"
                     "showcase: fountain started fountain 1/0, fire 1/some\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;

    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 320);
    auto blueish = [](const uint8_t* p) { return p[2] > 60 && p[2] >= p[0]; };
    auto orange = [](const uint8_t* p) { return p[0] > 120 && p[0] > p[2] + 60; };
    auto lit = [](const uint8_t* p) { return p[0] > 8 || p[1] > 8 || p[2] > 8; };
    // The fountain rises from (144, 64) and started again 30 frames ago; the fire sits at (336, 64).
    const Region jet{"jet", 104, 160, 184, 256};
    const Region flames{"flames", 296, 190, 376, 256};
    EXPECT_GT(countIn(image, jet, blueish), 40);
    EXPECT_EQ(countIn(image, jet, orange), 0);
    EXPECT_GT(countIn(image, flames, orange), 400);
    EXPECT_EQ(countIn(image, flames, blueish), 0);
    // Nothing between them, nor in the top corners.
    for (const Region& dark :
         {Region{"gap", 200, 200, 280, 320}, Region{"top left", 0, 0, 60, 60}, Region{"top right", 420, 0, 480, 60}})
        EXPECT_EQ(countIn(image, dark, lit), 0) << dark.what;
}

} // namespace
