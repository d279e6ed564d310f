#pragma once

#include "renderer/BackgroundPainter.h"
#include "renderer/TexturedVertex.h"
#include "scene/graph/CameraBackgroundBrush.h"

namespace talvik2d {

// Resets the depth buffer over the whole viewport to a normalised device depth, leaving colours alone.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    CameraBackgroundDepthBrush() = default;
    ~CameraBackgroundDepthBrush() override;

    float _depth = 0.0f;
    bool _clearColor = false;
    // Top left, bottom left, top right, bottom right over the whole clip space.
    TexturedVertex _quad[4];
    BackgroundPainter::QuadGeometry _geometry;
};

} // namespace talvik2d
