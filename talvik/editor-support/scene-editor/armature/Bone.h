#pragma once

#include <string>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/DisplayManager.h"
#include "runtime/Mat4.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

class Armature;
class Tween;

// One joint of an armature: rest data, the pose its tween writes, and from both its transform in the
// armature's space every frame. Child bones sit in the node child list without being scene-graph children.
// Whether bone is reached from `from` (a bone or an armature) through child bones, child armatures and the
// bones of armatures: what a bone's or an armature's update walks.
bool boneTreeReaches(const talvik2d::Ref* from, const Bone* bone);

class Bone : public talvik2d::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(talvik2d::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    // Refused, with a log line, for itself or a bone whose tree (child bones and the armatures they show)
    // holds this one: updates walk that tree.
    void addChildBone(Bone* child);
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    void removeFromParent(bool recursion);
    void removeChildBone(Bone* bone, bool recursion);

    void update(float delta) override;
    void updateDisplayedColor(const talvik2d::Rgb8Color& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;
    talvik2d::Mat4 getNodeToWorldTransform() const override;

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual talvik2d::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const talvik2d::BlendFunc& blendFunc);
    virtual talvik2d::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenFrame() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    Tween* getTween() const { return _tween; }
    // False for a bone made without init: it has no tween, displays or pose, and armatures refuse it.
    bool isInitialised() const { return _tween && _displayManager && _tweenData && _worldInfo; }
    talvik2d::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;
    float getDataVersion() const { return _dataVersion; }

    // The owning armature is going.
    void detachArmature();

protected:
    Bone() = default;
    void applyParentTransform(Bone* parent);

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    talvik2d::BlendFunc _blendFunc = talvik2d::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    bool _boneTransformDirty = true;
    talvik2d::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0;
};

} // namespace talvikstudio
