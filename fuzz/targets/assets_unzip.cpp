// Downloaded archives unpacked the way the assets manager does it, into a scratch folder: nothing may land
// outside it, however the archive is made; a refused archive leaves nothing, and an accepted one unpacks the
// files its central directory lists, walked record by record whatever its end record says, and no others.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzInput.h"
#include "extensions/assets-manager/ZipUnpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const std::string root = fuzzinput::scratchPath("-unzip");
    const std::string target = root + "/target/";
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(target, error);
    const std::string& archive = fuzzinput::writeScratchFile(data, size, ".zip");
    talvik2d::extension::UnzipLimits limits;
    limits.maxEntries = 200;
    limits.maxBytes = 4 << 20;
    std::string why;
    const bool unpacked = talvik2d::extension::unzipArchive(archive, target, "res/", limits, &why);
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string path = it->path().string() + (it->is_directory() ? "/" : "");
        if (path.compare(0, target.size(), target) != 0 && path != root + "/target/") std::abort();
        if (it->is_symlink()) std::abort(); // no entry makes a link
        if (it->is_regular_file()) files.insert(it->path().lexically_normal().string());
    }
    if (!unpacked) {
        if (!fs::is_empty(target, error)) std::abort(); // a refused archive leaves nothing
        return 0;
    }
    std::vector<std::string> names;
    if (!talvik2d::extension::readZipDirectory(archive, limits, &names, &why)) std::abort();
    std::set<std::string> listed;
    for (const std::string& name : names) {
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
            // Directory entries are made one component at a time, on either separator.
            std::string folder = name;
            std::replace(folder.begin(), folder.end(), '\\', '/');
            if (!fs::is_directory(target + folder, error)) std::abort();
            continue;
        }
        listed.insert(fs::path(target + name).lexically_normal().string());
    }
    if (files != listed) std::abort();
    return 0;
}
