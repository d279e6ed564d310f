// Runs fuzz targets on known inputs without the fuzzing engine: the sanitizer test build replays every
// target's reproducers and seeds (fuzz-replay TARGET PATH...; a folder stands for the files in it).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzReplayTable.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const char* arg) {
    std::vector<fs::path> files;
    const fs::path path(arg);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(path, error)) {
        files.push_back(path);
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz-replay TARGET [FILE|FOLDER]...\n");
        return 2;
    }
    const FuzzReplayTarget* target = nullptr;
    for (const FuzzReplayTarget& t : kFuzzReplayTargets) {
        if (std::strcmp(t.name, argv[1]) == 0) target = &t;
    }
    if (!target) {
        std::fprintf(stderr, "fuzz-replay: no target %s\n", argv[1]);
        return 2;
    }
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& file : inputsOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "fuzz-replay %s: %s (%zu bytes)\n", target->name, file.c_str(), bytes.size());
            // The engine reads past no buffer it was not given: the copy is exactly the input's size.
            std::vector<uint8_t> exact(bytes);
            target->run(exact.empty() ? nullptr : exact.data(), exact.size());
            ++count;
        }
    }
    std::printf("fuzz-replay %s: %zu inputs\n", target->name, count);
    return 0;
}
