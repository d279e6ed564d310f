#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/ATITCDecoder.h"
#include "device/ETC1Decoder.h"
#include "device/Image.h"
#include "device/PVRTCDecoder.h"
#include "device/S3TCDecoder.h"
#include "device/TextureFormatSupport.h"

#include "BlockFixtures.h"
#include "ImageFixtures.h"

using namespace talvik2d;
using namespace imagefixtures;
using PF = PixelFormat;

namespace {

// Bytes that differ from block to block, so a level taken from the wrong offset shows.
Bytes pattern(size_t size, uint32_t seed) {
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

Bytes pvrV2(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t declaredBytes, const Bytes& payload) {
    Bytes out;
    putLE32(out, 52);
    putLE32(out, height);
    putLE32(out, width);
    putLE32(out, 0);
    putLE32(out, pixelType);
    putLE32(out, declaredBytes);
    for (int i = 0; i < 5; ++i) putLE32(out, 0); // bits per pixel and masks
    appendText(out, "PVR!");
    putLE32(out, 1);
    append(out, payload);
    return out;
}

// Pixel format as 8 bytes: a small number, or channel letters then their bits.
Bytes pvrV3(const Bytes& pixelFormat, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t flags,
            const Bytes& metadata, const Bytes& payload, uint32_t metadataBytesOverride = 0) {
    Bytes out = {'P', 'V', 'R', 3};
    putLE32(out, flags);
    append(out, pixelFormat);
    putLE32(out, 0); // colour space
    putLE32(out, 0); // channel type
    putLE32(out, height);
    putLE32(out, width);
    putLE32(out, 1); // depth
    putLE32(out, 1); // surfaces
    putLE32(out, 1); // faces
    putLE32(out, mipmaps);
    putLE32(out, metadataBytesOverride ? metadataBytesOverride : uint32_t(metadata.size()));
    append(out, metadata);
    append(out, payload);
    return out;
}

Bytes v3Number(uint8_t n) { return {n, 0, 0, 0, 0, 0, 0, 0}; }
const Bytes kV3Rgba8888 = {'r', 'g', 'b', 'a', 8, 8, 8, 8};
const Bytes kV3Bgra8888 = {'b', 'g', 'r', 'a', 8, 8, 8, 8};

Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& payload) {
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    setLE32(out, 12, height);
    setLE32(out, 16, width);
    setLE32(out, 28, mipmaps);
    std::memcpy(out.data() + 84, fourCC, 4);
    append(out, payload);
    return out;
}

// Levels follow the key-value data, each behind its 4-byte size field.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
          const Bytes& keyValues, uint32_t keyValueBytesOverride = 0) {
    Bytes out = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    putLE32(out, 0x04030201);
    for (int i = 0; i < 3; ++i) putLE32(out, 0);
    putLE32(out, internalFormat);
    putLE32(out, 0);
    putLE32(out, width);
    putLE32(out, height);
    putLE32(out, 0);
    putLE32(out, 0);
    putLE32(out, 1);
    putLE32(out, uint32_t(levels.size()));
    putLE32(out, keyValueBytesOverride ? keyValueBytesOverride : uint32_t(keyValues.size()));
    append(out, keyValues);
    for (const Bytes& level : levels) {
        putLE32(out, uint32_t(level.size()));
        append(out, level);
    }
    return out;
}

Bytes pkm(uint16_t paddedWidth, uint16_t paddedHeight, uint16_t width, uint16_t height, const Bytes& blocks) {
    Bytes out = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (uint16_t v : {paddedWidth, paddedHeight, width, height}) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    append(out, blocks);
    return out;
}

Bytes levelBytes(const Image& image, int level) {
    const MipmapInfo& info = image.getMipmaps()[level];
    return Bytes(info.address, info.address + info.len);
}

std::vector<int> levelLengths(const Image& image) {
    std::vector<int> lengths;
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) lengths.push_back(image.getMipmaps()[i].len);
    return lengths;
}

// Every test starts from a device without PVRTC, ATITC or BGRA8888, and puts the flags back.
class ImageContainers : public ::testing::Test {
protected:
    void SetUp() override {
        saved = TextureFormatSupport::get();
        setSupport(false, false, false, true);
    }
    void TearDown() override {
        TextureFormatSupport::set(saved);
        Image::setPVRImagesHavePremultipliedAlpha(false);
        for (Image* image : images) image->release();
    }

    static void setSupport(bool pvrtc, bool atitc, bool bgra8888, bool npot) {
        TextureFormatSupport::Flags flags;
        flags.pvrtc = pvrtc;
        flags.atitc = atitc;
        flags.bgra8888 = bgra8888;
        flags.npot = npot;
        TextureFormatSupport::set(flags);
    }

    // Loads through format detection; null when refused.
    Image* load(const Bytes& bytes) {
        auto* image = new Image();
        images.push_back(image);
        return image->initWithImageData(bytes.data(), ssize_t(bytes.size())) ? image : nullptr;
    }
    Image::Format typeOf(const Bytes& bytes) {
        Image* image = new Image();
        images.push_back(image);
        image->initWithImageData(bytes.data(), ssize_t(bytes.size()));
        return image->getFileType();
    }

    TextureFormatSupport::Flags saved;
    std::vector<Image*> images;
};

// ---- The pixel limit ----

TEST_F(ImageContainers, EveryContainerAndTgaKeepsThePixelLimit) {
    struct Case {
        const char* name;
        Bytes file;
        uint64_t pixels;
    };
    const Case cases[] = {
        {"PVR version 2, RGBA8888", pvrV2(4, 2, 0x12, 32, pattern(32, 40)), 8},
        {"PVR version 3, RGBA8888", pvrV3(kV3Rgba8888, 2, 2, 1, 0, {}, pattern(16, 41)), 4},
        {"PKM, ETC1", pkm(4, 4, 4, 4, pattern(8, 42)), 16},
        {"DDS, DXT1", dds(4, 4, 1, "DXT1", pattern(8, 43)), 16},
        {"KTX, ATITC", ktx(0x8C92, 4, 4, {pattern(8, 44)}, {}), 16},
        {"TGA, 32 bits", buildTga(2, 2, 2, 32, 0, pattern(16, 45)), 4},
    };
    const uint64_t defaultLimit = Image::getMaxPixelCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::setMaxPixelCount(c.pixels);
        EXPECT_NE(load(c.file), nullptr);
        Image::setMaxPixelCount(c.pixels - 1);
        EXPECT_EQ(load(c.file), nullptr);
    }
    Image::setMaxPixelCount(defaultLimit);
}

// ---- PVR version 2 ----

TEST_F(ImageContainers, PvrV2Pvrtc4WithoutSupportIsDecodedLevelByLevel) {
    // 64x64 with 7 levels: 2048, 512, 128 bytes, then 32 for each level under 2x2 blocks.
    const std::vector<int> compressed = {2048, 512, 128, 32, 32, 32, 32};
    const Bytes payload = pattern(2048 + 512 + 128 + 4 * 32, 1);
    const Bytes file = pvrV2(64, 64, 0x19, uint32_t(payload.size()), payload);

    Image* image = load(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(levelLengths(*image), (std::vector<int>{16384, 4096, 1024, 256, 64, 16, 4}));
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 16384);
    size_t offset = 0;
    for (int level = 0, size = 64; level < 7; ++level, size /= 2) {
        Bytes expected(size_t(size) * size * 4, 0);
        decodePvrtcBlocks(payload.data() + offset, size, size, expected.data(), false);
        EXPECT_EQ(levelBytes(*image, level), expected) << "level " << level;
        offset += size_t(compressed[size_t(level)]);
    }

    setSupport(true, false, false, true);
    image = load(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::PVRTC4A);
    EXPECT_TRUE(image->isCompressed());
    EXPECT_EQ(levelLengths(*image), compressed);
    EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), payload);
    offset = 0;
    for (int level = 0; level < 7; ++level) {
        EXPECT_EQ(image->getMipmaps()[level].address, image->getData() + offset);
        offset += size_t(compressed[size_t(level)]);
    }
}

TEST_F(ImageContainers, PvrV2UncompressedLevelsHaveTheirExactSizes) {
    // 4x2, 2x1 and 1x1 RGBA8888 levels: 32, 8 and 4 bytes.
    const Bytes payload = pattern(44, 2);
    Image::setPVRImagesHavePremultipliedAlpha(true);
    Image* image = load(pvrV2(4, 2, 0x12, 44, payload));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(levelLengths(*image), (std::vector<int>{32, 8, 4}));
    EXPECT_EQ(levelBytes(*image, 1), Bytes(payload.begin() + 32, payload.begin() + 40));
    EXPECT_EQ(levelBytes(*image, 2), Bytes(payload.begin() + 40, payload.end()));

    Image::setPVRImagesHavePremultipliedAlpha(false);
    image = load(pvrV2(2, 2, 0x16, 4, pattern(4, 3)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

TEST_F(ImageContainers, PvrV2FilesThatPromiseMoreThanTheyHoldAreRefused) {
    const Bytes payload = pattern(44, 4);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"pixel type 0x14", pvrV2(4, 2, 0x14, 44, payload)},
        {"data length past the file", pvrV2(4, 2, 0x12, 48, payload)},
        {"level cut short by the data length", pvrV2(4, 2, 0x12, 36, payload)},
        {"zero width", pvrV2(0, 2, 0x12, 44, payload)},
        {"17 levels of 1x1", pvrV2(1, 1, 0x12, 68, pattern(68, 5))},
        {"PVRTC level past the end", pvrV2(64, 64, 0x19, 2040, pattern(2040, 6))},
        {"BGRA8888 without support", pvrV2(2, 2, 0x1A, 16, pattern(16, 7))},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), nullptr) << c.name;

    Image direct;
    const Bytes header = pvrV2(1, 1, 0x12, 4, pattern(4, 8));
    EXPECT_FALSE(direct.initWithPVRv2Data(header.data(), 51));

    setSupport(false, false, true, true);
    EXPECT_NE(load(pvrV2(2, 2, 0x1A, 16, pattern(16, 7))), nullptr);
    setSupport(false, false, false, false);
    EXPECT_EQ(load(pvrV2(3, 2, 0x12, 24, pattern(24, 9))), nullptr) << "NPOT without support";
    EXPECT_NE(load(pvrV2(4, 2, 0x12, 44, payload)), nullptr);
}

// ---- PVR version 3 ----

TEST_F(ImageContainers, PvrV3SkipsMetadataAndReadsItsFlags) {
    const Bytes payload = pattern(16, 10);
    Image* image = load(pvrV3(kV3Rgba8888, 2, 2, 1, 2, pattern(5, 11), payload));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(levelBytes(*image, 0), payload);

    image = load(pvrV3({'l', 'a', 0, 0, 8, 8, 0, 0}, 2, 2, 1, 0, {}, pattern(8, 12)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::AI88);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

TEST_F(ImageContainers, PvrV3Etc1IsDecodedToRgb) {
    // 8x8 and 4x4 levels: 4 blocks, then 1.
    const Bytes payload = pattern(40, 13);
    Image* image = load(pvrV3(v3Number(6), 8, 8, 2, 0, {}, payload));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(levelLengths(*image), (std::vector<int>{192, 48}));
    Bytes level0(192), level1(48);
    etc1_decode_to_rgb(payload.data(), level0.data(), 8, 8, 3, 24);
    etc1_decode_to_rgb(payload.data() + 32, level1.data(), 4, 4, 3, 12);
    EXPECT_EQ(levelBytes(*image, 0), level0);
    EXPECT_EQ(levelBytes(*image, 1), level1);
}

TEST_F(ImageContainers, PvrV3RefusesWhatItCannotHold) {
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"BGRA8888 without support", pvrV3(kV3Bgra8888, 2, 2, 1, 0, {}, pattern(16, 14))},
        {"DXT5", pvrV3(v3Number(11), 4, 4, 1, 0, {}, pattern(16, 15))},
        {"DXT1", pvrV3(v3Number(7), 4, 4, 1, 0, {}, pattern(8, 15))},
        {"metadata past the end", pvrV3(kV3Rgba8888, 2, 2, 1, 0, {}, pattern(16, 16), 17)},
        {"17 levels", pvrV3(kV3Rgba8888, 1, 1, 17, 0, {}, pattern(68, 17))},
        {"no levels", pvrV3(kV3Rgba8888, 2, 2, 0, 0, {}, pattern(16, 18))},
        {"second level missing", pvrV3(kV3Rgba8888, 2, 2, 2, 0, {}, pattern(16, 19))},
        {"huge sizes", pvrV3(kV3Rgba8888, 0x7FFFFFFF, 0x7FFFFFFF, 1, 0, {}, pattern(16, 20))},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), nullptr) << c.name;

    setSupport(false, false, true, true);
    Image* image = load(pvrV3(kV3Bgra8888, 2, 2, 1, 0, {}, pattern(16, 14)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::BGRA8888);
}

// ---- PKM ----

TEST_F(ImageContainers, PkmDecodesEtc1ToRgb) {
    const Bytes blocks = pattern(16, 21); // 5x3 needs two blocks across, one down
    Image* image = load(pkm(8, 4, 5, 3, blocks));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    Bytes expected(5 * 3 * 3);
    etc1_decode_to_rgb(blocks.data(), expected.data(), 5, 3, 3, 15);
    EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), expected);

    EXPECT_EQ(load(pkm(8, 4, 5, 3, pattern(15, 22))), nullptr) << "second block cut short";
    EXPECT_EQ(load(pkm(0, 4, 0, 3, {})), nullptr) << "zero width";
    // A padded width 4 over the width is no PKM header: the bytes fall through to the later tests.
    EXPECT_EQ(typeOf(pkm(8, 4, 4, 4, pattern(16, 23))), Image::Format::UNKNOWN);
}

// ---- DDS ----

TEST_F(ImageContainers, DdsDecodesEveryLevelEvenBelowOneBlock) {
    using blockfixtures::colourBlock;
    // 8x8 with 4 levels: 4 blocks, 1, 1, 1. The small levels take the top-left corner of their block.
    const Bytes red = colourBlock(0xF800, 0xF800, {});
    const Bytes green = colourBlock(0x07E0, 0x07E0, {});
    const Bytes blue = colourBlock(0x001F, 0x001F, {});
    Bytes level0 = pattern(32, 24);
    Bytes payload = level0;
    append(payload, red);
    append(payload, green);
    append(payload, blue);
    Image* image = load(dds(8, 8, 4, "DXT1", payload));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(levelLengths(*image), (std::vector<int>{256, 64, 16, 4}));
    Bytes expected0(256, 0);
    s3tc_decode(level0.data(), expected0.data(), 8, 8, S3TCKind::DXT1);
    EXPECT_EQ(levelBytes(*image, 0), expected0);
    Bytes redPixels;
    for (int i = 0; i < 16; ++i) redPixels.insert(redPixels.end(), {248, 0, 0, 255});
    EXPECT_EQ(levelBytes(*image, 1), redPixels);
    EXPECT_EQ(levelBytes(*image, 2), (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(levelBytes(*image, 3), (Bytes{0, 0, 248, 255}));
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 256 + 64 + 16 + 4);
}

TEST_F(ImageContainers, DdsRowsOfPartialBlocksKeepTheirBlockOrder) {
    using blockfixtures::colourBlock;
    // 6x4: two blocks across, the second one only half visible.
    const Bytes red = colourBlock(0xF800, 0xF800, {});
    const Bytes blue = colourBlock(0x001F, 0x001F, {});
    Image* image = load(dds(6, 4, 1, "DXT1", blockfixtures::concat(red, blue)));
    ASSERT_NE(image, nullptr);
    const Bytes pixels = levelBytes(*image, 0);
    ASSERT_EQ(pixels.size(), 6u * 4 * 4);
    EXPECT_EQ(blockfixtures::pixelAt(pixels, 6, 3, 3), (blockfixtures::Rgba{248, 0, 0, 255}));
    EXPECT_EQ(blockfixtures::pixelAt(pixels, 6, 4, 0), (blockfixtures::Rgba{0, 0, 248, 255}));
    EXPECT_EQ(blockfixtures::pixelAt(pixels, 6, 5, 3), (blockfixtures::Rgba{0, 0, 248, 255}));
}

TEST_F(ImageContainers, DdsAlphaKindsAndOtherFourCCs) {
    using namespace blockfixtures;
    const Bytes dxt5 = concat(interpolatedAlphaBlock(255, 0, {2}), colourBlock(0xFFFF, 0xFFFF, {}));
    Image* image = load(dds(4, 4, 0, "DXT5", dxt5));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(pixelAt(levelBytes(*image, 0), 4, 0, 0), (Rgba{248, 255, 248, 218}));

    // An unknown FourCC still needs its blocks in the file and leaves the pixels transparent black.
    image = load(dds(4, 4, 1, "ATI2", pattern(16, 25)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(levelBytes(*image, 0), Bytes(64, 0));
}

TEST_F(ImageContainers, DdsRefusesMissingBlocks) {
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"first level cut short", dds(8, 8, 1, "DXT1", pattern(31, 26))},
        {"last level missing", dds(8, 8, 4, "DXT1", pattern(32 + 8 + 8, 27))},
        {"DXT3 blocks are 16 bytes", dds(4, 4, 1, "DXT3", pattern(8, 28))},
        {"huge sizes", dds(0x7FFFFFFF, 0x7FFFFFFF, 1, "DXT1", pattern(64, 29))},
        {"more than 16 levels", dds(65536, 1, 17, "DXT1", Bytes(8 * 16384 * 2 + 8 * 40, 0))},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), nullptr) << c.name;
    Image direct;
    const Bytes header = dds(4, 4, 1, "DXT1", pattern(8, 30));
    EXPECT_FALSE(direct.initWithS3TCData(header.data(), 127));
}

// ---- KTX ----

TEST_F(ImageContainers, KtxAtitcIsDecodedWithoutSupport) {
    const Bytes block = pattern(8, 31);
    Image* image = load(ktx(0x8C92, 4, 4, {block}, pattern(12, 32)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    Bytes expected(64, 0);
    atitc_decode(block.data(), expected.data(), 4, 4, ATITCKind::ATC_RGB);
    EXPECT_EQ(levelBytes(*image, 0), expected);
}

TEST_F(ImageContainers, KtxAtitcStaysCompressedWithSupport) {
    setSupport(false, true, false, true);
    const Bytes level0 = pattern(64, 33); // 8x8: four 16-byte blocks
    const Bytes level1 = pattern(16, 34);
    Image* image = load(ktx(0x87EE, 8, 8, {level0, level1}, pattern(8, 35)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PF::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(levelLengths(*image), (std::vector<int>{64, 16}));
    EXPECT_EQ(levelBytes(*image, 0), level0);
    EXPECT_EQ(levelBytes(*image, 1), level1);
}

TEST_F(ImageContainers, KtxRefusesMissingBlocksAndOtherFormats) {
    Bytes cut = ktx(0x8C93, 8, 8, {pattern(64, 36), pattern(16, 37)}, {});
    cut.resize(cut.size() - 1);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"second level cut short", cut},
        {"not an ATC format", ktx(0x9274, 4, 4, {pattern(8, 38)}, {})},
        {"key-value data past the end", ktx(0x8C92, 4, 4, {pattern(8, 39)}, {}, 4096)},
        {"huge sizes", ktx(0x8C92, 0x7FFFFFFF, 0x7FFFFFFF, {pattern(8, 40)}, {})},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.file), nullptr) << c.name;
    Image direct;
    const Bytes file = ktx(0x8C92, 4, 4, {pattern(8, 41)}, {});
    EXPECT_FALSE(direct.initWithATITCData(file.data(), 63));
}

TEST(ImageDevicePixelFormat, PvrtcNeedsSupportAndEtcIsAlwaysRgb) {
    const TextureFormatSupport::Flags saved = TextureFormatSupport::get();
    TextureFormatSupport::Flags none;
    none.pvrtc = false;
    TextureFormatSupport::set(none);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::PVRTC2A), PF::RGBA8888);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::ETC), PF::RGB888);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::RGB565), PF::RGB565);
    TextureFormatSupport::Flags pvrtc = none;
    pvrtc.pvrtc = true;
    TextureFormatSupport::set(pvrtc);
    EXPECT_EQ(Image::getDevicePixelFormat(PF::PVRTC2A), PF::PVRTC2A);
    TextureFormatSupport::set(saved);
}

} // namespace
