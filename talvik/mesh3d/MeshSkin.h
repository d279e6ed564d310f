#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh3d/Skeleton3D.h"
#include "runtime/Mat4.h"
#include "runtime/Ref.h"
#include "runtime/Vec4.h"
#include "runtime/Vector.h"

namespace talvik2d {

// Ties a skinned mesh to the bones that deform it, in the order its vertex bone indices use, with each
// bone's inverse bind pose; computes the matrix palette the skinning shaders read.
class MeshSkin : public Ref {
public:
    // The skinning programs' palette holds this many bones.
    static constexpr int kMaxPaletteBones = 60;

    // Pairs names with poses up to the shorter list; a name the skeleton lacks is dropped with its pose
    // (one log line for the skin). Autoreleased; null without a skeleton.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    ssize_t getBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(ssize_t index) const;
    // The first skin bone's pose, or the identity for a bone that is none.
    const Mat4& getInverseBindPose(const Bone3D* bone) const;
    // Three rows per skin bone of (world x inverse bind pose), recomputed by every call.
    const Vec4* getMatrixPalette();
    ssize_t getMatrixPaletteSize() const { return _skinBones.size() * 3; }
    Skeleton3D* getSkeleton() const { return _skeleton; }
    void removeAllBones();

    MeshSkin() = default;
    ~MeshSkin() override;
    MeshSkin(const MeshSkin&) = delete;
    MeshSkin& operator=(const MeshSkin&) = delete;

private:
    Vector<Bone3D*> _skinBones;
    // Skins of the same poses share one table (every instance of a model has the same): the palette of each
    // instance then reads poses already in the cache.
    std::shared_ptr<const std::vector<Mat4>> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _palette;
};

} // namespace talvik2d
