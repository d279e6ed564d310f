#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor-support/scene-editor/timeline/BoneNode.h"
#include "runtime/Map.h"

namespace talvik2d {
namespace timeline {

// The root of an editor skeleton: its bones by name, named groups of skins to switch at once, and the
// drawing of all its bones' skins (in z order across the whole skeleton) and racks (one command).
class SkeletonNode : public BoneNode {
public:
    static SkeletonNode* create();
    ~SkeletonNode() override;

    BoneNode* getBoneNode(const std::string& boneName) const;
    const Map<std::string, BoneNode*>& getAllSubBonesMap() const { return _subBonesMap; }

    // A group already stored under the name is kept.
    void addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNameMap);
    void changeSkins(const std::string& skinGroupName);
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);

    const std::vector<Vec2>& getCrossVertices() const { return _crossVertices; }
    const Vector<BoneNode*>& getDrawBones() const { return _drawBones; }
    int getBatchedVertexCount() const { return _batchedVertexCount; }

    bool init() override;
    void updateColor() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    Rect getBoundingBox() const override;

protected:
    friend class BoneNode;

    SkeletonNode();

    void updateRackVertices() override;
    void drawRack(const Mat4& transform, uint32_t flags) override;
    void updateDrawBones();
    void rebuildDrawBones();
    void drawBatchedRacks(const Mat4& transform);
    void markBonesChanged() { _drawBonesDirty = _drawOrderDirty = true; }
    // Erases the bone's own entry, wherever a rename to a taken name left it; another bone's stays.
    void eraseBoneEntry(BoneNode* bone);

    Map<std::string, BoneNode*> _subBonesMap;
    std::vector<Vec2> _crossVertices = std::vector<Vec2>(8);
    std::vector<RgbaFloatColor> _crossColors = std::vector<RgbaFloatColor>(8);
    std::vector<Vec3> _crossViewVertices = std::vector<Vec3>(8);
    std::map<std::string, std::map<std::string, std::string>> _skinGroups;
    Vector<BoneNode*> _drawBones;
    bool _drawBonesDirty = true;
    bool _drawOrderDirty = true;
    std::vector<Vec3> _batchedVertices;
    std::vector<RgbaFloatColor> _batchedColors;
    int _batchedVertexCount = 0;
    CustomCommand _batchCommand;
};

} // namespace timeline
} // namespace talvik2d
