// Members of zip archives, as the file utilities read them (names that step outside are refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "device/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::FileUtils* files = talvik2d::FileUtils::getInstance();
    if (!files) return 0;
    const std::string& path = fuzzinput::writeScratchFile(data, size, ".zip");
    for (const char* member : {"a.txt", "dir/b.bin", "../c"}) {
        ssize_t length = 0;
        std::free(files->getFileDataFromZip(path, member, &length));
    }
    return 0;
}
