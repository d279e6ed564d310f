#include "extensions/assets-manager/AssetPath.h"

#include <cctype>
#include <cstring>

namespace talvik2d {
namespace extension {

const char* const kVersionFileName = "version.manifest";
const char* const kCachedManifestName = "project.manifest";
const char* const kTemporaryManifestName = "project.manifest.temp";
const char* const kInstallingManifestName = "project.manifest.install";
const char* const kStagingFolderName = ".update-staging";
const char* const kPreviousFolderName = ".update-previous";
const char* const kUndoRecordName = ".update-undo";
const char* const kInstallJournalName = ".update-steps";

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool sameNameIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    std::string first;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            const std::string component = path.substr(start, i - start);
            if (component == "..") return false;
            if (start == 0) first = component;
            start = i + 1;
        }
    }
    for (const char* own : {kVersionFileName, kCachedManifestName, kTemporaryManifestName, kInstallingManifestName,
                            kStagingFolderName, kPreviousFolderName, kUndoRecordName, kInstallJournalName}) {
        if (sameNameIgnoringCase(first, own)) return false;
    }
    if (endsWith(path, ".tmp")) return false;
    return true;
}

std::string parentDirectory(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(0, slash);
}

} // namespace extension
} // namespace talvik2d
