#include "scene/graph/AmbientLight.h"

#include <new>

namespace talvik2d {

AmbientLight* AmbientLight::create(const Rgb8Color& color) {
    AmbientLight* light = new (std::nothrow) AmbientLight();
    if (!light) return nullptr;
    light->setColor(color);
    light->autorelease();
    return light;
}

} // namespace talvik2d
