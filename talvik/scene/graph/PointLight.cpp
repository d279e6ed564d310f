#include "scene/graph/PointLight.h"

#include <new>

namespace talvik2d {

PointLight* PointLight::create(const Vec3& position, const Rgb8Color& color, float range) {
    PointLight* light = new (std::nothrow) PointLight();
    if (!light) return nullptr;
    light->setPosition3D(position);
    light->setColor(color);
    light->_range = range;
    light->autorelease();
    return light;
}

} // namespace talvik2d
