// A skeleton in the player, headless with a fixed step: an animation node plays "walk", mixes into a queued
// "jump", and its listeners log in order; its last frame against a golden.
#include <gtest/gtest.h>

#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace skeleton_game_test {

const char* const kAtlas = R"(
page.png
size: 32,16
format: RGBA8888
filter: Nearest,Nearest
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
head
  rotate: false
  xy: 16, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

// A body and a head on a neck; walking sways the neck, jumping lifts the root.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "neck", "parent": "root", "y": 16}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "head", "bone": "neck", "attachment": "head"}],
  "skins": {"default": {"body": {"body": {"y": 8, "width": 16, "height": 16}},
                        "head": {"head": {"y": 8, "width": 16, "height": 16}}}},
  "events": {"step": {"int": 1, "string": "foot"}},
  "animations": {
    "walk": {"bones": {"neck": {"translate": [{"time": 0, "x": 0}, {"time": 0.25, "x": 4}, {"time": 0.5, "x": 0}]}},
             "events": [{"time": 0.25, "name": "step", "int": 2}]},
    "jump": {"bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 0.3, "y": 24}]}}}}
})";

const char* const kGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var hero = new sp.SkeletonAnimation("res/hero.json", "res/hero.atlas");
hero.setPosition(48, 16);
hero.setMix("walk", "jump", 0.2);
hero.setStartListener(function (track) { log("game: start " + track + " " + this.getCurrent(track).animation.name); });
hero.setEndListener(function (track) { log("game: end " + track); });
hero.setCompleteListener(function (track, loops) {
    log("game: complete " + track + " " + hero.getCurrent(track).animation.name + " x" + loops);
});
hero.setEventListener(function (track, e) { log("game: event " + e.data.name + " " + e.intValue + " " + e.stringValue); });
hero.setAnimation(0, "walk", true);
var jump = hero.addAnimation(0, "jump", false, 0.6);
log("game: queued " + jump.animation.name + " after " + jump.delay);
scene.addChild(hero);
scene.update = function () {
    if (director.getTotalFrames() === 59) {
        var root = hero.findBone("root");
        log("game: root y " + root.y.toFixed(1) + ", neck x " + hero.findBone("neck").x.toFixed(1));
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(SkeletonGame, WalksMixesIntoAJumpAndLogsItsListeners) {
    const std::string game = testkit::makeGameFolder(
        "skeleton-game", {{"main.js", kGameMain}, {"res/hero.atlas", kAtlas}, {"res/hero.json", kSkeleton}});
    // The page: an orange body on the left, a blue head on the right.
    testkit::RgbaImage page;
    page.width = 32;
    page.height = 16;
    page.pixels.resize(32 * 16 * 4);
    for (int i = 0; i < 32 * 16; ++i) {
        const bool head = i % 32 >= 16;
        const uint8_t pixel[4] = {uint8_t(head ? 40 : 240), uint8_t(head ? 80 : 140), uint8_t(head ? 230 : 20), 255};
        std::copy(pixel, pixel + 4, page.pixels.begin() + i * 4);
    }
    ASSERT_TRUE(testkit::writePng(game + "/res/page.png", page));
    const std::string shot = game + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game,
                                                "--frames 60 --fixed-step 0.0166666667 --size 96x96 --screenshot '" +
                                                    shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "),
              "game: start 0 walk\n"
              "game: queued jump after 0.6000000238418579\n"
              "game: event step 2 foot\n"
              "game: complete 0 walk x1\n"
              "game: end 0\n"
              "game: start 0 jump\n"
              "game: complete 0 jump x1\n"
              // A finished jump with nothing queued leaves its track: the pose stays where it ended.
              "game: end 0\n"
              "game: root y 24.0, neck x 2.9\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("skeleton_game_96x96", image, 2, 0.0));
}

} // namespace skeleton_game_test
