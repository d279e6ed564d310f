// The stretch-marker scan of ".9.png" images over any decoded image and frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/Image.h"
#include "runtime/Rect.h"
#include "renderer/NinePatchImageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four frame values and a rotation flag first, then the image file.
    if (size < 9) return 0;
    int16_t frame[4];
    std::memcpy(frame, data, sizeof frame);
    const bool rotated = data[8] & 1;
    auto* image = new talvik2d::Image();
    if (image->initWithImageData(data + 9, ssize_t(size - 9))) {
        talvik2d::NinePatchImageParser whole(
            image, talvik2d::Rect(0, 0, float(image->getWidth()), float(image->getHeight())), rotated);
        whole.parseCapInset();
        talvik2d::NinePatchImageParser part(image, talvik2d::Rect(frame[0], frame[1], frame[2], frame[3]), rotated);
        part.parseCapInset();
    }
    image->release();
    return 0;
}
