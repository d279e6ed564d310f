#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvik2d {

class FolderTree;

namespace extension {

// Bounds on what one downloaded archive may unpack.
struct UnzipLimits {
    uint64_t maxEntries = 20000;
    uint64_t maxBytes = uint64_t(1) << 30;
};

// The names the archive's central directory lists, read record by record from where its end record (or the
// zip64 one) says the directory starts. False with the reason when the archive contradicts itself: a count of
// entries other than the records there, a directory size or offset that is not where the records are, a record
// that runs past the directory; or when it lists more than limits.maxEntries.
bool readZipDirectory(const std::string& archivePath, const UnzipLimits& limits, std::vector<std::string>* names,
                      std::string* error);

// Unpacks every entry of the archive into targetDir (ending with a separator). relativeDir is targetDir's
// path below the storage root ("" or ending with "/"): each entry's name joined to it must pass
// isSafeRelativePath. Directories come only from directory entries; link entries, names that do not fit
// the 512-byte name buffer, CRC errors, entries whose bytes are not the size the directory gives, archives
// that contradict themselves (readZipDirectory) and archives over the limits fail. Outputs never follow links.
// A failure removes every file and directory the call wrote. Safe on any thread: it touches no engine state.
bool unzipArchive(const std::string& archivePath, const std::string& targetDir, const std::string& relativeDir,
                  const UnzipLimits& limits, std::string* error);
// The same into target ("" or ending with "/") below the tree's root: every folder and file it writes or removes
// is reached from the root without following a link.
bool unzipArchive(const std::string& archivePath, const FolderTree& tree, const std::string& target,
                  const std::string& relativeDir, const UnzipLimits& limits, std::string* error);

} // namespace extension
} // namespace talvik2d
