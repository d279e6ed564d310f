#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {
namespace extension {

// Bounds on what one downloaded archive may unpack.
struct UnzipLimits {
    uint64_t maxEntries = 20000;
    uint64_t maxBytes = uint64_t(1) << 30;
};

// Unpacks every entry of the archive into targetDir (ending with a separator). relativeDir is targetDir's
// path below the storage root ("" or ending with "/"): each entry's name joined to it must pass
// isSafeRelativePath. Directories come only from directory entries; link entries, names that do not fit
// the 512-byte name buffer, CRC errors and archives over the limits fail. Outputs never follow links.
// A failure removes every file and directory the call wrote. Safe on any thread: it touches no engine state.
bool unzipArchive(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
                  const UnzipLimits& limits, std::string* error);

} // namespace extension
} // namespace talvik2d
