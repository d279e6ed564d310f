#include "scene/graph/BaseLight.h"

#include <algorithm>
#include <cmath>

#include "scene/graph/Scene.h"

namespace talvik2d {

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end()) lights.erase(it);
    }
    Node::onExit();
}

void BaseLight::setRotationFromDirection(const Vec3& direction) {
    const float projected = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float rotationY = std::atan2(-direction.x, -direction.z) * MATH_RADIANS_TO_DEGREES;
    const float rotationX = std::atan2(-direction.y, projected) * -MATH_RADIANS_TO_DEGREES;
    setRotation3D(Vec3(rotationX, rotationY, 0.0f));
}

} // namespace talvik2d
