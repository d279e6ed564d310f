// A game played headless whose script taps an edit box and then a text field, while the player types
// (--type) into whatever holds the keyboard: the box and the field hear the keys as they would in a window.
#include <gtest/gtest.h>

#include <string>

#include "kit/PlayerRun.h"

namespace {

const char* const kTypingGame = R"JS(
var tap = require("src/tap.js");
var director = zq.Director.getInstance();
var scene = new zq.Scene();
director.runWithScene(scene);
var size = director.getWinSize();

var box = zqui.EditBox.create({ width: 200, height: 40 }, zqui.Scale9Sprite.create());
box.setInputMode(6);  // one line: the return key ends the edit
box.setPosition(size.width / 2, size.height * 0.7);
box.setDelegate({
    editBoxEditingDidBegin: function (b) { log("typing: box began"); },
    editBoxTextChanged: function (b, text) { log("typing: box changed " + text); },
    editBoxEditingDidEnd: function (b) { log("typing: box ended " + b.getString()); },
    editBoxReturn: function (b) { log("typing: box return"); }
});
scene.addChild(box);

var field = zqui.TextField.create("Name", "Arial", 20);
field.setPosition(size.width / 2, size.height * 0.3);
field.addEventListener(function (sender, type) {
    log("typing: field " + ["attached", "detached", "inserted", "deleted"][type] + " " + sender.getString());
});
scene.addChild(field);

scene.scheduleOnce(function () { tap.at(box); }, 0.1);
// The box's edit is over by then (five keys, a frame each): the field takes the keyboard next.
scene.scheduleOnce(function () { tap.at(field); }, 0.5);
scene.scheduleOnce(function () { log("typing: last " + box.getString() + " / " + field.getString()); }, 0.9);
)JS";

TEST(HeadlessTyping, TheScriptTapsAndThePlayerTypesIntoTheBoxThenTheField) {
    // The editor sample's tap: a touch that begins and ends in the middle of a node.
    const std::string tap =
        testkit::fileBytes(std::string(TALVIK_FIXTURES_DIR) + "/../../samples/editor-scene/src/tap.js");
    ASSERT_FALSE(tap.empty());
    const std::string game =
        testkit::makeGameFolder("headless-typing", {{"main.js", kTypingGame}, {"src/tap.js", tap}});
    // h, é, backspace, i, return for the box; then o and k for the field.
    testkit::PlayerRun run =
        testkit::runPlayer(TALVIK_PLAYER, game, "--frames 60 --size 320x480 --type 'hé\\bi\\nok'", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "typing: "), "typing: box began\n"
                                                                "typing: box changed h\n"
                                                                "typing: box changed hé\n"
                                                                "typing: box changed h\n"
                                                                "typing: box changed hi\n"
                                                                "typing: box ended hi\n"
                                                                "typing: box return\n"
                                                                "typing: field attached \n"
                                                                "typing: field inserted o\n"
                                                                "typing: field inserted ok\n"
                                                                "typing: last hi / ok\n")
        << run.output;
    EXPECT_FALSE(run.contains("were not typed")) << run.output;
    EXPECT_FALSE(run.contains("Error")) << run.output;
}

TEST(HeadlessTyping, KeysNothingTakesAreReportedAndABadTypeTextIsRefused) {
    const std::string game = testkit::makeGameFolder("headless-typing-idle", {{"main.js", "log('idle');\n"}});
    testkit::PlayerRun idle = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 3 --size 64x64 --type 'ab\\n'", 60);
    EXPECT_EQ(idle.exitCode, 0) << idle.output;
    EXPECT_TRUE(idle.contains("talvik-player: 3 keys of --type were not typed: nothing held the keyboard long enough"))
        << idle.output;

    for (const char* bad : {"'a\\x'", "'trailing\\'", "\"$(printf '\\377')\""}) {
        SCOPED_TRACE(bad);
        testkit::PlayerRun refused = testkit::runPlayer(TALVIK_PLAYER, game, std::string("--type ") + bad, 60);
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_TRUE(refused.contains("usage: talvik-player")) << refused.output;
    }
}

} // namespace
