#include "device/Image.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "device/ETC1Decoder.h"
#include "device/ImageByteCounts.h"
#include "device/FileUtils.h"
#include "runtime/Log.h"
#include "device/TGAReader.h"
#include "runtime/CompressionUtils.h"
#include "runtime/Data.h"

namespace talvik2d {

namespace {

std::atomic<uint64_t> imageMaxPixelCount{Image::kDefaultMaxPixelCount};

const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool startsWith(const unsigned char* data, ssize_t dataLen, size_t offset, const void* bytes, size_t count) {
    return dataLen >= 0 && size_t(dataLen) >= offset + count && std::memcmp(data + offset, bytes, count) == 0;
}

bool isPng(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= 9 && startsWith(data, dataLen, 0, kPngSignature, sizeof(kPngSignature));
}

bool isJpg(const unsigned char* data, ssize_t dataLen) { return dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8; }

bool isTiff(const unsigned char* data, ssize_t dataLen) {
    return dataLen > 4 && (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0);
}

bool isWebp(const unsigned char* data, ssize_t dataLen) {
    return dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool isPvr(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, "PVR\x03", 4) == 0);
}

bool isPkm(const unsigned char* data, ssize_t dataLen) { return dataLen >= 16 && pkm_header_is_valid(data); }

} // namespace

Image::Image() = default;

Image::~Image() { releasePixels(); }

void Image::releasePixels() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) std::free(_mipmaps[i].address);
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
    for (MipmapInfo& level : _mipmaps) level = MipmapInfo();
}

void Image::adoptPixels(unsigned char* data, ssize_t dataLen, int width, int height, PixelFormat format,
                        bool premultiplied) {
    releasePixels();
    _data = data;
    _dataLen = dataLen;
    _width = width;
    _height = height;
    _renderFormat = format;
    _hasPremultipliedAlpha = premultiplied;
}

void Image::adoptLevels(unsigned char* data, ssize_t dataLen, int width, int height, PixelFormat format,
                        bool premultiplied, const MipmapInfo* levels, int levelCount, bool decodedLevels) {
    adoptPixels(data, dataLen, width, height, format, premultiplied);
    _unpack = decodedLevels;
    _numberOfMipmaps = levelCount;
    for (int i = 0; i < levelCount; ++i) _mipmaps[i] = levels[i];
    if (decodedLevels && levelCount > 0) {
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    }
}

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = files->fullPathForFilename(path);
    Data data = files->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

// The loader thread passes full paths, which the file utilities read as they are.
bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = fullpath;
    Data data = files->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    if (isPng(data, dataLen)) return Format::PNG;
    if (isJpg(data, dataLen)) return Format::JPG;
    if (isTiff(data, dataLen)) return Format::TIFF;
    if (isWebp(data, dataLen)) return Format::WEBP;
    if (isPvr(data, dataLen)) return Format::PVR;
    if (isPkm(data, dataLen)) return Format::ETC;
    if (startsWith(data, dataLen, 0, "DDS", 3)) return Format::S3TC;
    if (startsWith(data, dataLen, 1, "KTX", 3)) return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen, size_t maxUnpackedBytes) {
    if (!data || dataLen <= 0) return false;

    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    if (CompressionUtils::isZQZBuffer(data, dataLen)) {
        unpackedLen = CompressionUtils::inflateZQZBuffer(data, dataLen, &unpacked, maxUnpackedBytes);
    } else if (CompressionUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = CompressionUtils::inflateMemory(data, dataLen, &unpacked, maxUnpackedBytes);
    } else {
        unpackedLen = dataLen;
    }
    if (unpackedLen <= 0) {
        std::free(unpacked);
        return false;
    }
    const unsigned char* bytes = unpacked ? unpacked : data;

    _fileType = detectFormat(bytes, unpackedLen);
    bool ok = false;
    switch (_fileType) {
    case Format::PNG:
        ok = initWithPngData(bytes, unpackedLen);
        break;
    case Format::JPG:
        ok = initWithJpgData(bytes, unpackedLen);
        break;
    case Format::TIFF:
        ok = initWithTiffData(bytes, unpackedLen);
        break;
    case Format::WEBP:
        ok = initWithWebpData(bytes, unpackedLen);
        break;
    case Format::PVR:
        ok = initWithPVRData(bytes, unpackedLen);
        break;
    case Format::ETC:
        ok = initWithETCData(bytes, unpackedLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(bytes, unpackedLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(bytes, unpackedLen);
        break;
    default: {
        // Data of no known format may still be a TGA file, whatever its name.
        ImageTGA* tga = tgaLoadBuffer(bytes, unpackedLen);
        ok = initWithTGAData(tga);
        tgaDestroy(tga);
        break;
    }
    }
    std::free(unpacked);
    return ok;
}

bool Image::initWithTGAData(ImageTGA* tga) {
    if (!tga || tga->status != TGA_OK || !tga->imageData) return false;
    // A header of no pixels is no image (random bytes often read as one).
    if (tga->width <= 0 || tga->height <= 0) return false;
    PixelFormat format = PixelFormat::NONE;
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 32)
            format = PixelFormat::RGBA8888;
        else if (tga->pixelDepth == 24)
            format = PixelFormat::RGB888;
        else if (tga->pixelDepth == 16)
            format = PixelFormat::RGB5A1; // taken as stored
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) return false; // the caller's tgaDestroy frees the pixels
    const ssize_t length = ssize_t(tga->width) * tga->height * (tga->pixelDepth / 8);
    adoptPixels(tga->imageData, length, tga->width, tga->height, format, false);
    tga->imageData = nullptr;
    _fileType = Format::TGA;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int /*bitsPerComponent*/,
                            bool preMulti) {
    if (!data || width <= 0 || height <= 0) return false;
    uint64_t bytes = 0;
    // Only width * height * 4 bytes are taken, but never more than the caller handed over.
    if (!imagebytes::multiply(uint64_t(width), uint64_t(height), 4, &bytes) || dataLen < 0 || uint64_t(dataLen) < bytes)
        return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
    if (!pixels) return false;
    std::memcpy(pixels, data, size_t(bytes));
    adoptPixels(pixels, ssize_t(bytes), width, height, PixelFormat::RGBA8888, preMulti);
    return true;
}

void Image::setMaxPixelCount(uint64_t count) { imageMaxPixelCount.store(count); }

uint64_t Image::getMaxPixelCount() { return imageMaxPixelCount.load(); }

bool imagebytes::pixelCountAllowed(uint64_t width, uint64_t height) {
    uint64_t pixels = 0;
    return !__builtin_mul_overflow(width, height, &pixels) && pixels <= imageMaxPixelCount.load();
}

int Image::getBitPerPixel() const {
    const auto* traits = findPixelFormatLayout(_renderFormat);
    return traits ? traits->bpp : 0;
}

bool Image::hasAlpha() const {
    const auto* traits = findPixelFormatLayout(_renderFormat);
    return traits && traits->alpha;
}

bool Image::isCompressed() const {
    const auto* traits = findPixelFormatLayout(_renderFormat);
    return traits && traits->compressed;
}

void Image::premultipliedAlpha() {
    if (_renderFormat != PixelFormat::RGBA8888 || !_data) return;
    const size_t pixels = size_t(_width) * size_t(_height);
    unsigned char* p = _data;
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (isCompressed() || !_data || (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        log("Image: cannot save %s: %s", filename.c_str(),
            _data ? "only RGBA8888 and RGB888 pixels can be written" : "the image holds no pixels");
        return false;
    }
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) return saveImageToPNG(filename, isToRGB);
    return saveImageToJPG(filename);
}

} // namespace talvik2d
