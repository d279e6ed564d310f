#include "scene/extras/TransitionFadeTiles.h"

#include "runtime/Director.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionGrid.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionTiledGrid.h"
#include "scene/extras/NodeGrid.h"

namespace talvik2d {

TransitionFadeTR::TransitionFadeTR() {
    _outSceneProxy = NodeGrid::create();
    safeRetain(_outSceneProxy);
}

TransitionFadeTR::~TransitionFadeTR() { safeRelease(_outSceneProxy); }

Size TransitionFadeTR::tileGridSize() {
    const Size win = Director::getInstance()->getWinSize();
    const int x = static_cast<int>(12.0f * (win.width / win.height));
    return Size(static_cast<float>(x), 12.0f);
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    _outSceneProxy->setTarget(_outScene);
    _outSceneProxy->onEnter();
    ActionInterval* action = actionWithSize(tileGridSize());
    runOnScene(_outSceneProxy, Sequence::create({easeActionWithAction(action), CallFunc::create([this] { finish(); }),
                                                 StopGrid::create()}));
}

void TransitionFadeTR::onExit() {
    _outSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    visitInOrder(_inScene, _outSceneProxy, renderer, transform, flags);
}

} // namespace talvik2d
