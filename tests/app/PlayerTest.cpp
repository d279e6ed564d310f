// The player as a process on small game folders: logging, script errors that do not stop the game, a
// signed main.js, and the last frame as a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device/Image.h"
#include "runtime/XXTEAUtil.h"

#include "kit/PlayerRun.h"
#include "device/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

using testkit::PlayerRun;

class Player : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        _game = (fs::temp_directory_path() /
                 ("talvik-player." + std::string(info->name()) + "." + std::to_string(::getpid())))
                    .string();
        fs::remove_all(_game);
        fs::create_directories(_game);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_game, ec);
    }
    void writeFile(const std::string& relative, const std::string& bytes) {
        fs::path file = fs::path(_game) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    PlayerRun play(const std::string& arguments) { return testkit::runPlayer(TALVIK_PLAYER, _game, arguments); }
    bool contains(const PlayerRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

    std::string _game;
};

TEST_F(Player, RunsHeadlessFramesLogsAndWritesTheLastFrame) {
    writeFile("main.js", "var helper = require('src/helper.js');\nlog('main says ' + helper.twice(21));\n"
                         "log(new (zq.Class.extend({ ctor: function (n) { this.n = n; } }))(5).n);\n");
    writeFile("src/helper.js", "({ twice: function (x) { return 2 * x; } });");
    std::string shot = _game + "/shot.png";
    PlayerRun run = play("--frames 60 --size 32x48 --screenshot '" + shot + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run, "main says 42\n")) << run.output;
    EXPECT_TRUE(contains(run, "\n5\n")) << run.output;

    talvik2d::Image* image = new talvik2d::Image();
    ASSERT_TRUE(image->initWithImageFile(shot)) << run.output;
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 48);
    // The director clears every frame to its clear colour, opaque black by default.
    const unsigned char* pixel = image->getData();
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    image->release();
}

TEST_F(Player, ReferenceBootScriptGivesClassesAndKeyCodesAndTheGameCanReplaceIt) {
    writeFile("main.js",
              "var A = zq.Class.extend({ ctor: function (n) { this.n = n; }, f: function () { return this.n; } });\n"
              "var B = A.extend({ ctor: function (n) { this._super(n * 10); },\n"
              "                   f: function () { return this._super() + 1; } });\n"
              "var b = new B(4);\n"
              "log('classes ' + b.f() + ' ' + (b instanceof A) + ' ' + (typeof b._super));\n"
              "log('keys ' + parseKeyCode(65) + ' ' + parseKeyCode('a') + ' ' + parseKeyCode({}));\n"
              "var owner = {}, target = {}; jsb.registerNativeRef(owner, target);\n"
              "jsb.unregisterNativeRef(owner, target); jsb.unregisterAllNativeRefs(owner);\n"
              "log('refs ' + typeof jsb.registerNativeRef + ' ' + (typeof gameBoot));\n"
              // The class system is there before the modules register: their classes' extend is its own.
              "log('extend ' + [sp.SkeletonAnimation, zqs.BoneNode, zqs.SkeletonNode, zqs.Armature,\n"
              "    zqs.ComController, zq.Sprite, zqui.Button].map(function (c) {\n"
              "        return c.extend === zq.Class.extend; }).join());\n"
              "log('boxes ' + typeof obbGetCorners + typeof obbIntersectsObb + typeof rayIntersectsObb);\n");
    PlayerRun run = play("--frames 1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run, "classes 41 true undefined\n")) << run.output;
    EXPECT_TRUE(contains(run, "keys 65 65 undefined\n")) << run.output;
    EXPECT_TRUE(contains(run, "refs function undefined\n")) << run.output;
    EXPECT_TRUE(contains(run, "extend true,true,true,true,true,true,true\n")) << run.output;
    EXPECT_TRUE(contains(run, "boxes functionfunctionfunction\n")) << run.output;

    writeFile("script/jsb_boot.js", "var gameBoot = 1; var zq = zq || {};");
    writeFile("main.js", "log('game boot ' + typeof gameBoot + ' ' + typeof zq.Class + ' ' + typeof parseKeyCode);");
    run = play("--frames 1");
    // The game's boot script replaces the reference one; the class system came before it, with the start-up script.
    EXPECT_TRUE(contains(run, "game boot number function undefined\n")) << run.output;
}

TEST_F(Player, ScriptErrorsInMainAreReportedAndThePlayerKeepsRunning) {
    struct Case {
        const char* name;
        const char* mainJs;
        const char* report; // after the full path of main.js
    } cases[] = {
        {"syntax error", "var a = 1;\nvar b = ;\n", ":2:SyntaxError: expected expression, got ';'"},
        {"uncaught exception", "log('before the throw');\n\nthrow new Error('boom');\n", ":3:Error: boom"},
    };
    for (const Case& c : cases) {
        writeFile("main.js", c.mainJs);
        PlayerRun run = play("--frames 60");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_TRUE(contains(run, fs::path(_game + "/main.js").lexically_normal().string() + c.report))
            << c.name << "\n"
            << run.output;
    }
}

TEST_F(Player, RunsAnEncryptedMainScript) {
    const std::string key = "a key of the test";
    const std::string sign = "TVKSIGN";
    const std::string source = "log('signed main ran: ' + (6 * 7));\n";
    uint32_t length = 0;
    unsigned char* cipher = talvik2d::XXTEAUtil::xxtea_encrypt(
        reinterpret_cast<const unsigned char*>(source.data()), static_cast<uint32_t>(source.size()),
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()), &length);
    ASSERT_NE(cipher, nullptr);
    writeFile("main.js", sign + std::string(reinterpret_cast<char*>(cipher), length));
    std::free(cipher);
    writeFile("keyinfo.ini", key);
    writeFile("signinfo.ini", sign);

    PlayerRun run = play("--frames 2");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run, "signed main ran: 42\n")) << run.output;

    // Without the key files the same bytes are no script.
    fs::remove(_game + "/keyinfo.ini");
    run = play("--frames 2");
    EXPECT_FALSE(contains(run, "signed main ran")) << run.output;
}

TEST_F(Player, CommandLine) {
    writeFile("main.js", "");
    struct Case {
        const char* arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"--help", 0, "usage: talvik-player GAME_FOLDER"},
        {"--frames nope", 1, "usage:"},
        {"--size 10", 1, "usage:"},
        {"--frames 1 --window", 0, ""},
        // Offscreen with no length given: a bounded run, and the first line says what to pass.
        {"", 0, "talvik-player: playing 600 frames offscreen (--frames N for another length)"},
    };
    for (const Case& c : cases) {
        PlayerRun run = play(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(contains(run, c.text)) << c.arguments << "\n" << run.output;
    }

    PlayerRun missing = testkit::runPlayer(TALVIK_PLAYER, _game + "/no-such-game", "--frames 1");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_TRUE(contains(missing, "no-such-game is not a game folder (no such folder)")) << missing.output;
}

// A game hears only from itself and the player: the publisher's start-up lines wait until the game calls it (or
// TALVIK_PUBLISHER_LOG asks for them), and a machine without a sound card gives one line, not the sound
// libraries' probing.
TEST_F(Player, PrintsOnlyWhatTheGameAndThePlayerSay) {
    struct Case {
        const char* name;
        const char* mainJs;
    } cases[] = {
        {"a quiet game", "log('game: hello');\n"},
        {"a game with sound", "log('game: sound'); jsb.AudioEngine.play2d('missing.wav');\n"},
    };
    for (const Case& c : cases) {
        writeFile("main.js", c.mainJs);
        PlayerRun run = play("--frames 30");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        std::istringstream lines(run.output);
        std::string line;
        int ownLines = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("game: ", 0) == 0) {
                ++ownLines;
                continue;
            }
            EXPECT_TRUE(line.rfind("talvik-player: ", 0) == 0 || line.rfind("Audio: ", 0) == 0 ||
                        line.rfind("AudioEngine", 0) == 0)
                << c.name << ": a line nobody asked for: " << line << "\n"
                << run.output;
        }
        EXPECT_EQ(ownLines, 1) << c.name << "\n" << run.output;
    }

    writeFile("main.js", "log('game: asks for the publisher lines');\n");
    ::setenv("TALVIK_PUBLISHER_LOG", "1", 1);
    PlayerRun asked = play("--frames 2");
    ::unsetenv("TALVIK_PUBLISHER_LOG");
    EXPECT_TRUE(contains(asked, "DataSDK-->")) << asked.output;
}

// The few calls of Xlib and its XTest extension that press keys on a display, looked up at run time (no X
// headers): null when either library is missing.
struct XKeys {
    using Display = void;
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    unsigned long (*root)(Display*) = nullptr;
    int (*queryPointer)(Display*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*,
                        unsigned*) = nullptr;
    unsigned long (*stringToKeysym)(const char*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;

    static XKeys load() {
        XKeys x;
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib || !xtst) return x;
        find(xlib, "XOpenDisplay", &x.open);
        find(xlib, "XCloseDisplay", &x.close);
        find(xlib, "XDefaultRootWindow", &x.root);
        find(xlib, "XQueryPointer", &x.queryPointer);
        find(xlib, "XStringToKeysym", &x.stringToKeysym);
        find(xlib, "XKeysymToKeycode", &x.keysymToKeycode);
        find(xlib, "XSync", &x.sync);
        find(xtst, "XTestFakeKeyEvent", &x.fakeKey);
        find(xtst, "XTestFakeMotionEvent", &x.fakeMotion);
        return x;
    }
    bool complete() const {
        return open && close && root && queryPointer && stringToKeysym && keysymToKeycode && sync && fakeKey &&
               fakeMotion;
    }
    // The window of the root's children under the pointer, or 0.
    unsigned long windowUnderPointer(Display* display) const {
        unsigned long rootReturn = 0, child = 0;
        int rx, ry, wx, wy;
        unsigned mask;
        queryPointer(display, root(display), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return child;
    }
    void press(Display* display, const char* key) const {
        const unsigned code = keysymToKeycode(display, stringToKeysym(key));
        fakeKey(display, code, 1, 0);
        fakeKey(display, code, 0, 0);
        sync(display, 0);
    }

private:
    template <class F> static void find(void* lib, const char* name, F* out) {
        *out = reinterpret_cast<F>(dlsym(lib, name));
    }
};

// Keys pressed on the player's window on a display of its own reach the game's keyboard listener; the game
// closes itself on the escape key's release.
// A game that ends its director ends the run there: the frames left are not played on a fresh, empty director.
TEST_F(Player, AGameThatEndsItsDirectorEndsTheRun) {
    struct Case {
        const char* name;
        const char* ending;
    } cases[] = {
        {"director.end()", "zq.Director.getInstance().end();"},
        {"the last scene popped", "zq.Director.getInstance().popScene();"},
    };
    for (const Case& c : cases) {
        writeFile("main.js", std::string("var s = new zq.Scene(); var n = 0;\n"
                                         "s.update = function () { if (++n === 5) { log('game: ending'); ") +
                                 c.ending +
                                 " } };\n"
                                 "s.scheduleUpdate(); zq.Director.getInstance().runWithScene(s);\n");
        PlayerRun run = play("--frames 400 --stats --size 32x32");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_TRUE(contains(run, "game: ending\n")) << c.name << "\n" << run.output;
        // The frames to the ending and the one in which the purge runs, not the 400 asked for.
        const std::string stats = testkit::linesWithPrefix(run.output, "talvik-player: stats: ");
        unsigned long measured = 0, warmUp = 0;
        ASSERT_EQ(
            std::sscanf(stats.c_str(), "talvik-player: stats: %lu frames after a warm-up of %lu", &measured, &warmUp),
            2)
            << c.name << "\n"
            << run.output;
        EXPECT_GE(measured + warmUp, 6u) << c.name << "\n" << run.output;
        EXPECT_LE(measured + warmUp, 8u) << c.name << "\n" << run.output;
    }
}

TEST_F(Player, KeysPressedInItsWindowReachTheGamesKeyboardListener) {
    const XKeys x = XKeys::load();
    if (!x.complete()) GTEST_SKIP() << "no Xlib or XTest calls to press keys with";
    writeFile("main.js", "var s = new zq.Scene(); zq.Director.getInstance().runWithScene(s);\n"
                         "var k = zq.EventListenerKeyboard.create();\n"
                         "k._onKeyPressed = function (code) { log('key: down ' + code); };\n"
                         "k._onKeyReleased = function (code) {\n"
                         "    log('key: up ' + code);\n"
                         "    if (code === 6) close();\n"
                         "};\n"
                         "zq.Director.getInstance().getEventDispatcher().addEventListenerWithFixedPriority(k, 1);\n");
    testkit::XvfbServer server;
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    ASSERT_TRUE(server.start()) << server.error();
    if (!server.startedOwnServer()) GTEST_SKIP() << "keys are pressed only on a display of the test's own";
    XKeys::Display* display = x.open(server.display().c_str());
    ASSERT_NE(display, nullptr) << server.display();
    PlayerRun run;
    std::thread player([&] { run = testkit::runPlayer(TALVIK_PLAYER, _game, "--window --size 64x48", 60); });
    // The window opens at the screen's top left: once it lies under the pointer, it has the keyboard too.
    x.fakeMotion(display, -1, 20, 20, 0);
    x.sync(display, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!x.windowUnderPointer(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(x.windowUnderPointer(display), 0u) << "no window came up";
    for (const char* key : {"Left", "a", "Escape"}) x.press(display, key);
    player.join();
    x.close(display);
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "key: "),
              "key: down 26\nkey: up 26\nkey: down 65\nkey: up 65\nkey: down 6\nkey: up 6\n")
        << run.output;
}

// --screenshot writes the last frame in a window, and in a --window run that fell back to offscreen.
TEST_F(Player, WritesTheScreenshotInEveryMode) {
    writeFile("main.js", "var s = new zq.Scene(); s.addChild(zq.LayerColor.create({ r: 255, g: 0, b: 0, a: 255 }));\n"
                         "zq.Director.getInstance().runWithScene(s);\n");
    testkit::XvfbServer server;
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    struct Case {
        const char* name;
        bool display;
    } cases[] = {{"in a window", true}, {"fallen back to offscreen", false}};
    for (const Case& c : cases) {
        if (c.display) {
            ASSERT_TRUE(server.start()) << server.error();
        } else {
            server.stop();
            ::unsetenv("DISPLAY");
        }
        const std::string shot = _game + "/shot.png";
        fs::remove(shot);
        PlayerRun run = play("--window --frames 10 --size 40x30 --screenshot '" + shot + "'");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        talvik2d::Image* image = new talvik2d::Image();
        ASSERT_TRUE(image->initWithImageFile(shot)) << c.name << "\n" << run.output;
        EXPECT_EQ(image->getWidth(), 40) << c.name;
        EXPECT_EQ(image->getHeight(), 30) << c.name;
        const unsigned char* pixel = image->getData() + (15 * 40 + 20) * 4;
        EXPECT_EQ(pixel[0], 255) << c.name;
        EXPECT_EQ(pixel[1] + pixel[2], 0) << c.name;
        image->release();
    }
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

} // namespace
