#include "scene/extras/TransitionFadeTiles.h"

#include "runtime/Director.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionGrid.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionTiledGrid.h"
#include "scene/extras/NodeGrid.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

TransitionTileGridScene::TransitionTileGridScene() {
    _outSceneProxy = NodeGrid::create();
    safeRetain(_outSceneProxy);
}

TransitionTileGridScene::~TransitionTileGridScene() { safeRelease(_outSceneProxy); }

Size TransitionTileGridScene::tileGridSize() {
    const Size win = Director::getInstance()->getWinSize();
    const int x = saturatedInt(12.0f * (win.width / win.height));
    return Size(static_cast<float>(x), 12.0f);
}

void TransitionTileGridScene::enterTransition() {
    TransitionScene::enterTransition();
    _outSceneProxy->setTarget(_outScene);
    _outSceneProxy->onEnter();
    ActionInterval* action = tilesAction(tileGridSize());
    runOnScene(_outSceneProxy, Sequence::create({easeActionWithAction(action), CallFunc::create([this] { finish(); }),
                                                 StopGrid::create()}));
}

void TransitionTileGridScene::exitTransition() {
    _outSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    TransitionScene::exitTransition();
}

void TransitionTileGridScene::drawTransition(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    visitInOrder(_inScene, _outSceneProxy, renderer, transform, flags);
}

ActionInterval* TransitionTurnOffTiles::tilesAction(const Size& size) { return TurnOffTiles::create(_duration, size); }

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) { return FadeOutBLTiles::create(_duration, size); }

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) { return FadeOutUpTiles::create(_duration, size); }

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace talvik2d
