#include "scene/graph/SpotLight.h"

#include <cmath>
#include <new>

namespace talvik2d {

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Rgb8Color& color, float innerAngle,
                             float outerAngle, float range) {
    SpotLight* light = new (std::nothrow) SpotLight();
    if (!light) return nullptr;
    light->setRotationFromDirection(direction);
    light->setPosition3D(position);
    light->setColor(color);
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->_range = range;
    light->autorelease();
    return light;
}

void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

} // namespace talvik2d
