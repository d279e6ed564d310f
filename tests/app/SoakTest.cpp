// Long offscreen runs in the player: every frame ends (the driver never falls behind), so the resident
// memory stays flat once the game has settled and no frame stalls far beyond the others. The short form
// of the soak (20,000 frames on a tiny view); bench/run plays the long one, 200,000 frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "kit/PlayerRun.h"

namespace {

struct SoakCase {
    const char* name;
    const char* game; // a folder under samples/, or null for an empty scene
};

class Soak : public testing::TestWithParam<SoakCase> {};

TEST_P(Soak, MemoryStaysFlatAndNoFrameStalls) {
    const SoakCase& c = GetParam();
    const std::string game =
        c.game ? std::string(TALVIK_FIXTURES_DIR) + "/../../samples/" + c.game
               : testkit::makeGameFolder("soak-empty",
                                         {{"main.js", "zq.Director.getInstance().runWithScene(new zq.Scene());\n"}});

    // Under the address sanitizer, freed blocks wait in a quarantine that grows the resident memory for
    // hundreds of megabytes: the player gets none.
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer = given ? given : "";
    const std::string options = sanitizer + ":quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 20000 --fixed-step 0.0166666667 --size 8x8 --stats", 600);
    if (given)
        setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);

    std::smatch frames;
    const std::string stats = testkit::linesWithPrefix(run.output, "talvik-player: stats: ");
    ASSERT_TRUE(std::regex_search(stats, frames,
                                  std::regex("median ([0-9.]+) ms, 95th percentile [0-9.]+ ms, "
                                             "slowest ([0-9.]+) ms")))
        << stats;
    std::smatch memory;
    const std::string memoryLine = testkit::linesWithPrefix(run.output, "talvik-player: memory: ");
    ASSERT_TRUE(std::regex_match(memoryLine, memory,
                                 std::regex("talvik-player: memory: resident ([0-9]+) KB after 2000 frames, "
                                            "([0-9]+) KB after 20000\n")))
        << memoryLine;

    const double median = std::stod(frames[1]);
    const double slowest = std::stod(frames[2]);
    const long settled = std::stol(memory[1]);
    const long atTheEnd = std::stol(memory[2]);
    // Frames the driver had not finished, or memory it keeps for every frame, grow by a hundred bytes and
    // more a frame (about 10 MB over these 18,000 frames); a driver that fell behind stalls one frame for
    // seconds. The script engine takes its heap a megabyte at a time, so a run may end a chunk or two above
    // where it settled without growing, and three or four on a loaded core, where its collections come
    // later (3.1 MB seen).
    EXPECT_GT(settled, 0);
    EXPECT_LE(atTheEnd - settled, 5 * 1024) << memoryLine;
    // The anonymous part, which bench/run's soak counts: what the process wrote, without its files' pages
    // (the libraries' code is resident too, so it is less than the whole).
    std::smatch anonymous;
    const std::string anonymousLine = testkit::linesWithPrefix(run.output, "talvik-player: anonymous memory: ");
    ASSERT_TRUE(std::regex_match(anonymousLine, anonymous,
                                 std::regex("talvik-player: anonymous memory: resident ([0-9]+) KB after 2000 "
                                            "frames, ([0-9]+) KB after 20000\n")))
        << anonymousLine;
    const long anonymousSettled = std::stol(anonymous[1]);
    EXPECT_GT(anonymousSettled, 0);
    EXPECT_LT(anonymousSettled, settled) << memoryLine << anonymousLine;
    EXPECT_LE(std::stol(anonymous[2]) - anonymousSettled, 5 * 1024) << anonymousLine;
    EXPECT_LT(slowest, 1000.0 + 100.0 * median) << stats;
}

INSTANTIATE_TEST_SUITE_P(Games, Soak, testing::Values(SoakCase{"EmptyScene", nullptr}, SoakCase{"Demo", "demo"}),
                         [](const testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.name); });

} // namespace
