#include "scene/extras/TransitionScene.h"

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/actions/Action.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return createAutoreleased<TransitionScene>(
        [&](TransitionScene* t) { return t->initWithDuration(duration, scene); });
}

void TransitionScene::runOnScene(Node* scene, Action* action) {
    if (!scene || !action) return;
    scene->retain();
    action->retain();
    _sceneActions.emplace_back(scene, action);
    scene->runAction(action);
}

namespace {
void stopTransitionActions(std::vector<std::pair<Node*, Action*>>& actions) {
    // Taken first: stopping an action may end a callback that runs another.
    std::vector<std::pair<Node*, Action*>> stopping;
    stopping.swap(actions);
    for (auto& entry : stopping) {
        entry.first->stopAction(entry.second); // nothing when it already finished
        entry.second->release();
        entry.first->release();
    }
}
} // namespace

TransitionScene::~TransitionScene() {
    stopTransitionActions(_sceneActions);
    // Entered and never left (a script called onEnter on it and let it go): input comes back with it.
    if (_enteredWithScenes && _services->eventDispatcher) _services->eventDispatcher->setEnabled(true);
    holdNode<Scene>(this, _inScene, nullptr, "TransitionScene::~TransitionScene");
    holdNode<Scene>(this, _outScene, nullptr, "TransitionScene::~TransitionScene");
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    // Entered with its scenes, it walks them: replacing them would free the one being entered or left.
    if (isRunning() && hasScenes()) {
        log("TransitionScene::initWithDuration: a running transition keeps its scenes");
        return false;
    }
    if (!scene) {
        log("TransitionScene::initWithDuration: the incoming scene must not be null");
        return false;
    }
    Director* director = Director::getInstance();
    if (director && director->getRunningScene() == scene) {
        log("TransitionScene::initWithDuration: the incoming scene must differ from the running one");
        return false;
    }
    Scene* out = director ? director->getRunningScene() : nullptr;
    if (!out) out = Scene::create();
    // Held as a clipping node holds its stencil: a transition under either scene, or its own out scene, would
    // hold itself and never be freed.
    const char* caller = "TransitionScene::initWithDuration";
    if (!canHoldNode(this, scene, caller) || !canHoldNode(this, out, caller)) return false;
    if (!Scene::init()) return false;
    _duration = duration;
    holdNode(this, _inScene, scene, caller);
    holdNode(this, _outScene, out, caller);
    chooseDrawOrder();
    return true;
}

namespace {
void resetTransitionPlacement(Node* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0.0f, 0.0f);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}
} // namespace

// Both need the scenes initWithDuration gives a transition.
void TransitionScene::finish() {
    if (!_inScene || !_outScene) return;
    resetTransitionPlacement(_inScene, true);
    resetTransitionPlacement(_outScene, false);
    // Not inside the action step that called finish: the next scheduler update does it.
    schedule(static_cast<SchedulerSelector>(&TransitionScene::handOverToInScene), 0.0f);
}

bool TransitionScene::outSceneGoesOn() const {
    Director* director = Director::getInstance();
    auto* running = director ? dynamic_cast<TransitionScene*>(director->getRunningScene()) : nullptr;
    return running && running != this && running->_outScene == _outScene;
}

void TransitionScene::cancel() {
    stopTransitionActions(_sceneActions);
    unschedule(static_cast<SchedulerSelector>(&TransitionScene::handOverToInScene));
}

void TransitionScene::handOverToInScene(float /*delta*/) {
    unschedule(static_cast<SchedulerSelector>(&TransitionScene::handOverToInScene));
    Director* director = Director::getInstance();
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
    if (!_inScene || !_outScene) return;
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::visitInOrder(Node* inNode, Node* outNode, Renderer* renderer, const Mat4& transform,
                                   uint32_t flags) {
    // Once at a time: a transition added as a node under one of its own scenes would visit itself again.
    if (_visitingScenes || !inNode || !outNode) return;
    _visitingScenes = true;
    Node* first = _isInSceneOnTop ? outNode : inNode;
    Node* second = _isInSceneOnTop ? inNode : outNode;
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
    _visitingScenes = false;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (hasScenes())
        drawTransition(renderer, transform, flags);
    else
        Node::draw(renderer, transform, flags);
}

void TransitionScene::drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    visitInOrder(_inScene, _outScene, renderer, transform, flags);
}

void TransitionScene::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    // Reached again through its own scenes: the call under way enters it.
    if (_walkingScenes) return;
    // Held: a callback of the scenes may let the transition go.
    retain();
    _enteredWithScenes = hasScenes();
    if (_enteredWithScenes) {
        _walkingScenes = true;
        enterTransition();
        _walkingScenes = false;
    } else {
        Node::onEnter();
    }
    release();
}

void TransitionScene::enterTransition() {
    // As the director was asked for it (replaced, or pushed over a scene that stays below): the hand-over
    // records it again, and a transition replaced before its hand-over cleans its out scene by it.
    if (Director* director = Director::getInstance()) _isSendCleanupToScene = director->isSendCleanupToScene();
    Node::onEnter();
    if (_services->eventDispatcher) _services->eventDispatcher->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    if (_walkingScenes) return;
    retain();
    // The scenes it entered with: an initialisation while it ran gave it scenes that never entered.
    if (_enteredWithScenes && hasScenes()) {
        _walkingScenes = true;
        exitTransition();
        _walkingScenes = false;
    } else {
        Node::onExit();
    }
    _enteredWithScenes = false;
    release();
}

void TransitionScene::exitTransition() {
    Node::onExit();
    stopTransitionActions(_sceneActions);
    if (_services->eventDispatcher) _services->eventDispatcher->setEnabled(true);
    if (!outSceneGoesOn()) _outScene->onExit();
    // Handed over, the in scene runs on; otherwise (replaced before its end, or never shown as a scene) it
    // leaves with the transition that entered it, as a dropped next scene does.
    Director* director = Director::getInstance();
    if (director && director->getRunningScene() == _inScene) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        _inScene->onExit();
        _inScene->cleanup();
    }
    if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine()) engine->garbageCollect();
}

void TransitionScene::cleanup() {
    if (offerToScriptExtended(kNodeOnCleanup)) return;
    if (_walkingScenes) return;
    retain();
    _walkingScenes = true;
    Node::cleanup();
    if (_isSendCleanupToScene && _outScene && !outSceneGoesOn()) _outScene->cleanup();
    _walkingScenes = false;
    release();
}

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, Orientation orientation) {
    return createAutoreleased<TransitionSceneOriented>(
        [&](TransitionSceneOriented* t) { return t->initWithDuration(duration, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    _orientation = orientation;
    return true;
}

} // namespace talvik2d
