// A game splits its scene into rows that slide apart on the way to the next scene, in the player.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

const char* const kSplitGameMain = R"JS(
var director = zq.Director.getInstance();
function stripedScene(back, stripe) {
    var s = zq.Scene.create();
    s.addChild(zq.LayerColor.create(back));
    for (var i = 0; i < 4; i++) {
        var bar = zq.LayerColor.create(stripe, 6, 64);
        bar.setPosition(4 + 16 * i, 0);
        s.addChild(bar);
    }
    return s;
}
var red = stripedScene({r: 200, g: 40, b: 40, a: 255}, {r: 255, g: 255, b: 255, a: 255});
var blue = stripedScene({r: 40, g: 60, b: 220, a: 255}, {r: 20, g: 200, b: 90, a: 255});
red.onEnterTransitionDidFinish = function () {
    zq.Node.prototype.onEnterTransitionDidFinish.call(this);
    var split = zq.TransitionSplitRows.create(1, blue);
    log("split: " + split.action()._className + " over " + split.action().getDuration());
    director.replaceScene(split);
};
blue.onEnterTransitionDidFinish = function () {
    zq.Node.prototype.onEnterTransitionDidFinish.call(this);
    log("split: blue shown");
};
director.runWithScene(red);
)JS";

// Frame 21 is 0.3 s into the split: eased, the three rows of the red scene have slid a few pixels apart.
TEST(TileTransitionGame, ASplitPartWayThroughShowsItsRowsApart) {
    const std::string game = testkit::makeGameFolder("split-game", {{"main.js", kSplitGameMain}});
    const std::string file = game + "/frame21.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 21 --fixed-step 0.0166666667 --size 64x64 --screenshot '" + file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_TRUE(run.contains("split: SplitRows over 0.5")) << run.output;
    EXPECT_FALSE(run.contains("split: blue shown")) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(file, image)) << file;
    EXPECT_TRUE(testkit::matchesGoldenImage("transition_split_rows_frame21_64", image, 2, 0.0));
}

} // namespace
