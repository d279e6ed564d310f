// The compressed-texture containers read directly, whatever the first bytes say.
#include <cstddef>
#include <cstdint>

#include "device/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Reader = bool (talvik2d::Image::*)(const unsigned char*, ssize_t);
    static const Reader readers[] = {&talvik2d::Image::initWithPVRData, &talvik2d::Image::initWithETCData,
                                     &talvik2d::Image::initWithS3TCData, &talvik2d::Image::initWithATITCData};
    if (size < 1) return 0;
    // The first byte picks the reader, so one corpus serves all four.
    const Reader reader = readers[data[0] % 4];
    auto* image = new talvik2d::Image();
    (image->*reader)(data + 1, ssize_t(size - 1));
    image->release();
    return 0;
}
