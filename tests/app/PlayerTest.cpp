// The player as a process on small game folders: logging, script errors that do not stop the game, a
// signed main.js, and the last frame as a PNG.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "device/Image.h"
#include "runtime/XXTEAUtil.h"

#include "kit/PlayerRun.h"
#include "device/CloseRequest.h"
#include "device/CuttingDisplay.h"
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
    // What a run printed on its standard error alone.
    std::string stderrOf(const std::string& arguments) {
        return testkit::runCommand("'" + std::string(TALVIK_PLAYER) + "' '" + _game + "' " + arguments +
                                   " 2>&1 >/dev/null")
            .output;
    }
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

// A script error is reported and the frames are played; a main.js that threw while it was evaluated (itself
// or a file it required at its top level) is a game that did not start: the run ends with status 1 after them.
TEST_F(Player, ScriptErrorsInMainAreReportedAndThePlayerKeepsRunning) {
    struct Case {
        const char* name;
        const char* mainJs;
        const char* report; // after the full path of its file
        const char* file;   // the file that threw
        int exitCode;
    } cases[] = {
        {"uncaught exception", "log('before the throw');\n\nthrow new Error('boom');\n", ":3:Error: boom", "main.js",
         1},
        {"a required file throws", "var s = new zq.Scene(); zq.Director.getInstance().runWithScene(s);\n"
                                   "require('src/thrower.js');\n",
         ":2:Error: at the top", "src/thrower.js", 1},
        {"error in a later frame",
         "var s = new zq.Scene(); var n = 0;\ns.update = function () { if (++n === 3) throw new Error('late'); };\n"
         "s.scheduleUpdate(); zq.Director.getInstance().runWithScene(s);\n",
         ":2:Error: late", "main.js", 0},
        {"a required file throws later", "var s = new zq.Scene(); zq.Director.getInstance().runWithScene(s);\n"
                                         "s.scheduleOnce(function () { require('src/thrower.js'); }, 0.1);\n",
         ":2:Error: at the top", "src/thrower.js", 0},
    };
    writeFile("src/thrower.js", "log('thrower runs');\nthrow new Error('at the top');\n");
    for (const Case& c : cases) {
        writeFile("main.js", c.mainJs);
        PlayerRun run = play("--frames 60 --stats --size 32x32");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_TRUE(contains(run, fs::path(_game + "/" + c.file).lexically_normal().string() + c.report))
            << c.name << "\n"
            << run.output;
        EXPECT_EQ(contains(run, "talvik-player: main.js failed while it was evaluated (the error is above): the game "
                                "did not start, and the run ends with status 1\n"),
                  c.exitCode == 1)
            << c.name << "\n"
            << run.output;
        // Every frame asked for was played.
        unsigned long measured = 0, warmUp = 0;
        ASSERT_EQ(std::sscanf(testkit::linesWithPrefix(run.output, "talvik-player: stats: ").c_str(),
                              "talvik-player: stats: %lu frames after a warm-up of %lu", &measured, &warmUp),
                  2)
            << c.name << "\n"
            << run.output;
        EXPECT_EQ(measured + warmUp, 60u) << c.name << "\n" << run.output;
    }
}

// A require of a file that is not there names the file and where the require is.
TEST_F(Player, ARequireOfAMissingFileNamesTheRequire) {
    writeFile("src/helper.js", "log('helper runs');\n\nrequire('src/also-missing.js');\n");
    struct Case {
        const char* name;
        const char* mainJs;
        std::string line;
    } cases[] = {
        {"from main.js", "log('main runs');\n\nvar x = require('src/nothere.js');\n",
         "src/nothere.js:0:can't open the script file, required at " +
             fs::path(_game + "/main.js").lexically_normal().string() + ":3\n"},
        {"from a required file", "require('src/helper.js');\n",
         "src/also-missing.js:0:can't open the script file, required at " +
             fs::path(_game + "/src/helper.js").lexically_normal().string() + ":3\n"},
    };
    for (const Case& c : cases) {
        writeFile("main.js", c.mainJs);
        PlayerRun run = play("--frames 2 --size 32x32");
        EXPECT_TRUE(contains(run, c.line)) << c.name << "\n" << run.output;
        // The require ended main.js's evaluation: the game did not start.
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.output;
    }
}

// A game folder with nothing to run ends the player at once with status 1 and the reason on stderr; the
// script host's own line (on stdout) says what it found.
TEST_F(Player, AGameThatCannotRunSaysSoWithItsExitStatus) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* hostLine; // in the whole output
        const char* reason;   // on stderr
    } cases[] = {
        {"an empty folder", [] {}, "main.js:0:can't open the script file", "has no main.js: there is no game to play"},
        {"main.js is a folder", [&] { fs::create_directories(_game + "/main.js"); },
         "main.js:0:can't read the script file", "main.js: there is no game to play"},
        {"a syntax error", [&] { writeFile("main.js", "log('never printed');\nvar b = ;\n"); },
         "main.js:2:SyntaxError: expected expression, got ';'", "main.js does not compile (the error is above)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(_game);
        fs::create_directories(_game);
        c.make();
        PlayerRun run = play("--frames 30 --size 32x32");
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.output;
        EXPECT_TRUE(contains(run, c.hostLine)) << c.name << "\n" << run.output;
        EXPECT_FALSE(contains(run, "never printed")) << c.name << "\n" << run.output;
        const std::string errors = stderrOf("--frames 30 --size 32x32");
        EXPECT_NE(errors.find(std::string("talvik-player: ")), std::string::npos) << c.name << "\n" << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << "\n" << errors;
    }

    // An empty main.js is a game that does nothing, not one that cannot run.
    fs::remove_all(_game);
    fs::create_directories(_game);
    writeFile("main.js", "");
    EXPECT_EQ(play("--frames 2 --size 32x32").exitCode, 0);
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
        // A bad command line names the option and the value at fault, then gives the usage.
        {"--bogus", 1, "talvik-player: no such option: '--bogus'\nusage:"},
        {"--frames abc", 1, "talvik-player: --frames wants a whole number of frames, not 'abc'\nusage:"},
        {"--frames -5", 1, "talvik-player: --frames wants a whole number of frames, not '-5'\nusage:"},
        {"--frames ''", 1, "talvik-player: --frames wants a whole number of frames, not ''\nusage:"},
        {"--frames", 1, "talvik-player: --frames wants a value\nusage:"},
        {"--size 10", 1, "talvik-player: --size wants WIDTHxHEIGHT in pixels, each at least 1, not '10'\nusage:"},
        {"--size 0x0", 1, "talvik-player: --size wants WIDTHxHEIGHT in pixels, each at least 1, not '0x0'\nusage:"},
        {"--size 20x30junk", 1, "talvik-player: --size wants WIDTHxHEIGHT in pixels, each at least 1, not '20x30junk'"},
        {"--seed x", 1, "talvik-player: --seed wants a whole number from 0 to 4294967295, not 'x'\nusage:"},
        {"--seed 4294967296", 1, "talvik-player: --seed wants a whole number from 0 to 4294967295, not '4294967296'"},
        {"--fixed-step x", 1, "talvik-player: --fixed-step wants a number of seconds, 0 or more, not 'x'\nusage:"},
        {"--fixed-step inf", 1, "talvik-player: --fixed-step wants a number of seconds, 0 or more, not 'inf'"},
        {"--type '\\q'", 1, "talvik-player: --type wants UTF-8 text whose only escapes are"},
        {"elsewhere", 1, "talvik-player: one game folder only: 'elsewhere' comes after"},
        // Past what the GL context can make: refused with the limit, whether or not a frame is to be written.
        {"--size 100000x100000", 1, "a 100000x100000 surface is past the largest this GL can make, "},
        {"--size 100000x100000 --screenshot big.png", 1,
         "a 100000x100000 surface is past the largest this GL can make, "},
        {"--size 8x100000", 1, "a 8x100000 surface is past the largest this GL can make, "},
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

    PlayerRun file = testkit::runPlayer(TALVIK_PLAYER, _game + "/main.js", "--frames 1");
    EXPECT_EQ(file.exitCode, 1) << file.output;
    EXPECT_TRUE(
        contains(file, "main.js is not a game folder (it is a file; a game folder holds main.js and its assets)"))
        << file.output;
}

// Every bounded option takes its bounds themselves and refuses one past each, naming the option. The values at
// the bounds are played together (a game that closes at once), each one past alone.
TEST_F(Player, EveryBoundedOptionTakesItsBoundsAndRefusesOnePast) {
    writeFile("main.js", "log('game: started'); close();\n");
    // The GL context's largest side, which --size is held to after parsing: named by the refusal of a larger one.
    const PlayerRun tooLarge = play("--size 1000000x1");
    unsigned long largest = 0;
    const size_t named = tooLarge.output.find("the largest this GL can make, ");
    ASSERT_NE(named, std::string::npos) << tooLarge.output;
    ASSERT_EQ(std::sscanf(tooLarge.output.c_str() + named, "the largest this GL can make, %lux", &largest), 1);
    const std::string side = std::to_string(largest), pastSide = std::to_string(largest + 1);
    struct Bound {
        const char* option;
        std::string at;   // the bound itself
        std::string past; // one past it
        std::string refusal;
    } bounds[] = {
        {"--frames", "0", "-1", "--frames wants a whole number of frames"},
        {"--frames", "9223372036854775807", "9223372036854775808", "--frames wants a whole number of frames"},
        // Past the type's range a number must not wrap around to one under the bound.
        {"--frames", "9223372036854775807", "18446744073709551620", "--frames wants a whole number of frames"},
        {"--seed", "0", "-1", "--seed wants a whole number from 0 to 4294967295"},
        {"--seed", "4294967295", "4294967296", "--seed wants a whole number from 0 to 4294967295"},
        {"--size", "1x1", "0x1", "--size wants WIDTHxHEIGHT in pixels, each at least 1"},
        {"--size", "1x1", "1x0", "--size wants WIDTHxHEIGHT in pixels, each at least 1"},
        {"--size", side + "x1", pastSide + "x1", "surface is past the largest this GL can make"},
        {"--size", "1x" + side, "1x" + pastSide, "surface is past the largest this GL can make"},
        {"--size", side + "x1", "1073741825x1", "--size wants WIDTHxHEIGHT in pixels, each at least 1"},
        {"--fixed-step", "0", "-1e-45", "--fixed-step wants a number of seconds, 0 or more"},
        {"--fixed-step", "3.4028234e38", "3.5e38", "--fixed-step wants a number of seconds, 0 or more"},
        {"--script-warning", "0", "-0.001", "--script-warning wants a number of seconds from 0 to 86400"},
        {"--script-warning", "86400", "86400.001", "--script-warning wants a number of seconds from 0 to 86400"},
        {"--script-limit", "0", "-0.001", "--script-limit wants a number of seconds from 0 to 86400"},
        {"--script-limit", "86400", "86400.001", "--script-limit wants a number of seconds from 0 to 86400"},
    };
    // As few runs as hold each option once (an option given twice takes its last value).
    std::vector<std::map<std::string, std::string>> together;
    for (const Bound& b : bounds) {
        bool placed = false;
        for (auto& run : together) {
            const auto it = run.find(b.option);
            if (it == run.end()) run[b.option] = b.at;
            placed = it == run.end() || it->second == b.at;
            if (placed) break;
        }
        if (!placed) together.push_back({{b.option, b.at}});
    }
    for (const auto& values : together) {
        std::string arguments;
        for (const auto& [option, value] : values) arguments += " " + option + " '" + value + "'";
        PlayerRun run = play(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << run.output;
        EXPECT_TRUE(contains(run, "game: started\n")) << arguments << "\n" << run.output;
    }
    for (const Bound& b : bounds) {
        PlayerRun run = play(std::string(b.option) + " '" + b.past + "'");
        EXPECT_EQ(run.exitCode, 1) << b.option << " " << b.past << "\n" << run.output;
        EXPECT_TRUE(contains(run, b.refusal)) << b.option << " " << b.past << "\n" << run.output;
        EXPECT_FALSE(contains(run, "game: started")) << b.option << " " << b.past << "\n" << run.output;
    }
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

// --screenshot writes the last frame in a window, played paced or back to back, and in a --window run that fell
// back to offscreen: the same frame in every mode (a window's frames take turns among surfaces, and the one drawn
// into next holds an older frame).
TEST_F(Player, WritesTheScreenshotInEveryMode) {
    writeFile("main.js", "var s = new zq.Scene(), layer = zq.LayerColor.create({ r: 0, g: 0, b: 0, a: 255 }), n = 0;\n"
                         "s.addChild(layer); s.update = function () { layer.setColor({ r: 20 * ++n, g: 0, b: 0 }); };\n"
                         "s.scheduleUpdate(); zq.Director.getInstance().runWithScene(s);\n"
                         // A window's frames a good deal more than a refresh apart: every one of them is shown.
                         "zq.Director.getInstance().setAnimationInterval(1 / 20);\n");
    testkit::XvfbServer server;
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    struct Case {
        const char* name;
        bool display;
        const char* arguments;
    } cases[] = {{"in a window at 20 frames a second", true, ""},
                 {"in a window played back to back", true, "--unpaced"},
                 {"fallen back to offscreen", false, ""}};
    std::vector<int> reds;
    for (const Case& c : cases) {
        if (c.display) {
            ASSERT_TRUE(server.start()) << server.error();
        } else {
            server.stop();
            ::unsetenv("DISPLAY");
        }
        const std::string shot = _game + "/shot.png";
        fs::remove(shot);
        PlayerRun run =
            play(std::string("--window --frames 10 --size 40x30 ") + c.arguments + " --screenshot '" + shot + "'");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        talvik2d::Image* image = new talvik2d::Image();
        ASSERT_TRUE(image->initWithImageFile(shot)) << c.name << "\n" << run.output;
        EXPECT_EQ(image->getWidth(), 40) << c.name;
        EXPECT_EQ(image->getHeight(), 30) << c.name;
        const unsigned char* pixel = image->getData() + (15 * 40 + 20) * 4;
        reds.push_back(pixel[0]);
        EXPECT_GE(pixel[0], 20 * 9) << c.name << ": not the last frame";
        EXPECT_EQ(pixel[1] + pixel[2], 0) << c.name;
        image->release();
    }
    EXPECT_EQ(reds, std::vector<int>(reds.size(), reds.back()));
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// A window keeps real time whatever the driver does on swap (a virtual display returns at once): frames come at
// the director's animation interval and each is stepped by the time that passed. Lower bounds only: a busy
// machine makes frames later, never sooner. With --unpaced a window plays back to back: at an interval of 100 s
// its frames would take the better part of an hour, while the run has two minutes.
TEST_F(Player, AWindowKeepsRealTimeAndAnOffscreenRunItsFixedStep) {
    constexpr int kSteps = 30; // updates after the first, whose step is 0
    struct Case {
        const char* name;
        bool window;
        const char* arguments;
        const char* interval; // the script's setAnimationInterval, or null
        double framePeriod;   // seconds between frames at least (0: not bound)
        double fixedStep;     // every step exactly this (0: the time that passed)
        double mostElapsed;   // seconds the steps may take at most (0: not bound)
    } cases[] = {
        {"a window at the default interval", true, "", nullptr, 1.0 / 60, 0, 0},
        {"a window at 1/30 s", true, "", "1 / 30", 1.0 / 30, 0, 0},
        {"a window with --fixed-step", true, "--fixed-step 0.05", nullptr, 1.0 / 60, 0.05, 0},
        {"an unpaced window at 100 s", true, "--unpaced", "100", 0, 0, 100},
        {"an unpaced window with --fixed-step", true, "--unpaced --fixed-step 0.05", "100", 0, 0.05, 100},
        {"offscreen", false, "", nullptr, 0, 1.0 / 60, 0},
    };
    testkit::XvfbServer server;
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    ASSERT_TRUE(server.start()) << server.error();
    for (const Case& c : cases) {
        writeFile("main.js", std::string("var d = zq.Director.getInstance();\n") +
                                 (c.interval ? std::string("d.setAnimationInterval(") + c.interval + ");\n" : "") +
                                 "var s = new zq.Scene(), n = 0, sum = 0, least = 1e9, most = 0, t0 = 0;\n"
                                 "s.update = function (dt) {\n"
                                 "    if (n++ === 0) { t0 = Date.now(); return; }\n"
                                 "    sum += dt; least = Math.min(least, dt); most = Math.max(most, dt);\n"
                                 "    if (n === " +
                                 std::to_string(kSteps + 1) +
                                 ") log('steps: ' + sum + ' ' + (Date.now() - t0) / 1000 + ' ' + least + ' ' + most);\n"
                                 "};\n"
                                 "s.scheduleUpdate(); d.runWithScene(s);\n");
        const std::string arguments = std::string(c.window ? "--window " : "") + "--frames " +
                                      std::to_string(kSteps + 5) + " --size 48x32 " + c.arguments;
        PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, _game, arguments, 120);
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        if (c.window) {
            ASSERT_FALSE(contains(run, "a window is not available here")) << c.name << "\n" << run.output;
        }
        double sum = 0, elapsed = 0, least = 0, most = 0;
        const std::string line = testkit::linesWithPrefix(run.output, "steps: ");
        ASSERT_EQ(std::sscanf(line.c_str(), "steps: %lf %lf %lf %lf", &sum, &elapsed, &least, &most), 4)
            << c.name << "\n"
            << run.output;
        if (c.framePeriod > 0) {
            // Less one period: the first update's clock is read a little after its frame began.
            EXPECT_GE(elapsed, (kSteps - 1) * c.framePeriod) << c.name << "\n" << run.output;
        }
        if (c.mostElapsed > 0) {
            EXPECT_LT(elapsed, c.mostElapsed) << c.name << "\n" << run.output;
        }
        if (c.fixedStep > 0) {
            EXPECT_FLOAT_EQ(static_cast<float>(least), static_cast<float>(c.fixedStep)) << c.name << "\n" << run.output;
            EXPECT_FLOAT_EQ(static_cast<float>(most), static_cast<float>(c.fixedStep)) << c.name << "\n" << run.output;
        } else {
            // The steps are the time that passed: they add up to what the script's clock saw. Less one period,
            // as above: frames keep to their deadlines, so a first frame begun late shortens the steps after it.
            EXPECT_GE(sum, (kSteps - 1) * c.framePeriod) << c.name << "\n" << run.output;
            EXPECT_NEAR(sum, elapsed, 0.05 + 0.1 * elapsed) << c.name << "\n" << run.output;
        }
    }
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// The Xlib calls that find the player's window on a display and kill its client from a connection of the
// test's own, looked up at run time (no X headers).
struct XClients {
    using Display = void;
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    unsigned long (*root)(Display*) = nullptr;
    int (*queryTree)(Display*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
    int (*free)(void*) = nullptr;
    int (*killClient)(Display*, unsigned long) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*fetchName)(Display*, unsigned long, char**) = nullptr;
    unsigned long (*internAtom)(Display*, const char*, int) = nullptr;
    int (*sendEvent)(Display*, unsigned long, int, long, void*) = nullptr;

    static XClients load() {
        XClients x;
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib) return x;
        x.open = reinterpret_cast<decltype(x.open)>(dlsym(xlib, "XOpenDisplay"));
        x.close = reinterpret_cast<decltype(x.close)>(dlsym(xlib, "XCloseDisplay"));
        x.root = reinterpret_cast<decltype(x.root)>(dlsym(xlib, "XDefaultRootWindow"));
        x.queryTree = reinterpret_cast<decltype(x.queryTree)>(dlsym(xlib, "XQueryTree"));
        x.free = reinterpret_cast<decltype(x.free)>(dlsym(xlib, "XFree"));
        x.killClient = reinterpret_cast<decltype(x.killClient)>(dlsym(xlib, "XKillClient"));
        x.sync = reinterpret_cast<decltype(x.sync)>(dlsym(xlib, "XSync"));
        x.fetchName = reinterpret_cast<decltype(x.fetchName)>(dlsym(xlib, "XFetchName"));
        x.internAtom = reinterpret_cast<decltype(x.internAtom)>(dlsym(xlib, "XInternAtom"));
        x.sendEvent = reinterpret_cast<decltype(x.sendEvent)>(dlsym(xlib, "XSendEvent"));
        return x;
    }
    bool complete() const {
        return open && close && root && queryTree && free && killClient && sync && fetchName && internAtom &&
               sendEvent;
    }
    // What a window manager sends when the window's close button is pressed.
    void askToClose(Display* display, unsigned long window) const {
        testkit::CloseRequest message;
        message.display = display;
        message.window = window;
        message.messageType = internAtom(display, "WM_PROTOCOLS", 0);
        message.data[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", 0));
        sendEvent(display, window, 0, 0, &message);
        sync(display, 0);
    }
    // The player's window: a child of the root with a title (the window library's helper window, made while
    // it starts, has none), or 0.
    unsigned long titledWindow(Display* display) const {
        unsigned long rootReturn = 0, parent = 0, found = 0;
        unsigned long* children = nullptr;
        unsigned count = 0;
        if (queryTree(display, root(display), &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (fetchName(display, children[i], &name) && name) found = children[i];
                if (name) free(name);
            }
        }
        if (children) free(children);
        return found;
    }
};

// A window run whose display goes, the server ended or the window's client killed from another connection,
// ends with status 1 and a message, every time: no crash, no exit from the thread that noticed. The runs are
// repeated (TALVIK_DISPLAY_LOSS_RUNS sets how often) because the moment of the loss falls on a different call
// each time.
TEST_F(Player, AWindowWhoseDisplayGoesEndsTheRunWithStatusOne) {
    const XClients x = XClients::load();
    if (!x.complete()) GTEST_SKIP() << "no Xlib to find and kill windows with";
    const char* runsSet = std::getenv("TALVIK_DISPLAY_LOSS_RUNS");
    const int runs = runsSet && std::atoi(runsSet) > 0 ? std::atoi(runsSet) : 10;
    writeFile("main.js", "var s = new zq.Scene(); s.addChild(zq.LayerColor.create({ r: 0, g: 90, b: 200, a: 255 }));\n"
                         "s.update = function () {}; s.scheduleUpdate(); zq.Director.getInstance().runWithScene(s);\n");
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    struct Case {
        const char* name;
        bool killClient; // else the server ends
    } cases[] = {{"the display server ends", false}, {"the window's client is killed", true}};
    for (const Case& c : cases) {
        int clean = 0;
        for (int i = 0; i < runs; ++i) {
            ::unsetenv("DISPLAY"); // a server of the test's own, which it may end
            testkit::XvfbServer server;
            ASSERT_TRUE(server.start()) << server.error();
            ASSERT_TRUE(server.startedOwnServer());
            XClients::Display* display = x.open(server.display().c_str());
            ASSERT_NE(display, nullptr) << server.display();
            PlayerRun run;
            std::thread player([&] { run = testkit::runPlayer(TALVIK_PLAYER, _game, "--window --size 64x48", 120); });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            unsigned long window = 0;
            while (!(window = x.titledWindow(display)) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_NE(window, 0u) << c.name << ": no window came up";
            // The loss lands on a different moment each run: from the first milliseconds after the window's
            // title shows (before its context and its frames are made) to the first frames and later ones.
            std::this_thread::sleep_for(std::chrono::milliseconds(37 * (i % 7)));
            if (c.killClient) {
                x.killClient(display, window);
                x.sync(display, 0);
            }
            x.close(display);
            if (!c.killClient) server.stop();
            player.join();
            server.stop();
            const bool ok = run.exitCode == 1 && contains(run, "talvik-player: the window's display went away (");
            EXPECT_TRUE(ok) << c.name << ", run " << i << ": exit " << run.exitCode << "\n" << run.output;
            clean += ok ? 1 : 0;
        }
        std::cout << "[ display  ] " << c.name << ": " << clean << " of " << runs << " runs ended with status 1"
                  << std::endl;
    }
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// A window run whose display ends at any point between connecting and the first frames ends the same way,
// status 1 and the message: the display ends at chosen points of the exchange, each the same every run, where
// a server that ends seldom lands (inside XOpenDisplay of either connection, while the window is shown).
TEST_F(Player, AWindowWhoseDisplayEndsAtAnyPointOfItsStartEndsTheRunWithStatusOne) {
    writeFile("main.js", "var s = new zq.Scene(); s.addChild(zq.LayerColor.create({ r: 0, g: 90, b: 200, a: 255 }));\n"
                         "s.update = function () {}; s.scheduleUpdate(); zq.Director.getInstance().runWithScene(s);\n");
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    ::unsetenv("DISPLAY");
    testkit::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error();
    const std::string serverDisplay = server.display();
    auto playThrough = [&](testkit::CuttingDisplay& display, const std::string& arguments) {
        ::setenv("DISPLAY", display.display().c_str(), 1);
        PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, _game, arguments, 120);
        ::setenv("DISPLAY", serverDisplay.c_str(), 1);
        return run;
    };
    // How much a whole run of three frames hears from its display.
    size_t whole = 0;
    std::vector<size_t> setups, starts;
    {
        testkit::CuttingDisplay display;
        ASSERT_TRUE(display.start(serverDisplay, testkit::CuttingDisplay::kNoCut));
        PlayerRun run = playThrough(display, "--window --size 64x48 --frames 3");
        display.stop();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_FALSE(contains(run, "a window is not available here")) << run.output;
        whole = display.served();
        setups = display.setupEnds();
        starts = display.starts();
        // The window library's connection and the frames' own one.
        ASSERT_EQ(setups.size(), 2u) << run.output;
        ASSERT_GT(whole, setups.back());
    }
    // Each connection's first replies after its set-up (inside XOpenDisplay); the window made and shown, the
    // last replies before the frames' connection; points spread over the rest (the most of it is the window
    // library's start); the first frames, the last few events (one each).
    std::vector<size_t> cuts;
    for (size_t setup : setups)
        for (size_t on : {0, 32}) cuts.push_back(setup + on);
    for (size_t back = 32; back <= 320; back += 32) cuts.push_back(starts.back() - back);
    constexpr int kParts = 12;
    for (int part = 1; part < kParts; ++part) cuts.push_back(setups[0] + (whole - setups[0]) * part / kParts);
    for (size_t back : {192, 160, 128, 96, 64, 32}) cuts.push_back(whole - back);
    for (size_t on : {64, 256}) cuts.push_back(whole + on);
    for (size_t cut : cuts) {
        testkit::CuttingDisplay display;
        ASSERT_TRUE(display.start(serverDisplay, cut));
        PlayerRun run = playThrough(display, "--window --size 64x48");
        display.stop();
        EXPECT_TRUE(display.wasCut()) << "cut at " << cut << " of " << whole;
        EXPECT_EQ(run.exitCode, 1) << "cut at " << cut << " of " << whole << "\n" << run.output;
        EXPECT_TRUE(contains(run, "talvik-player: the window's display went away ("))
            << "cut at " << cut << " of " << whole << "\n" << run.output;
    }
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    else ::unsetenv("DISPLAY");
}

// How many times text stands in output.
size_t occurrences(const std::string& output, const std::string& text) {
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++count;
    return count;
}

// A scheduled callback that never returns: the player tells of it once, with its stack, and what ends a run
// ends it while it runs, the stack first: SIGINT and SIGTERM (the process ends by the signal, as without a
// script running), --script-limit (status 1), the window's close button (status 0, as any close) and the
// window's display going (status 1).
TEST_F(Player, ACallThatNeverReturnsIsToldOfAndEndedWithItsStack) {
    const XClients x = XClients::load();
    writeFile("main.js", "var s = new zq.Scene();\n"
                         "function spin() { for (;;) {} }\n"
                         "s.scheduleOnce(function later() { log('game: spinning'); spin(); }, 0.2);\n"
                         "zq.Director.getInstance().runWithScene(s);\n");
    const std::string mainJs = fs::path(_game + "/main.js").lexically_normal().string();
    const std::string stack = "; the script's stack:\n    at spin (" + mainJs + ":2)\n    at later (" + mainJs + ":3)\n";
    const std::string slow = "talvik-player: a call into the game's scripts has run for 0.2 s and has not returned "
                             "(it goes on)" + stack;
    enum class Act { NOTHING, SIGNAL_INT, SIGNAL_TERM, CLOSE, KILL_CLIENT };
    struct Case {
        const char* name;
        bool window;
        std::vector<std::string> arguments;
        Act act;
        int exitCode;  // -1: ended by a signal
        int endSignal; // 0: exited
        const char* told; // the line before the stack
    } cases[] = {
        {"headless, SIGINT", false, {}, Act::SIGNAL_INT, -1, SIGINT,
         "talvik-player: SIGINT came while a script was running: the run ends"},
        {"headless, SIGTERM", false, {}, Act::SIGNAL_TERM, -1, SIGTERM,
         "talvik-player: SIGTERM came while a script was running: the run ends"},
        {"headless, the bound", false, {"--script-limit", "0.5"}, Act::NOTHING, 1, 0,
         "talvik-player: a call into the game's scripts ran past --script-limit 0.5 s: it is ended, and the run ends "
         "with status 1"},
        {"a window, closed", true, {}, Act::CLOSE, 0, 0,
         "talvik-player: the window was closed while a script was running: it is ended, and so is the run"},
        {"a window, SIGINT", true, {}, Act::SIGNAL_INT, -1, SIGINT,
         "talvik-player: SIGINT came while a script was running: the run ends"},
        {"a window, the bound", true, {"--script-limit", "0.5"}, Act::NOTHING, 1, 0,
         "talvik-player: a call into the game's scripts ran past --script-limit 0.5 s"},
        {"a window, its client killed", true, {}, Act::KILL_CLIENT, 1, 0,
         "talvik-player: the window's display went away while a script was running: it is ended, and so is the run"},
    };
    const char* previous = std::getenv("DISPLAY");
    const std::string savedDisplay = previous ? previous : "";
    ::unsetenv("DISPLAY"); // a server of the test's own, whose clients it may kill
    testkit::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(x.complete()) << "no Xlib to find and close windows with";
    XClients::Display* display = x.open(server.display().c_str());
    ASSERT_NE(display, nullptr) << server.display();
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--script-warning", "0.2", "--size", "48x32"};
        if (c.window) arguments.push_back("--window");
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        testkit::PlayerProcess run(TALVIK_PLAYER, _game, arguments);
        ASSERT_TRUE(run.started()) << c.name;
        // The warning says the call runs (and the window is up: the callback comes in a frame).
        ASSERT_TRUE(run.waitForOutput(slow)) << c.name << "\n" << run.output();
        if (c.act == Act::SIGNAL_INT || c.act == Act::SIGNAL_TERM) {
            run.sendSignal(c.act == Act::SIGNAL_INT ? SIGINT : SIGTERM);
        } else if (c.act == Act::CLOSE || c.act == Act::KILL_CLIENT) {
            const unsigned long window = x.titledWindow(display);
            ASSERT_NE(window, 0u) << c.name << "\n" << run.output();
            if (c.act == Act::CLOSE) {
                x.askToClose(display, window);
            } else {
                x.killClient(display, window);
                x.sync(display, 0);
            }
        }
        ASSERT_TRUE(run.waitForEnd()) << c.name << ": the run did not end\n" << run.output();
        const std::string output = run.output();
        EXPECT_EQ(run.exitCode(), c.exitCode) << c.name << "\n" << output;
        EXPECT_EQ(run.endSignal(), c.endSignal) << c.name << "\n" << output;
        EXPECT_NE(output.find(std::string(c.told)), std::string::npos) << c.name << "\n" << output;
        const size_t told = output.find(c.told);
        if (told != std::string::npos) {
            EXPECT_EQ(output.compare(output.find(';', told), stack.size(), stack), 0) << c.name << "\n" << output;
        }
        EXPECT_EQ(occurrences(output, "has not returned"), 1u) << c.name << "\n" << output;
        if (c.window) {
            EXPECT_EQ(occurrences(output, "a window is not available here"), 0u) << c.name << "\n" << output;
        }
        if (c.act == Act::KILL_CLIENT) {
            EXPECT_TRUE(output.find("talvik-player: the window's display went away (") != std::string::npos)
                << c.name << "\n" << output;
        }
    }
    x.close(display);
    server.stop();
    if (previous) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// A long call that returns (a level made in seconds) is told of once and finishes: no bound was asked for.
TEST_F(Player, ALongCallThatReturnsFinishes) {
    writeFile("main.js", "var s = new zq.Scene();\n"
                         "s.scheduleOnce(function makeLevel() {\n"
                         "    var end = Date.now() + 1500; while (Date.now() < end) {}\n"
                         "    log('game: level made'); close();\n"
                         "}, 0.1);\n"
                         "zq.Director.getInstance().runWithScene(s);\n");
    // The game closes once the level is made; a run that ended the call instead would play on: its end is
    // awaited with a deadline.
    testkit::PlayerProcess run(TALVIK_PLAYER, _game,
                               {"--frames", "1000000000", "--size", "32x32", "--script-warning", "0.3"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForEnd(std::chrono::seconds(60))) << "the run did not end\n" << run.output();
    const std::string output = run.output();
    EXPECT_EQ(run.exitCode(), 0) << output;
    EXPECT_TRUE(output.find("game: level made\n") != std::string::npos) << output;
    EXPECT_EQ(occurrences(output, "talvik-player: a call into the game's scripts has run for 0.3 s and has not "
                                      "returned (it goes on); the script's stack:\n    at makeLevel (" +
                                          fs::path(_game + "/main.js").lexically_normal().string() + ":3)\n"),
              1u)
        << output;
}

// Wherever the bound finds script code (a getter the director reads, the last scene's onExit in the player's own
// end, the first of many endless update()s in one frame, a chain of jobs), the call is ended with its stack, no
// later call starts, and the run ends soon after with status 1.
TEST_F(Player, TheBoundEndsTheRunWhereverTheScriptRuns) {
    struct Case {
        const char* game; // under tests/fixtures/script-limits
        const char* frame; // the innermost frame of the stack told, "FUNCTION (main.js:LINE)"
    } cases[] = {
        {"T7-2-engine-read-getter-not-watched", "get (main.js:13)"},
        {"T7-3-limit-at-the-end-exits-0", "onExit (main.js:9)"},
        {"T7-4-calls-after-the-limit-still-run", "update (main.js:12)"},
        {"self-queueing-jobs", "again (main.js:4)"},
    };
    for (const Case& c : cases) {
        const fs::path game = fs::path(TALVIK_FIXTURES_DIR) / "script-limits" / c.game;
        const auto start = std::chrono::steady_clock::now();
        testkit::PlayerProcess run(TALVIK_PLAYER, game.string(),
                                   {"--frames", "60", "--script-limit", "1", "--size", "32x32"});
        ASSERT_TRUE(run.started()) << c.game;
        ASSERT_TRUE(run.waitForEnd(std::chrono::seconds(120))) << c.game << ": the run did not end\n" << run.output();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string output = run.output();
        EXPECT_EQ(run.exitCode(), 1) << c.game << "\n" << output;
        EXPECT_EQ(occurrences(output, "ran past --script-limit 1 s: it is ended, and the run ends with status 1; the "
                                      "script's stack:\n    at " +
                                          std::string(c.frame).replace(std::string(c.frame).find("main.js"), 7,
                                                                       (game / "main.js").string())),
                  1u)
            << c.game << "\n" << output;
        // A second or so after the bound; far less than what a spin or the calls after it would take.
        EXPECT_LT(took, 10.0) << c.game << "\n" << output;
    }
}

} // namespace
