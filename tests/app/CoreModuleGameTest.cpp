// A game's main.js reaches the engine through the generated core module that the boot registers first.
#include <gtest/gtest.h>

#include <string>

#include "kit/PlayerRun.h"

namespace {

TEST(CoreModuleGame, MainJsDrivesTheEngineThroughZq) {
    const std::string game = testkit::makeGameFolder(
        "core-game",
        {{"main.js",
          "var Hero = zq.Node.extend({ ctor: function () { this._super(); this.setTag(7); } });\n"
          "var scene = zq.Scene.create(); var hero = new Hero(); scene.addChild(hero, 1, 'hero');\n"
          "zq.Director.getInstance().runWithScene(scene);\n"
          "var d = zq.Director.getInstance().getEventDispatcher(), heard = 0;\n"
          "d.addCustomListener('ping', function (e) { heard++; });\n"
          "d.dispatchEvent(new zq.EventCustom('ping'));\n"
          "var sched = zq.Director.getInstance().getScheduler();\n"
          "// The first frame sets the running scene after the queued functions ran: ask on the next one.\n"
          "sched.performFunctionInTalvikThread(function () { sched.performFunctionInTalvikThread(function () {\n"
          "  var s = zq.Director.getInstance().getRunningScene();\n"
          "  log('core ' + s.getChildByName('hero').getTag() + ' ' + heard + ' ' + (s === scene) + ' ' +\n"
          "      zq.Configuration.getInstance().getValue('absent', 'dflt'));\n"
          "}); });\n"}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 3");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("core 7 1 true dflt\n"), std::string::npos) << run.output;
    // No extend snippet failed at the start (the forwarding extend needs no Class before the boot).
    EXPECT_EQ(run.output.find("TypeError"), std::string::npos) << run.output;
}

} // namespace
