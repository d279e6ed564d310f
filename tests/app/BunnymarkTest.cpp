// The bunnymark sample in the player with --stats: its settings file read (or its defaults), the sprites
// kept inside the view, and the stats line (its shape and the one draw call all bunnies share; not speed).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "kit/PlayerRun.h"

namespace {

std::string sampleFile(const std::string& relative) {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/../../samples/bunnymark/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct BunnymarkCase {
    const char* name;
    const char* settings; // null: no settings file
    const char* startLine;
    const char* insideLine;
};

class Bunnymark : public testing::TestWithParam<BunnymarkCase> {};

TEST_P(Bunnymark, PlaysItsSpritesAndPrintsTheStats) {
    const BunnymarkCase& c = GetParam();
    std::map<std::string, std::string> files = {{"main.js", sampleFile("main.js")},
                                                {"res/bunny.png", sampleFile("res/bunny.png")}};
    ASSERT_FALSE(files["main.js"].empty());
    ASSERT_FALSE(files["res/bunny.png"].empty());
    if (c.settings) files["bunnymark.json"] = c.settings;
    const std::string game = testkit::makeGameFolder(std::string("bunnymark-") + c.name, files);

    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 40 --stats --size 96x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "bunnymark: "),
              std::string(c.startLine) + "\n" + c.insideLine + "\n");

    // 40 frames: a quarter is the warm-up; every bunny shares one texture, so one draw call a frame.
    const std::string stats = testkit::linesWithPrefix(run.output, "talvik-player: stats: ");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(stats, m,
                                 std::regex("talvik-player: stats: 30 frames after a warm-up of 10: median ([0-9.]+) "
                                            "ms, 95th percentile ([0-9.]+) ms, slowest ([0-9.]+) ms, 1\\.0 draw calls "
                                            "a frame\n")))
        << run.output;
    EXPECT_GT(std::stod(m[1]), 0.0);
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
    EXPECT_LE(std::stod(m[2]), std::stod(m[3]));
}

INSTANTIATE_TEST_SUITE_P(Settings, Bunnymark,
                         testing::Values(BunnymarkCase{"FromTheFile", "{ \"count\": 50, \"scale\": 0.5 }",
                                                       "bunnymark: 50 sprites at scale 0.5",
                                                       "bunnymark: frame 10, 50 of 50 inside the view"},
                                         BunnymarkCase{"Defaults", nullptr, "bunnymark: 1000 sprites at scale 1",
                                                       "bunnymark: frame 10, 1000 of 1000 inside the view"}),
                         [](const testing::TestParamInfo<BunnymarkCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlayerStats, WithoutTheFlagNoStatsLine) {
    const std::string game = testkit::makeGameFolder("stats-off", {{"main.js", "log('game: started');\n"}});
    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 5 --size 32x32", 60);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.contains("game: started\n")) << run.output;
    EXPECT_FALSE(run.contains("talvik-player: stats:")) << run.output;
}

// Start-up is timed up to the end of the first frame: the player marks it on the steady clock, which another
// process reads too, so the mark lies between the moments the run was started and had ended.
TEST(PlayerStats, TheFirstFrameEndIsMarkedOnTheSteadyClock) {
    const std::string game = testkit::makeGameFolder("first-frame-mark", {{"main.js", ""}});
    using Clock = std::chrono::steady_clock;
    const double started = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 1 --stats --size 32x32", 60);
    const double ended = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::smatch m;
    const std::string line = testkit::linesWithPrefix(run.output, "talvik-player: first frame ended at ");
    ASSERT_TRUE(std::regex_match(line, m,
                                 std::regex("talvik-player: first frame ended at ([0-9.]+) ms of the "
                                            "steady clock\n")))
        << run.output;
    EXPECT_GT(std::stod(m[1]), started);
    EXPECT_LT(std::stod(m[1]), ended);
}

} // namespace
