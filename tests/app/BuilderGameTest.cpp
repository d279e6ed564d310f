// A game's main.js loads a builder scene through zq._Reader, runs one of its sequences by name and hears the
// completion callback, the chained sequence's too.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/PlayerRun.h"

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/builder/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BuilderGame, MainJsLoadsASceneAndHearsItsSequencesComplete) {
    const std::string game = testkit::makeGameFolder(
        "builder-game",
        {{"title.zqbi", fixture("title.zqbi")},
         {"badge.zqbi", fixture("badge.zqbi")},
         {"block_red.png", fixture("block_red.png")},
         {"block_green.png", fixture("block_green.png")},
         {"main.js",
          "var reader = zq._Reader.create();\n"
          "var root = reader.load('title');\n"
          "var manager = reader.getAnimationManager();\n"
          "log('loaded ' + (root !== null) + ' ' + root.getChildrenCount() + ' ' + (manager.getRootNode() === root) +\n"
          "    ' ' + manager.getSequenceId('intro') + ' ' + manager.getSequenceDuration('pulse'));\n"
          "log('missing ' + reader.load('absent'));\n"
          "try { manager.setDelegate(root); } catch (e) { log('refused ' + e.message); }\n"
          "try { zq._Reader.loadScene.call({}, 'title'); } catch (e) { log('refused ' + e.message); }\n"
          "var owner = {};\n"
          "manager.setCompletedAnimationCallback(owner, function () {\n"
          "  log('completed ' + manager.getLastCompletedSequenceName() + ' then ' +\n"
          "      manager.getRunningSequenceName() + ' ' + (this === owner));\n"
          "});\n"
          "var scene = zq.Scene.create();\n"
          "scene.addChild(root);\n"
          "zq.Director.getInstance().runWithScene(scene);\n"
          "manager.runAnimationsForSequenceNamed('pulse');\n"
          "log('running ' + manager.getRunningSequenceName());\n"}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 120 --fixed-step 0.0166666667");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "loaded "), "loaded true 3 true 0 0.5\n") << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "missing "), "missing null\n") << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "refused "),
              "refused js_talvik2dx_builder_ZQBAnimationManager_setDelegate : Error processing arguments\n"
              "refused Invalid Native Object\n")
        << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "running "), "running pulse\n") << run.output;
    // pulse chains into intro, which is already running when pulse's completion is told.
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "completed "),
              "completed pulse then intro true\ncompleted intro then null true\n")
        << run.output;
}

} // namespace
