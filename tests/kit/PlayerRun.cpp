#include "kit/PlayerRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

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
