#pragma once
// Shared by the fuzz targets: inputs that must reach the engine through a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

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

} // namespace fuzzinput
