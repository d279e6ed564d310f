#include "scripting/js-bindings/manual/ScriptFileReader.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace talvik2d {

namespace {
std::string& searchRoot() {
    static std::string root;
    return root;
}
} // namespace

void ScriptFileReader::setSearchRoot(const std::string& folder) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    searchRoot() = root;
}

const std::string& ScriptFileReader::getSearchRoot() { return searchRoot(); }

std::string ScriptFileReader::fullPathForFilename(const std::string& path) {
    if (path.empty() || path[0] == '/' || searchRoot().empty()) return path;
    return searchRoot() + "/" + path;
}

bool ScriptFileReader::isFileExist(const std::string& path) {
    if (path.empty()) return false;
    struct stat info;
    return ::stat(fullPathForFilename(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Data ScriptFileReader::getDataFromFile(const std::string& path) {
    Data data;
    if (!isFileExist(path)) return data;
    FILE* file = std::fopen(fullPathForFilename(path).c_str(), "rb");
    if (!file) return data;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
            if (bytes && std::fread(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
                data.fastSet(bytes, size);
            } else {
                std::free(bytes);
            }
        }
    }
    std::fclose(file);
    return data;
}

} // namespace talvik2d
