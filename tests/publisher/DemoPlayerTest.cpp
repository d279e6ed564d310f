// The demo game's "Sign in" and "Buy" buttons, played headless in the player against the fake platform.
#include "PublisherTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"
#include "publisher/channel/PublisherJson.h"

using namespace talvik2d;

namespace {

#ifdef TALVIK_PLAYER

// The paths of every request the peer saw, until it has been quiet for a while.
std::multiset<std::string> pathsSeen(pubtest::ChannelPeer& peer) {
    std::multiset<std::string> paths;
    for (Value record = peer.nextRecord(1500); !record.isNull(); record = peer.nextRecord(1500))
        paths.insert(pubtest::textAt(record, "kind") + " " + pubtest::textAt(record, "path"));
    return paths;
}

class DemoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = nettest::freshTempDir("publisher-demo");
        setenv("TALVIK_SECURE_STORE", (dir + "/secure").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        setenv("XDG_PICTURES_DIR", (dir + "/pictures").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TALVIK_PUBLISHER_SETTINGS");
        unsetenv("TALVIK_SECURE_STORE");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_PICTURES_DIR");
    }
    testkit::PlayerRun play(const std::string& settings) {
        std::ofstream(dir + "/publisher.conf") << settings;
        setenv("TALVIK_PUBLISHER_SETTINGS", (dir + "/publisher.conf").c_str(), 1);
        const std::string demo = std::string(TALVIK_FIXTURES_DIR) + "/../../samples/demo";
        return testkit::runPlayer(TALVIK_PLAYER, demo, "--frames 230 --fixed-step 0.0166666667 --size 480x320", 120);
    }
    std::string dir;
};

TEST_F(DemoPlayerTest, SignInAndBuyAskThePlatformThroughTheBridge) {
    pubtest::ChannelPeer peer;
    ASSERT_GT(peer.port(), 0);
    const testkit::PlayerRun run =
        play("api_base_url = " + peer.url("/api/") + "\nstatistics_base_url = " + peer.url("/stats") +
             "\nallow_loopback_http = 1\nscramble_key = " + pubtest::testKeyTable() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "demo: asked"), "demo: asked login\ndemo: asked pay\n")
        << run.output;
    // The sign-in window opened on quick registration and asked for a name; the checkout asked for its pay
    // ways; the statistics heard of the order.
    const std::multiset<std::string> paths = pathsSeen(peer);
    for (const char* path : {"api login/oneRegister", "api PayBillion/getPayWayios", "stats v2/pay"})
        EXPECT_EQ(paths.count(path), 1u) << path;
}

TEST_F(DemoPlayerTest, WithoutAPlatformTheButtonsStillAskAndNothingBreaks) {
    const testkit::PlayerRun run = play("");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(testkit::linesWithPrefix(run.output, "demo: asked"), "demo: asked login\ndemo: asked pay\n")
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

#endif

} // namespace
