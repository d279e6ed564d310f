// A whole game in the player, headless with a fixed step and a seeded generator: a TMX map read from the game
// folder inside a parallax node, tiles read and edited by scripts, and a particle preset placed at the map's
// spawn object; the lines it prints and its last frame against a golden.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace {

// 3 x 3 tiles of 32 over the demo sheet (ship, star, rock, gem); GID 4 flipped horizontally in the middle.
const char* const kMapTmx = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="3" height="3" tilewidth="32" tileheight="32">
 <properties><property name="title" value="moon base"/></properties>
 <tileset firstgid="1" name="sheet" tilewidth="32" tileheight="32">
  <image source="sheet.png" width="64" height="64"/>
  <tile id="2"><properties><property name="solid" value="true"/></properties></tile>
 </tileset>
 <layer name="ground" width="3" height="3">
  <data encoding="csv">
3,2,3,
2,2147483652,2,
3,2,3
</data>
 </layer>
 <objectgroup name="marks">
  <object name="spawn" x="64" y="32"/>
 </objectgroup>
</map>
)XML";

const char* const kGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var map = zq.TMXTiledMap.create("res/map.tmx");
var ground = map.getLayer("ground");
log("game: map " + JSON.stringify(map.getMapSize()) + " " + map.getProperty("title") + ", layers " +
    map.getLayerNum() + ", solid " + map.getPropertiesForGID(3).solid);
log("game: tiles " + Array.prototype.join.call(ground.getTiles(), " "));
log("game: centre gid " + ground.getTileGIDAt({ x: 1, y: 1 }) + " flags " + ground.getTileFlagsAt({ x: 1, y: 1 }) +
    ", outside " + ground.getTileGIDAt({ x: 3, y: 0 }));

// The map scrolls at half the parallax node's speed.
var parallax = zq.ParallaxNode.create();
parallax.addChild(map, 0, { x: 0.5, y: 0 }, { x: 0, y: 0 });
scene.addChild(parallax);

var spawn = map.getObjectGroup("marks").getObject("spawn");
var sun = zq.ParticleSun.createWithTotalParticles(60);
// Object positions arrive in node space (y up).
sun.setPosition(spawn.x, spawn.y);
sun.setStartSize(12);
sun.setEndSize(4);
scene.addChild(sun, 1);
log("game: sun " + sun._className + " " + sun.getTotalParticles() + " at " + JSON.stringify(sun.getPosition()));

scene.update = function () {
    var frame = director.getTotalFrames();
    parallax.setPositionX(-frame * 0.5);
    if (frame === 30) {
        // The top-left tile becomes a gem; the rock at the bottom-right goes.
        ground.setTileGID(4, { x: 0, y: 0 });
        ground.setTileGID(0, { x: 2, y: 2 });
        log("game: edited " + ground.getTileGIDAt({ x: 0, y: 0 }) + " " + ground.getTileAt({ x: 2, y: 2 }));
    }
    if (frame === 59) {
        log("game: end map x " + map.getPositionX().toFixed(2) + ", particles " + (sun.getParticleCount() > 0) +
            ", active " + sun.isActive());
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TileMapParticleGame, PlaysTheMapTilesAndSeededParticles) {
    const std::string sheet = readFileBytes(std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo/res/sheet.png");
    ASSERT_FALSE(sheet.empty());
    const std::string game = testkit::makeGameFolder(
        "tile-map-particle-game", {{"main.js", kGameMain}, {"res/map.tmx", kMapTmx}, {"res/sheet.png", sheet}});
    const std::string shot = game + "/frame.png";
    testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, "--frames 60 --fixed-step 0.0166666667 --seed 7 --size 96x96 --screenshot '" + shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "),
              "game: map {\"width\":3,\"height\":3} moon base, layers 1, solid true\n"
              "game: tiles 3 2 3 2 2147483652 2 3 2 3\n"
              "game: centre gid 4 flags 2147483648, outside 0\n"
              "game: sun ParticleSun 60 at {\"x\":64,\"y\":64}\n"
              "game: edited 4 null\n"
              "game: end map x 14.50, particles true, active true\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("tile_map_particle_game_96x96", image, 2, 0.0));
}

} // namespace
