#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testkit {

XvfbServer* XvfbServer::startForSuite(std::string& why) {
    auto* server = new XvfbServer();
    if (server->start()) return server;
    why = "no X display: " + server->error();
    delete server;
    return nullptr;
}

bool XvfbServer::start() {
    if (const char* existing = std::getenv("DISPLAY"); existing && *existing) {
        _display = existing;
        return true;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        _error = "pipe failed";
        return false;
    }
    // Xvfb writes its display number to this descriptor once it accepts connections.
    const int childFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // -noreset: a server resets when its last client leaves and refuses connections meanwhile, which the
    // next test's window would race (nothing holds a connection between windows of the display's own GL).
    std::vector<std::string> args = {
        "Xvfb", "-displayfd", std::to_string(childFd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        _error = "Xvfb cannot be started";
        return false;
    }
    _pid = pid;

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd = {fds[0], POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break; // Xvfb exited without a display
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        _error = "Xvfb reported no display";
        stop();
        return false;
    }
    _display = ":" + number.substr(0, end);
    setenv("DISPLAY", _display.c_str(), 1);
    return true;
}

void XvfbServer::stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    int status = 0;
    while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
    }
    _pid = -1;
    unsetenv("DISPLAY");
}

} // namespace testkit
