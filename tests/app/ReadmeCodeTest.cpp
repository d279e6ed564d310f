// Every code block of the README is run, or checked against what runs it, so no line a game maker copies
// from it is wrong: the table below says what happens to each block, and a block it does not name fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <map>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"
#include "runtime/MD5.h"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = std::string(TALVIK_FIXTURES_DIR) + "/../..";

struct CodeBlock {
    int line = 0; // of its first line in the README
    std::string text;
    std::string firstLine() const { return text.substr(0, text.find('\n')); }
};

// Indented code blocks: after a blank line, lines indented by four spaces or more than the list text around
// them (two spaces), with that indentation taken off; blank lines inside a block are kept.
std::vector<CodeBlock> codeBlocks(const std::string& readme) {
    std::vector<CodeBlock> blocks;
    std::istringstream lines(readme);
    std::string line;
    bool previousBlank = true;
    size_t indent = 0;
    CodeBlock* open = nullptr;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t spaces = line.find_first_not_of(' ');
        const bool blank = spaces == std::string::npos;
        if (open && (blank || spaces >= indent)) {
            open->text += blank ? "\n" : line.substr(indent) + "\n";
        } else if (!blank && spaces >= 4 && previousBlank) {
            indent = spaces;
            blocks.push_back(CodeBlock{number, line.substr(indent) + "\n"});
            open = &blocks.back();
        } else {
            open = nullptr;
        }
        if (!blank && spaces < indent) open = nullptr;
        previousBlank = blank;
    }
    for (CodeBlock& block : blocks)
        while (block.text.size() >= 2 && block.text.compare(block.text.size() - 2, 2, "\n\n") == 0)
            block.text.pop_back();
    return blocks;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// A command line's words as a shell splits them: quotes group and go, a "#" starting a word ends the line.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// What the test does with a block.
enum class Treatment {
    MAKE_TARGETS, // make commands: the targets and the variables they set are the Makefile's (they build the world)
    PLAYER,       // player command lines: played, frames bounded, files written to a scratch folder
    SCRIPT,       // script lines: played in one scratch game, after a prelude that makes the names they use
    FIRST_GAME,   // the first game: the sample's main.js, which FirstGame.TheReadmesGameIsTheSampleAndItPlays plays
    CONSUMER,     // the embedding lines: those of the outside project that `make test` builds (tests/consumer)
    GAME_FILE,    // a file of the game the script blocks play in, under the name `shows` gives
    RECIPE,       // a file of a recipe that a test of its own below plays (the hot update, the HUD)
    EDITOR_XML,   // nodes of an editor project: converted and loaded in the script game, what they make logged
};

struct Handling {
    const char* firstLine; // the block's first line, as the README has it
    Treatment treatment;
    const char* why;
    const char* shows = nullptr; // a script block's effect: text the run's output holds (a game file's name)
};

const Handling kHandlings[] = {
    {"make demo     # build and play the demo game; writes its last frame to build/demo.png", Treatment::MAKE_TARGETS,
     "installs the packages and builds everything"},
    {"// Your first game: a sprite, a label, and a button whose click changes the label and plays a sound.",
     Treatment::FIRST_GAME, "played with its screenshot checked by the first game's own test"},
    {"build/tools/talvik-player samples/first-game --frames 120 --screenshot first.png", Treatment::PLAYER,
     "cheap: a few frames of a small sample"},
    {"build/tools/talvik-player path/to/game --frames 600 --screenshot last.png", Treatment::PLAYER,
     "cheap: a scratch game stands for path/to/game"},
    {"var play = new zq.MenuItemFont();", Treatment::SCRIPT, "a script snippet"},
    {"var jump = zq.JumpBy.create(0.5, {x: 0, y: 0}, 40, 1); jump.retain(); // kept past this frame", Treatment::SCRIPT,
     "a script snippet"},
    {"var best = zq.Label.createWithTTF({fontFilePath: 'res/title.ttf', fontSize: 32, outlineSize: 0, glyphs: 0,",
     Treatment::SCRIPT, "a script snippet", "labels: Best: 120, Tap to start\n"},
    {"var keys = zq.EventListenerKeyboard.create();", Treatment::SCRIPT, "a script snippet"},
    {"var mouse = zq.EventListenerMouse.create();", Treatment::SCRIPT, "a script snippet"},
    {"// A mouse event and a key event of the game's own, dispatched as a window's would be.", Treatment::SCRIPT,
     "a script snippet", "wheel 1 at 40,25\n"},
    {"var id = jsb.AudioEngine.play2d('res/click.wav');", Treatment::SCRIPT, "a script snippet",
     "res/click.wav has ended\n"},
    {"var name = zqui.EditBox.create({width: 200, height: 32}, zqui.Scale9Sprite.create());", Treatment::SCRIPT,
     "a script snippet (typed into by a test of its own below)"},
    {"// A render texture's save as a promise of the written file's path ('' when it was not written).",
     Treatment::SCRIPT, "a script snippet", "saved shot.png\n"},
    {"// Resolves with true once the sound has played to its end, with false when it could not play.",
     Treatment::SCRIPT, "a script snippet", "click played\n"},
    {"var bridge = new JavaScriptObjCBridge();", Treatment::SCRIPT, "a script snippet", "running on "},
    {"// A callback API as a promise: the scheduler's one-shot call, awaited in an async function.", Treatment::SCRIPT,
     "a script snippet", "intro: waited 0.05 s\n"},
    {"// src/score.js: a file that hands a function to whoever requires it", Treatment::GAME_FILE,
     "the file the next block requires", "src/score.js"},
    {"var score = require('src/score.js');", Treatment::SCRIPT, "a script snippet",
     "best score: 120, and the file's globals are there\n"},
    {"var extras = null;", Treatment::SCRIPT, "a script snippet", "no extras\n"},
    {"// src/rules.js: required as often as you like", Treatment::GAME_FILE, "the file the next block requires",
     "src/rules.js"},
    {"var Rules = require('src/rules.js').Rules;", Treatment::SCRIPT, "a script snippet", "speed: 7, again: 7\n"},
    {"<AbstractNodeData Name=\"list\" ctype=\"ScrollViewObjectData\" ScrollDirectionType=\"Vertical\"",
     Treatment::EDITOR_XML, "the containers' XML, converted and loaded",
     "containers: list 120x400 direction 1, pages 1, tabs 1 One\n"},
    {"add_subdirectory(talvik)", Treatment::CONSUMER, "building an outside project takes minutes"},
    {"make fuzz-smoke", Treatment::MAKE_TARGETS, "builds the fuzz targets with clang and fuzzes for minutes"},
    {"make fuzz TARGET=image SECONDS=3600", Treatment::MAKE_TARGETS, "fuzzes for an hour"},
    {"make fuzz-script SEEDS=200", Treatment::MAKE_TARGETS, "plays hundreds of fuzzed games"},
    {"// main.js of a game that updates its scripts from a server, then restarts into the update.", Treatment::RECIPE,
     "the hot update's game, played against a loopback server"},
    {"{\"version\": \"1.0.0\",", Treatment::RECIPE, "the manifest the hot update's game ships"},
    {"log('level: one');", Treatment::RECIPE, "the script the hot update's game ships"},
    {"{\"version\": \"1.1.0\", \"remoteManifestUrl\": \"http://127.0.0.1:8000/project.manifest\"}", Treatment::RECIPE,
     "the served version file"},
    {"{\"version\": \"1.1.0\",", Treatment::RECIPE, "the served manifest"},
    {"log('level: two');", Treatment::RECIPE, "the served script"},
    {"// A 3D scene under a sky box with a 2D HUD over it: the 3D camera draws first, then the default camera's HUD.",
     Treatment::RECIPE, "played with its HUD's pixels checked"},
    {"// Socket.IO: connect, send a value as a JSON text, read the server's answer, leave.", Treatment::RECIPE,
     "played against a loopback Socket.IO server"},
};

// The names a script block uses without making them: a sprite in the running scene for the jump.
const char* const kScriptPrelude = R"JS(var director = zq.Director.getInstance();
var scene = new zq.Scene();
director.runWithScene(scene);
var hero = zq.Sprite.create();
scene.addChild(hero);
)JS";

void checkMakeTargets(const CodeBlock& block) {
    const std::string makefile = testkit::fileBytes(kRoot + "/Makefile");
    ASSERT_FALSE(makefile.empty());
    for (const std::string& line : linesOf(block.text)) {
        SCOPED_TRACE(line);
        const std::vector<std::string> words = wordsOf(line);
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[0], "make");
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos) {
                EXPECT_TRUE(std::regex_search(makefile, std::regex("(^|\\n)" + words[i] + ":")))
                    << "no target " << words[i] << " in the Makefile";
            } else {
                // A variable the command line sets must be one a recipe reads.
                const std::string name = words[i].substr(0, equals);
                EXPECT_NE(makefile.find("$(" + name + ")"), std::string::npos) << "the Makefile reads no " << name;
            }
        }
    }
}

void checkPlayerLines(const CodeBlock& block, int index) {
    const std::string scratch = testkit::makeGameFolder("readme-player-" + std::to_string(index),
                                                        {{"game/main.js", std::string(kScriptPrelude)}});
    for (const std::string& line : linesOf(block.text)) {
        SCOPED_TRACE(line);
        std::vector<std::string> words = wordsOf(line);
        ASSERT_GE(words.size(), 2u);
        ASSERT_EQ(words[0], "build/tools/talvik-player");
        const std::string game = words[1] == "path/to/game" ? scratch + "/game" : kRoot + "/" + words[1];
        ASSERT_TRUE(fs::is_directory(game)) << game;
        std::string arguments;
        bool framesGiven = false;
        std::vector<std::string> screenshots;
        for (size_t i = 2; i < words.size(); ++i) {
            const bool hasValue = i + 1 < words.size();
            if (words[i] == "--frames" && hasValue) {
                // Enough to boot, play and draw: the length the README gives only makes the run longer.
                arguments += " --frames " + std::to_string(std::min(std::stol(words[++i]), 10L));
                framesGiven = true;
            } else if (words[i] == "--screenshot" && hasValue) {
                screenshots.push_back(scratch + "/" + words[++i]);
                arguments += " --screenshot '" + screenshots.back() + "'";
            } else {
                arguments += " " + words[i];
            }
        }
        if (!framesGiven) arguments += " --frames 10"; // a window would run until it is closed
        const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, arguments, 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(std::regex_search(run.output, std::regex("\\.js:[0-9]+:"))) << run.output;
        for (const std::string& shot : screenshots) {
            testkit::RgbaImage image;
            EXPECT_TRUE(testkit::readPng(shot, image)) << shot;
        }
    }
}

TEST(Readme, EveryCodeBlockIsRunOrCheckedAgainstWhatRunsIt) {
    const std::string readme = testkit::fileBytes(kRoot + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::vector<CodeBlock> blocks = codeBlocks(readme);
    std::vector<int> uses(std::size(kHandlings), 0);
    std::string scripts = kScriptPrelude;
    std::string expected;
    std::vector<std::string> shown;
    std::map<std::string, std::string> gameFiles;
    int playerBlocks = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const CodeBlock& block = blocks[b];
        SCOPED_TRACE("README line " + std::to_string(block.line) + ": " + block.firstLine());
        const Handling* handling = nullptr;
        for (size_t h = 0; h < std::size(kHandlings); ++h)
            if (block.firstLine() == kHandlings[h].firstLine) {
                handling = &kHandlings[h];
                ++uses[h];
            }
        if (!handling) {
            ADD_FAILURE() << "a code block neither run nor listed (with the reason) in this test's table";
            continue;
        }
        switch (handling->treatment) {
        case Treatment::MAKE_TARGETS:
            checkMakeTargets(block);
            break;
        case Treatment::PLAYER:
            checkPlayerLines(block, ++playerBlocks);
            break;
        case Treatment::SCRIPT: {
            // Each block in a scope of its own, so that its names meet no other block's.
            const std::string done = "readme: block at line " + std::to_string(block.line) + " ran";
            scripts += "(function () {\n" + block.text + "})();\nlog(\"" + done + "\");\n";
            expected += done + "\n";
            if (handling->shows) shown.push_back(handling->shows);
            break;
        }
        case Treatment::GAME_FILE:
            gameFiles[handling->shows] = block.text;
            break;
        case Treatment::FIRST_GAME:
            EXPECT_EQ(block.text, testkit::fileBytes(kRoot + "/samples/first-game/main.js"));
            break;
        case Treatment::RECIPE:
            break;
        case Treatment::EDITOR_XML: {
            // The nodes as the children of a project's root, read through the simulator's converter.
            gameFiles["res/containers.xml"] =
                "<GameFile>\n<PropertyGroup Name=\"containers\" Type=\"Scene\" ID=\"c\" Version=\"3.10.0.0\" />\n"
                "<Content ctype=\"GameProjectContent\"><Content>\n"
                "<ObjectData Name=\"root\" ctype=\"GameNodeObjectData\"><Size X=\"200\" Y=\"200\" /><Children>\n" +
                block.text + "</Children></ObjectData>\n</Content></Content>\n</GameFile>\n";
            for (const char* image : {"res/tab.png", "res/tab-cross.png"})
                gameFiles[image] = testkit::fileBytes(kRoot + "/samples/first-game/res/button.png");
            const std::string done = "readme: block at line " + std::to_string(block.line) + " ran";
            scripts += std::string(R"JS((function () {
    var root = zqs.ZXLoader.getInstance().createNodeWithFlatBuffersForSimulator('res/containers.xml');
    var list = root.getChildByName('list'), pages = root.getChildByName('pages'), tabs = root.getChildByName('tabs');
    var inner = list.getInnerContainerSize();
    log('containers: list ' + inner.width + 'x' + inner.height + ' direction ' + list.getDirection() +
        ', pages ' + (pages instanceof zqui.PageView ? 1 : 0) + ', tabs ' + tabs.getTabCount() + ' ' +
        tabs.getTabHeader(0).getTitleText());
})();
)JS") + "log(\"" + done + "\");\n";
            expected += done + "\n";
            shown.push_back(handling->shows);
            break;
        }
        case Treatment::CONSUMER: {
            // The outside project names the repository's folder and its program its own way.
            const std::string consumer = testkit::fileBytes(kRoot + "/tests/consumer/CMakeLists.txt");
            for (std::string line : linesOf(block.text)) {
                SCOPED_TRACE(line);
                line = std::regex_replace(line, std::regex("^add_subdirectory\\(talvik\\)$"),
                                          "add_subdirectory(${TALVIK_DIR} talvik)");
                line = std::regex_replace(line, std::regex("\\bmy_game\\b"), "consumer");
                EXPECT_NE(consumer.find("\n" + line + "\n"), std::string::npos);
            }
            break;
        }
        }
    }
    for (size_t h = 0; h < std::size(kHandlings); ++h)
        EXPECT_EQ(uses[h], 1) << "the table's block \"" << kHandlings[h].firstLine << "\" is not in the README once";

    // The script blocks together in one game: every block runs to its end without a script error, and every
    // file a block names loads. The sound the blocks play is the first game's, the font one of Debian's; frames
    // enough for the sound to end.
    const std::string font = testkit::fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    gameFiles["main.js"] = scripts;
    gameFiles["res/click.wav"] = testkit::fileBytes(kRoot + "/samples/first-game/res/click.wav");
    gameFiles["res/title.ttf"] = font;
    const std::string game = testkit::makeGameFolder("readme-scripts", gameFiles);
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 30 --size 64x64", 120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "readme: "), expected) << run.output;
    EXPECT_FALSE(
        std::regex_search(run.output, std::regex("\\.js:[0-9]+:|Invalid Native Object|is ignored|cannot load")))
        << run.output;
    for (const std::string& text : shown) EXPECT_NE(run.output.find(text), std::string::npos) << text << run.output;
}

// Command lines in the running text (the samples' own) are not played here, as sample_repeats plays every
// sample: their tool must be one the build makes, their files must be there and the player must know their
// options.
TEST(Readme, CommandLinesInTheTextNameToolsFilesAndOptionsThatExist) {
    const std::string readme = testkit::fileBytes(kRoot + "/README.md");
    const std::string tools = testkit::fileBytes(kRoot + "/tools/CMakeLists.txt");
    const testkit::PlayerRun help = testkit::runPlayer(TALVIK_PLAYER, "--help", "", 60);
    ASSERT_EQ(help.exitCode, 0) << help.output;
    // Spans pair their backticks from the start of the text.
    const std::regex span("`([^`]*)`");
    int commands = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), span); it != std::sregex_iterator(); ++it) {
        const std::string command = (*it)[1];
        if (command.find("build/tools/") == std::string::npos) continue;
        SCOPED_TRACE(command);
        ++commands;
        std::vector<std::string> words = wordsOf(command);
        while (!words.empty() && words.front().find('=') != std::string::npos) words.erase(words.begin());
        ASSERT_FALSE(words.empty());
        ASSERT_EQ(words.front().rfind("build/tools/", 0), 0u);
        const std::string tool = words.front().substr(std::string("build/tools/").size());
        EXPECT_NE(tools.find("add_executable(" + tool + " "), std::string::npos) << "the build makes no " << tool;
        for (size_t i = 1; i < words.size(); ++i) {
            std::string word = words[i];
            if (word.rfind("--", 0) == 0) {
                if (tool == "talvik-player") {
                    EXPECT_TRUE(help.contains("  " + word + " ")) << word;
                }
                if (word == "--screenshot") ++i; // a file the run writes
                continue;
            }
            if (word.rfind("$PWD/", 0) == 0) word.erase(0, 5);
            if (word.find('/') == std::string::npos || word == "path/to/game") continue;
            EXPECT_TRUE(fs::exists(kRoot + "/" + word)) << word;
        }
    }
    EXPECT_GE(commands, 8);

    // The options the player's section names are the player's.
    const size_t from = readme.find("## Playing your game");
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    int options = 0;
    for (auto it = std::sregex_iterator(section.begin(), section.end(), span); it != std::sregex_iterator(); ++it) {
        const std::string option = wordsOf((*it)[1]).empty() ? "" : wordsOf((*it)[1]).front();
        if (option.rfind("--", 0) != 0) continue;
        ++options;
        EXPECT_TRUE(help.contains("  " + option + " ")) << option;
    }
    EXPECT_GE(options, 9);
}

// The README's block that starts with this line (the whole block), or "" when there is none.
std::string readmeBlock(const std::string& firstLine) {
    for (const CodeBlock& block : codeBlocks(testkit::fileBytes(kRoot + "/README.md")))
        if (block.firstLine() == firstLine) return block.text;
    ADD_FAILURE() << "no README block starts with " << firstLine;
    return std::string();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The hot update recipe's files: where each goes (game/ or served/), keyed by its block's first line.
const std::pair<const char*, const char*> kHotUpdateFiles[] = {
    {"game/main.js", "// main.js of a game that updates its scripts from a server, then restarts into the update."},
    {"game/project.manifest", "{\"version\": \"1.0.0\","},
    {"game/src/level.js", "log('level: one');"},
    {"served/version.manifest",
     "{\"version\": \"1.1.0\", \"remoteManifestUrl\": \"http://127.0.0.1:8000/project.manifest\"}"},
    {"served/project.manifest", "{\"version\": \"1.1.0\","},
    {"served/pkg/src/level.js", "log('level: two');"},
};

// The recipe's files under FOLDER, its server's address made the peer's.
void layOutHotUpdate(const fs::path& folder, const std::string& serverUrl) {
    for (const auto& file : kHotUpdateFiles) {
        const fs::path path = folder / file.first;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << replaced(readmeBlock(file.second), "http://127.0.0.1:8000/", serverUrl);
    }
    std::ofstream(folder / "served/_faults.json") << "{}";
}

// The manifests the README shows name their script's true digest and size.
TEST(Readme, TheHotUpdateManifestsNameTheirScriptsDigestAndSize) {
    const std::regex asset("\"md5\": \"([0-9a-f]{32})\", \"size\": ([0-9]+)");
    for (const auto& [manifest, script] : {std::pair{"{\"version\": \"1.0.0\",", "log('level: one');"},
                                           std::pair{"{\"version\": \"1.1.0\",", "log('level: two');"}}) {
        SCOPED_TRACE(manifest);
        const std::string text = readmeBlock(manifest), bytes = readmeBlock(script);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, asset)) << text;
        talvik2d::MD5 digest;
        digest.update(bytes.data(), bytes.size());
        EXPECT_EQ(found[1].str(), digest.finishHex());
        EXPECT_EQ(std::stoul(found[2].str()), bytes.size());
    }
}

// The recipe against a server on 127.0.0.1: it checks, updates, restarts, and the new script runs; a server
// that does not answer HEAD is named in the message the recipe logs.
TEST(Readme, TheHotUpdateRecipeUpdatesRestartsAndRunsTheNewScript) {
    for (const bool withHead : {true, false}) {
        SCOPED_TRACE(withHead ? "a server with HEAD" : "a server without HEAD");
        const fs::path root = fs::path(testkit::testOutputDir()) / (withHead ? "readme-hot" : "readme-hot-no-head");
        fs::remove_all(root);
        fs::create_directories(root / "served");
        std::vector<std::string> arguments = {"--root", (root / "served").string()};
        if (!withHead) arguments.push_back("--no-head");
        nettest::PeerProcess peer("http_peer.py", arguments);
        ASSERT_GT(peer.port(), 0);
        layOutHotUpdate(root, peer.url("/files/"));
        const testkit::ScopedDataHome data(root / "data");
        testkit::PlayerProcess run(TALVIK_PLAYER, (root / "game").string(),
                                   {"--frames", "1000000000", "--size", "64x64"});
        ASSERT_TRUE(run.started());
        const std::string last =
            withHead ? "hot: up to date at 1.1.0"
                     : "hot: HEAD " + peer.url("/files/project.manifest") + " was answered with status 405";
        const bool came = run.waitForOutput(last, std::chrono::seconds(90));
        run.sendSignal(SIGTERM);
        ASSERT_TRUE(run.waitForEnd(std::chrono::seconds(30)));
        ASSERT_TRUE(came) << run.output();
        if (withHead) {
            EXPECT_EQ(testkit::linesWithPrefix(run.output(), "level: "), "level: one\nlevel: two\n") << run.output();
            EXPECT_EQ(testkit::linesWithPrefix(run.output(), "hot: "),
                      "hot: updated to 1.1.0, restarting\nhot: up to date at 1.1.0\n")
                << run.output();
        } else {
            EXPECT_EQ(testkit::linesWithPrefix(run.output(), "level: "), "level: one\n") << run.output();
            EXPECT_EQ(testkit::linesWithPrefix(run.output(), "hot: "), last + "\n") << run.output();
        }
        EXPECT_FALSE(std::regex_search(run.output(), std::regex("\\.js:[0-9]+:"))) << run.output();
    }
}

// The edit box recipe tapped and typed into (a name and the return key): its one-line box ends the editing at
// the return, and editBoxReturn hears the name with no line break, long before the run ends.
TEST(Readme, TheEditBoxRecipeHearsTheReturnKey) {
    const std::string tap = testkit::fileBytes(kRoot + "/samples/editor-scene/src/tap.js");
    ASSERT_FALSE(tap.empty());
    const std::string recipe = readmeBlock("var name = zqui.EditBox.create({width: 200, height: 32}, "
                                           "zqui.Scale9Sprite.create());");
    const std::string main = std::string(kScriptPrelude) + recipe +
                             "scene.scheduleOnce(function () { require('src/tap.js').at(name); }, 0.1);\n"
                             "scene.scheduleOnce(function () { log('edit box: still running'); }, 1);\n";
    const std::string game = testkit::makeGameFolder("readme-edit-box", {{"main.js", main}, {"src/tap.js", tap}});
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 90 --size 480x320 --type 'Ada\\n'", 120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The return is heard while the game runs on, not as the run's end takes the keyboard away.
    const size_t hello = run.output.find("hello, Ada\n");
    EXPECT_NE(hello, std::string::npos) << run.output;
    EXPECT_LT(hello, run.output.find("edit box: still running")) << run.output;
    EXPECT_FALSE(run.contains("were not typed")) << run.output;
}

// The recipe that awaits a sound ends on a sound that cannot play too: one refused at once (-1) and one whose
// header is a sound's but nothing decodes (an id that fails once handed out).
TEST(Readme, TheSoundRecipeEndsOnASoundThatFails) {
    const std::string recipe =
        readmeBlock("// Resolves with true once the sound has played to its end, with false when it could not play.");
    const std::string threeHertz = testkit::fileBytes(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/audio/audio-2.bin");
    ASSERT_FALSE(threeHertz.empty());
    const std::pair<const char*, std::string> files[] = {{"res/text.wav", "not a sound\n"},
                                                         {"res/three-hertz.au", threeHertz}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string game = testkit::makeGameFolder(
            "readme-sound-fails", {{"main.js", std::string(kScriptPrelude) + replaced(recipe, "res/click.wav", name)},
                                   {name, bytes}});
        const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 30 --size 64x64", 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.contains("click failed\n")) << run.output;
        EXPECT_EQ(testkit::linesWithPrefix(run.output, "AudioEngine: "),
                  std::string("AudioEngine: cannot load ") + name + "\n")
            << run.output;
    }
}

// The Socket.IO recipe against a loopback server that answers "hello" with "welcome": it logs what the README
// says, and no event follows the game's own disconnect.
TEST(Readme, TheSocketIORecipeTalksToALoopbackServer) {
    nettest::PeerProcess peer("socketio_peer.py", {"v10"});
    ASSERT_GT(peer.port(), 0);
    const std::string game = testkit::makeGameFolder(
        "readme-socketio",
        {{"main.js", replaced(readmeBlock("// Socket.IO: connect, send a value as a JSON text, read the server's "
                                          "answer, leave."),
                              "http://127.0.0.1:3000/", peer.url("/"))}});
    testkit::PlayerProcess run(TALVIK_PLAYER, game, {"--frames", "1000000000", "--size", "64x64"});
    ASSERT_TRUE(run.started());
    const bool came = run.waitForOutput("socket.io: left", std::chrono::seconds(60));
    // Time for an event that should not come: the server hears the leave and the connection closes.
    std::string line;
    for (int i = 0; i < 20 && line.find("recv 41") == std::string::npos; ++i) line = peer.readLine(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run.sendSignal(SIGTERM);
    ASSERT_TRUE(run.waitForEnd(std::chrono::seconds(30)));
    ASSERT_TRUE(came) << run.output();
    EXPECT_EQ(testkit::linesWithPrefix(run.output(), "socket.io: "),
              "socket.io: in the lobby\nsocket.io: ada joins 2 players\nsocket.io: left\n")
        << run.output();
    EXPECT_FALSE(std::regex_search(run.output(), std::regex("\\.js:[0-9]+:"))) << run.output();
}

// The HUD recipe with the hill walk's sky: the HUD's bar shows over the sky box, which fills the rest.
TEST(Readme, TheHudRecipeShowsItsHudOverTheSkyBox) {
    std::map<std::string, std::string> files = {
        {"main.js", readmeBlock("// A 3D scene under a sky box with a 2D HUD over it: the 3D camera draws first, then "
                                "the default camera's HUD.")}};
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"}) {
        const std::string name = std::string("res/sky_") + face + ".png";
        files[name] = testkit::fileBytes(kRoot + "/samples/hill-walk/" + name);
    }
    const std::string game = testkit::makeGameFolder("readme-hud", files);
    const std::string shot = game + "/hud.png";
    const testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 5 --size 80x60 --screenshot '" + shot + "'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\.js:[0-9]+:|cannot load"))) << run.output;
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(shot, image));
    ASSERT_EQ(image.width, 80);
    // Rows from the top: the bar's 12 rows are the HUD's colour, the rows below are the sky's, not black.
    int hudRows = 0, skyRows = 0;
    for (int y = 0; y < image.height; ++y) {
        int hud = 0, sky = 0;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                ++hud;
            else if (p[0] + p[1] + p[2] > 60)
                ++sky;
        }
        if (hud == image.width) ++hudRows;
        if (sky == image.width) ++skyRows;
    }
    EXPECT_EQ(hudRows, 12);
    EXPECT_EQ(skyRows, image.height - 12);
}

} // namespace
