#pragma once

#include "runtime/Size.h"
#include "scene/extras/TransitionScene.h"

namespace talvik2d {

class ActionInterval;
class NodeGrid;

// Turns the out scene away like the page of a book over the in scene; backwards, the in scene's page turns
// back in over the out scene. Both scenes are drawn through grid proxies.
class TransitionPageTurn : public TransitionScene {
public:
    static TransitionPageTurn* create(float duration, Scene* scene, bool backwards);

    TransitionPageTurn();
    ~TransitionPageTurn() override;

    bool initWithDuration(float duration, Scene* scene, bool backwards);
    ActionInterval* actionWithSize(const Size& gridSize);

    void enterTransition() override;
    void exitTransition() override;
    void drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getInSceneProxy() const { return _inSceneProxy; }
    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = _back; }

    NodeGrid* _inSceneProxy = nullptr;  // retained; not a child
    NodeGrid* _outSceneProxy = nullptr; // retained; not a child
    bool _back = false;
};

} // namespace talvik2d
