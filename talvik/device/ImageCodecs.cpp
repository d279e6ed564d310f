// The image loader's decoders and encoders built on the format libraries: PNG, JPEG, TIFF, WebP.

#include "device/Image.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "device/FileUtils.h"
#include "device/ImageByteCounts.h"
#include "device/TextureBlockSupport.h"
#include "runtime/Data.h"

namespace talvik2d {

namespace {

using MallocBuffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

MallocBuffer allocate(uint64_t bytes) {
    return MallocBuffer(static_cast<unsigned char*>(std::malloc(size_t(bytes ? bytes : 1))), &std::free);
}

// Written to a fresh file renamed over the target (writeDataToFile), so a reader never sees half a file and a
// link at the name is never written through. Takes over the malloc'd bytes.
bool writeFileAtomically(const std::string& path, unsigned char* bytes, size_t size) {
    Data data;
    data.fastSet(bytes, ssize_t(size));
    FileUtils* files = FileUtils::getInstance();
    return files && files->writeDataToFile(data, path);
}

// ---- PNG ----

struct PngReadState {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    size_t rowBytes = 0;
    int colorType = 0;
};

// Deflate turns one byte into at most 1032, so no stream of n bytes holds more pixel data than this.
constexpr uint64_t kMaxDeflateRatio = 1032;

void pngReadCallback(png_structp png, png_bytep out, size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (!state || length > state->size - state->offset) png_error(png, "pngReaderCallback failed");
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// Every libpng error lands on the setjmp here; state holds what must be freed either way.
bool readPng(png_structp png, png_infop info, PngReadState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, state, pngReadCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const int channels = png_get_channels(png, info);
    if (width == 0 || height == 0 || !imagebytes::pixelCountAllowed(width, height)) return false;
    // A header that claims more pixel data than the whole file could inflate to is refused before
    // anything is allocated for it.
    uint64_t storedRow = 0;
    uint64_t stored = 0;
    if (!imagebytes::multiply(width, uint64_t(channels) * uint64_t(bitDepth), &storedRow)) return false;
    storedRow = (storedRow + 7) / 8;
    if (!imagebytes::multiply(storedRow, height, &stored) || stored / kMaxDeflateRatio > state->size) return false;

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);

    state->width = width;
    state->height = height;
    state->rowBytes = png_get_rowbytes(png, info);
    state->colorType = png_get_color_type(png, info);
    uint64_t total = 0;
    if (!imagebytes::multiply(state->rowBytes, height, &total)) return false;
    state->pixels = static_cast<unsigned char*>(std::malloc(size_t(total)));
    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state->pixels || !state->rows) return false;
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->pixels + size_t(y) * state->rowBytes;
    png_read_image(png, state->rows);
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool dataRanShort = false;
};

void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }

// The library fills missing data with grey and only warns; such a file holds fewer pixels than it
// claims and is refused.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (manager->base.msg_code == JWRN_JPEG_EOF || manager->base.msg_code == JWRN_HIT_MARKER)
        manager->dataRanShort = true;
    manager->base.num_warnings++;
}

void installJpegErrors(JpegErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = jpegErrorExit;
    manager.base.emit_message = jpegEmitMessage;
}

// Tables, Huffman state and row buffers beside the image's own data.
constexpr uint64_t kJpegFixedMemory = uint64_t(32) << 20;
// A progressive or multi-scan file keeps every block of every component as coefficients (64 of two bytes) from
// its first scan on. Each block costs its first scan at least one bit, so one byte of the file stands for at most
// eight blocks: 1,024 bytes of coefficients.
constexpr uint64_t kJpegCoefficientBytesPerFileByte = 8 * 128;
// The first rows' memory; it doubles from there up to the whole image.
constexpr uint64_t kJpegFirstRowsBytes = uint64_t(1) << 20;

struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int components = 0;
};

bool readJpeg(JpegReadState* state, const unsigned char* data, size_t size) {
    jpeg_decompress_struct& cinfo = state->cinfo;
    if (setjmp(state->errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // What the library may allocate for one image, its coefficients included: four bytes a pixel of the limit
    // (the RGB rows come on top, three bytes a pixel), so the largest allowed image stays within half a gigabyte.
    uint64_t budget = 0;
    if (!imagebytes::multiply(Image::getMaxPixelCount(), 4, &budget) ||
        !imagebytes::add(budget, kJpegFixedMemory, &budget))
        budget = uint64_t(PTRDIFF_MAX);
    cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(budget, uint64_t(LONG_MAX)));
    jpeg_read_header(&cinfo, TRUE);
    // Refused before the library sizes its buffers from the header.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        !imagebytes::pixelCountAllowed(cinfo.image_width, cinfo.image_height))
        return false;
    // The coefficients are taken before the first scan is read: a claim the file cannot hold is refused first.
    if (jpeg_has_multiple_scans(&cinfo)) {
        uint64_t coefficients = 0;
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& component = cinfo.comp_info[i];
            uint64_t bytes = 0;
            if (!imagebytes::multiply(component.width_in_blocks, component.height_in_blocks, 128, &bytes) ||
                !imagebytes::add(coefficients, bytes, &coefficients))
                return false;
        }
        if (coefficients / kJpegCoefficientBytesPerFileByte > size) return false;
    }
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const int components = cinfo.output_components;
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || (components != 1 && components != 3) ||
        !imagebytes::pixelCountAllowed(cinfo.output_width, cinfo.output_height))
        return false;
    uint64_t rowBytes = 0;
    uint64_t total = 0;
    if (!imagebytes::multiply(cinfo.output_width, components, &rowBytes) ||
        !imagebytes::multiply(rowBytes, cinfo.output_height, &total))
        return false;
    // The rows' memory grows as they arrive: a header may claim far more than the file holds (a few hundred bytes
    // claiming 4096 x 63731), and the reading stops at the first row its data does not reach.
    size_t capacity = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t needed = (size_t(cinfo.output_scanline) + 1) * size_t(rowBytes);
        if (needed > capacity) {
            const uint64_t doubled = std::max<uint64_t>(uint64_t(capacity) * 2, kJpegFirstRowsBytes);
            const size_t grown = std::max(needed, size_t(std::min(total, doubled)));
            auto* bigger = static_cast<unsigned char*>(std::realloc(state->pixels, grown));
            if (!bigger) return false;
            state->pixels = bigger;
            capacity = grown;
        }
        JSAMPROW row = state->pixels + size_t(cinfo.output_scanline) * size_t(rowBytes);
        // Once the data has run out every further row would be filler: stop at the first.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1 || state->errors.dataRanShort) return false;
    }
    jpeg_finish_decompress(&cinfo);
    state->width = int(cinfo.output_width);
    state->height = int(cinfo.output_height);
    state->components = components;
    return !state->errors.dataRanShort;
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
};

bool writeJpeg(JpegWriteState* state, const unsigned char* rgb, int width, int height) {
    jpeg_compress_struct& cinfo = state->cinfo;
    if (setjmp(state->errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &state->encoded, &state->encodedSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + size_t(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// ---- TIFF, read from memory ----

// Directories and tag arrays of small images still need this much in one piece.
constexpr uint64_t kTiffMinimumAllocation = uint64_t(16) << 20;

struct TiffSource {
    const unsigned char* data;
    uint64_t size;
    uint64_t offset;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->size) return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(size), source->size - source->offset);
    std::memcpy(buffer, source->data + source->offset, size_t(count));
    source->offset += count;
    return tmsize_t(count);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(source->offset);
    else if (whence == SEEK_END)
        base = int64_t(source->size);
    else if (whence != SEEK_SET)
        return toff_t(-1);
    int64_t target = 0;
    if (__builtin_add_overflow(base, int64_t(offset), &target) || target < 0) return toff_t(-1);
    source->offset = uint64_t(target);
    return source->offset;
}

int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }

int tiffMap(thandle_t, void**, toff_t*) { return 0; }

void tiffUnmap(thandle_t, void*, toff_t) {}

// ---- Pixel copies for saving ----

MallocBuffer dropAlpha(const unsigned char* rgba, size_t pixels) {
    MallocBuffer rgb = allocate(uint64_t(pixels) * 3);
    if (!rgb) return rgb;
    unsigned char* out = rgb.get();
    for (size_t i = 0; i < pixels; ++i, rgba += 4, out += 3) {
        out[0] = rgba[0];
        out[1] = rgba[1];
        out[2] = rgba[2];
    }
    return rgb;
}

// PNG stores straight alpha: premultiplied colours are divided back before they are written.
MallocBuffer unpremultiply(const unsigned char* rgba, size_t pixels) {
    MallocBuffer straight = allocate(uint64_t(pixels) * 4);
    if (!straight) return straight;
    unsigned char* out = straight.get();
    for (size_t i = 0; i < pixels; ++i, rgba += 4, out += 4) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
            out[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (rgba[c] * 255u + a / 2) / a));
        out[3] = rgba[3];
    }
    return straight;
}

} // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReadState state;
    state.data = data;
    state.size = size_t(dataLen);
    const bool ok = readPng(png, info, &state);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(state.rows);
    if (!ok) {
        std::free(state.pixels);
        return false;
    }

    PixelFormat format = PixelFormat::NONE;
    switch (state.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        format = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = PixelFormat::RGBA8888;
        break;
    default:
        std::free(state.pixels);
        return false;
    }
    adoptPixels(state.pixels, ssize_t(state.rowBytes * state.height), int(state.width), int(state.height), format,
                false);
    if (format == PixelFormat::RGBA8888) premultipliedAlpha();
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    JpegReadState state;
    std::memset(&state.cinfo, 0, sizeof(state.cinfo));
    state.cinfo.err = &state.errors.base;
    installJpegErrors(state.errors);
    const bool ok = readJpeg(&state, data, size_t(dataLen));
    jpeg_destroy_decompress(&state.cinfo);
    if (!ok) {
        std::free(state.pixels);
        return false;
    }
    const PixelFormat format = state.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
    adoptPixels(state.pixels, ssize_t(state.width) * state.height * state.components, state.width, state.height, format,
                false);
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    TiffSource source{data, uint64_t(dataLen), 0};
    // The library sizes strip and tile buffers from the header too: no single one may pass three bytes a pixel of
    // the limit, so one strip beside the RGBA pixels stays within half a gigabyte for the largest allowed image.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    uint64_t largest = 0;
    if (!imagebytes::multiply(Image::getMaxPixelCount(), 3, &largest)) largest = uint64_t(PTRDIFF_MAX);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::max<uint64_t>(largest, kTiffMinimumAllocation)));
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                  tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint64_t bytes = 0;
    bool ok = width > 0 && height > 0 && width <= uint32_t(INT32_MAX) && height <= uint32_t(INT32_MAX) &&
              imagebytes::pixelCountAllowed(width, height) && imagebytes::multiply(width, height, 4, &bytes);
    unsigned char* pixels = ok ? static_cast<unsigned char*>(std::malloc(size_t(bytes))) : nullptr;
    // Stop at the first unreadable strip or tile: going on would report success over missing pixels.
    ok = pixels && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels),
                                             ORIENTATION_TOPLEFT, 1) == 1;
    TIFFClose(tif);
    if (!ok) {
        std::free(pixels);
        return false;
    }
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // The library packs each pixel as a word with red lowest; lay the words out as R, G, B, A bytes.
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i) words[i] = __builtin_bswap32(words[i]);
#endif
    // The library delivers associated (premultiplied) alpha.
    adoptPixels(pixels, ssize_t(bytes), int(width), int(height), PixelFormat::RGBA8888, true);
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    // A file shorter than its container says is cut short, and would fail to decode only after the whole image's
    // memory was taken for it (twenty bytes claiming a gigabyte).
    if (dataLen >= 12 && std::memcmp(data, "RIFF", 4) == 0) {
        if (uint64_t(textureblock::readLE32(data + 4)) + 8 > uint64_t(dataLen)) return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, size_t(dataLen), &config.input) != VP8_STATUS_OK) return false;
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0 || !imagebytes::pixelCountAllowed(uint64_t(width), uint64_t(height))) return false;
    const bool alpha = config.input.has_alpha != 0;
    const int bytesPerPixel = alpha ? 4 : 3;
    uint64_t bytes = 0;
    if (!imagebytes::multiply(uint64_t(width), uint64_t(height), uint64_t(bytesPerPixel), &bytes)) return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
    if (!pixels) return false;

    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * bytesPerPixel;
    config.output.u.RGBA.size = size_t(bytes);
    if (WebPDecode(data, size_t(dataLen), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        std::free(pixels);
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    adoptPixels(pixels, ssize_t(bytes), width, height, alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888, alpha);
    return true;
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB) {
    const size_t pixels = size_t(_width) * size_t(_height);
    const bool keepAlpha = !isToRGB && hasAlpha();
    MallocBuffer copy(nullptr, &std::free);
    if (hasAlpha() && !keepAlpha) {
        copy = dropAlpha(_data, pixels);
        if (!copy) return false;
    } else if (keepAlpha && _hasPremultipliedAlpha) {
        copy = unpremultiply(_data, pixels);
        if (!copy) return false;
    }
    const unsigned char* source = copy ? copy.get() : _data;

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(_width);
    image.height = png_uint_32(_height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, source, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    MallocBuffer encoded = allocate(size);
    if (!encoded) return false;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(_width);
    image.height = png_uint_32(_height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_memory(&image, encoded.get(), &size, 0, source, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return writeFileAtomically(filePath, encoded.release(), size_t(size));
}

bool Image::saveImageToJPG(const std::string& filePath) {
    const size_t pixels = size_t(_width) * size_t(_height);
    MallocBuffer copy(nullptr, &std::free);
    if (hasAlpha()) {
        copy = dropAlpha(_data, pixels);
        if (!copy) return false;
    }
    JpegWriteState state;
    std::memset(&state.cinfo, 0, sizeof(state.cinfo));
    state.cinfo.err = &state.errors.base;
    installJpegErrors(state.errors);
    const bool ok = writeJpeg(&state, copy ? copy.get() : _data, _width, _height);
    jpeg_destroy_compress(&state.cinfo);
    if (!ok) {
        std::free(state.encoded);
        return false;
    }
    return writeFileAtomically(filePath, state.encoded, size_t(state.encodedSize));
}

} // namespace talvik2d
