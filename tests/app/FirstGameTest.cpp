// The README's first game, as the README prints it: the same text as samples/first-game/main.js, and it plays
// headless to the click it makes itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"

namespace {

// The first indented block after the heading, with its four spaces taken off (blank lines kept).
std::string indentedBlockAfter(const std::string& text, const std::string& heading) {
    std::istringstream lines(text.substr(text.find(heading) == std::string::npos ? text.size() : text.find(heading)));
    std::string line, block;
    bool inside = false;
    while (std::getline(lines, line)) {
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented) {
            inside = true;
            block += line.substr(4) + "\n";
        } else if (inside && !line.empty()) {
            break;
        } else if (inside) {
            block += "\n";
        }
    }
    while (block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0) block.pop_back();
    return block;
}

TEST(FirstGame, TheReadmesGameIsTheSampleAndItPlays) {
    const std::string root = std::string(TALVIK_FIXTURES_DIR) + "/../..";
    const std::string readme = testkit::fileBytes(root + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::string shown = indentedBlockAfter(readme, "## Your first game");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, testkit::fileBytes(root + "/samples/first-game/main.js"));

    const std::string out = testkit::makeGameFolder("first-game", {});
    const std::string shot = out + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, root + "/samples/first-game",
                                                "--frames 60 --size 320x480 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "first game: "), "first game: Tapped 1 time\n") << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;

    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    // The bunny, white, above the middle; the button's blue below the label.
    auto white = [](const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
    auto blue = [](const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 60; };
    EXPECT_GT(testkit::countIn(image, testkit::Region{"bunny", 100, 120, 220, 250}, white), 1000);
    EXPECT_GT(testkit::countIn(image, testkit::Region{"button", 100, 330, 220, 390}, blue), 1500);
}

} // namespace
