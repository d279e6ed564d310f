#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/ImageCompare.h"

namespace extrastest {

// A path under this shard's output folder for particle and tile-map fixtures (created on demand).
inline std::string extrasPath(const std::string& name) {
    const std::string dir = testkit::testOutputDir() + "/extras";
    const std::string command = "mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir + "/" + name;
}

inline std::string writeBytes(const std::string& name, const std::string& bytes) {
    const std::string path = extrasPath(name);
    const size_t slash = path.rfind('/');
    const std::string command = "mkdir -p '" + path.substr(0, slash) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string base64Encode(const std::string& in) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    if (i + 1 == in.size()) {
        const uint32_t v = uint8_t(in[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A zlib (windowBits 15) or gzip (31) stream of the bytes.
inline std::string deflateBytes(const std::string& in, bool gzip) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(in.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Little-endian 32-bit words, as TMX tile data stores them.
inline std::string tileWords(const std::vector<uint32_t>& words) {
    std::string out;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) out += static_cast<char>((w >> (8 * b)) & 0xFF);
    return out;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An image of size x size whose tiles of tile x tile pixels have distinct flat colours (tile k, row by
// row, gets a colour built from k), so that which tile landed where is visible in a frame.
inline testkit::RgbaImage tileSheetImage(int size, int tile) {
    testkit::RgbaImage image;
    image.width = image.height = size;
    const int perRow = size / tile;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int k = (y / tile) * perRow + x / tile;
            const bool edge = x % tile == 0 || y % tile == 0;
            image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(edge ? 255 : 40 + k * 50 % 216),
                                                     static_cast<uint8_t>(edge ? 255 : 200 - k * 30 % 180),
                                                     static_cast<uint8_t>(edge ? 255 : 60 + k * 70 % 190), 255});
        }
    return image;
}

} // namespace extrastest
