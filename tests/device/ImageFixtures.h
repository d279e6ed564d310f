#pragma once

// Builders of small image files for the image loader tests, written from the file formats.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace imagefixtures {

using Bytes = std::vector<uint8_t>;

inline void putLE16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void putLE32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void putBE32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void setLE32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline void appendText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

inline Bytes zlibCompress(const Bytes& plain) {
    uLongf size = compressBound(uLong(plain.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9);
    packed.resize(size);
    return packed;
}

inline Bytes gzipCompress(const Bytes& plain) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes packed(deflateBound(&stream, uLong(plain.size())) + 32);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = uInt(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// ---- JPEG ----

// Written by the format library: baseline, or progressive as cameras and paint programs write large ones;
// configure changes the settings last (sampling, a scan script of its own).
inline Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 100,
                        bool progressive = false,
                        const std::function<void(jpeg_compress_struct&)>& configure = nullptr) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    if (configure) configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes encoded(out, out + size);
    std::free(out);
    return encoded;
}

// ---- PNG ----

inline Bytes pngChunk(const char* type, const Bytes& body) {
    Bytes chunk;
    putBE32(chunk, uint32_t(body.size()));
    appendText(chunk, type);
    append(chunk, body);
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4));
    putBE32(chunk, uint32_t(crc));
    return chunk;
}

struct PngSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 8;
    uint8_t colorType = 2;   // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    Bytes palette;           // PLTE body
    Bytes transparency;      // tRNS body
    std::vector<Bytes> rows; // packed samples of each row, without the filter byte
    bool interlaced = false; // Adam7; only for 8-bit samples of bytesPerPixel bytes
    int bytesPerPixel = 3;
};

inline Bytes pngHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace) {
    Bytes ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr.push_back(bitDepth);
    ihdr.push_back(colorType);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(interlace);
    return pngChunk("IHDR", ihdr);
}

inline Bytes buildPng(const PngSpec& spec) {
    Bytes raw;
    if (!spec.interlaced) {
        for (const Bytes& row : spec.rows) {
            raw.push_back(0);
            append(raw, row);
        }
    } else {
        // Adam7: seven passes over sub-grids, each row of a pass with its own filter byte.
        const int starts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
        const int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        const int bpp = spec.bytesPerPixel;
        for (int pass = 0; pass < 7; ++pass) {
            for (uint32_t y = uint32_t(starts[pass][1]); y < spec.height; y += uint32_t(steps[pass][1])) {
                Bytes row;
                for (uint32_t x = uint32_t(starts[pass][0]); x < spec.width; x += uint32_t(steps[pass][0]))
                    row.insert(row.end(), spec.rows[y].begin() + x * bpp, spec.rows[y].begin() + (x + 1) * bpp);
                if (row.empty()) continue;
                raw.push_back(0);
                append(raw, row);
            }
        }
    }
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    append(png, pngHeader(spec.width, spec.height, spec.bitDepth, spec.colorType, spec.interlaced ? 1 : 0));
    if (!spec.palette.empty()) append(png, pngChunk("PLTE", spec.palette));
    if (!spec.transparency.empty()) append(png, pngChunk("tRNS", spec.transparency));
    append(png, pngChunk("IDAT", zlibCompress(raw)));
    append(png, pngChunk("IEND", {}));
    return png;
}

// A 2x2 RGBA8888 PNG of the given pixels (row major).
inline Bytes rgbaPng(const Bytes& pixels, uint32_t width, uint32_t height) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 6;
    for (uint32_t y = 0; y < height; ++y)
        spec.rows.emplace_back(pixels.begin() + y * width * 4, pixels.begin() + (y + 1) * width * 4);
    return buildPng(spec);
}

// ---- TIFF (little-endian, uncompressed strips of 8-bit samples) ----

struct TiffSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 4;
    uint16_t extraSample = 1;  // 1 associated alpha, 2 unassociated; only with 4 samples
    uint32_t rowsPerStrip = 0; // 0: one strip
    Bytes pixels;
};

inline Bytes buildTiff(const TiffSpec& spec) {
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const bool alpha = spec.samplesPerPixel == 4;
    const uint32_t rowsPerStrip = spec.rowsPerStrip ? spec.rowsPerStrip : spec.height;
    const uint32_t strips = rowsPerStrip ? (spec.height + rowsPerStrip - 1) / rowsPerStrip : 1;
    const uint32_t stripBytes = rowsPerStrip * spec.width * spec.samplesPerPixel;
    const uint16_t entryCount = alpha ? 11 : 10;
    const uint32_t ifdAt = 8;
    const uint32_t ifdBytes = 2 + entryCount * 12 + 4;
    const uint32_t bitsAt = ifdAt + ifdBytes;
    const uint32_t offsetsAt = bitsAt + 8;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t pixelsAt = countsAt + 4 * strips;
    std::vector<Entry> entries = {
        {256, 4, 1, spec.width},
        {257, 4, 1, spec.height},
        {258, 3, spec.samplesPerPixel, bitsAt},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {273, 4, strips, strips == 1 ? pixelsAt : offsetsAt},
        {277, 3, 1, spec.samplesPerPixel},
        {278, 4, 1, rowsPerStrip},
        {279, 4, strips, strips == 1 ? stripBytes : countsAt},
        {284, 3, 1, 1},
    };
    if (alpha) entries.push_back({338, 3, 1, spec.extraSample});
    Bytes tiff = {'I', 'I', 42, 0};
    putLE32(tiff, ifdAt);
    putLE16(tiff, entryCount);
    for (const Entry& e : entries) {
        putLE16(tiff, e.tag);
        putLE16(tiff, e.type);
        putLE32(tiff, e.count);
        if (e.type == 3 && e.count == 1) {
            putLE16(tiff, e.value);
            putLE16(tiff, 0);
        } else {
            putLE32(tiff, e.value);
        }
    }
    putLE32(tiff, 0);
    for (int i = 0; i < 4; ++i) putLE16(tiff, 8);
    for (uint32_t i = 0; i < strips; ++i) putLE32(tiff, pixelsAt + i * stripBytes);
    for (uint32_t i = 0; i < strips; ++i) putLE32(tiff, stripBytes);
    append(tiff, spec.pixels);
    return tiff;
}

// ---- TGA (18-byte header, pixels stored B, G, R(, A)) ----

inline Bytes buildTga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                      const Bytes& pixels) {
    Bytes out(18, 0);
    out[2] = type;
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = depth;
    out[17] = descriptor;
    append(out, pixels);
    return out;
}

} // namespace imagefixtures
