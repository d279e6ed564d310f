// A game fades from one scene to another through a colour in the player; the fixed step puts the last
// frame at the start, the middle and the end of the one-second fade.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

const char* const kFadeGameMain = R"JS(
var director = zq.Director.getInstance();
function colourScene(back, front) {
    var s = zq.Scene.create();
    s.addChild(zq.LayerColor.create(back));
    var square = zq.LayerColor.create(front, 12, 12);
    square.setPosition(4, 4);
    s.addChild(square);
    return s;
}
var red = colourScene({r: 200, g: 40, b: 40, a: 255}, {r: 255, g: 255, b: 255, a: 255});
var blue = colourScene({r: 40, g: 60, b: 220, a: 255}, {r: 20, g: 200, b: 90, a: 255});
red.onEnterTransitionDidFinish = function () {
    zq.Node.prototype.onEnterTransitionDidFinish.call(this);
    director.replaceScene(zq.TransitionFade.create(1, blue, {r: 250, g: 200, b: 0}));
};
blue.onEnterTransitionDidFinish = function () {
    zq.Node.prototype.onEnterTransitionDidFinish.call(this);
    log("fade: blue shown at frame " + director.getTotalFrames());
};
director.runWithScene(red);
)JS";

TEST(TransitionGame, FadeThroughAColourAtItsStartMiddleAndEnd) {
    const std::string game = testkit::makeGameFolder("fade-game", {{"main.js", kFadeGameMain}});
    // The fade starts on frame 2: frame 3 shows no colour yet, frame 33 (0.5 s) all colour; one second in, the
    // new scene has taken over.
    const struct {
        int frames;
        const char* golden;
        bool shown;
    } shots[] = {{3, "transition_fade_0s_48", false},
                 {33, "transition_fade_half_48", false},
                 {65, "transition_fade_1s_48", true}};
    for (const auto& shot : shots) {
        const std::string file = game + "/frame" + std::to_string(shot.frames) + ".png";
        testkit::PlayerRun run =
            testkit::runPlayer(TALVIK_PLAYER, game,
                               "--frames " + std::to_string(shot.frames) +
                                   " --fixed-step 0.0166666667 --size 48x48 --screenshot '" + file + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        EXPECT_EQ(run.contains("fade: blue shown at frame "), shot.shown) << run.output;
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::readPng(file, image)) << file;
        EXPECT_TRUE(testkit::matchesGoldenImage(shot.golden, image, 2, 0.0)) << shot.frames;
    }
}

} // namespace
