#pragma once

#include <string>

#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "runtime/Rect.h"
#include "runtime/RgbaFloatColor.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vector.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace talvik2d {
namespace timeline {

class SkeletonNode;

// Running bounds of rectangles; the first one added sets them.
struct SkinBounds {
    void add(const Rect& rect);
    Rect rect() const { return Rect(minX, minY, maxX - minX, maxY - minY); }
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
};

// One bone of an editor skeleton: its bone children and its skins (every other child) kept apart, one
// debug rack (a kite along its x axis). Under a skeleton the skeleton visits the skins and draws the racks
// of all its bones; the bone keeps the skeleton's map of bones by name and its draw order current.
class BoneNode : public Node, public BlendProtocol {
public:
    static BoneNode* create();
    static BoneNode* create(int length);

    ~BoneNode() override;

    virtual const Vector<BoneNode*>& getChildBones() const { return _childBones; }
    virtual Vector<BoneNode*>& getChildBones() { return _childBones; }
    virtual SkeletonNode* getRootSkeletonNode() const { return _rootSkeleton; }

    // A null skin is refused.
    virtual void addSkin(Node* skin, bool display);
    virtual void addSkin(Node* skin, bool display, bool hideOthers);
    virtual void displaySkin(Node* skin, bool hideOthers);
    virtual void displaySkin(const std::string& skinName, bool hideOthers);
    virtual Vector<Node*> getVisibleSkins() const;
    virtual const Vector<Node*>& getSkins() const { return _skins; }
    virtual Vector<Node*>& getSkins() { return _skins; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void setDebugDrawEnabled(bool isDebugDraw);
    virtual bool isDebugDrawEnabled() const { return _rackShown; }
    virtual void setDebugDrawLength(float length);
    virtual float getDebugDrawLength() const { return static_cast<float>(_rackLength); }
    virtual void setDebugDrawWidth(float width);
    virtual float getDebugDrawWidth() const { return static_cast<float>(_rackWidth); }
    virtual void setDebugDrawColor(const RgbaFloatColor& color);
    virtual RgbaFloatColor getDebugDrawColor() const { return _rackColor; }
    virtual Rect getVisibleSkinsRect() const;

    // Every bone below this one (not itself): later siblings and their subtrees before earlier ones.
    Vector<BoneNode*> getAllSubBones() const;
    Vector<Node*> getAllSubSkins() const;
    static void assignRootSkeleton(BoneNode* bone, SkeletonNode* skeleton) { bone->_rootSkeleton = skeleton; }

    // The rack's four corners in the node's own space.
    const Vec2* getRackVertices() const { return _rackVertices; }

    // Node
    void setLocalZOrder(int localZOrder) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& contentSize) override;
    void setVisible(bool visible) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void setName(const std::string& name) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Rgb8Color& parentColor) override;
    bool init() override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void updateColor() override;

protected:
    friend class SkeletonNode;

    BoneNode();

    virtual void registerChild(Node* child);
    virtual void unregisterChild(Node* child);
    virtual void registerChildBone(BoneNode* bone);
    virtual void unregisterChildBone(BoneNode* bone);
    virtual void registerSkin(Node* skin);
    virtual void unregisterSkin(Node* skin);
    virtual void updateRackVertices();
    virtual void drawRack(const Mat4& transform, uint32_t flags);
    // Called on a skeleton for one of its bones.
    virtual void appendRackToSkeletonBatch(BoneNode* bone);
    virtual void visitBoneSkins(Renderer* renderer, BoneNode* bone);

    // The bone and every bone below it that a skeleton above takes in: not nested skeletons nor theirs.
    static Vector<BoneNode*> bonesJoining(BoneNode* bone);
    // (x, y, z, 1) through the model-view transform, divided by w.
    static Vec3 viewVertex(const Mat4& modelView, const Vec2& point, float z);
    // Queues the rack command that runs drawRack at render time.
    void queueRack(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // The shader of the racks, taken once a GL context exists.
    void takeProgramState();
    void markRackChanged();

    CustomCommand _rackCommand;
    BlendFunc _blendFunc{0x0302, 0x0303};
    bool _rackShown = false;
    RgbaFloatColor _rackColor{1, 1, 1, 1};
    int _rackLength = 50;
    int _rackWidth = 20;
    Vector<BoneNode*> _childBones;
    Vector<Node*> _skins;
    SkeletonNode* _rootSkeleton = nullptr;
    Vec2 _rackVertices[4];
    RgbaFloatColor _rackColors[4];
    Vec3 _rackViewVertices[4];
};

} // namespace timeline
} // namespace talvik2d
