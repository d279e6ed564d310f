// The demo's settings panel in the player, headless with a fixed step: its widgets against a golden, a tap on
// its Mute button changing the volume label, and the player's name kept in local storage across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace fs = std::filesystem;

namespace {

// Shows the panel alone; at frame 20 taps the Mute button through the dispatcher, at frame 30 (a second run)
// reports what local storage kept.
const char* const kPanelMain = R"JS(
var settings = require("src/settings.js");
var director = zq.Director.getInstance();
var size = director.getWinSize();
var scene = zq.Scene.create();
scene.addChild(zq.LayerColor.create({ r: 12, g: 14, b: 30, a: 255 }), -1);
var panel = settings.create([42, 17, 30, 8, 25], null);
panel.setPosition((size.width - 220) / 2, (size.height - 180) / 2);
scene.addChild(panel);
var first = !sys.localStorage.getItem(settings.NAME_KEY);
if (first) sys.localStorage.setItem(settings.NAME_KEY, "Ada");
log("panel: name " + panel.getChildByName("name").getString() + ", " + panel.music.getString());

function tapAt(node) {
    var box = node.getBoundingBox();
    var p = node.getParent().convertToWorldSpace({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
    var touch = new zq.Touch();
    touch.setTouchInfo(0, p.x, size.height - p.y);
    var event = new zq.EventTouch();
    event.setTouches([touch]);
    event.setEventCode(0);
    director.getEventDispatcher().dispatchEvent(event);
    event.setEventCode(2);
    director.getEventDispatcher().dispatchEvent(event);
}
scene.update = function () {
    if (director.getTotalFrames() === 20 && first) {
        tapAt(panel.getChildByName("mute"));
        log("panel: after the tap " + panel.music.getString());
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(SettingsPanel, DrawsItsWidgetsAndAnswersATapOnMute) {
    const fs::path game = fs::path(testkit::testOutputDir()) / "settings-panel";
    fs::remove_all(game);
    const fs::path demo = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "demo";
    fs::create_directories(game / "src");
    fs::create_directories(game / "res");
    fs::copy(demo / "res" / "ui", game / "res" / "ui", fs::copy_options::recursive);
    fs::copy_file(demo / "src" / "settings.js", game / "src" / "settings.js");
    std::ofstream(game / "main.js") << kPanelMain;
    // Local storage of this test's own.
    const testkit::ScopedDataHome data(game / "data");

    const std::string shot = (game / "frame.png").string();
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game.string(),
                           "--frames 40 --fixed-step 0.0166666667 --size 240x200 --screenshot '" + shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "panel: ") + testkit::linesWithPrefix(run.output, "demo: "),
              "panel: name , Music 70%\n"
              "panel: after the tap Music 0%\n"
              "demo: Music 0%\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("settings_panel_240x200", image, 2, 0.002));

    // A second run finds the name and the muted volume where the first left them.
    run = testkit::runPlayer(TALVIK_PLAYER, game.string(), "--frames 2 --fixed-step 0.0166666667 --size 240x200");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "panel: "), "panel: name Ada, Music 0%\n") << run.output;
}

} // namespace
