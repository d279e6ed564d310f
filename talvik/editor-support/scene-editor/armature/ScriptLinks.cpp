#include "editor-support/scene-editor/armature/ScriptLinks.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/BatchNode.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "editor-support/scene-editor/armature/DisplayManager.h"
#include "editor-support/scene-editor/armature/Skin.h"
#include "editor-support/scene-editor/armature/Tween.h"

namespace talvikstudio {
namespace scriptlinks {
namespace {

struct Link {
    Ref* holder;
    Ref* target;
    Clear clear;
};

struct Table {
    std::unordered_multimap<Ref*, Link> byTarget;
    std::unordered_multimap<Ref*, Ref*> targetsOfHolder;
};

Table& table() {
    static Table* t = new Table();
    return *t;
}

void forgetHolder(Table& t, Ref* holder) {
    auto range = t.targetsOfHolder.equal_range(holder);
    if (range.first == range.second) return;
    std::vector<Ref*> targets;
    for (auto it = range.first; it != range.second; ++it) targets.push_back(it->second);
    t.targetsOfHolder.erase(holder);
    for (Ref* target : targets) {
        auto links = t.byTarget.equal_range(target);
        for (auto it = links.first; it != links.second;) it = it->second.holder == holder ? t.byTarget.erase(it) : ++it;
    }
}

} // namespace

void watch(Ref* holder, Ref* target, Clear clear) {
    if (!holder || !target || holder == target) return;
    Table& t = table();
    auto links = t.byTarget.equal_range(target);
    for (auto it = links.first; it != links.second; ++it)
        if (it->second.holder == holder && it->second.clear == clear) return;
    t.byTarget.emplace(target, Link{holder, target, clear});
    t.targetsOfHolder.emplace(holder, target);
}

void gone(Ref* object) {
    Table& t = table();
    if (t.byTarget.empty()) return;
    forgetHolder(t, object);
    auto range = t.byTarget.equal_range(object);
    if (range.first == range.second) return;
    std::vector<Link> links;
    for (auto it = range.first; it != range.second; ++it) links.push_back(it->second);
    t.byTarget.erase(object);
    for (const Link& link : links) {
        auto holders = t.targetsOfHolder.equal_range(link.holder);
        for (auto it = holders.first; it != holders.second; ++it) {
            if (it->second == object) {
                t.targetsOfHolder.erase(it);
                break;
            }
        }
    }
    for (const Link& link : links) link.clear(link.holder, link.target);
}

size_t watchedCount() { return table().byTarget.size(); }

void setTweenAnimation(Tween* tween, ArmatureAnimation* animation) {
    tween->setAnimation(animation);
    watch(tween, animation, [](Ref* h, Ref* t) {
        auto* tween = static_cast<Tween*>(h);
        if (tween->getAnimation() == t) tween->setAnimation(nullptr);
    });
}

namespace {
void watchTweenBone(Tween* tween) {
    watch(tween, tween->getBone(), [](Ref* h, Ref* t) {
        auto* tween = static_cast<Tween*>(h);
        if (tween->getBone() == t) tween->detach();
    });
    setTweenAnimation(tween, tween->getAnimation());
}
void watchDetectorBone(ColliderDetector* detector) {
    watch(detector, detector->getBone(), [](Ref* h, Ref* t) {
        auto* detector = static_cast<ColliderDetector*>(h);
        if (detector->getBone() == t) detector->setBone(nullptr);
    });
}
void watchManagerBone(DisplayManager* manager) {
    watch(manager, manager->getBone(), [](Ref* h, Ref* t) {
        auto* manager = static_cast<DisplayManager*>(h);
        if (manager->getBone() == t) manager->detachBone();
    });
}
void watchArmatureParent(Armature* armature) {
    watch(armature, armature->getParentBone(), [](Ref* h, Ref* t) {
        auto* armature = static_cast<Armature*>(h);
        if (armature->getParentBone() == t) armature->setParentBone(nullptr);
    });
}
void watchAnimationArmature(ArmatureAnimation* animation) {
    watch(animation, animation->getArmature(), [](Ref* h, Ref* t) {
        auto* animation = static_cast<ArmatureAnimation*>(h);
        if (animation->getArmature() == t) animation->detachArmature();
    });
}
} // namespace

bool initTween(Tween* tween, Bone* bone) {
    const bool done = tween->init(bone);
    watchTweenBone(tween);
    return done;
}

Tween* createTween(Bone* bone) {
    Tween* tween = Tween::create(bone);
    if (tween) watchTweenBone(tween);
    return tween;
}

void setDetectorBone(ColliderDetector* detector, Bone* bone) {
    detector->setBone(bone);
    watchDetectorBone(detector);
}

bool initDetector(ColliderDetector* detector, Bone* bone) {
    const bool done = detector->init(bone);
    watchDetectorBone(detector);
    return done;
}

ColliderDetector* createDetector(Bone* bone) {
    ColliderDetector* detector = ColliderDetector::create(bone);
    if (detector) watchDetectorBone(detector);
    return detector;
}

void setSkinBone(Skin* skin, Bone* bone) {
    skin->setBone(bone);
    const Clear clear = [](Ref* h, Ref* t) {
        auto* skin = static_cast<Skin*>(h);
        if (skin->getBone() == t || skin->getArmature() == t) skin->setBone(nullptr);
    };
    watch(skin, skin->getBone(), clear);
    watch(skin, skin->getArmature(), clear);
}

bool initDisplayManager(DisplayManager* manager, Bone* bone) {
    const bool done = manager->init(bone);
    watchManagerBone(manager);
    return done;
}

DisplayManager* createDisplayManager(Bone* bone) {
    DisplayManager* manager = DisplayManager::create(bone);
    if (manager) watchManagerBone(manager);
    return manager;
}

void setArmatureParentBone(Armature* armature, Bone* parentBone) {
    armature->setParentBone(parentBone);
    watchArmatureParent(armature);
}

bool initArmature(Armature* armature, const std::string& name, Bone* parentBone) {
    const bool done = armature->init(name, parentBone);
    watchArmatureParent(armature);
    return done;
}

Armature* createArmature(const std::string& name, Bone* parentBone) {
    Armature* armature = Armature::create(name, parentBone);
    if (armature) watchArmatureParent(armature);
    return armature;
}

void setArmatureBatchNode(Armature* armature, BatchNode* batchNode) {
    armature->setBatchNode(batchNode);
    watch(armature, batchNode, [](Ref* h, Ref* t) {
        auto* armature = static_cast<Armature*>(h);
        if (armature->getBatchNode() == t) armature->setBatchNode(nullptr);
    });
}

void setBoneParent(Bone* bone, Bone* parent) {
    bone->setParentBone(parent);
    watch(bone, parent, [](Ref* h, Ref* t) {
        auto* bone = static_cast<Bone*>(h);
        if (bone->getParentBone() == t) bone->setParentBone(nullptr);
    });
}

void setBoneArmature(Bone* bone, Armature* armature) {
    bone->setArmature(armature);
    watch(bone, armature, [](Ref* h, Ref* t) {
        auto* bone = static_cast<Bone*>(h);
        if (bone->getArmature() == t) bone->detachArmature();
    });
    // The armature's parent bone is the bone's too.
    if (armature)
        watch(bone, armature->getParentBone(), [](Ref* h, Ref*) {
            auto* bone = static_cast<Bone*>(h);
            bone->detachArmature();
        });
}

bool initAnimation(ArmatureAnimation* animation, Armature* armature) {
    const bool done = animation->init(armature);
    watchAnimationArmature(animation);
    return done;
}

ArmatureAnimation* createAnimation(Armature* armature) {
    ArmatureAnimation* animation = ArmatureAnimation::create(armature);
    if (animation) watchAnimationArmature(animation);
    return animation;
}

} // namespace scriptlinks
} // namespace talvikstudio
