// The settings sample (samples/settings) in the player, headless with a fixed step: its autopilot touches
// the switch, the slider, the stepper, a row of the score table and the reset button; the script callbacks
// log what they heard, the table reuses its rows, and the last frame matches its golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/FrameFill.h"
#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace fs = std::filesystem;

namespace controls_sample_test {

// What the autopilot's touches make the controls log, whatever the frame size.
const char* const kAutopilotLog = "settings: music off\n"
                                  "settings: volume 81\n"
                                  "settings: difficulty 3\n"
                                  "settings: difficulty 4\n"
                                  "settings: row 15 touched\n"
                                  "settings: reset pressed\n"
                                  "settings: reset released\n"
                                  "settings: difficulty 2\n"
                                  "settings: volume 50\n"
                                  "settings: rows made 10 for 40 scores\n";

TEST(ControlsSample, TheSettingsScreenAnswersItsAutopilot) {
    const fs::path sample = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "settings";
    const fs::path shot = fs::path(testkit::testOutputDir()) / "settings-sample.png";
    fs::remove(shot);
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, sample.string(),
        "--frames 100 --fixed-step 0.0166666667 --size 480x320 --screenshot '" + shot.string() + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "settings: "), kAutopilotLog) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot.string(), image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("settings_sample_480x320", image, 2, 0.003));
}

// The screen keeps its 480-wide layout and sits in the middle of a taller frame: the autopilot's touches still
// land on the controls, and the Reset button is where the layout puts it, scaled to the frame's width.
TEST(ControlsSample, TheScreenFillsTheWidthAndCentresInTheFrame) {
    const fs::path sample = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "settings";
    for (const testkit::FrameSize& c : testkit::defaultAndFourByThree()) {
        SCOPED_TRACE(c.name);
        testkit::RgbaImage image;
        testkit::PlayerRun run;
        ASSERT_TRUE(testkit::playInFrame(TALVIK_PLAYER, sample.string(), "--frames 100 --fixed-step 0.0166666667", c,
                                         testkit::testOutputDir() + "/settings-" + c.name + ".png", image, &run));
        EXPECT_EQ(testkit::linesWithPrefix(run.output, "settings: "), kAutopilotLog) << run.output;
        // The button's blue (its label aside): the box around it.
        int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * c.width + x) * 4];
                if (std::abs(p[0] - 60) > 6 || std::abs(p[1] - 120) > 6 || std::abs(p[2] - 220) > 6) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        ASSERT_GE(x1, 0) << "no Reset button";
        const double scale = c.width / 480.0;
        // At (360, 50) of the 320-high screen, which is centred: from the top, half the frame and 110 more.
        EXPECT_NEAR((x0 + x1) / 2.0, 360 * scale, 4);
        EXPECT_NEAR((y0 + y1) / 2.0, c.height / 2.0 + 110 * scale, 4);
    }
}

} // namespace controls_sample_test
