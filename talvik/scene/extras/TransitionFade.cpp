#include "scene/extras/TransitionFade.h"

#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/LayerColor.h"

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

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    Node* fader = getChildByTag(kFadeLayerTag);
    fader->runAction(Sequence::create({FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
                                       FadeOut::create(_duration / 2), CallFunc::create([this] { finish(); })}));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, false);
}

} // namespace talvik2d
