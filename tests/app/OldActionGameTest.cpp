// An older UI file's action in the player, headless at a fixed 1/60 s: a game's main.js hands the file's action
// list to zqs.ActionManager, plays the button's slide and logs its end function, and a script controller made
// with zqs.ComController.extend moves its owner on every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace old_action_game_test {

namespace fs = std::filesystem;

const char* const kMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
// The layout's widgets by the action tags the file's tracks name: the button 11, its caption 12.
var root = zqui.Widget.create();
var ok = zqui.Button.create();
ok.setActionTag(11);
root.addChild(ok);
var caption = zqui.Text.create();
caption.setActionTag(12);
ok.addChild(caption);
scene.addChild(root);
var file = JSON.parse(zq.FileUtils.getInstance().getStringFromFile("ui/ui_1000.json"));
var actions = zqs.ActionManager.getInstance();
actions.initWithDictionaryEx("ui/ui_1000.json", JSON.stringify(file.animation), root);
var played = 0;
function place(node) { var p = node.getPosition(); return Math.round(p.x) + "," + Math.round(p.y); }
var slide = actions.playActionByName("ui_1000.json", "slide", zq.CallFunc.create(function () {
    log("old: slide ends at " + played + " with the button at " + place(ok) + " turned " + Math.round(ok.getRotation()));
}));
log("old: " + slide.getName() + " lasts " + slide.getTotalTime().toFixed(2) + " s, playing " + slide.isPlaying());

var Mover = zqs.ComController.extend({
    ctor: function (step) { this._super(); this.step = step; },
    update: function () {
        var owner = this.getOwner();
        owner.setPositionX(owner.getPositionX() + this.step);
    }
});
var walker = zq.Node.create();
walker.addComponent(new Mover(3));
scene.addChild(walker);

scene.update = function () {
    played++;
    if (played === 60 || played === 90) log("old: at " + played + " the button is at " + place(ok) + ", the walker at " + place(walker));
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(OldActionGame, MainJsPlaysAnOldActionAndAScriptControllerMovesItsOwner) {
    const fs::path game = fs::path(testkit::testOutputDir()) / "old-action-game";
    fs::remove_all(game);
    fs::create_directories(game / "ui");
    fs::copy_file(fs::path(TALVIK_FIXTURES_DIR) / "editor" / "legacy" / "ui_1000.json", game / "ui" / "ui_1000.json");
    std::ofstream(game / "main.js") << kMain;

    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game.string(), "--frames 150 --fixed-step 0.0166666667 --size 96x96");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The slide eases in to frame 10 (1 s) and on to frame 20 (2 s), turning to 90 and back to 30; it ends on
    // the step after its last frame. The walker goes 3 a frame.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "old: "),
              "old: slide lasts 2.00 s, playing true\n"
              "old: at 60 the button is at 197,50, the walker at 180,0\n"
              "old: at 90 the button is at 200,98, the walker at 270,0\n"
              "old: slide ends at 122 with the button at 200,150 turned 30\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

} // namespace old_action_game_test
