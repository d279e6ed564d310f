#pragma once

#include <string>

#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace talvikstudio {

class BatchNode;

// Visits a node that draws all its children itself under its own model-view matrix: the matrix is loaded
// on the director's stack, the children sorted, then the node's draw.
void visitUnderOwnMatrix(talvik2d::Node* node, talvik2d::Renderer* renderer, const talvik2d::Mat4& parentTransform,
                         uint32_t parentFlags);

// A skeletal animation built from the data registered under one name: bones with their displays,
// moved every frame by its animation.
class Armature : public talvik2d::Node, public talvik2d::BlendProtocol {
public:
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const Vector<Bone*>& getTopBones() const { return _topBoneList; }
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const talvik2d::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const talvik2d::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void updateOffsetPoint();
    virtual const talvik2d::Vec2& getOffsetPoints() const { return _offsetPoint; }
    // Retained: the armature owns what it is given, and lets go of the one it had.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    virtual void drawColliderContours();
    // Retained while it is this armature's data.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    // Node
    void setAnchorPoint(const talvik2d::Vec2& point) override;
    const talvik2d::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4& transform, uint32_t flags) override;
    using talvik2d::Node::draw;
    void visit(talvik2d::Renderer* renderer, const talvik2d::Mat4& parentTransform, uint32_t parentFlags) override;
    using talvik2d::Node::visit;
    talvik2d::Rect getBoundingBox() const override;
    const talvik2d::Mat4& getNodeToParentTransform() const override;
    using talvik2d::Node::getNodeToParentTransform;

protected:
    Armature() = default;
    // Parents first; null when the name has no bone data. Names being built stop a cycle of parents.
    Bone* createBone(const std::string& boneName, std::vector<std::string>& building);
    void clearBones();

    ArmatureData* _armatureData = nullptr;
    BatchNode* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0;
    mutable bool _armatureTransformDirty = true;
    Map<std::string, Bone*> _boneDic;
    Vector<Bone*> _topBoneList;
    talvik2d::BlendFunc _blendFunc = talvik2d::BlendFunc::ALPHA_PREMULTIPLIED;
    talvik2d::Vec2 _offsetPoint;
    talvik2d::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

} // namespace talvikstudio
