#include "sound/QJUtilities.h"

#include "device/FileUtils.h"

namespace talvik2d {

std::string QJUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    if (path.empty()) return path;
    std::string found = FileUtils::getInstance()->fullPathForFilename(path);
    return found.empty() ? path : found;
}

} // namespace talvik2d
