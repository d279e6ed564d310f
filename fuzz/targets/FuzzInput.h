#pragma once
// Shared by the fuzz targets: inputs that must reach the engine through a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzzinput {

// One scratch file per process, rewritten for every input.
inline const std::string& writeScratchFile(const uint8_t* data, size_t size, const char* suffix) {
    static const std::string path = "/tmp/talvik-fuzz-" + std::to_string(::getpid()) + suffix;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The folder writeFileSet writes into, one per process.
inline const std::string& fileSetFolder() {
    static const std::string folder = "/tmp/talvik-fuzz-" + std::to_string(::getpid()) + "-files";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// An input that carries further files for a loader that opens them (sub-graphs, nested projects, scripts
// a node names): the main file, then for each further file a marker line "\n--- <name>\n" and its bytes.
// Each further file is written by its name (letters, digits, '.', '_', '-' and '/'; no "..") under one
// scratch folder per process, which the target puts first on the search path; the previous input's files
// go first. Returns the main file's bytes.
inline std::string writeFileSet(const uint8_t* data, size_t size) {
    const std::string& folder = fileSetFolder();
    static std::vector<std::string> written;
    for (const std::string& path : written) std::remove(path.c_str());
    written.clear();
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const std::string marker = "\n--- ";
    size_t at = input.find(marker);
    const std::string main = input.substr(0, at);
    while (at != std::string::npos) {
        const size_t nameStart = at + marker.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string::npos) break;
        const std::string name = input.substr(nameStart, nameEnd - nameStart);
        at = input.find(marker, nameEnd);
        const std::string body = input.substr(nameEnd + 1, at == std::string::npos ? std::string::npos
                                                                                      : at - nameEnd - 1);
        const bool plain = !name.empty() && name.size() <= 96 && name.front() != '/' &&
                           name.find("..") == std::string::npos &&
                           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/") ==
                               std::string::npos;
        if (!plain) continue;
        std::string path = folder;
        for (size_t slash = name.find('/'); ; slash = name.find('/', slash + 1)) {
            ::mkdir(path.c_str(), 0700);
            if (slash == std::string::npos) break;
            path = folder + "/" + name.substr(0, slash);
        }
        path = folder + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            if (!body.empty()) std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
            written.push_back(path);
        }
    }
    return main;
}

} // namespace fuzzinput
