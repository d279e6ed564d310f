#include "scene/extras/TransitionSplit.h"

#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionGrid.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionTiledGrid.h"
#include "scene/extras/NodeGrid.h"

namespace talvik2d {

TransitionSplitCols::TransitionSplitCols() {
    _gridProxy = NodeGrid::create();
    safeRetain(_gridProxy);
}

TransitionSplitCols::~TransitionSplitCols() { safeRelease(_gridProxy); }

ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::enterTransition() {
    TransitionScene::enterTransition();
    _gridProxy->setTarget(_outScene);
    _gridProxy->onEnter();
    ActionInterval* split = action();
    ActionInterval* seq =
        Sequence::create({split, CallFunc::create([this] { retargetGridToInScene(); }), split->reverse()});
    runOnScene(_gridProxy, Sequence::create({easeActionWithAction(seq), CallFunc::create([this] { finish(); }),
                                             StopGrid::create()}));
}

void TransitionSplitCols::retargetGridToInScene() { _gridProxy->setTarget(_inScene); }

void TransitionSplitCols::exitTransition() {
    _gridProxy->setTarget(nullptr);
    _gridProxy->onExit();
    TransitionScene::exitTransition();
}

void TransitionSplitCols::drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    // Once at a time, as visitInOrder: the grid's target is one of this transition's scenes.
    if (_visitingScenes) return;
    _visitingScenes = true;
    _gridProxy->visit(renderer, transform, flags);
    _visitingScenes = false;
}

ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, 3); }

} // namespace talvik2d
