// Writes small valid JPEG, PNG, TIFF and WebP files into the image corpora (the formats Python's
// standard library cannot write): seed-images DIR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>
#include <webp/encode.h>

#include "device/Image.h"

namespace {

std::vector<unsigned char> gradient(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 16);
            p[2] = uint8_t((x ^ y) * 8);
            p[3] = uint8_t(x < width / 2 ? 255 : 128);
        }
    return rgba;
}

bool writeBytes(const std::string& path, const unsigned char* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool writeTiff(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    bool ok = true;
    for (int y = 0; ok && y < height; ++y)
        ok = TIFFWriteScanline(tif, const_cast<unsigned char*>(&rgba[size_t(y) * width * 4]), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int width = 16, height = 12;
    const std::vector<unsigned char> rgba = gradient(width, height);
    bool ok = true;

    auto* image = new talvik2d::Image();
    ok = ok && image->initWithRawData(rgba.data(), ssize_t(rgba.size()), width, height, 8, false);
    ok = ok && image->saveToFile(dir + "/seed.jpg", true);
    ok = ok && image->saveToFile(dir + "/seed-rgba.png", false);
    image->release();

    ok = ok && writeTiff(dir + "/seed.tiff", rgba, width, height);

    uint8_t* webp = nullptr;
    const size_t webpSize = WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80.0f, &webp);
    ok = ok && webpSize > 0 && writeBytes(dir + "/seed.webp", webp, webpSize);
    WebPFree(webp);
    const size_t losslessSize = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &webp);
    ok = ok && losslessSize > 0 && writeBytes(dir + "/seed-lossless.webp", webp, losslessSize);
    WebPFree(webp);

    if (!ok) std::fprintf(stderr, "seed-images: could not write every seed into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
