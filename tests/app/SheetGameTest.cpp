// A whole game in the player, headless with a fixed step: sprites from a sheet and a batch node, a schedule
// on exact frames, a custom event, a touch the script injects, an eased sequence ending in a call, and the last frame
// against a golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "kit/SceneRenderKit.h"

namespace fs = std::filesystem;

namespace {

const char* const kSheetGameMain = R"JS(
var director = zq.Director.getInstance();
var size = director.getWinSize();
var dispatcher = director.getEventDispatcher();
zq.SpriteFrameCache.getInstance().addSpriteFrames("res/sheet.plist");

var scene = zq.Scene.create();
scene.addChild(zq.LayerColor.create({ r: 20, g: 30, b: 70, a: 255 }), -1);
var batch = zq.SpriteBatchNode.create("res/sheet.png", 4);
scene.addChild(batch);
[[16, 112], [80, 100], [48, 64]].forEach(function (p) {
    var star = zq.Sprite.createWithSpriteFrameName("star.png");
    star.setPosition(p[0], p[1]);
    star.setScale(0.5);
    batch.addChild(star);
});
var ship = zq.Sprite.createWithSpriteFrameName("ship.png");
ship.setPosition(16, 24);
scene.addChild(ship, 2, "ship");
var rock = zq.Sprite.createWithSpriteFrameName("rock.png");
rock.setPosition(80, 128);
scene.addChild(rock, 1);
// A gem rises with an eased move, then a call reports where and when it arrived.
var gem = zq.Sprite.createWithSpriteFrameName("gem.png");
gem.setPosition(48, 16);
gem.setScale(0.75);
scene.addChild(gem, 1);
var rise = zq.Sequence.create(zq.EaseSineInOut.create(zq.MoveTo.create(1, { x: 48, y: 96 })),
    zq.CallFunc.create(function (target) {
        log("game: gem arrived at frame " + director.getTotalFrames() + " at " + JSON.stringify(target.getPosition()) +
            ", running " + target.getNumberOfRunningActions());
    }));
log("game: gem runs its own sequence " + (gem.runAction(rise) === rise));
log("game: frames " + zq.SpriteFrameCache.getInstance().getSpriteFrameCount() + ", batch " +
    batch.getChildrenCount() + ", ship " + JSON.stringify(ship.getContentSize()));

var ticks = 0;
dispatcher.addCustomListener("game.tick", function (event) {
    log("game: heard " + event.getEventName() + " " + ticks);
});
scene.schedule(function () {
    ticks++;
    log("game: tick " + ticks + " at frame " + director.getTotalFrames());
    dispatcher.dispatchEvent(new zq.EventCustom("game.tick"));
}, 0.25);

var touches = zq.EventListenerTouchOneByOne.create();
touches.onTouchBegan = function (touch) {
    var p = ship.convertToNodeSpace(touch.getLocation());
    log("game: touch at frame " + director.getTotalFrames() + " in ship space " + Math.round(p.x) + "," +
        Math.round(p.y));
    return true;
};
dispatcher.addEventListenerWithSceneGraphPriority(touches, ship);

// The ship moves 30 points a second; the rock falls 60.
scene.update = function (dt) {
    var frame = director.getTotalFrames();
    ship.setPositionX(ship.getPositionX() + 30 * dt);
    rock.setPositionY(rock.getPositionY() - 60 * dt);
    if (frame === 40) {
        var touch = new zq.Touch();
        touch.setTouchInfo(7, 40, 96); // view coordinates: y grows downwards
        var event = new zq.EventTouch();
        event.setEventCode(0);
        event.setTouches([touch, 5, {}]);
        log("game: injecting " + event.getTouches().length + " touch");
        dispatcher.dispatchEvent(event);
    }
    if (frame === 100) {
        log("game: end ship " + ship.getPositionX().toFixed(2) + " rock " + rock.getPositionY().toFixed(2));
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

testkit::PlayerRun playSheetGame(const std::string& game, const std::string& screenshot,
                                 const std::string& options = "--frames 120 --fixed-step 0.0166666667 --size 96x144") {
    return testkit::runPlayer(TALVIK_PLAYER, game, options + " --screenshot '" + screenshot + "'");
}

TEST(SheetGame, PlaysTheSameLinesAndFrameEveryRun) {
    const fs::path game = fs::path(testkit::testOutputDir()) / "sheet-game";
    fs::remove_all(game);
    fs::create_directories(game / "res");
    const fs::path sheet = fs::path(TALVIK_FIXTURES_DIR) / ".." / ".." / "samples" / "demo" / "res";
    fs::copy_file(sheet / "sheet.png", game / "res" / "sheet.png");
    fs::copy_file(sheet / "sheet.plist", game / "res" / "sheet.plist");
    std::ofstream(game / "main.js") << kSheetGameMain;

    const std::string expected = "game: gem runs its own sequence true\n"
                                 "game: frames 4, batch 3, ship {\"width\":32,\"height\":32}\n"
                                 "game: tick 1 at frame 16\n"
                                 "game: heard game.tick 1\n"
                                 "game: tick 2 at frame 31\n"
                                 "game: heard game.tick 2\n"
                                 "game: injecting 1 touch\n"
                                 "game: touch at frame 40 in ship space 20,40\n"
                                 "game: tick 3 at frame 46\n"
                                 "game: heard game.tick 3\n"
                                 "game: tick 4 at frame 61\n"
                                 "game: heard game.tick 4\n"
                                 "game: gem arrived at frame 62 at {\"x\":48,\"y\":96}, running 1\n"
                                 "game: tick 5 at frame 76\n"
                                 "game: heard game.tick 5\n"
                                 "game: tick 6 at frame 91\n"
                                 "game: heard game.tick 6\n"
                                 "game: end ship 66.00 rock 28.00\n"
                                 "game: tick 7 at frame 106\n"
                                 "game: heard game.tick 7\n";
    testkit::RgbaImage first;
    for (int round = 0; round < 2; ++round) {
        const std::string shot = (game / ("frame" + std::to_string(round) + ".png")).string();
        testkit::PlayerRun run = playSheetGame(game.string(), shot);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(testkit::linesWithPrefix(run.output, "game: "), expected) << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
        if (round == 0) {
            first = image;
            EXPECT_TRUE(testkit::matchesGoldenImage("sheet_game_96x144", image, 2, 0.0));
        } else {
            EXPECT_TRUE(testkit::imagesMatch(first, image, 0, "sheet_game_second_run"));
        }
    }
}

// A GL node's script draw runs at render time with the gl object: a scissored clear paints one square; a
// plain GL node (the inherited node draw only) draws nothing and does not queue itself again.
TEST(SheetGame, GLNodeDrawsThroughTheScript) {
    const fs::path game = testkit::makeGameFolder("gl-node-game", {{"main.js", R"JS(
var draws = 0;
var Painter = zq.GLNode.extend({
    draw: function () {
        draws++;
        gl.enable(0x0C11); // scissor test
        gl.scissor(8, 8, 16, 16);
        gl.clearColor(1, 0, 0, 1);
        gl.clear(0x4000);
        gl.disable(0x0C11);
    }
});
var scene = zq.Scene.create();
var painter = new Painter();
scene.addChild(painter);
scene.addChild(zq.GLNode.create());
scene.scheduleOnce(function () { log("gl: draws " + draws + " " + (painter instanceof zq.GLNode)); }, 0.05);
zq.Director.getInstance().runWithScene(scene);
)JS"}});
    const std::string shot = (game / "frame.png").string();
    testkit::PlayerRun run = playSheetGame(game.string(), shot, "--frames 10 --size 32x32");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("gl: draws 4 true\n"), std::string::npos) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image)) << shot;
    ASSERT_EQ(image.width, 32);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(16, 16), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(8, 8), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(7, 16), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(24, 16), (std::vector<int>{0, 0, 0}));
}

} // namespace
