// Readers of the compressed texture containers: PVR (versions 2 and 3), PKM (ETC1), DDS (S3TC) and
// KTX (ATITC). Data the GPU takes stays compressed and the levels point into one copy of it; data it
// cannot take is decoded in software. Every read is bounded by the file's length: a header that
// promises more levels or pixel data than the file holds is refused.

#include "device/Image.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "device/ATITCDecoder.h"
#include "device/ETC1Decoder.h"
#include "device/ImageByteCounts.h"
#include "device/PVRTCDecoder.h"
#include "device/S3TCDecoder.h"
#include "device/TextureBlockSupport.h"
#include "device/TextureFormatSupport.h"

namespace talvik2d {

namespace {

using textureblock::readLE32;
using textureblock::readLE64;

// Read by the texture loader thread; set once by the director at start.
std::atomic<bool> pvrImagesHavePremultipliedAlpha{false};

constexpr size_t kPVRHeaderSize = 52;
constexpr size_t kDDSHeaderSize = 128;
constexpr size_t kKTXHeaderSize = 64;
constexpr size_t kPKMHeaderSize = 16;

// How a level's bytes follow from its size.
enum class LevelLayout {
    Pixels, // bits per pixel each
    PVRTC2, // 8x4 blocks of 8 bytes, at least 2 blocks across and down
    PVRTC4, // 4x4 blocks of 8 bytes, at least 2 blocks across and down
    ETC1,   // 4x4 blocks of 8 bytes over the size rounded up to whole blocks
};

// Bytes of one level of width x height; false when the count overflows.
bool levelBytes(LevelLayout layout, uint64_t width, uint64_t height, int bitsPerPixel, uint64_t* bytes) {
    switch (layout) {
    case LevelLayout::Pixels:
        return imagebytes::multiply(width, height, uint64_t(bitsPerPixel / 8), bytes);
    case LevelLayout::PVRTC2:
        return imagebytes::multiply(std::max<uint64_t>(2, width / 8), std::max<uint64_t>(2, height / 4), 8, bytes);
    case LevelLayout::PVRTC4:
        return imagebytes::multiply(std::max<uint64_t>(2, width / 4), std::max<uint64_t>(2, height / 4), 8, bytes);
    case LevelLayout::ETC1:
        return imagebytes::multiply((width + 3) / 4, (height + 3) / 4, 8, bytes);
    }
    return false;
}

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The levels of one container under construction. Decoded levels own their buffers until they are
// handed to the image; a refused file frees them here.
class LevelTable {
public:
    explicit LevelTable(bool decoded) : _decoded(decoded) {}
    ~LevelTable() {
        if (_decoded && !_released)
            for (int i = 0; i < _count; ++i) std::free(_levels[i].address);
    }
    LevelTable(const LevelTable&) = delete;
    LevelTable& operator=(const LevelTable&) = delete;

    bool full() const { return _count == Image::MIPMAP_MAX; }
    int count() const { return _count; }
    const MipmapInfo* levels() const { return _levels; }
    bool decoded() const { return _decoded; }

    // Adds a level of len bytes (at most INT_MAX, the width of a level's length).
    bool add(unsigned char* address, uint64_t len) {
        if (full() || len > uint64_t(INT_MAX)) {
            if (_decoded) std::free(address);
            return false;
        }
        _levels[_count].address = address;
        _levels[_count].len = int(len);
        ++_count;
        return true;
    }
    void release() { _released = true; }

private:
    MipmapInfo _levels[Image::MIPMAP_MAX];
    int _count = 0;
    bool _decoded;
    bool _released = false;
};

unsigned char* copyBytes(const unsigned char* bytes, uint64_t count) {
    auto* copy = static_cast<unsigned char*>(std::malloc(size_t(count ? count : 1)));
    if (copy && count) std::memcpy(copy, bytes, size_t(count));
    return copy;
}

// Decodes one PVRTC level into a new RGBA8888 buffer of width x height.
unsigned char* decodePvrtcLevel(const unsigned char* blocks, uint32_t width, uint32_t height, bool twoBpp,
                                uint64_t* decodedBytes) {
    if (!imagebytes::multiply(width, height, 4, decodedBytes) || *decodedBytes > uint64_t(INT_MAX)) return nullptr;
    auto* out = static_cast<unsigned char*>(std::calloc(size_t(*decodedBytes), 1));
    if (out && decodePvrtcBlocks(blocks, int(width), int(height), out, twoBpp) == 0) {
        std::free(out);
        return nullptr;
    }
    return out;
}

// Decodes one ETC1 level into a new RGB888 buffer of width x height.
unsigned char* decodeEtc1Level(const unsigned char* blocks, uint32_t width, uint32_t height, uint64_t* decodedBytes) {
    if (!imagebytes::multiply(width, height, 3, decodedBytes) || *decodedBytes > uint64_t(INT_MAX)) return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(size_t(*decodedBytes)));
    if (out && etc1_decode_to_rgb(blocks, out, width, height, 3, width * 3) != 0) {
        std::free(out);
        return nullptr;
    }
    return out;
}

// Decodes one level of 4x4 blocks into an RGBA8888 level of width x height. The blocks cover the
// size rounded up to whole blocks, so the decoder runs over that padded size in a scratch buffer and
// the visible part is copied: levels narrower than a block, and the last partial block of a row, get
// their pixels too.
template <typename Decode>
bool decodeBlockLevel(const unsigned char* blocks, uint64_t width, uint64_t height, unsigned char* out, Decode decode) {
    const uint64_t paddedWidth = (width + 3) / 4 * 4;
    const uint64_t paddedHeight = (height + 3) / 4 * 4;
    if (paddedWidth == width && paddedHeight == height) {
        decode(blocks, out, int(width), int(height));
        return true;
    }
    uint64_t scratchBytes = 0;
    if (!imagebytes::multiply(paddedWidth, paddedHeight, 4, &scratchBytes)) return false;
    auto* scratch = static_cast<unsigned char*>(std::calloc(size_t(scratchBytes), 1));
    if (!scratch) return false;
    decode(blocks, scratch, int(paddedWidth), int(paddedHeight));
    for (uint64_t y = 0; y < height; ++y)
        std::memcpy(out + y * width * 4, scratch + y * paddedWidth * 4, size_t(width * 4));
    std::free(scratch);
    return true;
}

struct PVRv2Type {
    uint32_t pixelType;
    PixelFormat format;
};

const PVRv2Type kPVRv2Types[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

// Uncompressed version 3 formats: channel letters (bytes 8-11 of the header) and their bits (12-15).
struct PVRv3Channels {
    char letters[4];
    uint8_t bits[4];
    PixelFormat format;
};

const PVRv3Channels kPVRv3Channels[] = {
    {{'r', 'g', 'b', 'a'}, {8, 8, 8, 8}, PixelFormat::RGBA8888},
    {{'b', 'g', 'r', 'a'}, {8, 8, 8, 8}, PixelFormat::BGRA8888},
    {{'r', 'g', 'b', 'a'}, {4, 4, 4, 4}, PixelFormat::RGBA4444},
    {{'r', 'g', 'b', 'a'}, {5, 5, 5, 1}, PixelFormat::RGB5A1},
    {{'r', 'g', 'b', 0}, {5, 6, 5, 0}, PixelFormat::RGB565},
    {{'r', 'g', 'b', 0}, {8, 8, 8, 0}, PixelFormat::RGB888},
    {{'a', 0, 0, 0}, {8, 0, 0, 0}, PixelFormat::A8},
    {{'l', 0, 0, 0}, {8, 0, 0, 0}, PixelFormat::I8},
    {{'l', 'a', 0, 0}, {8, 8, 0, 0}, PixelFormat::AI88},
};

// The version 3 pixel format at bytes 8-15, or NONE for one that is refused.
PixelFormat pvrV3Format(const unsigned char* header) {
    const uint64_t value = readLE64(header + 8);
    switch (value) {
    case 0:
        return PixelFormat::PVRTC2;
    case 1:
        return PixelFormat::PVRTC2A;
    case 2:
        return PixelFormat::PVRTC4;
    case 3:
        return PixelFormat::PVRTC4A;
    case 6:
        return PixelFormat::ETC;
    default:
        break;
    }
    for (const PVRv3Channels& entry : kPVRv3Channels) {
        if (std::memcmp(header + 8, entry.letters, 4) == 0 && std::memcmp(header + 12, entry.bits, 4) == 0) {
            if (entry.format == PixelFormat::BGRA8888 && !TextureFormatSupport::supportsBGRA8888())
                return PixelFormat::NONE;
            return entry.format;
        }
    }
    return PixelFormat::NONE;
}

LevelLayout pvrLayout(PixelFormat stored) {
    switch (stored) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return LevelLayout::PVRTC2;
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return LevelLayout::PVRTC4;
    case PixelFormat::ETC:
        return LevelLayout::ETC1;
    default:
        return LevelLayout::Pixels;
    }
}

// Bits per pixel of a level's stored bytes: the block formats' own, the device format's otherwise.
int storedBitsPerPixel(LevelLayout layout, int deviceBits) {
    switch (layout) {
    case LevelLayout::PVRTC2:
        return 2;
    case LevelLayout::PVRTC4:
    case LevelLayout::ETC1:
        return 4;
    case LevelLayout::Pixels:
        break;
    }
    return deviceBits;
}

} // namespace

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    pvrImagesHavePremultipliedAlpha.store(haveAlphaPremultiplied);
}

bool Image::getPVRImagesHavePremultipliedAlpha() { return pvrImagesHavePremultipliedAlpha.load(); }

PixelFormat Image::getDevicePixelFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return TextureFormatSupport::supportsPVRTC() ? format : PixelFormat::RGBA8888;
    case PixelFormat::ETC:
        return PixelFormat::RGB888;
    default:
        return format;
    }
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ssize_t(kPVRHeaderSize) || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const uint64_t declaredBytes = readLE32(data + 20);
    if (!TextureFormatSupport::supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return false;

    PixelFormat stored = PixelFormat::NONE;
    for (const PVRv2Type& entry : kPVRv2Types)
        if (entry.pixelType == pixelType) stored = entry.format;
    if (stored == PixelFormat::NONE) return false;
    if (stored == PixelFormat::BGRA8888 && !TextureFormatSupport::supportsBGRA8888()) return false;

    const unsigned char* payload = data + kPVRHeaderSize;
    const uint64_t payloadBytes = uint64_t(dataLen) - kPVRHeaderSize;
    if (declaredBytes > payloadBytes) return false;

    return initWithPVRLevels(payload, payloadBytes, declaredBytes, 0, stored, width, height,
                             pvrImagesHavePremultipliedAlpha.load());
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ssize_t(kPVRHeaderSize) || std::memcmp(data, "PVR\x03", 4) != 0) return false;
    const PixelFormat stored = pvrV3Format(data);
    if (stored == PixelFormat::NONE) return false;

    const bool premultiplied = (readLE32(data + 4) & 2) != 0;
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t levelCount = readLE32(data + 44);
    const uint64_t metadataBytes = readLE32(data + 48);
    if (levelCount == 0 || levelCount > uint32_t(MIPMAP_MAX)) return false;
    if (metadataBytes > uint64_t(dataLen) - kPVRHeaderSize) return false;

    const unsigned char* payload = data + kPVRHeaderSize + metadataBytes;
    const uint64_t payloadBytes = uint64_t(dataLen) - kPVRHeaderSize - metadataBytes;
    return initWithPVRLevels(payload, payloadBytes, payloadBytes, levelCount, stored, width, height, premultiplied);
}

bool Image::initWithPVRLevels(const unsigned char* payload, uint64_t payloadBytes, uint64_t walkBytes,
                              uint32_t levelCount, PixelFormat stored, uint32_t width, uint32_t height,
                              bool premultiplied) {
    const PixelFormat device = getDevicePixelFormat(stored);
    const auto* traits = findPixelFormatLayout(device);
    if (!traits || width == 0 || height == 0 || width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX) ||
        !imagebytes::pixelCountAllowed(width, height))
        return false;
    const LevelLayout layout = pvrLayout(stored);
    // ETC1 is never taken by the device; PVRTC only where supported.
    const bool decode =
        layout == LevelLayout::ETC1 || (layout != LevelLayout::Pixels && !TextureFormatSupport::supportsPVRTC());
    const int bits = storedBitsPerPixel(layout, traits->bpp);
    unsigned char* copy = nullptr;
    if (!decode) {
        copy = copyBytes(payload, payloadBytes);
        if (!copy) return false;
    }

    LevelTable table(decode);
    uint64_t offset = 0;
    uint32_t w = width;
    uint32_t h = height;
    bool ok = true;
    for (uint32_t i = 0; ok && (levelCount ? i < levelCount : offset < walkBytes); ++i) {
        uint64_t size = 0;
        if (table.full() || !levelBytes(layout, w, h, bits, &size) || size > walkBytes - offset) {
            ok = false;
            break;
        }
        uint64_t length = size;
        unsigned char* level = nullptr;
        if (layout == LevelLayout::ETC1)
            level = decodeEtc1Level(payload + offset, w, h, &length);
        else if (decode)
            level = decodePvrtcLevel(payload + offset, w, h, layout == LevelLayout::PVRTC2, &length);
        else
            level = copy + offset;
        ok = level && table.add(level, length);
        offset += size;
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    if (!ok || table.count() == 0) {
        std::free(copy);
        return false;
    }
    table.release();
    adoptLevels(copy, ssize_t(payloadBytes), int(width), int(height), device, premultiplied, table.levels(),
                table.count(), decode);
    return true;
}

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ssize_t(kPKMHeaderSize) || !pkm_header_is_valid(data)) return false;
    const unsigned width = pkm_header_width(data);
    const unsigned height = pkm_header_height(data);
    if (width == 0 || height == 0 || !imagebytes::pixelCountAllowed(width, height)) return false;
    uint64_t blockBytes = 0;
    if (!levelBytes(LevelLayout::ETC1, width, height, 4, &blockBytes) ||
        blockBytes > uint64_t(dataLen) - kPKMHeaderSize)
        return false;
    const uint64_t bytes = uint64_t(width) * height * 3;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
    if (!pixels) return false;
    if (etc1_decode_to_rgb(data + kPKMHeaderSize, pixels, width, height, 3, width * 3) != 0) {
        std::free(pixels);
        return false;
    }
    // Decoded ETC1 is opaque RGB: nothing is premultiplied.
    adoptPixels(pixels, ssize_t(bytes), int(width), int(height), PixelFormat::RGB888, false);
    return true;
}

namespace {

// One level of a 4x4-block container: where its blocks are and where its decoded pixels go.
struct BlockLevel {
    uint64_t width, height;        // at least 1 each
    uint64_t blocksAt, blockBytes; // within the payload
    uint64_t decodedAt, decodedBytes;
};

// Walks the levels of a DDS or KTX file while width or height is non-zero, up to count, and checks
// that the payload holds every level's blocks. gap is the bytes between levels (KTX's size fields).
bool planBlockLevels(uint64_t width, uint64_t height, uint64_t count, uint64_t bytesPerBlock, uint64_t payloadBytes,
                     uint64_t gap, BlockLevel* levels, int* levelCount, uint64_t* decodedTotal) {
    uint64_t blocksAt = 0;
    uint64_t decodedAt = 0;
    int n = 0;
    for (uint64_t w = width, h = height; (w != 0 || h != 0) && uint64_t(n) < count; w /= 2, h /= 2) {
        if (n == Image::MIPMAP_MAX) return false;
        BlockLevel& level = levels[n];
        level.width = std::max<uint64_t>(w, 1);
        level.height = std::max<uint64_t>(h, 1);
        if (!imagebytes::multiply((level.height + 3) / 4, (level.width + 3) / 4, bytesPerBlock, &level.blockBytes) ||
            !imagebytes::multiply(level.width, level.height, 4, &level.decodedBytes) ||
            level.decodedBytes > uint64_t(INT_MAX))
            return false;
        if (blocksAt > payloadBytes || level.blockBytes > payloadBytes - blocksAt) return false;
        level.blocksAt = blocksAt;
        level.decodedAt = decodedAt;
        if (!imagebytes::add(decodedAt, level.decodedBytes, &decodedAt) ||
            !imagebytes::add(blocksAt, level.blockBytes + gap, &blocksAt))
            return false;
        ++n;
    }
    *levelCount = n;
    *decodedTotal = decodedAt;
    return true;
}

} // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ssize_t(kDDSHeaderSize) || std::memcmp(data, "DDS", 3) != 0) return false;
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipmapCount = readLE32(data + 28);
    if (width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX) || !imagebytes::pixelCountAllowed(width, height))
        return false;
    const unsigned char* fourCC = data + 84;
    bool known = true;
    S3TCKind kind = S3TCKind::DXT1;
    if (std::memcmp(fourCC, "DXT1", 4) == 0)
        kind = S3TCKind::DXT1;
    else if (std::memcmp(fourCC, "DXT3", 4) == 0)
        kind = S3TCKind::DXT3;
    else if (std::memcmp(fourCC, "DXT5", 4) == 0)
        kind = S3TCKind::DXT5;
    else
        known = false;
    const uint64_t bytesPerBlock = known && kind == S3TCKind::DXT1 ? 8 : 16;

    const unsigned char* payload = data + kDDSHeaderSize;
    const uint64_t payloadBytes = uint64_t(dataLen) - kDDSHeaderSize;
    BlockLevel plan[MIPMAP_MAX];
    int levelCount = 0;
    uint64_t decodedTotal = 0;
    if (!planBlockLevels(width, height, mipmapCount < 2 ? 1 : mipmapCount, bytesPerBlock, payloadBytes, 0, plan,
                         &levelCount, &decodedTotal))
        return false;

    auto* pixels = static_cast<unsigned char*>(std::calloc(size_t(decodedTotal ? decodedTotal : 1), 1));
    if (!pixels) return false;
    MipmapInfo levels[MIPMAP_MAX];
    for (int i = 0; i < levelCount; ++i) {
        const BlockLevel& level = plan[i];
        unsigned char* out = pixels + level.decodedAt;
        // Another FourCC leaves the level transparent black.
        if (known && !decodeBlockLevel(payload + level.blocksAt, level.width, level.height, out,
                                       [kind](const unsigned char* in, unsigned char* rgba, int w, int h) {
                                           s3tc_decode(in, rgba, w, h, kind);
                                       })) {
            std::free(pixels);
            return false;
        }
        levels[i].address = out;
        levels[i].len = int(level.decodedBytes);
    }
    adoptLevels(pixels, ssize_t(decodedTotal), int(width), int(height), PixelFormat::RGBA8888, false, levels,
                levelCount, false);
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ssize_t(kKTXHeaderSize) || std::memcmp(data + 1, "KTX", 3) != 0) return false;
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t levelCount = readLE32(data + 56);
    const uint64_t keyValueBytes = readLE32(data + 60);
    if (width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX) || !imagebytes::pixelCountAllowed(width, height))
        return false;

    ATITCKind kind = ATITCKind::ATC_RGB;
    PixelFormat compressedFormat = PixelFormat::ATC_RGB;
    uint64_t bytesPerBlock = 0;
    switch (internalFormat) {
    case 0x8C92:
        kind = ATITCKind::ATC_RGB;
        compressedFormat = PixelFormat::ATC_RGB;
        bytesPerBlock = 8;
        break;
    case 0x8C93:
        kind = ATITCKind::ATC_EXPLICIT_ALPHA;
        compressedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        bytesPerBlock = 16;
        break;
    case 0x87EE:
        kind = ATITCKind::ATC_INTERPOLATED_ALPHA;
        compressedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        bytesPerBlock = 16;
        break;
    default:
        // Not ATITC data: nothing bounds the levels it would claim.
        return false;
    }

    // The first level's blocks follow the key-value data and that level's 4-byte size field.
    const uint64_t blocksStart = kKTXHeaderSize + keyValueBytes + 4;
    if (blocksStart > uint64_t(dataLen)) return false;
    const unsigned char* payload = data + blocksStart;
    const uint64_t payloadBytes = uint64_t(dataLen) - blocksStart;
    const bool supported = TextureFormatSupport::supportsATITC();

    BlockLevel plan[MIPMAP_MAX];
    int planned = 0;
    uint64_t decodedTotal = 0;
    if (!planBlockLevels(width, height, levelCount, bytesPerBlock, payloadBytes, 4, plan, &planned, &decodedTotal))
        return false;

    MipmapInfo levels[MIPMAP_MAX];
    unsigned char* pixels = nullptr;
    ssize_t pixelBytes = 0;
    if (supported) {
        pixels = copyBytes(payload, payloadBytes);
        pixelBytes = ssize_t(payloadBytes);
        if (!pixels) return false;
        for (int i = 0; i < planned; ++i) {
            levels[i].address = pixels + plan[i].blocksAt;
            levels[i].len = int(plan[i].blockBytes);
        }
    } else {
        pixels = static_cast<unsigned char*>(std::calloc(size_t(decodedTotal ? decodedTotal : 1), 1));
        pixelBytes = ssize_t(decodedTotal);
        if (!pixels) return false;
        for (int i = 0; i < planned; ++i) {
            const BlockLevel& level = plan[i];
            unsigned char* out = pixels + level.decodedAt;
            if (!decodeBlockLevel(payload + level.blocksAt, level.width, level.height, out,
                                  [kind](const unsigned char* in, unsigned char* rgba, int w, int h) {
                                      atitc_decode(in, rgba, w, h, kind);
                                  })) {
                std::free(pixels);
                return false;
            }
            levels[i].address = out;
            levels[i].len = int(level.decodedBytes);
        }
    }
    const PixelFormat format =
        planned == 0 ? PixelFormat::NONE : (supported ? compressedFormat : PixelFormat::RGBA8888);
    // Decoded ATC carries straight alpha.
    adoptLevels(pixels, pixelBytes, int(width), int(height), format, false, levels, planned, false);
    return true;
}

} // namespace talvik2d
