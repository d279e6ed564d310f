// The 2D physics library's own banner (its debug build prints one on the first space a process makes) stays out
// of a game's output, whichever way the game makes its spaces, and the game's lines around them all show.
#include <gtest/gtest.h>

#include <string>

#include "kit/PlayerRun.h"

namespace {

TEST(PhysicsBanner, AGameMakingSpacesSeesItsOwnLinesAndNoBanner) {
    const std::string game = testkit::makeGameFolder("physics-banner", {{"main.js", R"JS(
log('banner: before the first space');
var handle = cp.spaceNew();
log('banner: a space by handle');
var space = new cp.Space();
log('banner: a space object');
var scene = new zq.Scene();
scene.initWithPhysics();
zq.Director.getInstance().runWithScene(scene);
log('banner: a scene with physics');
cp.spaceFree(handle);
)JS"}});
    const testkit::PlayerRun run = testkit::runPlayer(TALVIK_PLAYER, game, "--frames 2 --size 64x64", 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "banner: "), "banner: before the first space\n"
                                                                "banner: a space by handle\n"
                                                                "banner: a space object\n"
                                                                "banner: a scene with physics\n")
        << run.output;
    EXPECT_FALSE(run.contains("Initializing cpSpace")) << run.output;
    EXPECT_FALSE(run.contains("NDEBUG")) << run.output;
}

} // namespace
