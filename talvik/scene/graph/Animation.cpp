#include "scene/graph/Animation.h"

#include "device/LoadReport.h"

#include <new>

#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/graph/SpriteFrame.h"

namespace talvik2d {

namespace {

template <class... Args> Animation* animationMake(bool (Animation::*init)(Args...), Args... args) {
    auto* animation = new (std::nothrow) Animation();
    if (!animation) return nullptr;
    (animation->*init)(args...);
    animation->autorelease();
    return animation;
}

} // namespace

Animation* Animation::create() { return animationMake(&Animation::init); }

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    return animationMake<const Vector<SpriteFrame*>&, float, unsigned int>(&Animation::initWithSpriteFrames, frames,
                                                                           delay, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    return animationMake<const Vector<AnimationFrame*>&, float, unsigned int>(&Animation::initWithAnimationFrames,
                                                                              frames, delayPerUnit, loops);
}

bool Animation::init() {
    _frames.clear();
    _delayPerUnit = 0.0f;
    _loops = 1;
    _restoreOriginalFrame = false;
    _totalDelayUnits = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* frame : frames) addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    for (AnimationFrame* frame : frames)
        if (frame) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Animation: a null sprite frame is not added");
        return;
    }
    AnimationFrame* animationFrame = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (!animationFrame) return;
    _frames.pushBack(animationFrame);
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    LoadReport report("Animation");
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        report.cannotLoad(filename); // no frame added
        return;
    }
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const {
    auto* copy = new (std::nothrow) Animation();
    if (!copy) return nullptr;
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace talvik2d
