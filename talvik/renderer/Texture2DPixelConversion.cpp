// Conversions between the uncompressed pixel formats of Texture2D.
#include <cstdint>
#include <cstdlib>

#include "renderer/Texture2D.h"

namespace talvik2d {

namespace {

using PF = Texture2D::PixelFormat;

struct Pixel {
    unsigned int r, g, b, a;
};

unsigned int luminance(const Pixel& p) { return (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000; }

int bytesPerPixel(PF format) {
    switch (format) {
    case PF::RGBA8888:
        return 4;
    case PF::RGB888:
        return 3;
    case PF::RGB565:
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
        return 2;
    case PF::A8:
    case PF::I8:
        return 1;
    default:
        return 0;
    }
}

void store16(unsigned char* out, unsigned int value) {
    const uint16_t v = static_cast<uint16_t>(value);
    *reinterpret_cast<uint16_t*>(out) = v;
}

// One pass over the pixels: read reads pixel i of the source, write stores it in the target. The
// luminance sources (I8, AI88) write their grey level where RGB sources write the weighted luminance.
template <class Read>
PF convertPixels(ssize_t pixelCount, PF target, bool greySource, bool luminanceForA8, Read read,
                 unsigned char** outData, ssize_t* outDataLen) {
    const int bpp = bytesPerPixel(target);
    unsigned char* out = static_cast<unsigned char*>(malloc(pixelCount > 0 ? pixelCount * bpp : 1));
    if (!out) {
        *outData = nullptr;
        *outDataLen = 0;
        return target;
    }
    for (ssize_t i = 0; i < pixelCount; ++i) {
        const Pixel p = read(i);
        const unsigned int lum = greySource ? p.r : luminance(p);
        unsigned char* o = out + i * bpp;
        switch (target) {
        case PF::RGBA8888:
            o[0] = static_cast<unsigned char>(p.r);
            o[1] = static_cast<unsigned char>(p.g);
            o[2] = static_cast<unsigned char>(p.b);
            o[3] = static_cast<unsigned char>(p.a);
            break;
        case PF::RGB888:
            o[0] = static_cast<unsigned char>(p.r);
            o[1] = static_cast<unsigned char>(p.g);
            o[2] = static_cast<unsigned char>(p.b);
            break;
        case PF::RGB565:
            store16(o, ((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
            break;
        case PF::A8:
            o[0] = static_cast<unsigned char>(luminanceForA8 ? lum : p.a);
            break;
        case PF::I8:
            o[0] = static_cast<unsigned char>(lum);
            break;
        case PF::AI88:
            o[0] = static_cast<unsigned char>(lum);
            o[1] = static_cast<unsigned char>(p.a);
            break;
        case PF::RGBA4444:
            store16(o, ((p.r >> 4) << 12) | ((p.g >> 4) << 8) | ((p.b >> 4) << 4) | (p.a >> 4));
            break;
        case PF::RGB5A1:
            store16(o, ((p.r >> 3) << 11) | ((p.g >> 3) << 6) | ((p.b >> 3) << 1) | (p.a >> 7));
            break;
        default:
            break;
        }
    }
    *outData = out;
    *outDataLen = pixelCount * bpp;
    return target;
}

bool targetAllowed(PF source, PF target) {
    switch (source) {
    case PF::I8:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::AI88 ||
               target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::AI88:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 ||
               target == PF::I8 || target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGB888:
        return target == PF::RGBA8888 || target == PF::RGB565 || target == PF::A8 || target == PF::I8 ||
               target == PF::AI88 || target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGBA8888:
        return target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 || target == PF::I8 ||
               target == PF::AI88 || target == PF::RGBA4444 || target == PF::RGB5A1;
    default:
        return false;
    }
}

PF unchanged(const unsigned char* data, ssize_t dataLen, PF source, unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    return source;
}

} // namespace

PF Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                                ssize_t* outDataLen) {
    if (!targetAllowed(PF::I8, format)) return unchanged(data, dataLen, PF::I8, outData, outDataLen);
    return convertPixels(
        dataLen, format, true, false,
        [data](ssize_t i) {
            const unsigned int v = data[i];
            return Pixel{v, v, v, 255};
        },
        outData, outDataLen);
}

PF Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                  unsigned char** outData, ssize_t* outDataLen) {
    if (!targetAllowed(PF::AI88, format)) return unchanged(data, dataLen, PF::AI88, outData, outDataLen);
    return convertPixels(
        dataLen / 2, format, true, false,
        [data](ssize_t i) {
            const unsigned int v = data[2 * i];
            return Pixel{v, v, v, data[2 * i + 1]};
        },
        outData, outDataLen);
}

PF Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                    unsigned char** outData, ssize_t* outDataLen) {
    if (!targetAllowed(PF::RGB888, format)) return unchanged(data, dataLen, PF::RGB888, outData, outDataLen);
    // Without an alpha channel, A8 takes the luminance.
    return convertPixels(
        dataLen / 3, format, false, true,
        [data](ssize_t i) {
            const unsigned char* p = data + 3 * i;
            return Pixel{p[0], p[1], p[2], 255};
        },
        outData, outDataLen);
}

PF Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                      unsigned char** outData, ssize_t* outDataLen) {
    if (!targetAllowed(PF::RGBA8888, format)) return unchanged(data, dataLen, PF::RGBA8888, outData, outDataLen);
    return convertPixels(
        dataLen / 4, format, false, false,
        [data](ssize_t i) {
            const unsigned char* p = data + 4 * i;
            return Pixel{p[0], p[1], p[2], p[3]};
        },
        outData, outDataLen);
}

PF Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                  PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    if (format == originFormat || format == PF::AUTO || format == PF::NONE) {
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
    switch (originFormat) {
    case PF::I8:
        return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::AI88:
        return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGB888:
        return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
    case PF::RGBA8888:
        return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
    default:
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
}

} // namespace talvik2d
