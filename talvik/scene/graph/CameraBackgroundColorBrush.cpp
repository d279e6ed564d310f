#include "scene/graph/CameraBackgroundColorBrush.h"

#include <new>

namespace talvik2d {

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const RgbaFloatColor& color, float depth) {
    CameraBackgroundColorBrush* brush = new (std::nothrow) CameraBackgroundColorBrush();
    if (!brush) return nullptr;
    brush->init();
    brush->setColor(color);
    brush->setDepth(depth);
    brush->autorelease();
    return brush;
}

bool CameraBackgroundColorBrush::init() {
    CameraBackgroundDepthBrush::init();
    _clearColor = true;
    return true;
}

void CameraBackgroundColorBrush::setColor(const RgbaFloatColor& color) {
    const Rgba8Color bytes(color);
    for (TexturedVertex& vertex : _quad) vertex.colors = bytes;
}

} // namespace talvik2d
