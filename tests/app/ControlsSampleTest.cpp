// The settings sample (samples/settings) in the player, headless with a fixed step: its autopilot touches
// the switch, the slider, the stepper, a row of the score table and the reset button; the script callbacks
// log what they heard, the table reuses its rows, and the last frame matches its golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace fs = std::filesystem;

namespace controls_sample_test {

TEST(ControlsSample, TheSettingsScreenAnswersItsAutopilot) {
    const fs::path sample = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "settings";
    const fs::path shot = fs::path(testkit::testOutputDir()) / "settings-sample.png";
    fs::remove(shot);
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, sample.string(),
        "--frames 100 --fixed-step 0.0166666667 --size 480x320 --screenshot '" + shot.string() + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "settings: "), "settings: music off\n"
                                                                  "settings: volume 81\n"
                                                                  "settings: difficulty 3\n"
                                                                  "settings: difficulty 4\n"
                                                                  "settings: row 15 touched\n"
                                                                  "settings: reset pressed\n"
                                                                  "settings: reset released\n"
                                                                  "settings: difficulty 2\n"
                                                                  "settings: volume 50\n"
                                                                  "settings: rows made 10 for 40 scores\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot.string(), image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("settings_sample_480x320", image, 2, 0.003));
}

} // namespace controls_sample_test
