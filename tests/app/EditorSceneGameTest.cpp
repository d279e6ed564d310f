// Editor exports in the player, headless with a fixed step: the editor-scene sample (a title screen made as
// an editor project, its animation's ranges, frame events and frame-end callbacks, its menu's button and
// loading bar, a walking armature hero) against its log and golden, and a screen of every widget kind that a
// script loads, searches by name and taps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "kit/FrameFill.h"
#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace editor_scene_game_test {

namespace fs = std::filesystem;

fs::path sourceRoot() { return fs::path(TALVIK_FIXTURES_DIR) / ".." / ".."; }

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The export form of an editor project, as tools/editor-convert writes it.
std::string converted(const fs::path& project) {
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    const flatbuffers::FlatBufferBuilder* builder = converter->convertFile(project.string());
    std::string bytes =
        builder ? std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()) : "";
    converter->releaseBuilder();
    return bytes;
}

TEST(EditorSceneGame, TheSampleExportIsWhatTheConverterMakesOfItsProject) {
    const fs::path sample = sourceRoot() / "samples" / "editor-scene";
    const std::string made = converted(sample / "tools" / "title.xml");
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == readBytes(sample / "res" / "title.zxb"))
        << "res/title.zxb is stale: run tools/editor-convert on samples/editor-scene/tools/title.xml";
}

TEST(EditorSceneGame, TitleScreenAnimatesLoopsAndItsButtonFillsTheBar) {
    const std::string sample = (sourceRoot() / "samples" / "editor-scene").string();
    const std::string shot = testkit::testOutputDir() + "/editor-scene.png";
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, sample,
                           "--frames 180 --fixed-step 0.0166666667 --seed 3 --size 128x96 --screenshot '" + shot + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "title: "),
              "title: 4 timelines, ranges intro true, pulse true\n"
              // Laps of 31 frames: the intro ends at frame 31, each pulse lap starts at its frame 30 again.
              "title: landed at frame 30, alpha 255\n"
              "title: intro ends at y 74\n"
              "title: landed at frame 30, alpha 255\n"
              "title: pulse 1 at scale 1.25\n"
              "title: landed at frame 30, alpha 255\n"
              "title: pulse 2 at scale 1.25\n"
              "title: landed at frame 30, alpha 255\n"
              "title: onStart clicked, loading 50%\n"
              "title: pulse 3 at scale 1.25\n"
              "title: landed at frame 30, alpha 255\n"
              "title: pulse 4 at scale 1.25\n"
              "title: onStart clicked, loading 75%\n"
              "title: landed at frame 30, alpha 255\n"
              "title: pulse 5 at scale 1.25\n"
              "title: playing true at frame 55\n")
        << run.output;
    // The walking hero's every second lap of 20 frames.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "hero: "), "hero: walk lap 2 at frame 40\n"
                                                              "hero: walk lap 4 at frame 80\n"
                                                              "hero: walk lap 6 at frame 120\n"
                                                              "hero: walk lap 8 at frame 160\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage("editor_scene_128x96", image, 2, 0.002));
}

// The title keeps its 128-wide layout in any frame: at 640x480 it is the 128x96 picture five times over, and
// at the player's default 640x960 the sky reaches the top of the frame (no black above the scene).
TEST(EditorSceneGame, TitleScreenFillsTheDefaultAndFourByThreeFrames) {
    const std::string sample = (sourceRoot() / "samples" / "editor-scene").string();
    for (const testkit::FrameSize& c : testkit::defaultAndFourByThree()) {
        SCOPED_TRACE(c.name);
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::playInFrame(TALVIK_PLAYER, sample, "--frames 180 --fixed-step 0.0166666667 --seed 3", c,
                                         testkit::testOutputDir() + "/editor-scene-" + c.name + ".png", image));
        if (c.height == 480) {
            // The sparks are drawn as points of their own size, so they differ at five times the scale.
            EXPECT_TRUE(testkit::matchesGoldenImage("editor_scene_128x96", testkit::blockCentres(image, 5), 8, 0.03));
            continue;
        }
        for (int y : {0, c.height / 4, c.height / 2})
            EXPECT_EQ(testkit::rowShareNear(image, y, 0, 0, 0, 10), 0.0) << "row " << y;
    }
}

// Finds the widgets of a converted screen by name, reads their values, taps its button (with the sample's tap)
// and logs the click through the handler its export names.
const char* const kUiMain = R"JS(
var tap = require("src/tap.js");
var director = zq.Director.getInstance();
var scene = zq.Scene.create();
var names = [];
var root = zqs.ZXLoader.createNode("ui_screen.zxb", function (node) { names.push(node.getName()); });
scene.addChild(root);
var screen = root.getChildByName("screen");
var go = screen.getChildByName("go");
var progress = screen.getChildByName("progress");
log("ui: " + names.length + " nodes, first " + names[0] + ", last " + names[names.length - 1]);
log("ui: " + ["go", "check", "volume", "progress", "title", "nameField", "list", "pages", "tabs"].map(function (n) {
    return screen.getChildByName(n)._className; }).join(" "));
function values() {
    return "check " + screen.getChildByName("check").isSelected() + ", volume " + screen.getChildByName("volume").getPercent() +
        ", progress " + progress.getPercent() + ", title " + screen.getChildByName("title").getString() +
        ", field max " + screen.getChildByName("nameField").getMaxLength() + ", items " +
        screen.getChildByName("list").getItems().length + ", pages " + screen.getChildByName("pages").getItems().length +
        ", tabs " + screen.getChildByName("tabs").getTabCount();
}
log("ui: " + values());
var handlers = {
    onGo: function (sender) {
        log("ui: " + go.getCallbackType() + " " + go.getCallbackName() + " from " + sender.getName());
        progress.setPercent(100);
    }
};
go.addClickEventListener(handlers[go.getCallbackName()]);
scene.update = function () {
    if (director.getTotalFrames() === 5) {
        tap.at(go);
        log("ui: after the tap " + values());
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

TEST(EditorSceneGame, AScriptLoadsAWidgetScreenFindsItsWidgetsAndTapsItsButton) {
    const fs::path game = fs::path(testkit::testOutputDir()) / "editor-ui-screen";
    fs::remove_all(game);
    fs::create_directories(game);
    const fs::path widgets = fs::path(TALVIK_FIXTURES_DIR) / "widgets";
    for (const char* image :
         {"nine_cells.png", "button_normal.png", "button_pressed.png", "button_disabled.png", "check_back.png",
          "check_cross.png", "bar_200x20.png", "progress_200x20.png", "ball_20x20.png"})
        fs::copy_file(widgets / image, game / image);
    const std::string bytes = converted(fs::path(TALVIK_FIXTURES_DIR) / "editor" / "ui_screen.xml");
    ASSERT_FALSE(bytes.empty());
    std::ofstream(game / "ui_screen.zxb", std::ios::binary) << bytes;
    std::ofstream(game / "main.js") << kUiMain;
    fs::create_directories(game / "src");
    fs::copy_file(sourceRoot() / "samples" / "editor-scene" / "src" / "tap.js", game / "src" / "tap.js");

    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game.string(), "--frames 10 --fixed-step 0.0166666667 --size 96x96");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(
        testkit::linesWithPrefix(run.output, "ui: "),
        "ui: 15 nodes, first go, last screen\n"
        "ui: Button CheckBox Slider LoadingBar Text TextField ListView PageView TabControl\n"
        "ui: check true, volume 30, progress 80, title Hi, field max 8, items 3, pages 2, tabs 2\n"
        "ui: Click onGo from go\n"
        "ui: after the tap check true, volume 30, progress 100, title Hi, field max 8, items 3, pages 2, tabs 2\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

} // namespace editor_scene_game_test
