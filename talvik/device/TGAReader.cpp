#include "device/TGAReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "device/FileUtils.h"
#include "device/ImageByteCounts.h"

namespace talvik2d {

namespace {

const size_t kTgaHeaderSize = 18;

unsigned readLE16(const unsigned char* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

void swapRedBlue(unsigned char* pixel) { std::swap(pixel[0], pixel[2]); }

// Reads run-length packets until every pixel is set. False when the data ends first.
bool decodeRunLength(const unsigned char* in, size_t inSize, unsigned char* out, size_t pixelCount,
                     size_t bytesPerPixel, bool swap) {
    size_t pos = 0;
    size_t done = 0;
    while (done < pixelCount) {
        if (pos >= inSize) return false;
        const unsigned header = in[pos++];
        // A packet reaching past the last pixel is cut there; its excess is never written.
        const size_t count = std::min<size_t>((header & 0x7F) + 1, pixelCount - done);
        const bool run = (header & 0x80) != 0;
        const size_t packetBytes = run ? bytesPerPixel : count * bytesPerPixel;
        if (inSize - pos < packetBytes) return false;
        unsigned char* dst = out + done * bytesPerPixel;
        for (size_t i = 0; i < count; ++i, dst += bytesPerPixel) {
            std::memcpy(dst, in + pos + (run ? 0 : i * bytesPerPixel), bytesPerPixel);
            if (swap) swapRedBlue(dst);
        }
        // A run repeats one value however many pixels it names; a literal packet cut short skips its
        // remaining values, which are past the image anyway.
        pos += run ? bytesPerPixel : ((header & 0x7F) + 1) * bytesPerPixel;
        done += count;
    }
    return true;
}

void reverseRows(unsigned char* pixels, size_t rowBytes, size_t rows) {
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
}

void decode(ImageTGA& image, const unsigned char* buffer, size_t size) {
    if (size < kTgaHeaderSize) {
        image.status = TGA_BAD_HEADER;
        return;
    }
    image.type = buffer[2];
    image.pixelDepth = buffer[16];
    image.width = int16_t(readLE16(buffer + 12));
    image.height = int16_t(readLE16(buffer + 14));
    image.flipped = (buffer[17] & 0x20) ? 1 : 0;
    if (image.type == 1) {
        image.status = TGA_INDEXED_COLOUR;
        return;
    }
    if (image.type != 2 && image.type != 3 && image.type != 10) {
        image.status = TGA_UNSUPPORTED_TYPE;
        return;
    }
    if (image.pixelDepth > 32 || image.width < 0 || image.height < 0) {
        image.status = TGA_BAD_HEADER;
        return;
    }

    // The pixels follow the image ID and any colour map (a true-colour file may carry one it does not use).
    const size_t idLength = buffer[0];
    const size_t colourMapBytes = buffer[1] ? size_t(readLE16(buffer + 5)) * ((buffer[7] + 7u) / 8) : 0;
    const size_t offset = kTgaHeaderSize + idLength + colourMapBytes;
    if (offset > size) {
        image.status = TGA_DATA_TOO_SHORT;
        return;
    }
    const unsigned char* in = buffer + offset;
    const size_t available = size - offset;

    // Dimensions are at most 32767 and pixels at most 4 bytes: 2^32 - 2^18 bytes at most.
    static_assert(sizeof(size_t) >= 8, "image sizes are computed in size_t");
    const size_t bytesPerPixel = image.pixelDepth / 8;
    const size_t pixelCount = size_t(image.width) * size_t(image.height);
    const size_t imageBytes = pixelCount * bytesPerPixel;
    const bool swap = image.pixelDepth > 23;

    // Refuse a header that claims more pixels than the data can hold, or than images may have, before
    // allocating for it.
    if (image.type == 10) {
        // A packet of 1 + bytesPerPixel bytes yields at most 128 pixels.
        const size_t packets = (available + bytesPerPixel) / (bytesPerPixel + 1);
        if (pixelCount > packets * 128) {
            image.status = TGA_DATA_TOO_SHORT;
            return;
        }
    } else if (available < imageBytes) {
        image.status = TGA_DATA_TOO_SHORT;
        return;
    }
    if (!imagebytes::pixelCountAllowed(uint64_t(image.width), uint64_t(image.height))) {
        image.status = TGA_BAD_HEADER;
        return;
    }

    auto* pixels = static_cast<unsigned char*>(std::malloc(std::max<size_t>(imageBytes, 1)));
    if (!pixels) {
        image.status = TGA_BAD_HEADER;
        return;
    }
    if (image.type == 10) {
        if (!decodeRunLength(in, available, pixels, pixelCount, bytesPerPixel, swap)) {
            std::free(pixels);
            image.status = TGA_DATA_TOO_SHORT;
            return;
        }
    } else {
        std::memcpy(pixels, in, imageBytes);
        if (swap)
            for (size_t i = 0; i < pixelCount; ++i) swapRedBlue(pixels + i * bytesPerPixel);
    }

    // Rows are delivered bottom first: a file stored top first is reordered.
    if (image.flipped) {
        if (image.height > 1) reverseRows(pixels, size_t(image.width) * bytesPerPixel, size_t(image.height));
        image.flipped = 0;
    }
    image.imageData = pixels;
    image.status = TGA_OK;
}

} // namespace

ImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t size) {
    if (!buffer) return nullptr;
    auto* image = new (std::nothrow) ImageTGA();
    if (!image) return nullptr;
    decode(*image, buffer, size > 0 ? size_t(size) : 0);
    return image;
}

ImageTGA* tgaLoad(const std::string& filename) {
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) return nullptr;
    return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaDestroy(ImageTGA* image) {
    if (!image) return;
    std::free(image->imageData);
    delete image;
}

} // namespace talvik2d
