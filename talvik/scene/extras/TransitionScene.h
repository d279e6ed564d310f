#pragma once

#include <utility>
#include <vector>

#include "scene/actions/Action.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

class ActionInterval;

// The transitions that ease their actions offer this second base.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

// A temporary scene shown in place of the next one: it draws the scene that was running (out) and the
// next one (in) while its actions run, with the event dispatcher off, and hands the in scene to the
// director one scheduler update after finish().
class TransitionScene : public Scene {
public:
    // Which way the flip transitions turn.
    enum class Orientation {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    static TransitionScene* create(float duration, Scene* scene);

    TransitionScene() = default;
    ~TransitionScene() override;

    // False for a null scene or for the running scene itself: a transition needs a different scene.
    virtual bool initWithDuration(float duration, Scene* scene);

    void finish();
    // Stops the animation where it stands (its actions and a pending hand-over), as when another scene
    // replaces the transition before it handed over; it still draws, and its exit still exits its scenes.
    void cancel();
    void hideOutShowIn();
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    // Made with `new` and never initialised, a transition has no scenes: it enters, exits, draws and
    // cleans up as a plain scene, and the transition steps below run only with both scenes.
    bool hasScenes() const { return _inScene && _outScene; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) final;
    void onEnter() final;
    void onExit() final;
    void cleanup() final;

protected:
    // The steps of each kind of transition, each beginning with its base's.
    virtual void enterTransition();
    virtual void exitTransition();
    virtual void drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void chooseDrawOrder() { _isInSceneOnTop = true; }
    void handOverToInScene(float delta);
    // Whether the running scene is another transition with the same out scene (made before this one ran and
    // shown in its place): that one leaves and cleans the out scene, not this one.
    bool outSceneGoesOn() const;
    // Runs action on one of the two scenes (or a node of the transition's) and keeps both, so that an exit,
    // a cancel or the end of the transition before the action's end stops it (its callbacks would otherwise
    // reach a freed transition, and its target would never be let go).
    void runOnScene(Node* scene, Action* action);
    // Draws the scene pair in the order chosen: the second one over the first.
    void visitInOrder(Node* inNode, Node* outNode, Renderer* renderer, const Mat4& transform, uint32_t flags);

    Scene* _inScene = nullptr;  // held (holdNode)
    Scene* _outScene = nullptr; // held (holdNode)
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    bool _enteredWithScenes = false;
    bool _visitingScenes = false;
    // Entering, leaving or cleaning up its scenes: a script may have put it inside one of them, which then
    // reaches it again.
    bool _walkingScenes = false;
    std::vector<std::pair<Node*, Action*>> _sceneActions; // both retained
};

// A transition with a direction (0 or 1), read by the flips.
class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float duration, Scene* scene, Orientation orientation);
    virtual bool initWithDuration(float duration, Scene* scene, Orientation orientation);
    using TransitionScene::initWithDuration;

protected:
    Orientation _orientation = Orientation::LEFT_OVER;
};

// The create(duration, scene) of a concrete transition class Self built on Base.
template <class Self, class Base> class TransitionCreate : public Base {
public:
    static Self* create(float duration, Scene* scene) {
        return createAutoreleased<Self>([&](Self* t) { return t->initWithDuration(duration, scene); });
    }
};

} // namespace talvik2d
