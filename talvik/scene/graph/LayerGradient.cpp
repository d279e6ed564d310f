#include "scene/graph/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace talvik2d {

LayerGradient* LayerGradient::create() {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Rgba8Color& start, const Rgba8Color& end) {
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Rgba8Color& start, const Rgba8Color& end, const Vec2& vector) {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    if (!layer) return nullptr;
    layer->initWithColor(start, end, vector);
    layer->autorelease();
    return layer;
}

LayerGradient::~LayerGradient() = default;

bool LayerGradient::init() {
    return initWithColor(Rgba8Color(0, 0, 0, 255), Rgba8Color(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Rgba8Color& start, const Rgba8Color& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Rgba8Color& start, const Rgba8Color& end, const Vec2& vector) {
    _endColor = Rgb8Color(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Rgba8Color(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerGradient | Tag = %d>", _tag);
    return text;
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();
    const float h = _alongVector.length();
    if (h == 0.0f) return;
    const float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }
    const float opacity = _displayedOpacity / 255.0f;
    const RgbaFloatColor start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                               _startOpacity * opacity / 255.0f);
    const RgbaFloatColor end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                             _endOpacity * opacity / 255.0f);
    const float d = 2.828427f;
    const float weights[4] = {(c + u.x + u.y) / d, (c - u.x + u.y) / d, (c + u.x - u.y) / d, (c - u.x - u.y) / d};
    for (int i = 0; i < 4; ++i) {
        const float w = weights[i];
        _squareColors[i] = RgbaFloatColor(end.r + (start.r - end.r) * w, end.g + (start.g - end.g) * w,
                                          end.b + (start.b - end.b) * w, end.a + (start.a - end.a) * w);
    }
}

void LayerGradient::setEndColor(const Rgb8Color& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    _compressedInterpolation = compressed;
    updateColor();
}

} // namespace talvik2d
