#pragma once

#include <string>

namespace talvik2d {

// Path helpers of the simple audio library.
class QJUtilities {
public:
    // An absolute path unchanged; a relative one resolved in the resource bundle (the file rules'
    // search paths), or unchanged when the bundle has no such resource.
    static std::string fullPathFromRelativePath(const std::string& path);
};

} // namespace talvik2d
