#include "scene/graph/AnimationCache.h"

#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "runtime/Log.h"
#include "scene/graph/Animation.h"
#include "scene/graph/SpriteFrameCache.h"

namespace talvik2d {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

bool animationIsNumber(const Value& v) {
    const Value::Type t = v.getType();
    return t == Value::Type::BYTE || t == Value::Type::INTEGER || t == Value::Type::FLOAT || t == Value::Type::DOUBLE ||
           t == Value::Type::STRING || t == Value::Type::BOOLEAN;
}

// The value under the key when it has the given type; null (with a log line naming the animation) when
// it is present with another type, null without a line when it is absent.
const Value* animationField(const ValueMap& map, const char* key, bool (*accepts)(const Value&),
                            const std::string& animation) {
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    if (accepts(it->second)) return &it->second;
    log("AnimationCache: \"%s\" of animation \"%s\" has the wrong type, ignored", key, animation.c_str());
    return nullptr;
}

bool animationIsVector(const Value& v) { return v.getType() == Value::Type::VECTOR; }
bool animationIsMap(const Value& v) { return v.getType() == Value::Type::MAP; }
bool animationIsString(const Value& v) { return v.getType() == Value::Type::STRING; }

// Calls body with each animation dictionary of the list and its non-empty "frames" array; skips the
// others with a log line.
template <class Body> void animationEachEntry(const ValueMap& animations, Body body) {
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            log("AnimationCache: animation \"%s\" is not a dictionary, skipped", name.c_str());
            continue;
        }
        const ValueMap& animation = entry.second.asValueMap();
        const Value* frames = animationField(animation, "frames", animationIsVector, name);
        if (!frames || frames->asValueVector().empty()) {
            log("AnimationCache: animation \"%s\" has no frames, skipped", name.c_str());
            continue;
        }
        body(name, animation, frames);
    }
}

} // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        if (s_sharedAnimationCache) s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() { safeRelease(s_sharedAnimationCache); }

AnimationCache::AnimationCache() { _animations.max_load_factor(1.0f); }

AnimationCache::~AnimationCache() {
    for (auto& entry : _animations) entry.second->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) {
        log("AnimationCache: no animation given for \"%s\", nothing added", name.c_str());
        return;
    }
    animation->retain();
    auto it = _animations.find(name);
    if (it != _animations.end()) {
        it->second->release();
        it->second = animation;
    } else {
        _animations.emplace(name, animation);
    }
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    auto it = _animations.find(name);
    if (it == _animations.end()) return;
    it->second->release();
    _animations.erase(it);
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it != _animations.end() ? it->second : nullptr;
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    LoadReport report("AnimationCache");
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = report.find(plist);
    if (fullPath.empty()) return;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const Value* animations = animationField(dictionary, "animations", animationIsMap, plist);
    if (!animations) return;
    int format = 1;
    if (const Value* properties = animationField(dictionary, "properties", animationIsMap, plist)) {
        const ValueMap& props = properties->asValueMap();
        const Value* formatValue = animationField(props, "format", animationIsNumber, plist);
        format = formatValue ? formatValue->asInt() : 1;
        if (const Value* sheets = animationField(props, "spritesheets", animationIsVector, plist)) {
            FileUtils* files = FileUtils::getInstance();
            for (const Value& sheet : sheets->asValueVector()) {
                if (sheet.getType() != Value::Type::STRING) {
                    log("AnimationCache: a sprite sheet of %s is not a text, ignored", plist.c_str());
                    continue;
                }
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                    files->fullPathFromRelativeFile(sheet.asString(), plist));
            }
        }
    }
    switch (format) {
    case 1:
        readFormat1Animations(animations->asValueMap());
        break;
    case 2:
        readFormat2Animations(animations->asValueMap());
        break;
    default:
        log("AnimationCache: unsupported animation format %d in %s", format, plist.c_str());
        break;
    }
}

void AnimationCache::readFormat1Animations(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    animationEachEntry(animations, [&](const std::string& name, const ValueMap& animation, const Value* frameNames) {
        const Value* delay = animationField(animation, "delay", animationIsNumber, name);
        Vector<AnimationFrame*> frames(frameNames->asValueVector().size());
        for (const Value& frameName : frameNames->asValueVector()) {
            SpriteFrame* spriteFrame = frameName.getType() == Value::Type::STRING
                                           ? frameCache->getSpriteFrameByName(frameName.asString())
                                           : nullptr;
            if (!spriteFrame) continue;
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap())) frames.pushBack(frame);
        }
        if (frames.empty()) {
            log("AnimationCache: none of the frames of animation \"%s\" is in the sprite-frame cache, skipped",
                name.c_str());
            return;
        }
        addAnimation(Animation::create(frames, delay ? delay->asFloat() : 0.0f, 1), name);
    });
}

void AnimationCache::readFormat2Animations(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    animationEachEntry(animations, [&](const std::string& name, const ValueMap& animation, const Value* frameList) {
        const Value* loops = animationField(animation, "loops", animationIsNumber, name);
        const Value* restore = animationField(animation, "restoreOriginalFrame", animationIsNumber, name);
        const Value* delayPerUnit = animationField(animation, "delayPerUnit", animationIsNumber, name);
        Vector<AnimationFrame*> frames(frameList->asValueVector().size());
        for (const Value& item : frameList->asValueVector()) {
            if (item.getType() != Value::Type::MAP) {
                log("AnimationCache: a frame of animation \"%s\" is not a dictionary, skipped", name.c_str());
                continue;
            }
            const ValueMap& frameDict = item.asValueMap();
            const Value* spriteName = animationField(frameDict, "spriteframe", animationIsString, name);
            SpriteFrame* spriteFrame = spriteName ? frameCache->getSpriteFrameByName(spriteName->asString()) : nullptr;
            if (!spriteFrame) continue;
            const Value* delayUnits = animationField(frameDict, "delayUnits", animationIsNumber, name);
            auto notification = frameDict.find("notification");
            const bool hasInfo = notification != frameDict.end() && notification->second.getType() == Value::Type::MAP;
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits ? delayUnits->asFloat() : 0.0f,
                                                           hasInfo ? notification->second.asValueMap() : ValueMap());
            if (frame) frames.pushBack(frame);
        }
        Animation* result = Animation::create(frames, delayPerUnit ? delayPerUnit->asFloat() : 0.0f,
                                              loops ? static_cast<unsigned int>(loops->asInt()) : 1u);
        if (!result) return;
        result->setRestoreOriginalFrame(restore && restore->asBool());
        addAnimation(result, name);
    });
}

} // namespace talvik2d
