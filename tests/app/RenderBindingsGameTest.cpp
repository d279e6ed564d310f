// A game whose behaviour sits in a script component, with an image loaded on the engine's loader thread:
// the component gets its enter and its updates, the load calls back on a later frame and then at once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kit/PlayerRun.h"

namespace {

const char* const kRenderBindingsGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var holder = new zq.Node();
holder.setTag(42);
scene.addChild(holder);
var component = zq.ComponentJS.create("mover.js");
// The object is of the file's class: the component's own functions are reached through zq.ComponentJS.
log("game: component " + (zq.ComponentJS.prototype.getScriptObject.call(component) === component) + " added " +
    holder.addComponent(component));

var cache = director.getTextureCache(), loaded = false, updated = false, returned = false;
function finishWhenDone() { if (loaded && updated) director.end(); }
cache.addImageAsync("red.png", function (texture) {
    log("game: loaded " + (texture instanceof zq.Texture2D) + " " + texture.getPixelsWide() + " by the cache " +
        (this === cache) + " after the call returned " + returned);
    var during = true;
    cache.addImageAsync("red.png", function (again) { log("game: cached " + (again === texture) + " at once " + during); });
    during = false;
    loaded = true;
    finishWhenDone();
});
returned = true;
var asking = true;
cache.addImageAsync("missing.png", function (none) { log("game: missing gives " + none + " at once " + asking); });
asking = false;
scene.componentUpdated = function () { updated = true; finishWhenDone(); };

var app = zq.Application.getInstance();
log("game: application " + (app instanceof zq.Application) + " " + (app === zq.Application.getInstance()) + " " +
    app.getTargetPlatform() + " " + typeof app.getVersion());
director.runWithScene(scene);
)JS";

// The file evaluates to the component's class; its objects reach the component's own methods.
const char* const kRenderBindingsGameMover = R"JS(
zq.Component.extend({
    onEnter: function (flag) {
        this.updates = 0;
        log("game: component enter " + flag + " owner " + this.getOwner().getTag());
    },
    update: function (dt) {
        this.updates++;
        if (this.updates === 3) {
            log("game: component update 3 step " + dt.toFixed(4));
            this.getOwner().getParent().componentUpdated();
        }
    }
});
)JS";

TEST(RenderBindingsGame, ComponentRunsAndAsyncImageCallsBackOnALaterFrame) {
    std::ifstream png(std::string(TALVIK_FIXTURES_DIR) + "/materials/red.png", std::ios::binary);
    const std::string red((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(red.empty());
    const std::string game = testkit::makeGameFolder(
        "render-bindings-game",
        {{"main.js", kRenderBindingsGameMain}, {"mover.js", kRenderBindingsGameMover}, {"red.png", red}});
    // The game ends the director once both have happened, however long the load takes.
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game,
        std::string(testkit::kFramesUntilTheGameCloses) + " --fixed-step 0.0166666667 --size 32x32", 120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string lines = testkit::linesWithPrefix(run.output, "game: ");
    EXPECT_EQ(testkit::linesWithPrefix(lines, "game: component"), "game: component true added true\n"
                                                                  "game: component enter 1 owner 42\n"
                                                                  "game: component update 3 step 0.0167\n")
        << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(lines, "game: missing"), "game: missing gives null at once true\n");
    EXPECT_EQ(testkit::linesWithPrefix(lines, "game: loaded"),
              "game: loaded true 4 by the cache true after the call returned true\n")
        << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(lines, "game: cached"), "game: cached true at once true\n");
    EXPECT_EQ(testkit::linesWithPrefix(lines, "game: application"), "game: application true true 4 string\n");
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
}

} // namespace
