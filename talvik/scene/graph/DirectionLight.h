#pragma once

#include "scene/graph/BaseLight.h"

namespace talvik2d {

// Light from one direction, everywhere alike.
class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Rgb8Color& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }

protected:
    DirectionLight() = default;
};

} // namespace talvik2d
