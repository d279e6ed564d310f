#include "device/PixelFormat.h"

namespace talvik2d {

namespace {

struct Row {
    PixelFormat format;
    PixelFormatLayout layout;
};

// Bits a pixel, compressed, alpha.
constexpr Row kRows[] = {
    {PixelFormat::BGRA8888, {32, false, true}}, {PixelFormat::RGBA8888, {32, false, true}},
    {PixelFormat::RGBA4444, {16, false, true}}, {PixelFormat::RGB5A1, {16, false, true}},
    {PixelFormat::RGB565, {16, false, false}},  {PixelFormat::RGB888, {24, false, false}},
    {PixelFormat::A8, {8, false, false}},       {PixelFormat::I8, {8, false, false}},
    {PixelFormat::AI88, {16, false, true}},     {PixelFormat::PVRTC2, {2, true, false}},
    {PixelFormat::PVRTC2A, {2, true, true}},    {PixelFormat::PVRTC4, {4, true, false}},
    {PixelFormat::PVRTC4A, {4, true, true}},
};

} // namespace

const PixelFormatLayout* findPixelFormatLayout(PixelFormat format) {
    for (const Row& row : kRows)
        if (row.format == format) return &row.layout;
    return nullptr;
}

} // namespace talvik2d
