// 3D models from a game's main.js in the player: a skinned strip from a binary bundle under a directional
// light, a cube hung on one of its bones through an attachment node, and a two-part model created
// asynchronously whose callback places it; the last frame against a golden.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace model_game_test {

std::string fixture(const std::string& name) {
    std::ifstream in(testkit::fixturePath("models/" + name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
scene.addChild(zq.DirectionLight.create({x: 0, y: 0, z: -1}, {r: 255, g: 255, b: 255}));
scene.addChild(zq.AmbientLight.create({r: 60, g: 60, b: 60}));

// The strip lies from x 0 to 2 in its own space; its tip bone sits at x 1.
var strip = jsb.Sprite3D.create("res/strip.z3b");
strip.setPosition3D({x: 8, y: 52, z: 0});
strip.setScale(36);
scene.addChild(strip);
var tip = strip.getAttachNode("bone_tip");
var marker = jsb.Sprite3D.create("res/cube.z3b", "res/red.png");
marker.setScale(0.3);
marker.setPosition3D({x: 0, y: 0.25, z: 0.2});
tip.addChild(marker);
log("game: strip " + strip.getMeshCount() + " mesh, " + strip.getSkeleton().getBoneCount() + " bones, tip under "
    + (tip.getParent() === strip ? "strip" : "?") + ", marker under " + (marker.getParent() === tip ? "tip" : "?"));

var returned = false;
jsb.Sprite3D.createAsync("res/pair.z3b", function (sprite, data) {
    log("game: async " + data.name + " " + sprite.getMeshCount() + " meshes, after the call returned "
        + returned + ", this " + (this === scene));
    sprite.setPosition3D({x: 48, y: 22, z: 0});
    sprite.setScale(16);
    this.addChild(sprite);
    // Drawn for a few frames, then the picture is taken.
    this.scheduleOnce(function () { close(); }, 0.1);
}, scene, {name: "pair"});
returned = true;
director.runWithScene(scene);
)JS";

TEST(ModelGame, ASkinnedStripWithAnAttachedCubeAndAnAsynchronousModel) {
    const std::string game = testkit::makeGameFolder("model-game", {{"main.js", kGameMain},
                                                                    {"res/strip.z3b", fixture("strip_v07.z3b")},
                                                                    {"res/strip.png", fixture("strip.png")},
                                                                    {"res/cube.z3b", fixture("cube_v07.z3b")},
                                                                    {"res/cube.png", fixture("cube.png")},
                                                                    {"res/red.png", fixture("red.png")},
                                                                    {"res/pair.z3b", fixture("pair_v07.z3b")},
                                                                    {"res/blue.png", fixture("blue.png")}});
    const std::string shot = game + "/frame.png";
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game,
                           std::string(testkit::kFramesUntilTheGameCloses) +
                               " --fixed-step 0.0166666667 --size 96x96 --screenshot '" + shot + "'",
                           120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "),
              "game: strip 1 mesh, 2 bones, tip under strip, marker under tip\n"
              "game: async pair 2 meshes, after the call returned true, this true\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("model_game_96x96", image, 2, 0.002));
}

} // namespace model_game_test
