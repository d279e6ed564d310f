#include "device/LocalFileRead.h"

#include <cstdlib>
#include <fstream>
#include <ios>

namespace talvik2d {

Data readLocalFile(const std::string& path) {
    Data result;
    if (path.empty()) return result;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return result;
    const std::streamoff size = in.tellg();
    if (size <= 0) return result;
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!bytes) return result;
    in.seekg(0, std::ios::beg);
    if (!in.read(reinterpret_cast<char*>(bytes), size)) {
        std::free(bytes);
        return result;
    }
    result.fastSet(bytes, static_cast<ssize_t>(size));
    return result;
}

} // namespace talvik2d
