// The particle showcase sample in the player: two particle-script systems made from the game's main.js,
// started, paused, resumed, stopped until drained and started again, as its log lines tell; the last frame
// read back shows the fountain's blue-white drops and the fire's orange flames where they were placed, and
// above them the firework's red sparks (placed where its shell died), the comet's green ribbon trail and the
// purple beam.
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
    lines = std::regex_replace(lines, std::regex("shell [0-9]+, "), "shell some, ");
    EXPECT_EQ(lines, "showcase: started fountain 1/0, fire 1/0\n"
                     "showcase: running fountain 1/160, fire 1/some\n"
                     "showcase: fire paused fountain 1/240, fire 2/some\n"
                     "showcase: fire resumed fountain 1/256, fire 1/some\n"
                     "showcase: fountain stopped fountain 0/256, fire 1/some\n"
                     "showcase: effects shell some, sparks placed, trail 3, beam 1\n"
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
    // Sparks where the firework's shell died at the top, the comet's trail on the left, the beam on the right.
    auto red = [](const uint8_t* p) { return p[0] > 100 && p[1] < p[0] / 2 && p[2] < p[0] / 2; };
    auto green = [](const uint8_t* p) { return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60; };
    auto purple = [](const uint8_t* p) { return p[0] > 100 && p[2] > 150 && p[1] + 60 < p[2]; };
    const Region sparks{"sparks", 190, 20, 290, 120};
    const Region comet{"comet", 30, 100, 160, 160};
    const Region bolt{"beam", 300, 120, 450, 180};
    EXPECT_GT(countIn(image, sparks, red), 20);
    EXPECT_EQ(countIn(image, sparks, green), 0);
    EXPECT_GT(countIn(image, comet, green), 150);
    EXPECT_EQ(countIn(image, comet, red), 0);
    EXPECT_GT(countIn(image, bolt, purple), 30);
    EXPECT_EQ(countIn(image, bolt, green), 0);
    // Nothing between them, nor in the top corners.
    for (const Region& dark :
         {Region{"gap", 200, 200, 280, 320}, Region{"top left", 0, 0, 60, 60}, Region{"top right", 420, 0, 480, 60}})
        EXPECT_EQ(countIn(image, dark, lit), 0) << dark.what;
}

} // namespace
