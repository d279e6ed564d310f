#pragma once

#include "scene/graph/LayerColor.h"

namespace talvik2d {

// A colour layer whose corners blend from the start colour (the node's colour) to the end colour along
// a direction.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Rgba8Color& start, const Rgba8Color& end);
    static LayerGradient* create(const Rgba8Color& start, const Rgba8Color& end, const Vec2& vector);

    ~LayerGradient() override;

    std::string getDescription() const override;
    bool init() override;
    void updateColor() override;

    bool initWithColor(const Rgba8Color& start, const Rgba8Color& end);
    bool initWithColor(const Rgba8Color& start, const Rgba8Color& end, const Vec2& vector);

    void setStartColor(const Rgb8Color& color) { setColor(color); }
    const Rgb8Color& getStartColor() const { return _realColor; }
    void setEndColor(const Rgb8Color& color);
    const Rgb8Color& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // Stretches a diagonal gradient so the corners reach the full start and end colours.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient() = default;

    Rgb8Color _endColor{0, 0, 0};
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

} // namespace talvik2d
