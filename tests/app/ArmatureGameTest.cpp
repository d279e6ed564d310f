// An armature in the player, headless at a fixed 1/60 s: a game's main.js registers the fixture writer's hero,
// plays "walk" and logs its movement events with their numbers and a bone's place at chosen frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace armature_game_test {

namespace fs = std::filesystem;

const char* const kMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var dm = zqs.ArmatureDataManager.getInstance();
dm.addArmatureFileInfo("hero_v15.json");
var hero = zqs.Armature.create("hero");
hero.setPosition(48, 40);
scene.addChild(hero);
var names = ["START", "COMPLETE", "LOOP_COMPLETE"];
var played = 0;
hero.getAnimation().setMovementEventCallFunc(function (armature, type, id) {
    log("hero: " + names[type] + " " + type + " " + id + " at " + played + (armature === hero ? "" : " (other)"));
});
hero.getAnimation().setFrameEventCallFunc(function (bone, name, origin, current) {
    log("hero: event " + name + " of " + bone.getName() + " " + origin + "/" + current + " at " + played);
});
hero.getAnimation().play("walk");
log("hero: " + Object.keys(hero.getBoneDic()).sort().join(",") + " playing " + hero.getAnimation().getCurrentMovementID());
scene.update = function () {
    played++;
    if (played === 6 || played === 11 || played === 30) {
        // The bone's place in the armature: the translation of its transform.
        var m = hero.getBone("head").getNodeToArmatureTransform();
        log("hero: head at " + played + " x " + m[12].toFixed(2) + " y " + m[13].toFixed(2));
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(ArmatureGame, MainJsPlaysAWalkWithItsEventsAndABonesPlace) {
    const fs::path game = fs::path(testkit::testOutputDir()) / "armature-game";
    fs::remove_all(game);
    fs::create_directories(game);
    const fs::path fixtures = fs::path(TALVIK_FIXTURES_DIR) / "armature";
    for (const char* file : {"hero_v15.json", "hero_sheet.plist", "hero_sheet.png"})
        fs::copy_file(fixtures / file, game / file);
    std::ofstream(game / "main.js") << kMain;

    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game.string(), "--frames 45 --fixed-step 0.0166666667 --size 96x96");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // play() delivers the start at once; the walk then loops every 20 updates, the head going along the
    // body's (0, 12) to (10, 14) line at 19/20 of a frame per update.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "hero: "), "hero: event step of arm 0/0 at 0\n"
                                                              "hero: START 0 walk at 0\n"
                                                              "hero: arm,body,head playing walk\n"
                                                              "hero: head at 6 x 4.75 y 12.95\n"
                                                              "hero: head at 11 x 9.50 y 13.90\n"
                                                              "hero: event nod of head 10/10 at 11\n"
                                                              "hero: LOOP_COMPLETE 2 walk at 20\n"
                                                              "hero: event step of arm 0/0 at 21\n"
                                                              "hero: head at 30 x 8.55 y 13.71\n"
                                                              "hero: event nod of head 10/10 at 31\n"
                                                              "hero: LOOP_COMPLETE 2 walk at 40\n"
                                                              "hero: event step of arm 0/0 at 41\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

// The editor-scene sample's hero is the fixture writer's (tests/fixtures/armature is checked against it).
TEST(ArmatureGame, TheSampleHeroIsTheFixtureWritersFiles) {
    const fs::path res = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "editor-scene" / "res";
    const fs::path fixtures = fs::path(TALVIK_FIXTURES_DIR) / "armature";
    for (const char* file : {"hero_v15.json", "hero_sheet.plist", "hero_sheet.png"}) {
        std::ifstream a(res / file, std::ios::binary), b(fixtures / file, std::ios::binary);
        const std::string sample((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string fixture((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(sample.empty()) << file;
        EXPECT_TRUE(sample == fixture) << file << " is stale: copy it from tests/fixtures/armature";
    }
}

} // namespace armature_game_test
