// A game's main.js reaches the engine through the generated core module that the boot registers first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(CoreModuleGame, MainJsDrivesTheEngineThroughZq) {
    fs::path game = fs::temp_directory_path() / ("talvik-core-game." + std::to_string(::getpid()));
    fs::remove_all(game);
    fs::create_directories(game);
    std::ofstream(game / "main.js")
        << "var Hero = zq.Node.extend({ ctor: function () { this._super(); this.setTag(7); } });\n"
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
           "}); });\n";
    std::string command = std::string("'") + TALVIK_PLAYER + "' '" + game.string() + "' --frames 3 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    std::error_code ec;
    fs::remove_all(game, ec);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("core 7 1 true dflt\n"), std::string::npos) << output;
    // No extend snippet failed at the start (the forwarding extend needs no Class before the boot).
    EXPECT_EQ(output.find("TypeError"), std::string::npos) << output;
}

} // namespace
