#include "scene/graph/DirectionLight.h"

#include <new>

namespace talvik2d {

DirectionLight* DirectionLight::create(const Vec3& direction, const Rgb8Color& color) {
    DirectionLight* light = new (std::nothrow) DirectionLight();
    if (!light) return nullptr;
    light->setRotationFromDirection(direction);
    light->setColor(color);
    light->autorelease();
    return light;
}

} // namespace talvik2d
