#include "scene/extras/TransitionProgress.h"

#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionProgressTimer.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/extras/RenderTexture.h"
#include "scene/extras/TransitionFade.h"
#include "scene/graph/Sprite.h"

namespace talvik2d {

void TransitionProgress::chooseModifiedScene() {
    _sceneToBeModified = _outScene;
    _from = 100.0f;
    _to = 0.0f;
}

void TransitionProgressInOut::chooseModifiedScene() {
    _sceneToBeModified = _inScene;
    _from = 0.0f;
    _to = 100.0f;
}

ProgressTimer* TransitionProgress::makeProgressNode(RenderTexture* /*texture*/) { return nullptr; }

void TransitionProgress::enterTransition() {
    TransitionScene::enterTransition();
    chooseModifiedScene();
    RenderTexture* texture = snapshotOfScene(_sceneToBeModified, true);
    if (texture && _sceneToBeModified == _outScene) hideOutShowIn();
    ProgressTimer* node = texture ? makeProgressNode(texture) : nullptr;
    if (!node) {
        // No wipe to run: hand over at once rather than leave input off for good.
        log("TransitionProgress: no progress node; the scenes switch at once");
        hideOutShowIn();
        finish();
        return;
    }
    // Drives the timer's percentage from `from` to `to`.
    runOnScene(node,
               Sequence::create({ActionFloat::create(_duration, _from, _to,
                                                     [node](float percentage) { node->setPercentage(percentage); }),
                                 CallFunc::create([this] { finish(); })}));
    addChild(node, 2, kProgressTimerTag);
}

void TransitionProgress::exitTransition() {
    removeChildByTag(kProgressTimerTag, true);
    TransitionScene::exitTransition();
}

ProgressTimer* TransitionProgress::makeTimer(RenderTexture* texture, int type, float startPercentage) {
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    if (!node) return nullptr;
    const Size win = Director::getInstance()->getWinSize();
    node->getSprite()->setFlippedY(true);
    node->setType(static_cast<ProgressTimer::Type>(type));
    node->setPercentage(startPercentage);
    node->setPosition(win.width / 2, win.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

namespace {
constexpr int kProgressRadial = static_cast<int>(ProgressTimer::Type::RADIAL);
constexpr int kProgressBar = static_cast<int>(ProgressTimer::Type::BAR);

// A bar timer with its midpoint and change rate set before its percentage.
ProgressTimer* barTimer(ProgressTimer* node, const Vec2& midpoint, const Vec2& rate, float percentage) {
    if (!node) return nullptr;
    node->setBarChangeRate(rate);
    node->setMidpoint(midpoint);
    node->setPercentage(percentage);
    return node;
}
} // namespace

ProgressTimer* TransitionProgressRadialCCW::makeProgressNode(RenderTexture* texture) {
    ProgressTimer* node = makeTimer(texture, kProgressRadial, 100.0f);
    if (node) node->setReverseDirection(false);
    return node;
}

ProgressTimer* TransitionProgressRadialCW::makeProgressNode(RenderTexture* texture) {
    ProgressTimer* node = makeTimer(texture, kProgressRadial, 100.0f);
    if (node) node->setReverseDirection(true);
    return node;
}

ProgressTimer* TransitionProgressHorizontal::makeProgressNode(RenderTexture* texture) {
    return barTimer(makeTimer(texture, kProgressBar, 100.0f), Vec2(1, 0), Vec2(1, 0), 100.0f);
}

ProgressTimer* TransitionProgressVertical::makeProgressNode(RenderTexture* texture) {
    return barTimer(makeTimer(texture, kProgressBar, 100.0f), Vec2(0, 0), Vec2(0, 1), 100.0f);
}

ProgressTimer* TransitionProgressInOut::makeProgressNode(RenderTexture* texture) {
    return barTimer(makeTimer(texture, kProgressBar, 0.0f), Vec2(0.5f, 0.5f), Vec2(1, 1), 0.0f);
}

ProgressTimer* TransitionProgressOutIn::makeProgressNode(RenderTexture* texture) {
    return barTimer(makeTimer(texture, kProgressBar, 100.0f), Vec2(0.5f, 0.5f), Vec2(1, 1), 100.0f);
}

} // namespace talvik2d
