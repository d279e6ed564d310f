// A 3D scene from a game's main.js in the player: a terrain from a plain description, a sky box from six
// faces, and the skinned strip playing its animation while it crosses the terrain at the terrain's height,
// seen by a perspective camera; the last frame against a golden.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace terrain_game_test {

std::string fixture(const std::string& name) {
    std::ifstream in(testkit::fixturePath(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var USER1 = 2;

var camera = zq.Camera.createPerspective(60, 1, 0.5, 500);
camera.setCameraFlag(USER1);
camera.setDepth(1);
camera.setPosition3D({x: 0, y: 9, z: 14});
camera.lookAt({x: 0, y: 0, z: 0});
scene.addChild(camera);
scene.addChild(zq.DirectionLight.create({x: -0.3, y: -1, z: -0.4}, {r: 255, g: 255, b: 255}));
scene.addChild(zq.AmbientLight.create({r: 90, g: 90, b: 90}));

var sky = jsb.Skybox.create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png",
                            "res/sky_pz.png", "res/sky_nz.png");
sky.setCameraMask(USER1);
scene.addChild(sky);

// 65 samples a side, 0.25 apart: 16 units across, heights from -2 to 2.
var ground = jsb.Terrain.create({heightMap: "res/hill_65_grey.png", alphaMap: "", chunkSize: {width: 16, height: 16},
                                 mapHeight: 4, mapScale: 0.25, detailMap: [{file: "res/detail_green.png", size: 4}]});
ground.setCameraMask(USER1);
ground.setLightDir({x: -0.3, y: -1, z: -0.4});
scene.addChild(ground);
var size = ground.getTerrainSize();
log("game: terrain " + size.width + "x" + size.height + ", heights " + ground.getMinHeight().toFixed(2) + " to "
    + ground.getMaxHeight().toFixed(2) + ", centre " + ground.getHeight(0, 0).toFixed(2) + ", "
    + ground.getHeightData().length + " samples");

var walker = jsb.Sprite3D.create("res/strip.z3b");
walker.setScale(1.5);
walker.setCameraMask(USER1);
scene.addChild(walker);
var bend = jsb.Animation3D.create("res/strip.z3b", "bend");
var play = jsb.Animate3D.create(bend);
walker.runAction(zq.RepeatForever.create(play));
var box = walker.getAABB();
log("game: animation " + bend.getDuration() + " s, " + jsb.Bundle3D.getTrianglesList("res/strip.z3b").length
    + " triangle points, box " + box.min.x.toFixed(1) + ".." + box.max.x.toFixed(1));

// The strip walks from x -6 to x 2 along z 1, on the ground.
var x = -6, frames = 0;
scene.update = function (dt) {
    x = Math.min(2, x + 4 * dt);
    var y = ground.getHeight(x, 1);
    walker.setPosition3D({x: x, y: y, z: 1});
    if (++frames % 30 === 0)
        log("game: at x " + x.toFixed(2) + " height " + y.toFixed(2) + " on the ground "
            + (Math.abs(walker.getPosition3D().y - ground.getHeight(x, 1)) < 1e-4));
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(TerrainGame, ATerrainASkyAndAnAnimatedModelFollowingTheGround) {
    const std::string game =
        testkit::makeGameFolder("terrain-game", {{"main.js", kGameMain},
                                                 {"res/hill_65_grey.png", fixture("terrain/hill_65_grey.png")},
                                                 {"res/detail_green.png", fixture("terrain/detail_green.png")},
                                                 {"res/sky_px.png", fixture("terrain/sky_px.png")},
                                                 {"res/sky_nx.png", fixture("terrain/sky_nx.png")},
                                                 {"res/sky_py.png", fixture("terrain/sky_py.png")},
                                                 {"res/sky_ny.png", fixture("terrain/sky_ny.png")},
                                                 {"res/sky_pz.png", fixture("terrain/sky_pz.png")},
                                                 {"res/sky_nz.png", fixture("terrain/sky_nz.png")},
                                                 {"res/strip.z3b", fixture("models/strip_v07.z3b")},
                                                 {"res/strip.png", fixture("models/strip.png")}});
    const std::string shot = game + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 64 --fixed-step 0.0166666667 --size 96x96 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "),
              "game: terrain 65x65, heights -2.00 to 2.00, centre 2.00, 4225 samples\n"
              "game: animation 1 s, 12 triangle points, box 0.0..3.0\n"
              "game: at x -4.00 height -0.10 on the ground true\n"
              "game: at x -2.00 height 1.28 on the ground true\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("terrain_game_96x96", image, 2, 0.002));
}

} // namespace terrain_game_test
