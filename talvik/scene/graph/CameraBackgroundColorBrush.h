#pragma once

#include "scene/graph/CameraBackgroundDepthBrush.h"

namespace talvik2d {

// A depth brush that paints a colour too.
class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const RgbaFloatColor& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    bool init() override;
    // Stored as bytes in the quad's vertices (each channel x 255, truncated).
    void setColor(const RgbaFloatColor& color);

protected:
    CameraBackgroundColorBrush() = default;
};

} // namespace talvik2d
