#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "director/Console.h"
#include "runtime/Log.h"

using namespace talvik2d;

namespace {

// Captures what log writes to standard output.
std::string captureLog(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

TEST(Log, CutsLongMessagesAndEndsEveryLine) {
    std::string longText(20000, 'x');
    struct Case {
        std::string message;
        std::string expected;
    } cases[] = {
        {"hello 42", "hello 42\n"},
        {"", "\n"},
        {longText, std::string(16380, 'x') + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(captureLog([&] { log("%s", c.message.c_str()); }), c.expected);
}

TEST(Log, ForwardsLinesToConsoleOnlyWhileForwarding) {
    Console console;
    setLogConsole(&console);
    captureLog([] { log("before"); });
    EXPECT_EQ(console.queuedLineCount(), 0u);
    console.setForwarding(true);
    captureLog([] {
        log("one %d", 1);
        log("two");
    });
    setLogConsole(nullptr);
    captureLog([] { log("after withdrawal"); });
    EXPECT_EQ(console.takeQueuedLines(), (std::vector<std::string>{"one 1\n", "two\n"}));
}

TEST(Log, ManyThreadsWhileConsoleIsWithdrawn) {
    auto* console = new Console();
    console->setForwarding(true);
    setLogConsole(console);
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log("thread %d line %d", t, i);
        });
    setLogConsole(nullptr); // the console can now be deleted safely
    console->release();
    for (auto& th : threads) th.join();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 800);
}

TEST(Console, SendFormattedAndPromptReachTheClient) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Console::sendFormatted(fds[0], "fps: %d\n", 60);
    Console::sendPrompt(fds[0]);
    char buf[64] = {};
    ssize_t n = recv(fds[1], buf, sizeof buf - 1, 0);
    EXPECT_EQ(std::string(buf, n), "fps: 60\n> ");
    close(fds[0]);
    close(fds[1]);
}

} // namespace
