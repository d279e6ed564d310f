#include "kit/PlayerRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "kit/ImageCompare.h"

namespace fs = std::filesystem;

namespace testkit {

PlayerRun runPlayer(const std::string& player, const std::string& game, const std::string& arguments,
                    int timeoutSeconds) {
    const std::string limit = timeoutSeconds > 0 ? "timeout " + std::to_string(timeoutSeconds) + " " : "";
    return runCommand(limit + "'" + player + "' '" + game + "' " + arguments + " 2>&1");
}

PlayerRun runCommand(const std::string& command) {
    PlayerRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

PlayerProcess::PlayerProcess(const std::string& player, const std::string& game,
                             const std::vector<std::string>& arguments) {
    static std::atomic<int> runs{0};
    _log = testOutputDir() + "/player-process." + std::to_string(::getpid()) + "." + std::to_string(runs++) + ".log";
    std::vector<std::string> words = {player, game};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, _log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, player.c_str(), &actions, &attributes, argv.data(), environ) == 0) _pid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

PlayerProcess::~PlayerProcess() {
    if (_pid > 0 && _exitCode < 0 && _endSignal == 0) {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    std::error_code ec;
    fs::remove(_log, ec);
}

std::string PlayerProcess::output() const { return fileBytes(_log); }

bool PlayerProcess::waitForOutput(const std::string& text, std::chrono::seconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    for (;;) {
        if (output().find(text) != std::string::npos) return true;
        if (_exitCode >= 0 || _endSignal != 0 || std::chrono::steady_clock::now() >= deadline) return false;
        // A run that ended can write nothing more: one last look after its end.
        if (waitForEnd(std::chrono::seconds(0))) return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PlayerProcess::sendSignal(int signal) const {
    if (_pid > 0 && _exitCode < 0 && _endSignal == 0) ::kill(_pid, signal);
}

bool PlayerProcess::waitForEnd(std::chrono::seconds most) {
    if (_pid <= 0) return false;
    if (_exitCode >= 0 || _endSignal != 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + most;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(_pid, &status, WNOHANG);
        if (ended == _pid) {
            if (WIFEXITED(status)) _exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) _endSignal = WTERMSIG(status);
            return true;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string makeGameFolder(const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path game = fs::path(testOutputDir()) / name;
    fs::remove_all(game);
    fs::create_directories(game);
    for (const auto& [relative, bytes] : files) {
        const fs::path file = game / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    return game.string();
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string linesWithPrefix(const std::string& output, const std::string& prefix) {
    std::string lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (output.compare(start, prefix.size(), prefix) == 0) lines += output.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

} // namespace testkit
