// Atlas texts from outside, over a folder holding one real page image ("page.png", 4 x 4): pages and
// regions read, then looked up by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzInput.h"

#include "editor-support/spine/spine.h"
#include "runtime/AutoreleasePool.h"

namespace {

// A 4 x 4 opaque PNG.
const unsigned char kPage[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                               0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26,
                               0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                               0xdf, 0xc0, 0x00, 0x47, 0x0c, 0xc4, 0x71, 0x00, 0x7e, 0xa2, 0x17, 0xf1, 0x5d, 0xa1, 0x60,
                               0x05, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const std::string& pageFolder() {
    static const std::string folder = [] {
        std::string dir = fuzzinput::scratchPath("-atlas");
        ::mkdir(dir.c_str(), 0700);
        if (FILE* f = std::fopen((dir + "/page.png").c_str(), "wb")) {
            std::fwrite(kPage, 1, sizeof kPage, f);
            std::fclose(f);
        }
        return dir;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    spAtlas* atlas = spAtlas_create(reinterpret_cast<const char*>(data), int(size), pageFolder().c_str(), nullptr);
    if (atlas) {
        int sum = 0;
        for (const spAtlasRegion* region = atlas->regions; region; region = region->next)
            if (spAtlas_findRegion(atlas, region->name) == region) sum += region->index;
        (void)sum;
        spAtlas_dispose(atlas);
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
