#pragma once

#include <string>
#include <sys/types.h>

namespace talvik2d {

// Whole-file writes that readers never see half done: a temporary file beside the target, flushed, then
// renamed over it.
class AtomicFile {
public:
    // Creates the file with the given mode (the temporary never follows a link); false on any failure.
    static bool write(const std::string& path, const std::string& bytes, mode_t mode);
    // The whole file; false when it cannot be opened or read.
    static bool read(const std::string& path, std::string* bytes);
};

} // namespace talvik2d
