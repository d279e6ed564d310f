// The network libraries are opened when a game first uses the network, never by the start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/PlayerRun.h"

namespace {

#ifdef TALVIK_PLAYER

struct LoadCase {
    const char* name;
    const char* script; // main.js; it ends the game itself
    bool loadsCurl;
    bool loadsWebSockets;
};

// What the player printed, with the dynamic loader naming every library it maps (LD_DEBUG=files), whether at
// the start or opened later.
std::string playLoggingLoads(const LoadCase& c) {
    const std::string game = testkit::makeGameFolder(std::string("net-loads-") + c.name, {{"main.js", c.script}});
    setenv("LD_DEBUG", "files", 1);
    const testkit::PlayerRun run = testkit::runPlayer(
        TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --fixed-step 0.016 --size 16x16", 60);
    unsetenv("LD_DEBUG");
    return run.output;
}

bool mapped(const std::string& output, const char* library) {
    return output.find(std::string("file=") + library + " ") != std::string::npos;
}

TEST(NetLibraryLoadTest, OnlyAGameThatUsesTheNetworkLoadsItsLibrary) {
    const LoadCase cases[] = {
        {"empty", "close();", false, false},
        {"xhr",
         "var r = new XMLHttpRequest(); r.open('GET', 'http://127.0.0.1:1/');"
         "r.onloadend = function () { log('ended'); close(); }; r.send();",
         true, false},
        // A WebSocket's URL is read by the transfer library's URL parser, as every other road's.
        {"websocket", "var w = new WebSocket('ws://127.0.0.1:1/'); w.onclose = function () { log('ended'); close(); };",
         true, true},
    };
    for (const LoadCase& c : cases) {
        const std::string out = playLoggingLoads(c);
        EXPECT_EQ(mapped(out, TALVIK_CURL_LIBRARY), c.loadsCurl) << c.name << "\n" << out;
        EXPECT_EQ(mapped(out, TALVIK_WEBSOCKETS_LIBRARY), c.loadsWebSockets) << c.name << "\n" << out;
        // The network cases ran through: the libraries were opened and worked, not merely mapped.
        if (c.loadsCurl || c.loadsWebSockets) {
            EXPECT_NE(out.find("ended\n"), std::string::npos) << c.name << "\n" << out;
        }
    }
}

#endif

} // namespace
