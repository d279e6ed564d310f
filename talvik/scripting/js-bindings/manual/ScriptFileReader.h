#pragma once

#include <string>

#include "runtime/Data.h"

namespace talvik2d {

// The script host's only way to the file system. It stands in for the engine's file rules (search paths,
// hashed names, decryption) and mirrors their calls, so swapping it for FileUtils touches this file alone.
class ScriptFileReader {
public:
    // Relative paths resolve against this folder; empty means the working directory.
    static void setSearchRoot(const std::string& folder);
    static const std::string& getSearchRoot();

    static std::string fullPathForFilename(const std::string& path);
    static bool isFileExist(const std::string& path);
    // The whole file; empty when it is missing or unreadable.
    static Data getDataFromFile(const std::string& path);
};

} // namespace talvik2d
