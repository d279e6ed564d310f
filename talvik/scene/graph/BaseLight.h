#pragma once

#include <cstdint>

#include "scene/graph/Node.h"

namespace talvik2d {

enum class LightType {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// Matched against a mesh's light mask.
enum class LightFlag : uint32_t {
    LIGHT0 = 1,
    LIGHT1 = 1u << 1,
    LIGHT2 = 1u << 2,
    LIGHT3 = 1u << 3,
    LIGHT4 = 1u << 4,
    LIGHT5 = 1u << 5,
    LIGHT6 = 1u << 6,
    LIGHT7 = 1u << 7,
};

// A node 3D drawing reads as a light: its colour is the node's colour, its position and direction come
// from its transform. It is in its scene's light list while it is entered.
class BaseLight : public Node {
public:
    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;
    // Turns the light's -Z axis towards the direction.
    void setRotationFromDirection(const Vec3& direction);
    // The negated third column of the matrix: where the light points.
    static Vec3 directionOf(const Mat4& transform) { return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]); }

    float _intensity = 1.0f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

} // namespace talvik2d
