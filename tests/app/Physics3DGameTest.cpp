// 3D physics and navigation from a game's main.js in the player: a scene made with physics, a box body on
// a node and a physics sprite falling onto a height field, a collision callback and rays; a nav mesh set
// on the scene and an agent walking to a point under its callback.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace physics3d_game_test {

std::string fixture(const std::string& name) {
    std::ifstream in(testkit::fixturePath(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = new zq.Scene();
scene.initWithPhysics();
var world = scene.getPhysics3DWorld();
world.setGravity({x: 0, y: -10, z: 0});
function at(x, y, z) { return [1,0,0,0, 0,1,0,0, 0,0,1,0, x,y,z,1]; }

// A flat 9 x 9 height field at y 0 (its middle between the lowest and highest height sits at the origin).
var heights = [];
for (var i = 0; i < 81; i++) heights.push(0);
var field = jsb.Physics3DShape.createHeightfield(9, 9, heights, 1, -1, 1, true, false);
var ground = jsb.Physics3DRigidBody.create({mass: 0, shape: field});
world.addPhysics3DObject(ground);

// A box body carried by a node through a component, and a physics sprite of the cube model.
var crate = jsb.Physics3DRigidBody.create({mass: 1, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}),
                                            originalTransform: at(-2, 3, 0), disableSleep: true});
var crateNode = new zq.Node();
var component = jsb.Physics3DComponent.create(crate);
component.setSyncFlag(2);
crateNode.addComponent(component);
scene.addChild(crateNode);
var sprite = jsb.PhysicsSprite3D.create("res/cube.z3b", {mass: 1, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}),
                                                         originalTransform: at(2, 4, 0), disableSleep: true});
sprite.setSyncFlag(2);
scene.addChild(sprite);

var contacts = 0;
sprite.getPhysicsObj().setCollisionCallback(function (info) {
    if (contacts++ === 0)
        log("game: contact " + (info.objA === ground || info.objB === ground) + " " + (this === scene));
}, scene);

// The nav mesh and an agent walking across the floor.
var mesh = jsb.NavMesh.create("res/floor_pillar.bin", "res/floor_pillar.gset");
scene.setNavMesh(mesh);
var walker = new zq.Node();
walker.setPosition3D({x: -3, y: 0, z: -8});
var agent = jsb.NavMeshAgent.create({radius: 0.5, height: 2, maxAcceleration: 40, maxSpeed: 6, collisionQueryRange: 6,
                                     pathOptimizationRange: 15, separationWeight: 2, updateFlags: 27,
                                     obstacleAvoidanceType: 3, queryFilterType: 0});
walker.addComponent(agent);
scene.addChild(walker);
var moves = 0;
agent.move({x: 3, y: 0, z: -8}, function (a, time) {
    if (moves++ === 0) log("game: agent callback " + (a === agent) + " " + (this === agent));
});

scene.scheduleOnce(function () {
    log("game: crate y " + crateNode.getPosition3D().y.toFixed(1) + ", sprite y " + sprite.getPosition3D().y.toFixed(1));
    var hit = world.rayCast({x: 2, y: 10, z: 0}, {x: 2, y: -10, z: 0});
    log("game: ray " + (hit && hit.hitObj === sprite.getPhysicsObj()) + " at " + hit.hitPosition.y.toFixed(1)
        + ", miss " + world.rayCast({x: 30, y: 10, z: 30}, {x: 30, y: -10, z: 30}));
    var p = walker.getPosition3D();
    log("game: walker near " + (Math.hypot(p.x - 3, p.z + 8) < 0.75) + ", mesh " + (scene.getNavMesh() === mesh));
}, 1.8);
director.runWithScene(scene);
)JS";

TEST(Physics3DGame, BodiesFallOntoAHeightFieldAndAnAgentWalksTheNavMesh) {
    const std::string game =
        testkit::makeGameFolder("physics3d-game", {{"main.js", kGameMain},
                                                   {"res/cube.z3b", fixture("models/cube_v07.z3b")},
                                                   {"res/cube.png", fixture("models/cube.png")},
                                                   {"res/floor_pillar.bin", fixture("navmesh/floor_pillar.bin")},
                                                   {"res/floor_pillar.gset", fixture("navmesh/floor_pillar.gset")}});
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 120 --fixed-step 0.0166666667 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "), "game: agent callback true true\n"
                                                              "game: contact true true\n"
                                                              "game: crate y 0.5, sprite y 0.5\n"
                                                              "game: ray true at 1.0, miss false\n"
                                                              "game: walker near true, mesh true\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

} // namespace physics3d_game_test
