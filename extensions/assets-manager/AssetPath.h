#pragma once

#include <string>

namespace talvik2d {
namespace extension {

// Names the assets manager keeps in its storage directory for itself; no asset may take them.
extern const char* const kVersionFileName;        // "version.manifest"
extern const char* const kCachedManifestName;     // "project.manifest"
extern const char* const kTemporaryManifestName;  // "project.manifest.temp"
extern const char* const kInstallingManifestName; // the new manifest while its files are moved into place
extern const char* const kStagingFolderName;      // downloads and unpacking before the install
extern const char* const kPreviousFolderName;     // what an install replaces, until every new file is in place
extern const char* const kUndoRecordName;         // the steps a failed install could not put back yet
extern const char* const kInstallJournalName;     // the install's steps, each written before it is taken

// The one rule for a relative path taken from outside (manifest asset paths, deletions, resume units, search
// paths, zip entry names): not empty, no NUL byte, no leading "/" or "\", no drive letter, no ".." component
// on either separator, not one of the manager's own files or folders, no partial-download suffix.
bool isSafeRelativePath(const std::string& path);

// The path up to, not including, its last "/" or "\"; the whole path when it has neither.
std::string parentDirectory(const std::string& path);

} // namespace extension
} // namespace talvik2d
