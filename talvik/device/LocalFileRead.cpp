#include "device/LocalFileRead.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace talvik2d {

Data readLocalFile(const std::string& path) {
    Data result;
    std::error_code error;
    // Directories and devices open as streams too, with sizes that mean nothing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return result;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > static_cast<std::uintmax_t>(PTRDIFF_MAX)) return result;
    std::ifstream in(path, std::ios::binary);
    if (!in) return result;
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!bytes) return result;
    if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size))) {
        std::free(bytes);
        return result;
    }
    result.fastSet(bytes, static_cast<ssize_t>(size));
    return result;
}

} // namespace talvik2d
