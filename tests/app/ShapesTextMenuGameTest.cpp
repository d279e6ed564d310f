// Script games in the player, headless with a fixed step: a draw node of every shape a script can give it,
// and a scene in quarters (a gradient layer, a clipping node, labels in a system font, a TrueType font with an
// outline and a bitmap font, a menu item that a scripted touch activates), each frame against a golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"
#include "scene/text/TextTestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kShapesGameMain = R"JS(
var scene = zq.Scene.create();
var d = zq.DrawNode.create();
scene.addChild(d);
var W = {r: 255, g: 255, b: 255, a: 255}, R = {r: 255, g: 60, b: 60, a: 255}, G = {r: 60, g: 220, b: 90, a: 255},
    B = {r: 70, g: 120, b: 255, a: 255}, Y = {r: 250, g: 220, b: 40, a: 255};
// A 4 x 4 grid of 24-point cells, one shape per cell, from the top-left.
function cell(i) { return {x: (i % 4) * 24 + 12, y: 84 - Math.floor(i / 4) * 24}; }
function at(i, dx, dy) { var c = cell(i); return {x: c.x + dx, y: c.y + dy}; }
d.drawPoint(cell(0), 6, W);
d.drawPoints([at(1, -6, -6), at(1, 6, -6), at(1, 0, 6)], 3, 4, Y);
d.drawLine(at(2, -9, -9), at(2, 9, 9), G);
d.drawRect(at(3, -8, -8), at(3, 8, 8), B);
d.drawRect(at(4, 0, -9), at(4, 9, 0), at(4, 0, 9), at(4, -9, 0), R);
d.drawSolidRect(at(5, -8, -6), at(5, 8, 6), G);
d.drawCircle(cell(6), 9, 0, 24, true, W);
d.drawSolidCircle(cell(7), 9, 0, 24, 1, 0.5, Y);
d.drawQuadBezier(at(8, -9, -8), at(8, 0, 14), at(8, 9, -8), 12, R);
d.drawCubicBezier(at(9, -9, 0), at(9, -3, 14), at(9, 3, -14), at(9, 9, 0), 16, B);
d.drawDot(cell(10), 7, R);
d.drawSegment(at(11, -7, -7), at(11, 7, 7), 3, Y);
d.drawTriangle(at(12, -9, -8), at(12, 9, -8), at(12, 0, 9), G);
d.drawPolygon([at(13, -8, -8), at(13, 8, -8), at(13, 8, 8), at(13, -8, 8)], 4, B, 2, W);
d.drawSolidPoly([at(14, 0, -9), at(14, 9, 3), at(14, -9, 3)], 3, R);
// Counts past their lists draw nothing.
[function () { d.drawPolygon([cell(15)], 3, W, 1, W); }, function () { d.drawPoints([cell(15)], 2, W); }]
    .forEach(function (f) { try { f(); } catch (e) { log("shapes: refused " + e.message); } });
zq.Director.getInstance().runWithScene(scene);
)JS";

const char* const kQuartersGameMain = R"JS(
var director = zq.Director.getInstance();
var scene = zq.Scene.create();

// Top left: a gradient from red to blue.
var gradient = zq.LayerGradient.create({r: 230, g: 40, b: 40, a: 255}, {r: 40, g: 40, b: 230, a: 255});
gradient.changeWidthAndHeight(48, 48);
gradient.setPosition(0, 48);
scene.addChild(gradient);

// Top right: a yellow square seen through a round stencil.
var stencil = zq.DrawNode.create();
stencil.drawSolidCircle({x: 0, y: 0}, 18, 0, 32, {r: 255, g: 255, b: 255, a: 255});
var clip = zq.ClippingNode.create(stencil);
clip.setPosition(72, 72);
var square = zq.LayerColor.create({r: 240, g: 210, b: 30, a: 255}, 48, 48);
square.setPosition(-24, -24);
clip.addChild(square);
scene.addChild(clip);

// Bottom left: three labels.
var system = zq.Label.createWithSystemFont("Sys", "Arial", 14);
system.setPosition(24, 40);
var ttf = zq.Label.createWithTTF({fontFilePath: FONT, fontSize: 14, outlineSize: 0, glyphs: 0, customGlyphs: ""},
    "TTF");
ttf.enableOutline({r: 255, g: 0, b: 0, a: 255}, 1);
ttf.setPosition(24, 24);
var bitmap = zq.Label.createWithBMFont("res/blocks.fnt", "abc");
bitmap.setPosition(24, 8);
[system, ttf, bitmap].forEach(function (l) { scene.addChild(l); });

// Bottom right: a menu item whose callback renames itself.
zq.MenuItemFont.setFontSize(16);
var item = new zq.MenuItemFont();
item.initWithString("Go", function (sender) {
    log("menu: fired at frame " + director.getTotalFrames() + ", this is the item " + (this === item) +
        ", sender is the item " + (sender === item));
    this.setString("Hit");
});
item.setPosition(72, 24);
var menu = zq.Menu._create(item);
menu.setPosition(0, 0);
scene.addChild(menu);

// One touch object for the whole gesture: the menu follows the touch it claimed.
var touch = new zq.Touch();
touch.retain();
function touchAt(code, x, y) {
    touch.setTouchInfo(3, x, y); // view coordinates: y grows downwards
    var event = new zq.EventTouch();
    event.setEventCode(code);
    event.setTouches([touch]);
    director.getEventDispatcher().dispatchEvent(event);
}
scene.update = function () {
    var frame = director.getTotalFrames();
    if (frame === 10) touchAt(0, 72, 72);
    if (frame === 12) touchAt(2, 72, 72);
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

testkit::PlayerRun playFrames(const fs::path& game, const std::string& shot) {
    return testkit::runPlayer(TALVIK_PLAYER, game.string(),
                              "--frames 20 --fixed-step 0.0166666667 --size 96x96 --screenshot '" + shot + "'");
}

void expectGolden(const std::string& shot, const char* golden) {
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    EXPECT_TRUE(testkit::matchesGoldenImage(golden, image, 2, 0.002));
}

TEST(ShapesTextMenuGame, DrawNodeShowsEveryShape) {
    const fs::path game = testkit::makeGameFolder("shapes-game", {{"main.js", kShapesGameMain}});
    const std::string shot = (game / "frame.png").string();
    testkit::PlayerRun run = playFrames(game, shot);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "shapes: "),
              "shapes: refused js_talvik2dx_DrawNode_drawPolygon : Error processing arguments\n"
              "shapes: refused js_talvik2dx_DrawNode_drawPoints : wrong number of arguments\n")
        << run.output;
    expectGolden(shot, "script_drawnode_shapes_96x96");
}

TEST(ShapesTextMenuGame, QuartersOfLayersClippingLabelsAndATouchedMenu) {
    const fs::path game = testkit::makeGameFolder(
        "quarters-game", {{"main.js", std::string("var FONT = '") + texttest::kDejaVuSans + "';\n" + kQuartersGameMain},
                          {"res/blocks.fnt", texttest::fntText(texttest::blockFont())}});
    ASSERT_TRUE(testkit::writePng((game / "res" / "blocks.png").string(), texttest::blockFontPage()));
    const std::string shot = (game / "frame.png").string();
    testkit::PlayerRun run = playFrames(game, shot);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "menu: "),
              "menu: fired at frame 12, this is the item true, sender is the item true\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    expectGolden(shot, "script_quarters_96x96");
}

} // namespace
