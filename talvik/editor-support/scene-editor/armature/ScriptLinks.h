#pragma once

#include "editor-support/scene-editor/armature/ArmatureData.h"

namespace talvikstudio {

class Armature;
class ArmatureAnimation;
class BatchNode;
class Bone;
class ColliderDetector;
class DisplayManager;
class Skin;
class Tween;

// Links that scripts set from one armature object to another without a reference (a tween's animation, a
// skin's bone, a free display manager's bone...). The engine's own owners clear the links they made when
// they go; these name objects of any owner, so each is watched and cleared when its target goes first.
// Main thread only.
namespace scriptlinks {

using Clear = void (*)(Ref* holder, Ref* target);
// Calls `clear` when `target` is destroyed while `holder` lives; nothing for a null target.
void watch(Ref* holder, Ref* target, Clear clear);
// From the destructor of every object that holds or is named by such a link.
void gone(Ref* object);
size_t watchedCount();

// The script-facing setters: the native operation, then the watch of what it now names.
void setTweenAnimation(Tween* tween, ArmatureAnimation* animation);
bool initTween(Tween* tween, Bone* bone);
Tween* createTween(Bone* bone);
void setDetectorBone(ColliderDetector* detector, Bone* bone);
bool initDetector(ColliderDetector* detector, Bone* bone);
ColliderDetector* createDetector(Bone* bone);
void setSkinBone(Skin* skin, Bone* bone);
bool initDisplayManager(DisplayManager* manager, Bone* bone);
DisplayManager* createDisplayManager(Bone* bone);
void setArmatureParentBone(Armature* armature, Bone* parentBone);
bool initArmature(Armature* armature, const std::string& name, Bone* parentBone);
Armature* createArmature(const std::string& name, Bone* parentBone);
void setArmatureBatchNode(Armature* armature, BatchNode* batchNode);
void setBoneParent(Bone* bone, Bone* parent);
void setBoneArmature(Bone* bone, Armature* armature);
bool initAnimation(ArmatureAnimation* animation, Armature* armature);
ArmatureAnimation* createAnimation(Armature* armature);

} // namespace scriptlinks
} // namespace talvikstudio
