#pragma once

#include <string>
#include <unordered_map>

#include "runtime/Ref.h"
#include "runtime/Value.h"

namespace talvik2d {

class Animation;

// The process-wide registry of named animations, filled by name or from animation property lists
// (formats 1 and 2) whose sprite sheets go to the sprite-frame cache. Main thread only.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override;
    bool init() { return true; }

    // A null animation is refused with a log line.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name) const;

    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

    size_t getAnimationCount() const { return _animations.size(); }

protected:
    AnimationCache();
    void readFormat1Animations(const ValueMap& animations);
    void readFormat2Animations(const ValueMap& animations);

private:
    std::unordered_map<std::string, Animation*> _animations;
};

} // namespace talvik2d
