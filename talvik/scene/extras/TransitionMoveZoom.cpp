#include "scene/extras/TransitionMoveZoom.h"

#include "runtime/Director.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {

namespace {
Size moveZoomWinSize() { return Director::getInstance()->getWinSize(); }
// Half a point of overlap, so no seam shows between the sliding scenes.
Size slideExtent() {
    const Size win = moveZoomWinSize();
    return Size(win.width - 0.5f, win.height - 0.5f);
}
} // namespace

void TransitionRotoZoom::enterTransition() {
    TransitionScene::enterTransition();
    const float d = _duration;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    Sequence* rotozoom = Sequence::create(
        {Spawn::create({ScaleBy::create(d / 2, 0.001f), RotateBy::create(d / 2, 720.0f)}), DelayTime::create(d / 2)});
    runOnScene(_outScene, rotozoom);
    runOnScene(_inScene, Sequence::create({rotozoom->reverse(), CallFunc::create([this] { finish(); })}));
}

void TransitionJumpZoom::enterTransition() {
    TransitionScene::enterTransition();
    const float d = _duration;
    const Size win = moveZoomWinSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(win.width, 0.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    // One jump serves both sequences; their uses never overlap.
    JumpBy* jump = JumpBy::create(d / 4, Vec2(-win.width, 0.0f), win.width / 4, 2);
    ScaleTo* scaleIn = ScaleTo::create(d / 4, 1.0f);
    ScaleTo* scaleOut = ScaleTo::create(d / 4, 0.5f);
    runOnScene(_outScene, Sequence::create({scaleOut, jump}));
    runOnScene(_inScene, Sequence::create({DelayTime::create(d / 2), Sequence::create({jump, scaleIn}),
                                           CallFunc::create([this] { finish(); })}));
}

ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0.0f, 0.0f)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::placeInScene() { _inScene->setPosition(-moveZoomWinSize().width, 0.0f); }
void TransitionMoveInR::placeInScene() { _inScene->setPosition(moveZoomWinSize().width, 0.0f); }
void TransitionMoveInT::placeInScene() { _inScene->setPosition(0.0f, moveZoomWinSize().height); }
void TransitionMoveInB::placeInScene() { _inScene->setPosition(0.0f, -moveZoomWinSize().height); }

void TransitionMoveInL::enterTransition() {
    TransitionScene::enterTransition();
    placeInScene();
    ActionInterval* a = action();
    runOnScene(_inScene, Sequence::create({easeActionWithAction(a), CallFunc::create([this] { finish(); })}));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

ActionInterval* TransitionSlideInL::action() { return MoveBy::create(_duration, Vec2(slideExtent().width, 0.0f)); }
ActionInterval* TransitionSlideInR::action() { return MoveBy::create(_duration, Vec2(-slideExtent().width, 0.0f)); }
ActionInterval* TransitionSlideInT::action() { return MoveBy::create(_duration, Vec2(0.0f, -slideExtent().height)); }
ActionInterval* TransitionSlideInB::action() { return MoveBy::create(_duration, Vec2(0.0f, slideExtent().height)); }

void TransitionSlideInL::placeInScene() { _inScene->setPosition(-slideExtent().width, 0.0f); }
void TransitionSlideInR::placeInScene() { _inScene->setPosition(slideExtent().width, 0.0f); }
void TransitionSlideInT::placeInScene() { _inScene->setPosition(0.0f, slideExtent().height); }
void TransitionSlideInB::placeInScene() { _inScene->setPosition(0.0f, -slideExtent().height); }

void TransitionSlideInL::enterTransition() {
    TransitionScene::enterTransition();
    placeInScene();
    ActionInterval* inAction = easeActionWithAction(action());
    FiniteTimeAction* outAction =
        Sequence::create({easeActionWithAction(action()), CallFunc::create([this] { finish(); })});
    runOnScene(_inScene, inAction);
    runOnScene(_outScene, outAction);
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionShrinkGrow::enterTransition() {
    TransitionScene::enterTransition();
    const float d = _duration;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    ActionInterval* scaleOut = ScaleTo::create(d, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(d, 1.0f);
    runOnScene(_inScene, easeActionWithAction(scaleIn));
    runOnScene(_outScene, Sequence::create({easeActionWithAction(scaleOut), CallFunc::create([this] { finish(); })}));
}

} // namespace talvik2d
