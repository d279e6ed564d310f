#pragma once

#include "scene/extras/TransitionScene.h"

namespace talvik2d {

// The out scene spins and shrinks away in the first half; the in scene spins and grows back in the second.
class TransitionRotoZoom : public TransitionCreate<TransitionRotoZoom, TransitionScene> {
public:
    void enterTransition() override;
};

// The out scene shrinks and hops off to the left; the in scene hops in from the right and grows.
class TransitionJumpZoom : public TransitionCreate<TransitionJumpZoom, TransitionScene> {
public:
    void enterTransition() override;
};

// The in scene moves in from the left over the still out scene.
class TransitionMoveInL : public TransitionCreate<TransitionMoveInL, TransitionScene>, public TransitionEaseScene {
public:
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual void placeInScene();
    void enterTransition() override;
};

class TransitionMoveInR : public TransitionCreate<TransitionMoveInR, TransitionMoveInL> {
public:
    void placeInScene() override;
};

class TransitionMoveInT : public TransitionCreate<TransitionMoveInT, TransitionMoveInL> {
public:
    void placeInScene() override;
};

class TransitionMoveInB : public TransitionCreate<TransitionMoveInB, TransitionMoveInL> {
public:
    void placeInScene() override;
};

// Both scenes move by the same vector: the in scene from the left onto the window, the out scene off it.
class TransitionSlideInL : public TransitionCreate<TransitionSlideInL, TransitionScene>, public TransitionEaseScene {
public:
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual ActionInterval* action();
    virtual void placeInScene();
    void enterTransition() override;

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = false; }
};

class TransitionSlideInR : public TransitionCreate<TransitionSlideInR, TransitionSlideInL> {
public:
    ActionInterval* action() override;
    void placeInScene() override;

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = true; }
};

class TransitionSlideInT : public TransitionCreate<TransitionSlideInT, TransitionSlideInL> {
public:
    ActionInterval* action() override;
    void placeInScene() override;

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = false; }
};

class TransitionSlideInB : public TransitionCreate<TransitionSlideInB, TransitionSlideInL> {
public:
    ActionInterval* action() override;
    void placeInScene() override;

protected:
    void chooseDrawOrder() override { _isInSceneOnTop = true; }
};

// The out scene shrinks towards a third of the width while the in scene grows from two thirds.
class TransitionShrinkGrow : public TransitionCreate<TransitionShrinkGrow, TransitionScene>,
                             public TransitionEaseScene {
public:
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void enterTransition() override;
};

} // namespace talvik2d
