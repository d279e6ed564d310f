// A game that restarts itself (__restartVM) draws, from then on, what a game that never restarted draws: the
// restart leaves nothing of the first game behind that the second one would see. The scene has what such
// games have: a 3D camera, a sky box, a billboard, a falling physics box, a fire of 3D particles, a skeleton
// and a HUD of the default camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"

namespace fs = std::filesystem;

namespace restart_game_test {

const std::string kRoot = std::string(TALVIK_FIXTURES_DIR) + "/../..";

// Restarts at its own frame 30 when restart.txt says so and it has not restarted yet; converts a point of the
// view at its frame 35 and closes at its frame 40 (a restarted game counts from its new start).
const char* const kMain = R"JS(var director = zq.Director.getInstance();
var files = zq.FileUtils.getInstance();
var size = director.getWinSize();
var mark = files.getWritablePath() + "restarted.txt";
var restart = !files.isFileExist(mark) && files.getStringFromFile("restart.txt") === "yes";
var USER1 = 2;
function at(x, y, z) { return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]; }
function box(x, y, z) { return jsb.Physics3DShape.createBox({x: x, y: y, z: z}); }
var scene = new zq.Scene();
scene.initWithPhysics();
var world = scene.getPhysics3DWorld();
var camera = zq.Camera.createPerspective(60, size.width / size.height, 0.5, 200);
camera.setCameraFlag(USER1);
camera.setDepth(-1);
scene.addChild(camera);
scene.addChild(zq.AmbientLight.create({r: 200, g: 200, b: 200}));
scene.addChild(zq.DirectionLight.create({x: -0.4, y: -1, z: -0.5}, {r: 255, g: 250, b: 235}));
var sky = jsb.Skybox.create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png",
                            "res/sky_pz.png", "res/sky_nz.png");
sky.setCameraMask(USER1);
scene.addChild(sky);
var floor = jsb.Sprite3D.create("res/cube.z3b");
floor.setScaleX(10); floor.setScaleZ(10);
floor.setPosition3D({x: 0, y: -0.5, z: 0});
floor.setCameraMask(USER1);
scene.addChild(floor);
world.addPhysics3DObject(jsb.Physics3DRigidBody.create({mass: 0, shape: box(10, 1, 10), originalTransform: at(0, -0.5, 0)}));
var falling = jsb.PhysicsSprite3D.create("res/cube.z3b", {mass: 1, shape: box(1, 1, 1), originalTransform: at(-2, 5, 0)});
falling.setSyncFlag(2);
falling.setCameraMask(USER1);
scene.addChild(falling);
var board = jsb.BillBoard.create("res/yellow.png");
board.setScale(0.25);
board.setPosition3D({x: 2, y: 2, z: 0});
board.setCameraMask(USER1);
scene.addChild(board);
var fire = jsb.PUParticleSystem3D.create("res/scripts/fire.pu");
fire.setCameraMask(USER1);
fire.setPosition3D({x: -3, y: 0, z: -2});
scene.addChild(fire);
fire.startParticleSystem();
var hero = new sp.SkeletonAnimation("res/hero.json", "res/hero.atlas");
hero.setPosition(size.width - 30, 10);
hero.setScale(0.3);
hero.setAnimation(0, "walk", true);
scene.addChild(hero);
var hud = zq.Sprite.create("res/hud.png");
hud.setScale(3);
hud.setPosition(20, size.height - 20);
scene.addChild(hud);
var frames = 0;
scene.update = function () {
    ++frames;
    var angle = frames * 0.02;
    camera.setPosition3D({x: 12 * Math.sin(angle), y: 4, z: 12 * Math.cos(angle)});
    camera.lookAt({x: 0, y: 1, z: 0});
    if (restart && frames === 30) {
        files.writeStringToFile("yes", mark);
        log("restart: at frame 30");
        __restartVM();
    }
    if (frames === 35) {
        var p = director.convertToGL({x: 40, y: 30});
        log("restart: the view's 40,30 is the scene's " + Math.round(p.x) + "," + Math.round(p.y));
    }
    if (frames === 40) close();
};
scene.scheduleUpdate();
director.runWithScene(scene);
)JS";

std::string plainPng(uint8_t r, uint8_t g, uint8_t b) {
    testkit::RgbaImage image;
    image.width = image.height = 8;
    for (int i = 0; i < 64; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
    const std::string path = testkit::testOutputDir() + "/restart-plain.png";
    EXPECT_TRUE(testkit::writePng(path, image));
    return testkit::fileBytes(path);
}

int64_t pixelsNear(const testkit::RgbaImage& image, uint8_t r, uint8_t g, uint8_t b) {
    int64_t count = 0;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        if (std::abs(image.pixels[i] - r) < 40 && std::abs(image.pixels[i + 1] - g) < 40 &&
            std::abs(image.pixels[i + 2] - b) < 40)
            ++count;
    return count;
}

TEST(RestartGame, ARestartedGameDrawsTheFramesOfAGameNeverRestarted) {
    std::map<std::string, std::string> files = {
        {"main.js", kMain}, {"res/yellow.png", plainPng(255, 230, 0)}, {"res/hud.png", plainPng(255, 0, 255)}};
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        files[std::string("res/sky_") + face + ".png"] =
            testkit::fileBytes(kRoot + "/samples/hill-walk/res/sky_" + face + ".png");
    files["res/cube.z3b"] = testkit::fileBytes(kRoot + "/samples/physics3d/res/cube.z3b");
    files["res/cube.png"] = testkit::fileBytes(kRoot + "/samples/physics3d/res/cube.png");
    for (const char* part : {"scripts/fire.pu", "materials/showcase.material", "textures/soft_dot.png"})
        files[std::string("res/") + part] = testkit::fileBytes(kRoot + "/samples/particles/res/" + part);
    for (const char* part : {"hero.json", "hero.atlas", "hero.png"})
        files[std::string("res/") + part] = testkit::fileBytes(kRoot + "/samples/stage/res/" + part);
    for (const auto& file : files) ASSERT_FALSE(file.second.empty()) << file.first;

    testkit::RgbaImage shots[2];
    for (int restarted = 0; restarted < 2; ++restarted) {
        SCOPED_TRACE(restarted ? "restarted" : "never restarted");
        files["restart.txt"] = restarted ? "yes" : "no";
        const std::string name = restarted ? "restart-game-restarted" : "restart-game-once";
        const std::string game = testkit::makeGameFolder(name, files);
        const testkit::ScopedDataHome data(fs::path(game) / "data");
        const std::string shot = game + "/last.png";
        const testkit::PlayerRun run =
            testkit::runPlayer(TALVIK_PLAYER, game,
                               std::string(testkit::kFramesUntilTheGameCloses) +
                                   " --seed 7 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'",
                               120);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Touches and conversions of the restarted game read the projection a launched game has.
        EXPECT_EQ(testkit::linesWithPrefix(run.output, "restart: "),
                  std::string(restarted ? "restart: at frame 30\n" : "") +
                      "restart: the view's 40,30 is the scene's 40,90\n")
            << run.output;
        ASSERT_TRUE(testkit::readPng(shot, shots[restarted]));
        // The billboard and the HUD are there (a sky box drawn over the HUD would hide it).
        EXPECT_GT(pixelsNear(shots[restarted], 255, 230, 0), 300);
        EXPECT_GT(pixelsNear(shots[restarted], 255, 0, 255), 300);
    }
    EXPECT_TRUE(testkit::imagesMatch(shots[0], shots[1], 0, "restart-game"));
}

// A sample played from a wrapper main.js that restarts it at its frame 30 (when restart.txt says so) and ends
// it at its frame 70: the restarted run logs and draws what the run that never restarted does. Each sample
// stands for state a restart once left behind: the demo's touches (the director's projection), the editor
// scene's armature (its data and sprite frames), the particles (the random sources and the frame count) and
// the 2D physics and the settings panel (moves made at frame counts).
const char* const kRestartingWrapper = R"JS(var files = zq.FileUtils.getInstance();
var mark = files.getWritablePath() + "restarted.txt";
var restart = !files.isFileExist(mark) && files.getStringFromFile("restart.txt") === "yes";
var frames = 0;
log("wrapper: start");
zq.Director.getInstance().getEventDispatcher().addCustomListener("director_after_update", function () {
    ++frames;
    if (restart && frames === 30) {
        files.writeStringToFile("yes", mark);
        restart = false;
        __restartVM();
    }
    if (frames === 70) close();
});
require("game.js");
)JS";

class RestartedSample : public ::testing::TestWithParam<const char*> {};

TEST_P(RestartedSample, DrawsAndLogsWhatTheSampleNeverRestartedDoes) {
    const std::string sample = GetParam();
    testkit::RgbaImage shots[2];
    std::string logs[2];
    for (int restarted = 0; restarted < 2; ++restarted) {
        SCOPED_TRACE(restarted ? "restarted" : "never restarted");
        const fs::path game =
            fs::path(testkit::testOutputDir()) / ("restarted-" + sample + (restarted ? "-restarted" : "-once"));
        fs::remove_all(game);
        fs::copy(kRoot + "/samples/" + sample, game, fs::copy_options::recursive);
        fs::rename(game / "main.js", game / "game.js");
        std::ofstream(game / "main.js") << kRestartingWrapper;
        std::ofstream(game / "restart.txt") << (restarted ? "yes" : "no");
        const testkit::ScopedDataHome data(game / "data");
        const std::string shot = (game / "last.png").string();
        const testkit::PlayerRun run =
            testkit::runPlayer(TALVIK_PLAYER, game.string(),
                               std::string(testkit::kFramesUntilTheGameCloses) +
                                   " --seed 7 --fixed-step 0.0166666667 --size 160x120 --screenshot '" + shot + "'",
                               120);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(testkit::readPng(shot, shots[restarted]));
        // The lines from the last start on, but the sound system's (said once a process).
        const size_t start = run.output.rfind("wrapper: start\n");
        ASSERT_NE(start, std::string::npos) << run.output;
        std::istringstream lines(run.output.substr(start));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Audio: ", 0) != 0) logs[restarted] += line + "\n";
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_TRUE(testkit::imagesMatch(shots[0], shots[1], 0, "restarted-" + sample));
}

INSTANTIATE_TEST_SUITE_P(Samples, RestartedSample,
                         ::testing::Values("demo", "editor-scene", "particles", "physics-toy", "settings"));

// What a game waits for comes after a restart as it came before it, on the fixed step and on the wall clock: a
// sound's finish, an action's end, a schedule, an XMLHttpRequest's load, a WebSocket message, a physics contact,
// a skeleton's event and, once those came, a transition's end; the first start pauses the director and scales
// its time before it restarts. Each start logs what came (how many frames after its wait began, for what the
// frames decide: never the absolute frame, which a network wait before the transition moves); a start
// that waits too long names what is missing and goes on.
const char* const kWaitingGame = R"JS(var files = zq.FileUtils.getInstance();
var mark = files.getWritablePath() + "restarted.txt";
var restarted = files.isFileExist(mark);
var peers = JSON.parse(files.getStringFromFile("peers.json"));
var D = zq.Director.getInstance();
// On the wall clock the frames a wait takes are the machine's.
var fixedStep = files.getStringFromFile("clock.txt") === "fixed";
var pending = {}, started = Date.now();
log("start " + (restarted ? "after" : "before"));
// Frames are counted from the wait's start: the transition starts once the network answered, which takes the
// machine's time whatever the clock.
function wait(kind, framed) { pending[kind] = framed ? D.getTotalFrames() : null; }
function came(kind) {
    if (!(kind in pending)) return;
    var since = pending[kind];
    delete pending[kind];
    log("came " + kind + (since !== null && fixedStep ? " at frame " + (D.getTotalFrames() - since) : ""));
    if (Object.keys(pending).length === 0) next();
}
var stage = 0, scene = new zq.Scene();
function next() {
    if (++stage === 1) {
        var Last = zq.Scene.extend({ onEnterTransitionDidFinish: function () { this._super(); came("transition"); } });
        wait("transition", true);
        D.replaceScene(zq.TransitionFade.create(0.2, new Last()));
    } else if (!restarted) {
        files.writeStringToFile("yes", mark);
        // What the game set on the director goes with it: the restarted game is not paused, its time not scaled.
        D.getScheduler().setTimeScale(3);
        D.pause();
        __restartVM();
    } else {
        log("done");
        close();
    }
}
// A start that waits too long names what did not come and goes on.
var deadline = {};
D.getScheduler().schedule(function () {
    if (Date.now() - started < 20000 || stage > 2) return;
    log("missing " + Object.keys(pending).sort().join(", "));
    stage = 1;
    pending = {};
    next();
}, deadline, 0.5, 100000, 0, false, "deadline");
["sound", "action", "schedule", "contact", "skeleton"].forEach(function (kind) { wait(kind, true); });
["xhr", "websocket"].forEach(function (kind) { wait(kind, false); });
var id = jsb.AudioEngine.play2d("res/click.wav");
jsb.AudioEngine.setFinishCallback(id, function () { came("sound"); });
var node = new zq.Node();
scene.addChild(node);
node.runAction(zq.Sequence.create(zq.DelayTime.create(0.1), zq.CallFunc.create(function () { came("action"); })));
scene.scheduleOnce(function () { came("schedule"); }, 0.1);
var xhr = new XMLHttpRequest();
xhr.open("GET", peers.http + "/echo");
xhr.onload = function () { came("xhr"); };
xhr.send();
var ws = new WebSocket(peers.ws);
ws.onopen = function () { ws.send("hello"); };
ws.onmessage = function () { came("websocket"); ws.close(); };
var space = new cp.Space();
space.setGravity({ x: 0, y: -600 });
var floor = new cp.SegmentShape(space.getStaticBody(), { x: 0, y: 0 }, { x: 200, y: 0 }, 4);
floor.setCollisionType(1);
space.addShape(floor);
var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 5, { x: 0, y: 0 })));
body.setPosition({ x: 100, y: 30 });
var ball = new cp.CircleShape(body, 5, { x: 0, y: 0 });
ball.setCollisionType(2);
space.addShape(ball);
space.addCollisionHandler(1, 2, function () { came("contact"); return true; }, null, null, null);
scene.schedule(function (dt) { space.step(1 / 60); }, 0);
var hero = new sp.SkeletonAnimation("res/hero.json", "res/hero.atlas");
hero.setAnimation(0, "walk", true);
hero.setEventListener(function () { came("skeleton"); });
scene.addChild(hero);
D.runWithScene(scene);
)JS";

TEST(RestartGame, WhatAGameWaitsForComesAfterARestartAsBefore) {
    std::map<std::string, std::string> files = {
        {"main.js", kWaitingGame}, {"res/click.wav", testkit::fileBytes(kRoot + "/samples/first-game/res/click.wav")}};
    for (const char* part : {"hero.json", "hero.atlas", "hero.png"})
        files[std::string("res/") + part] = testkit::fileBytes(kRoot + "/samples/stage/res/" + part);
    for (const auto& file : files) ASSERT_FALSE(file.second.empty()) << file.first;
    const std::string kinds[] = {"sound",     "action",  "schedule", "xhr",
                                 "websocket", "contact", "skeleton", "transition"};
    for (const char* clock : {"--fixed-step 0.0166666667", "--fixed-step 0"}) {
        SCOPED_TRACE(clock);
        files["clock.txt"] = std::string(clock) == "--fixed-step 0" ? "wall" : "fixed";
        // Peers of each run's own: they end a minute after they start.
        nettest::PeerProcess http("http_peer.py");
        nettest::PeerProcess ws("ws_peer.py");
        ASSERT_GT(http.port(), 0);
        ASSERT_GT(ws.port(), 0);
        files["peers.json"] = "{\"http\": \"" + http.url("") + "\", \"ws\": \"" + ws.url("/", "ws") + "\"}";
        const std::string game = testkit::makeGameFolder("restart-waits", files);
        const testkit::ScopedDataHome data(fs::path(game) / "data");
        const testkit::PlayerRun run = testkit::runPlayer(
            TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --size 64x64 " + clock, 180);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const size_t after = run.output.find("start after\n");
        ASSERT_NE(after, std::string::npos) << run.output;
        std::vector<std::string> came[2];
        for (int restarted = 0; restarted < 2; ++restarted) {
            std::istringstream lines(restarted ? run.output.substr(after) : run.output.substr(0, after));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("came ", 0) == 0 || line.rfind("missing ", 0) == 0) came[restarted].push_back(line);
            // The network's answers come in their own order.
            std::sort(came[restarted].begin(), came[restarted].end());
        }
        EXPECT_EQ(came[1], came[0]) << run.output;
        for (const std::string& kind : kinds)
            for (int restarted = 0; restarted < 2; ++restarted)
                EXPECT_TRUE(std::any_of(came[restarted].begin(), came[restarted].end(),
                                        [&](const std::string& line) { return line.rfind("came " + kind, 0) == 0; }))
                    << kind << (restarted ? " after the restart" : " before it") << "\n"
                    << run.output;
        EXPECT_TRUE(run.contains("done\n")) << run.output;
    }
}

// A restart or an end a script asks for, followed by the director's loop driven from a script where no frame
// runs, waits until the outermost script call returned: the nested loop neither frees the script context under
// the script nor ends the director it is using. The restart comes at the player's next frame (START 1 after
// "after mainLoop"); at the player's end, where no frame follows, nothing restarts.
TEST(RestartGame, ARestartOrEndAskedForUnderAScriptWaitsForTheOutermostCallsEnd) {
    const std::string findings =
        std::string(TALVIK_FIXTURES_DIR) + "/script-findings/T8-9-restart-inside-script-mainloop";
    const std::string head =
        "var D = zq.Director.getInstance(); D.runWithScene(new zq.Scene());\n"
        "var k = Number(sys.localStorage.getItem('k') || 0); sys.localStorage.setItem('k', String(k + 1));\n"
        "log('START ' + k);\n";
    struct Case {
        const char* name;
        std::string mainJs;
        std::string lines; // the lines logged that start with START, after or onExit
    } cases[] = {
        {"restart at main.js's top level", testkit::fileBytes(findings + "/main.js"),
         "START 0\nafter mainLoop\nSTART 1\n"},
        {"restart in a promise job at the checkpoint after main.js",
         head + "if (k === 0) Promise.resolve().then(function () { __restartVM(); D.mainLoop(); log('after mainLoop'); "
                "});\n",
         "START 0\nafter mainLoop\nSTART 1\n"},
        {"restart after an await in an async function",
         head +
             "if (k === 0) (async function () { await null; D.restart(); D.mainLoop(); log('after mainLoop'); })();\n",
         "START 0\nafter mainLoop\nSTART 1\n"},
        {"restart in the last scene's onExit at the player's end", testkit::fileBytes(findings + "/at-the-end/main.js"),
         "onExit at the end\n"},
        {"end at main.js's top level",
         head + "D.end(); D.mainLoop(); log('after mainLoop, frames: ' + D.getTotalFrames());\n",
         "START 0\nafter mainLoop, frames: 0\n"},
        {"end in a promise job",
         head + "Promise.resolve().then(function () { D.end(); D.mainLoop(); log('after mainLoop, frames: ' + "
                "D.getTotalFrames()); });\n",
         "START 0\nafter mainLoop, frames: 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mainJs.empty());
        const std::string game = testkit::makeGameFolder("restart-under-a-script", {{"main.js", c.mainJs}});
        const testkit::ScopedDataHome data(fs::path(game) / "data");
        const testkit::PlayerRun run =
            testkit::runPlayer(TALVIK_PLAYER, game, "--frames 30 --fixed-step 0.0166666667 --size 64x64", 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string lines;
        std::istringstream output(run.output);
        for (std::string line; std::getline(output, line);)
            if (line.rfind("START", 0) == 0 || line.rfind("after", 0) == 0 || line.rfind("onExit", 0) == 0)
                lines += line + "\n";
        EXPECT_EQ(lines, c.lines) << run.output;
    }
}

// A 16-bit mono PCM WAV of SECONDS of silence at 8 kHz: music that still plays when a check comes.
std::string silentWav(uint32_t seconds) {
    const uint32_t rate = 8000, bytes = rate * 2 * seconds;
    std::string out = "RIFF";
    const auto put = [&out](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(36 + bytes, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(bytes, 4);
    out.append(bytes, '\0');
    return out;
}

// Both sound stacks go with the old game: music it started on either one is not playing in the restarted game
// (whose own calls reach the stacks it would have at a start), and its sounds' ids are gone.
TEST(RestartGame, TheOldGamesMusicStopsOnBothSoundStacks) {
    const char* const kMain = R"JS(var D = zq.Director.getInstance(); var scene = new zq.Scene(); D.runWithScene(scene);
var k = Number(sys.localStorage.getItem('k') || 0); sys.localStorage.setItem('k', String(k + 1));
var frames = 0, id = -1;
if (k === 0) {
    zq.AudioEngine.getInstance().playMusic("res/long.wav", true);
    id = jsb.AudioEngine.play2d("res/long.wav", true);
}
scene.schedule(function () {
    if (++frames !== 10) return;
    log((k ? "after" : "before") + ": older " + zq.AudioEngine.getInstance().isMusicPlaying() + ", newer " +
        jsb.AudioEngine.getState(k ? 0 : id));
    if (k === 0) __restartVM();
}, 0);
)JS";
    const std::string game = testkit::makeGameFolder(
        "restart-sound", {{"main.js", kMain}, {"res/long.wav", silentWav(10)}});
    const testkit::ScopedDataHome data(fs::path(game) / "data");
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 40 --fixed-step 0.0166666667 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Both played before (the newer stack's state 1 is playing); neither after.
    EXPECT_TRUE(run.contains("before: older true, newer 1\n")) << run.output;
    EXPECT_TRUE(run.contains("after: older false, newer -1\n")) << run.output;
}

} // namespace restart_game_test
