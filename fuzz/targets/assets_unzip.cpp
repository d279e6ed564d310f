// Downloaded archives unpacked the way the assets manager does it, into a scratch folder: nothing may land
// outside it, however the archive is made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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
    talvik2d::extension::unzipArchive(archive, target, "res/", limits, &why);
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string path = it->path().string() + (it->is_directory() ? "/" : "");
        if (path.compare(0, target.size(), target) != 0 && path != root + "/target/") std::abort();
        if (it->is_symlink()) std::abort(); // no entry makes a link
    }
    return 0;
}
