// Every image format the loader detects, through the one entry point a game's files reach.
#include <cstddef>
#include <cstdint>

#include "device/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* image = new talvik2d::Image();
    if (image->initWithImageData(data, ssize_t(size))) {
        // Touch what a texture upload reads.
        volatile unsigned char sink = 0;
        const unsigned char* pixels = image->getData();
        const ssize_t length = image->getDataLen();
        if (pixels && length > 0) sink = pixels[0] ^ pixels[length - 1];
        (void)sink;
    }
    image->release();
    return 0;
}
