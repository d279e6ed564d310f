#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class Renderer;

// A world a scene steps once per frame and may debug-draw: the 2D and 3D physics worlds and the
// navigation mesh are built by their own subsystems on this interface. A scene has none by default.
class SceneWorld : public Ref {
public:
    ~SceneWorld() override = default;

    // The frame's step; userCall is false when the scene steps the world itself.
    virtual void update(float delta, bool userCall) = 0;
    // Whether the scene steps the world every frame (2D physics may be stepped by the game instead).
    virtual bool isAutoStep() const { return true; }
    virtual bool isDebugDrawEnabled() const { return false; }
    virtual void debugDraw(Renderer* /*renderer*/) {}
};

} // namespace talvik2d
