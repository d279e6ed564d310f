#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "kit/ImageCompare.h"
#include "ImageFixtures.h"

using namespace talvik2d;
using namespace imagefixtures;
using PF = PixelFormat;

namespace {

// An image that is released however the test ends.
struct Loaded {
    Image* image = new Image();
    bool ok = false;
    explicit Loaded(const Bytes& bytes) { ok = image->initWithImageData(bytes.data(), ssize_t(bytes.size())); }
    ~Loaded() { image->release(); }
    Image* operator->() const { return image; }
    Bytes bytes() const { return Bytes(image->getData(), image->getData() + image->getDataLen()); }
};

std::string outputPath(const std::string& name) { return testkit::testOutputDir() + "/" + name; }

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- PNG ----

struct PngCase {
    const char* name;
    PngSpec spec;
    PF format;
    bool premultiplied;
    Bytes pixels;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

PngSpec pngOf(uint32_t width, uint8_t bitDepth, uint8_t colorType, std::vector<Bytes> rows) {
    PngSpec spec;
    spec.width = width;
    spec.height = uint32_t(rows.size());
    spec.bitDepth = bitDepth;
    spec.colorType = colorType;
    spec.rows = std::move(rows);
    return spec;
}

PngSpec palettePng(bool withTransparency) {
    PngSpec spec = pngOf(2, 8, 3, {{0, 1}});
    spec.palette = {200, 100, 50, 10, 20, 30};
    if (withTransparency) spec.transparency = {127};
    return spec;
}

PngSpec grey16Png() { return pngOf(2, 16, 0, {{0x12, 0x34, 0xAB, 0xCD}}); }
PngSpec greyAlphaPng() { return pngOf(2, 8, 4, {{200, 127, 40, 0}}); }
PngSpec grey1BitPng() { return pngOf(3, 1, 0, {{0xA0}}); } // 1, 0, 1
PngSpec rgbaPngSpec() { return pngOf(1, 8, 6, {{200, 100, 50, 127}, {255, 255, 255, 0}}); }

PngSpec rgbPngSpec(bool interlaced) {
    PngSpec spec;
    spec.width = 3;
    spec.height = 3;
    spec.colorType = 2;
    spec.interlaced = interlaced;
    for (uint8_t y = 0; y < 3; ++y) {
        Bytes row;
        for (uint8_t x = 0; x < 3; ++x) row.insert(row.end(), {uint8_t(10 * x), uint8_t(10 * y), uint8_t(x + y)});
        spec.rows.push_back(row);
    }
    return spec;
}

Bytes rgbPixels() {
    Bytes all;
    for (const Bytes& row : rgbPngSpec(false).rows) append(all, row);
    return all;
}

class PngDecoding : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecoding, GivesThePixelFormatAndBytes) {
    const PngCase& c = GetParam();
    Loaded image(buildPng(c.spec));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    EXPECT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
    EXPECT_EQ(image->getWidth(), int(c.spec.width));
    EXPECT_EQ(image->getHeight(), int(c.spec.height));
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    EXPECT_EQ(image.bytes(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Image, PngDecoding,
    ::testing::Values(
        // tRNS makes an alpha channel, and RGBA is premultiplied: (200, 100, 50, 127) -> (100, 50, 25, 127).
        PngCase{"PaletteWithTransparency", palettePng(true), PF::RGBA8888, true, {100, 50, 25, 127, 10, 20, 30, 255}},
        PngCase{"PaletteOpaque", palettePng(false), PF::RGB888, false, {200, 100, 50, 10, 20, 30}},
        PngCase{"Grey16BitKeepsHighBytes", grey16Png(), PF::I8, false, {0x12, 0xAB}},
        PngCase{"GreyAlphaIsNotPremultiplied", greyAlphaPng(), PF::AI88, false, {200, 127, 40, 0}},
        PngCase{"Grey1BitExpands", grey1BitPng(), PF::I8, false, {255, 0, 255}},
        PngCase{"RgbaPremultiplied", rgbaPngSpec(), PF::RGBA8888, true, {100, 50, 25, 127, 0, 0, 0, 0}},
        PngCase{"Interlaced", rgbPngSpec(true), PF::RGB888, false, rgbPixels()}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

// A PNG cut short, corrupted or claiming impossible sizes is refused, not half-decoded.
TEST(ImagePng, DamagedFilesAreRefused) {
    const Bytes good = buildPng(rgbPngSpec(false));
    ASSERT_TRUE(Loaded(good).ok);

    Bytes truncated(good.begin(), good.begin() + 50); // inside IDAT
    Loaded cut(truncated);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut->getFileType(), Image::Format::PNG);

    Bytes badCrc = good;
    badCrc[33 + 10] ^= 0xFF; // a byte of the IDAT body
    EXPECT_FALSE(Loaded(badCrc).ok);

    // 1000000 x 1000000 RGBA claimed by a file of a few dozen bytes: far more than its data can inflate to.
    Bytes huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    append(huge, pngHeader(1000000, 1000000, 8, 6, 0));
    append(huge, pngChunk("IDAT", zlibCompress(Bytes(64, 0))));
    append(huge, pngChunk("IEND", {}));
    EXPECT_FALSE(Loaded(huge).ok);
}

TEST(ImageDetection, ShortSignaturesFallThroughToTga) {
    // Eight bytes of PNG signature are less than the nine a PNG needs: tried as TGA, which fails.
    Loaded signatureOnly(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    EXPECT_FALSE(signatureOnly.ok);
    EXPECT_EQ(signatureOnly->getFileType(), Image::Format::UNKNOWN);

    Loaded jpegStart(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    EXPECT_FALSE(jpegStart.ok);
    EXPECT_EQ(jpegStart->getFileType(), Image::Format::JPG);

    // Exactly sized buffers, so a test that reads past them is caught by the sanitizer.
    for (const Bytes& tiny : {Bytes{'D', 'D'}, Bytes{0xAB, 'K', 'T'}, Bytes{'R', 'I', 'F', 'F'}}) {
        Loaded image(tiny);
        EXPECT_FALSE(image.ok);
        EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    }
    Image empty;
    EXPECT_FALSE(empty.initWithImageData(nullptr, 10));
    const unsigned char one = 0;
    EXPECT_FALSE(empty.initWithImageData(&one, 0));
}

TEST(ImageDetection, PackedImagesAreUnpackedFirst) {
    const Bytes png = buildPng(palettePng(false));
    Loaded gzipped(gzipCompress(png));
    ASSERT_TRUE(gzipped.ok);
    EXPECT_EQ(gzipped->getFileType(), Image::Format::PNG);
    EXPECT_EQ(gzipped.bytes(), (Bytes{200, 100, 50, 10, 20, 30}));

    // The engine's container: "ZQZ!", reserved, version, 4 more header bytes, the length, a zlib stream.
    Bytes zqz = {'Z', 'Q', 'Z', '!', 0, 0, 0, 1, 0, 0, 0, 0};
    putBE32(zqz, uint32_t(png.size()));
    append(zqz, zlibCompress(png));
    Loaded packed(zqz);
    ASSERT_TRUE(packed.ok);
    EXPECT_EQ(packed->getRenderFormat(), PF::RGB888);

    Bytes broken = gzipCompress(png);
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(Loaded(broken).ok);
}

// ---- JPEG ----

void expectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

TEST(ImageJpeg, GreyGivesOneBytePerPixelAndColourGivesRgb) {
    const Bytes grey(16 * 16, 90);
    Loaded greyImage(encodeJpeg(16, 16, 1, grey));
    ASSERT_TRUE(greyImage.ok);
    EXPECT_EQ(greyImage->getFileType(), Image::Format::JPG);
    EXPECT_EQ(greyImage->getRenderFormat(), PF::I8);
    EXPECT_FALSE(greyImage->hasPremultipliedAlpha());
    expectNear(greyImage.bytes(), grey, 1);

    Bytes colour;
    for (int i = 0; i < 16 * 8; ++i) colour.insert(colour.end(), {200, 40, 90});
    Loaded colourImage(encodeJpeg(16, 8, 3, colour));
    ASSERT_TRUE(colourImage.ok);
    EXPECT_EQ(colourImage->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(colourImage->getWidth(), 16);
    EXPECT_EQ(colourImage->getHeight(), 8);
    expectNear(colourImage.bytes(), colour, 3);
}

// The library would fill the missing rows with grey and only warn.
TEST(ImageJpeg, TruncatedDataIsRefused) {
    Bytes noise(64 * 64);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7919) >> 3);
    const Bytes jpeg = encodeJpeg(64, 64, 1, noise);
    ASSERT_TRUE(Loaded(jpeg).ok);
    EXPECT_FALSE(Loaded(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)).ok);
    EXPECT_FALSE(Loaded(Bytes(jpeg.begin(), jpeg.begin() + 20)).ok);
}

// ---- TIFF ----

TEST(ImageTiff, DecodesToRgba) {
    TiffSpec rgba;
    rgba.width = 2;
    rgba.height = 1;
    rgba.pixels = {100, 50, 25, 127, 0, 0, 255, 255};
    Loaded withAlpha(buildTiff(rgba));
    ASSERT_TRUE(withAlpha.ok);
    EXPECT_EQ(withAlpha->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(withAlpha->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(withAlpha->hasPremultipliedAlpha());
    EXPECT_EQ(withAlpha.bytes(), rgba.pixels);

    TiffSpec rgb;
    rgb.width = 1;
    rgb.height = 2;
    rgb.samplesPerPixel = 3;
    rgb.pixels = {10, 20, 30, 40, 50, 60};
    Loaded opaque(buildTiff(rgb));
    ASSERT_TRUE(opaque.ok);
    EXPECT_EQ(opaque.bytes(), (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(ImageTiff, FilesHoldingFewerPixelsThanClaimedAreRefused) {
    // Two strips of two rows: the second one is cut short.
    TiffSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.rowsPerStrip = 2;
    spec.pixels = Bytes(64, 0x80);
    ASSERT_TRUE(Loaded(buildTiff(spec)).ok);

    Bytes cut = buildTiff(spec);
    cut.resize(cut.size() - 20);
    EXPECT_FALSE(Loaded(cut).ok);

    // Sizes whose pixel count overflows any buffer.
    TiffSpec huge = spec;
    huge.rowsPerStrip = 0;
    huge.width = 0x7FFFFFFF;
    huge.height = 0x7FFFFFFF;
    EXPECT_FALSE(Loaded(buildTiff(huge)).ok);
}

// ---- WebP ----

TEST(ImageWebp, AlphaIsPremultipliedAndOpaqueStaysRgb) {
    const Bytes rgba = {200, 100, 50, 128, 10, 20, 30, 255};
    uint8_t* encoded = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), 2, 1, 8, &encoded);
    ASSERT_GT(size, 0u);
    const Bytes withAlpha(encoded, encoded + size);
    WebPFree(encoded);

    Loaded translucent(withAlpha);
    ASSERT_TRUE(translucent.ok);
    EXPECT_EQ(translucent->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(translucent->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(translucent->hasPremultipliedAlpha());
    expectNear(translucent.bytes(), {100, 50, 25, 128, 10, 20, 30, 255}, 1);

    const Bytes rgb = {1, 2, 3, 250, 251, 252};
    size = WebPEncodeLosslessRGB(rgb.data(), 2, 1, 6, &encoded);
    ASSERT_GT(size, 0u);
    const Bytes opaqueFile(encoded, encoded + size);
    WebPFree(encoded);
    Loaded opaque(opaqueFile);
    ASSERT_TRUE(opaque.ok);
    EXPECT_EQ(opaque->getRenderFormat(), PF::RGB888);
    EXPECT_FALSE(opaque->hasPremultipliedAlpha());
    EXPECT_EQ(opaque.bytes(), rgb);

    Bytes cut = opaqueFile;
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(Loaded(cut).ok);
}

// ---- TGA and data of no known format ----

TEST(ImageTga, TakesTheReadersPixels) {
    // 2x1, stored B, G, R, A.
    Loaded rgba(buildTga(2, 2, 1, 32, 0, {50, 100, 200, 127, 3, 2, 1, 255}));
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba->getFileType(), Image::Format::TGA);
    EXPECT_EQ(rgba->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(rgba->hasPremultipliedAlpha());
    EXPECT_EQ(rgba.bytes(), (Bytes{200, 100, 50, 127, 1, 2, 3, 255}));

    Loaded grey(buildTga(3, 3, 1, 8, 0, {7, 8, 9}));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey->getRenderFormat(), PF::I8);
    EXPECT_EQ(grey.bytes(), (Bytes{7, 8, 9}));

    Loaded sixteen(buildTga(2, 1, 1, 16, 0, {0x34, 0x12}));
    ASSERT_TRUE(sixteen.ok);
    EXPECT_EQ(sixteen->getRenderFormat(), PF::RGB5A1);
    EXPECT_EQ(sixteen.bytes(), (Bytes{0x34, 0x12}));

    EXPECT_FALSE(Loaded(buildTga(3, 1, 1, 16, 0, {1, 2})).ok);       // grey of 16 bits
    EXPECT_FALSE(Loaded(buildTga(2, 1, 1, 8, 0, {1})).ok);           // true colour of 8 bits
    EXPECT_FALSE(Loaded(buildTga(2, 4, 4, 32, 0, Bytes(20, 0))).ok); // fewer pixels than claimed
    EXPECT_FALSE(Loaded(buildTga(2, 0, 0, 32, 0, {})).ok);           // no pixels at all
}

// ---- Raw data ----

TEST(ImageRawData, CopiesWidthTimesHeightPixels) {
    Bytes pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 64, 2, 2, 8, true));
    EXPECT_EQ(image.getDataLen(), 16);
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 16), Bytes(pixels.begin(), pixels.begin() + 16));
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image.getBitPerPixel(), 32);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());

    Image shortData;
    EXPECT_FALSE(shortData.initWithRawData(pixels.data(), 15, 2, 2, 8, false));
    Image noWidth;
    EXPECT_FALSE(noWidth.initWithRawData(pixels.data(), 64, 0, 2, 8, false));
}

// ---- Files and saving ----

TEST(ImageFiles, LoadsFromAPathAndRemembersIt) {
    const std::string path = outputPath("image-load.png");
    const Bytes png = buildPng(palettePng(true));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    EXPECT_EQ(image.getFilePath(), path);
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);

    // A relative name is resolved over the search paths.
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(testkit::testOutputDir());
    Image relative;
    EXPECT_TRUE(relative.initWithImageFile("image-load.png"));
    EXPECT_EQ(std::filesystem::path(relative.getFilePath()), std::filesystem::path(path));
    files->setSearchPaths(searchPaths);
    files->purgeCachedEntries();

    Image threadSafe;
    EXPECT_TRUE(threadSafe.initWithImageFileThreadSafe(path));
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(outputPath("no-such-image.png")));
    Image directory;
    EXPECT_FALSE(directory.initWithImageFile(testkit::testOutputDir()));
}

struct SaveCase {
    const char* name;
    const char* fileName;
    bool toRGB;
    bool expectPng;
    PF reloaded;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ImageSaving : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ImageSaving, WritesTheFormatItsNameAsksFor) {
    const SaveCase& c = GetParam();
    // One colour, so JPEG's chroma subsampling leaves it as it is.
    Bytes pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {200, 100, 50, 255});
    Loaded source(rgbaPng(pixels, 2, 2));
    ASSERT_TRUE(source.ok);
    const std::string path = outputPath(c.fileName);
    std::remove(path.c_str());
    ASSERT_TRUE(source->saveToFile(path, c.toRGB));
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));

    const Bytes written = readFile(path);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written[0] == 0x89 && written[1] == 'P', c.expectPng);
    EXPECT_EQ(written[0] == 0xFF && written[1] == 0xD8, !c.expectPng);
    Loaded reloaded(written);
    ASSERT_TRUE(reloaded.ok);
    EXPECT_EQ(reloaded->getRenderFormat(), c.reloaded);
    EXPECT_EQ(reloaded->getWidth(), 2);
    EXPECT_NEAR(reloaded.bytes()[0], 200, 3);
}

INSTANTIATE_TEST_SUITE_P(Image, ImageSaving,
                         ::testing::Values(SaveCase{"UpperCasePng", "save-a.PNG", false, true, PF::RGBA8888},
                                           SaveCase{"PngInsideTheName", "save-b.png.jpg", false, true, PF::RGBA8888},
                                           SaveCase{"PngToRgbDropsAlpha", "save-c.png", true, true, PF::RGB888},
                                           SaveCase{"JpegDropsAlpha", "save-d.jpg", false, false, PF::RGB888}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// PNG holds straight alpha: the premultiplied pixels are divided back before they are written.
TEST(ImageSave, PremultipliedPngIsWrittenStraight) {
    Loaded source(rgbaPng({200, 100, 50, 127, 90, 60, 30, 255, 80, 80, 80, 0, 255, 0, 0, 64}, 2, 2));
    ASSERT_TRUE(source.ok);
    ASSERT_TRUE(source->hasPremultipliedAlpha());
    ASSERT_EQ(source.bytes()[0], 100);
    const std::string path = outputPath("save-straight.png");
    ASSERT_TRUE(source->saveToFile(path, false));

    testkit::RgbaImage written;
    ASSERT_TRUE(testkit::readPng(path, written));
    expectNear(written.pixels, {200, 100, 50, 127, 90, 60, 30, 255, 0, 0, 0, 0, 255, 0, 0, 64}, 2);

    // Loading it again premultiplies to the same bytes as the first load.
    Loaded again(readFile(path));
    ASSERT_TRUE(again.ok);
    expectNear(again.bytes(), source.bytes(), 1);
}

TEST(ImageSave, RefusesFormatsItCannotWrite) {
    Loaded grey(buildPng(grey16Png()));
    ASSERT_TRUE(grey.ok);
    EXPECT_FALSE(grey->saveToFile(outputPath("save-grey.png"), false));

    Loaded rgb(buildPng(palettePng(false)));
    ASSERT_TRUE(rgb.ok);
    const std::string intoMissingFolder = outputPath("no-such-folder/out.png");
    EXPECT_FALSE(rgb->saveToFile(intoMissingFolder, false));
    EXPECT_FALSE(std::filesystem::exists(intoMissingFolder + ".saving"));

    Image empty;
    EXPECT_FALSE(empty.saveToFile(outputPath("save-empty.png"), false));
}

} // namespace
