#pragma once

#include "scene/graph/BaseLight.h"

namespace talvik2d {

// Light that reaches everything alike, from no direction.
class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Rgb8Color& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
};

} // namespace talvik2d
