#pragma once

#include "runtime/Size.h"
#include "scene/extras/TransitionScene.h"

namespace talvik2d {

class NodeGrid;

// The out scene's tiles shrink away in a sweep towards the top right, uncovering the in scene under it.
class TransitionFadeTR : public TransitionCreate<TransitionFadeTR, TransitionScene>, public TransitionEaseScene {
public:
    TransitionFadeTR();
    ~TransitionFadeTR() override;

    virtual ActionInterval* actionWithSize(const Size& size);
    ActionInterval* easeActionWithAction(ActionInterval* action) override { return action; }

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }
    // (12 x width / height truncated, 12) for the window.
    static Size tileGridSize();

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = false; }

    NodeGrid* _outSceneProxy = nullptr; // retained; not a child
};

} // namespace talvik2d
