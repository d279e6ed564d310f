#pragma once

#include "scene/extras/TransitionScene.h"

namespace talvik2d {

class NodeGrid;

// The out scene splits into three columns that slide apart, then the in scene's columns slide together;
// both are drawn only through the grid node.
class TransitionSplitCols : public TransitionCreate<TransitionSplitCols, TransitionScene>, public TransitionEaseScene {
public:
    TransitionSplitCols();
    ~TransitionSplitCols() override;

    // The split of one half of the duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void enterTransition() override;
    void exitTransition() override;
    void drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getGridProxy() const { return _gridProxy; }

protected:
    void retargetGridToInScene();

    NodeGrid* _gridProxy = nullptr; // retained; not a child
};

// As TransitionSplitCols with three rows sliding sideways.
class TransitionSplitRows : public TransitionCreate<TransitionSplitRows, TransitionSplitCols> {
public:
    ActionInterval* action() override;
};

} // namespace talvik2d
