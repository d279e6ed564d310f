#pragma once

#include "runtime/Size.h"
#include "scene/extras/TransitionScene.h"

namespace talvik2d {

class NodeGrid;

// A transition that takes the out scene apart tile by tile through a grid node laid over the in scene.
class TransitionTileGridScene : public TransitionScene, public TransitionEaseScene {
public:
    TransitionTileGridScene();
    ~TransitionTileGridScene() override;

    ActionInterval* easeActionWithAction(ActionInterval* action) override { return action; }

    void enterTransition() override;
    void exitTransition() override;
    void drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }
    // (12 x width / height truncated, 12) for the window.
    static Size tileGridSize();

protected:
    // The tiled grid action that runs on the out scene's grid over the whole duration.
    virtual ActionInterval* tilesAction(const Size& size) = 0;
    void chooseDrawOrder() override { _isInSceneOnTop = false; }

    NodeGrid* _outSceneProxy = nullptr; // retained; not a child
};

// The out scene's tiles go off one by one in a shuffled order.
class TransitionTurnOffTiles : public TransitionCreate<TransitionTurnOffTiles, TransitionTileGridScene> {
protected:
    ActionInterval* tilesAction(const Size& size) override;
};

// The out scene's tiles shrink away in a sweep towards the top right, uncovering the in scene under it.
class TransitionFadeTR : public TransitionCreate<TransitionFadeTR, TransitionTileGridScene> {
public:
    virtual ActionInterval* actionWithSize(const Size& size);

protected:
    ActionInterval* tilesAction(const Size& size) override { return actionWithSize(size); }
};

// As TransitionFadeTR, sweeping towards the bottom left.
class TransitionFadeBL : public TransitionCreate<TransitionFadeBL, TransitionFadeTR> {
public:
    ActionInterval* actionWithSize(const Size& size) override;
};

// As TransitionFadeTR, the tiles flattening row by row upwards.
class TransitionFadeUp : public TransitionCreate<TransitionFadeUp, TransitionFadeTR> {
public:
    ActionInterval* actionWithSize(const Size& size) override;
};

// As TransitionFadeTR, the tiles flattening row by row downwards.
class TransitionFadeDown : public TransitionCreate<TransitionFadeDown, TransitionFadeTR> {
public:
    ActionInterval* actionWithSize(const Size& size) override;
};

} // namespace talvik2d
