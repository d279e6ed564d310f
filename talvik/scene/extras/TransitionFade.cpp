#include "scene/extras/TransitionFade.h"

#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Sprite.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Rgb8Color& color) {
    return createAutoreleased<TransitionFade>(
        [&](TransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Rgb8Color::BLACK);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Rgb8Color& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    _color = Rgba8Color(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene) {
    return initWithDuration(duration, scene, Rgb8Color::BLACK);
}

void TransitionFade::enterTransition() {
    TransitionScene::enterTransition();
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    Node* fader = getChildByTag(kFadeLayerTag);
    runOnScene(fader, Sequence::create({FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
                                        FadeOut::create(_duration / 2), CallFunc::create([this] { finish(); })}));
}

void TransitionFade::exitTransition() {
    TransitionScene::exitTransition();
    removeChildByTag(kFadeLayerTag, true); // with cleanup: an unfinished fade stops here
}

namespace {
constexpr unsigned int kSnapshotDepthStencilFormat = 0x88F0; // GL_DEPTH24_STENCIL8
constexpr BlendFunc kCrossFadeInBlend{1, 1};                 // ONE, ONE
} // namespace

RenderTexture* snapshotOfScene(Scene* scene, bool clearToOpaqueBlack) {
    const Size win = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(saturatedInt(win.width), saturatedInt(win.height),
                                                   Texture2D::PixelFormat::RGBA8888, kSnapshotDepthStencilFormat);
    if (!texture) {
        log("Transition: no render texture of %d x %d for a snapshot", saturatedInt(win.width),
            saturatedInt(win.height));
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(win.width / 2, win.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (clearToOpaqueBlack)
        texture->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    else
        texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

void TransitionCrossFade::enterTransition() {
    TransitionScene::enterTransition();
    LayerColor* layer = LayerColor::create(Rgba8Color(0, 0, 0, 0));
    RenderTexture* inTexture = snapshotOfScene(_inScene, false);
    RenderTexture* outTexture = inTexture ? snapshotOfScene(_outScene, false) : nullptr;
    if (!layer || !outTexture) {
        // Nothing to animate: without this the transition would never finish and input would stay off.
        hideOutShowIn();
        finish();
        return;
    }
    inTexture->getSprite()->setBlendFunc(kCrossFadeInBlend);
    outTexture->getSprite()->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    runOnScene(outTexture->getSprite(),
               Sequence::create({FadeTo::create(_duration, 0), CallFunc::create([this] { hideOutShowIn(); }),
                                 CallFunc::create([this] { finish(); })}));
    addChild(layer, 2, kSnapshotLayerTag);
}

void TransitionCrossFade::exitTransition() {
    removeChildByTag(kSnapshotLayerTag, true); // with cleanup: an unfinished fade stops here
    TransitionScene::exitTransition();
}

void TransitionCrossFade::drawTransition(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

} // namespace talvik2d
