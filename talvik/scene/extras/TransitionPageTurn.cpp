#include "scene/extras/TransitionPageTurn.h"

#include "runtime/Director.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionGrid.h"
#include "scene/actions/ActionGrid3D.h"
#include "scene/actions/ActionInstant.h"
#include "scene/extras/NodeGrid.h"

namespace talvik2d {

TransitionPageTurn* TransitionPageTurn::create(float duration, Scene* scene, bool backwards) {
    return createAutoreleased<TransitionPageTurn>(
        [&](TransitionPageTurn* t) { return t->initWithDuration(duration, scene, backwards); });
}

TransitionPageTurn::TransitionPageTurn() {
    _inSceneProxy = NodeGrid::create();
    _outSceneProxy = NodeGrid::create();
    safeRetain(_inSceneProxy);
    safeRetain(_outSceneProxy);
}

TransitionPageTurn::~TransitionPageTurn() {
    safeRelease(_inSceneProxy);
    safeRelease(_outSceneProxy);
}

bool TransitionPageTurn::initWithDuration(float duration, Scene* scene, bool backwards) {
    if (!_inSceneProxy || !_outSceneProxy) return false;
    // Before the base: it chooses the drawing order, which reads this.
    _back = backwards;
    return TransitionScene::initWithDuration(duration, scene);
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& gridSize) {
    ActionInterval* turn = PageTurn3D::create(_duration, gridSize);
    if (_back && turn) return ReverseTime::create(turn);
    return turn;
}

void TransitionPageTurn::enterTransition() {
    TransitionScene::enterTransition();
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();
    const Size win = Director::getInstance()->getWinSize();
    const Size gridSize = win.width > win.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* action = actionWithSize(gridSize);
    CallFunc* done = CallFunc::create([this] { finish(); });
    if (_back) {
        _inSceneProxy->setVisible(false);
        runOnScene(_inSceneProxy, Sequence::create({Show::create(), action, done, StopGrid::create()}));
    } else {
        runOnScene(_outSceneProxy, Sequence::create({action, done, StopGrid::create()}));
    }
}

void TransitionPageTurn::exitTransition() {
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    _inSceneProxy->onExit();
    TransitionScene::exitTransition();
}

void TransitionPageTurn::drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    visitInOrder(_inSceneProxy, _outSceneProxy, renderer, transform, flags);
}

} // namespace talvik2d
