#pragma once

#include "scene/graph/BaseLight.h"

namespace talvik2d {

// Light from a point, reaching as far as its range.
class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Rgb8Color& color, float range);

    LightType getLightType() const override { return LightType::POINT; }
    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }

protected:
    PointLight() = default;

    float _range = 0.0f;
};

} // namespace talvik2d
