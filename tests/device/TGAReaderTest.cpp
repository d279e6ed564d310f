#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/TGAReader.h"

using namespace talvik2d;

namespace {

using Bytes = std::vector<uint8_t>;
using TGAPtr = std::unique_ptr<ImageTGA, void (*)(ImageTGA*)>;

TGAPtr own(ImageTGA* image) { return TGAPtr(image, tgaDestroy); }

struct TGAFile {
    uint8_t type = 2;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 32;
    uint8_t descriptor = 0;
    Bytes id;
    // Colour-map entries of colourMapEntryBits each; present when colourMapLength > 0.
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntryBits = 24;
    Bytes payload;

    Bytes build() const {
        Bytes out(18, 0);
        out[0] = uint8_t(id.size());
        out[1] = colourMapLength ? 1 : 0;
        out[2] = type;
        out[5] = uint8_t(colourMapLength);
        out[6] = uint8_t(colourMapLength >> 8);
        out[7] = colourMapLength ? colourMapEntryBits : 0;
        out[12] = uint8_t(width);
        out[13] = uint8_t(width >> 8);
        out[14] = uint8_t(height);
        out[15] = uint8_t(height >> 8);
        out[16] = depth;
        out[17] = descriptor;
        out.insert(out.end(), id.begin(), id.end());
        // Filler entries the reader must step over.
        out.insert(out.end(), size_t(colourMapLength) * ((colourMapEntryBits + 7) / 8), 0xEE);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
};

TGAPtr load(const Bytes& bytes) { return own(tgaLoadBuffer(bytes.data(), ssize_t(bytes.size()))); }

Bytes pixelsOf(const ImageTGA& image) {
    const size_t size = size_t(image.width) * size_t(image.height) * (image.pixelDepth / 8);
    return Bytes(image.imageData, image.imageData + size);
}

// Four BGRA pixels as stored, bottom row first, and the same pixels as RGBA.
const Bytes kStoredBGRA = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};
const Bytes kRGBA = {3, 2, 1, 4, 13, 12, 11, 14, 23, 22, 21, 24, 33, 32, 31, 34};
const Bytes kRGBATopRowFirst = {23, 22, 21, 24, 33, 32, 31, 34, 3, 2, 1, 4, 13, 12, 11, 14};

Bytes withHeaderByte(uint8_t header, const Bytes& values) {
    Bytes out = {header};
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

struct DecodeCase {
    const char* name;
    TGAFile file;
    Bytes expected; // the decoded pixels
};

void expectDecoded(const DecodeCase& c) {
    SCOPED_TRACE(c.name);
    auto image = load(c.file.build());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(image->type, c.file.type);
    EXPECT_EQ(image->pixelDepth, c.file.depth);
    EXPECT_EQ(image->width, c.file.width);
    EXPECT_EQ(image->height, c.file.height);
    EXPECT_EQ(image->flipped, 0);
    ASSERT_NE(image->imageData, nullptr);
    EXPECT_EQ(pixelsOf(*image), c.expected);
}

} // namespace

TEST(TGAReader, UncompressedPixelDepths) {
    const DecodeCase cases[] = {
        {"32-bit, bottom first: as stored, BGR to RGB", {2, 2, 2, 32, 0x00, {}, 0, 24, kStoredBGRA}, kRGBA},
        {"32-bit, top first: rows reversed", {2, 2, 2, 32, 0x20, {}, 0, 24, kStoredBGRA}, kRGBATopRowFirst},
        {"24-bit", {2, 3, 1, 24, 0, {}, 0, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"16-bit: unchanged", {2, 2, 1, 16, 0, {}, 0, 24, {1, 2, 3, 4}}, {1, 2, 3, 4}},
        {"8-bit grey", {3, 2, 2, 8, 0x20, {}, 0, 24, {1, 2, 3, 4}}, {3, 4, 1, 2}},
        {"image ID before the pixels", {2, 2, 2, 32, 0, {'t', 'a', 'l', 'v', 'k'}, 0, 24, kStoredBGRA}, kRGBA},
        {"unused colour map and ID", {2, 2, 2, 32, 0, {'x'}, 3, 24, kStoredBGRA}, kRGBA},
        {"15-bit colour map entries take two bytes", {3, 1, 1, 8, 0, {}, 2, 15, {9}}, {9}},
    };
    for (const auto& c : cases) expectDecoded(c);
}

TEST(TGAReader, RunLengthPackets) {
    const DecodeCase cases[] = {
        {"a run of four",
         {10, 2, 2, 32, 0, {}, 0, 24, {0x83, 1, 2, 3, 4}},
         {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}},
        {"literal then run, 24-bit",
         {10, 2, 2, 24, 0, {}, 0, 24, {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7}},
        {"top first", {10, 2, 2, 32, 0x20, {}, 0, 24, withHeaderByte(0x03, kStoredBGRA)}, kRGBATopRowFirst},
        {"after an image ID", {10, 1, 1, 16, 0, {1, 2, 3}, 0, 24, {0x80, 5, 6}}, {5, 6}},
        // Packets naming more pixels than are left are cut at the last pixel.
        {"run past the end", {10, 2, 1, 16, 0, {}, 0, 24, {0xFF, 5, 6}}, {5, 6, 5, 6}},
        {"literal past the end", {10, 2, 1, 16, 0, {}, 0, 24, {0x7F, 1, 2, 3, 4}}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) expectDecoded(c);
}

TEST(TGAReader, FilesHoldingFewerPixelsThanClaimedAreRefused) {
    struct Case {
        const char* name;
        TGAFile file;
    } cases[] = {
        {"raw pixels cut short", {2, 2, 2, 32, 0, {}, 0, 24, Bytes(15, 1)}},
        {"raw, the ID field eats the pixels", {2, 1, 1, 32, 0, Bytes(200, 0), 0, 24, {}}},
        {"run-length data ends inside a literal packet", {10, 2, 2, 32, 0, {}, 0, 24, {0x03, 1, 2, 3, 4, 5}}},
        {"run-length data ends between packets", {10, 2, 2, 32, 0, {}, 0, 24, {0x81, 1, 2, 3, 4}}},
        {"run-length data ends inside a run value", {10, 1, 1, 32, 0, {}, 0, 24, {0x80, 1, 2}}},
        {"huge raw claim", {2, 32767, 32767, 32, 0, {}, 0, 24, Bytes(64, 0)}},
        {"huge run-length claim", {10, 32767, 32767, 32, 0, {}, 0, 24, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.file.build();
        if (c.file.id.size() == 200) bytes.resize(100); // the file ends inside its ID field
        auto image = load(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->status, TGA_DATA_TOO_SHORT);
        EXPECT_EQ(image->imageData, nullptr);
    }
}

TEST(TGAReader, HeaderErrors) {
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"shorter than a header", Bytes(17, 0), TGA_BAD_HEADER},
        {"colour mapped", TGAFile{1, 1, 1, 8, 0, {}, 2, 24, {0}}.build(), TGA_INDEXED_COLOUR},
        {"compressed colour mapped", TGAFile{11, 1, 1, 8, 0, {}, 0, 24, {0x80, 0}}.build(), TGA_UNSUPPORTED_TYPE},
        {"no image data", TGAFile{0, 1, 1, 8, 0, {}, 0, 24, {0}}.build(), TGA_UNSUPPORTED_TYPE},
        {"depth above 32", TGAFile{2, 1, 1, 40, 0, {}, 0, 24, Bytes(5, 0)}.build(), TGA_BAD_HEADER},
        {"negative width", TGAFile{2, 0xFFFF, 1, 8, 0, {}, 0, 24, Bytes(4, 0)}.build(), TGA_BAD_HEADER},
        {"negative height", TGAFile{2, 1, 0x8000, 8, 0, {}, 0, 24, Bytes(4, 0)}.build(), TGA_BAD_HEADER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = load(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->status, c.status);
        EXPECT_EQ(image->imageData, nullptr);
    }
    EXPECT_EQ(tgaLoadBuffer(nullptr, 100), nullptr);
    tgaDestroy(nullptr);
}

TEST(TGAReader, LoadsFromFile) {
    const std::string path = testing::TempDir() + "talvik_tga_reader_test.tga";
    const Bytes bytes = TGAFile{2, 2, 2, 32, 0x20, {'i', 'd'}, 0, 24, kStoredBGRA}.build();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto image = own(tgaLoad(path));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, TGA_OK);
    EXPECT_EQ(pixelsOf(*image), kRGBATopRowFirst);
    std::remove(path.c_str());

    EXPECT_EQ(tgaLoad(path), nullptr);
    EXPECT_EQ(tgaLoad(testing::TempDir()), nullptr) << "a directory is no file";
    EXPECT_EQ(tgaLoad(""), nullptr);
}
