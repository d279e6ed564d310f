#pragma once

#include <string>
#include <vector>

#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"
#include "runtime/Vector.h"

namespace talvik2d {

struct NodeData;

// One joint of a model's skeleton. Animations leave one blend sample per source each update; the
// samples are folded into the local matrix when the world matrix is next recomputed.
class Bone3D : public Ref {
public:
    struct BoneBlendSample {
        Vec3 translation;
        Quaternion rotation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
        float weight = 1.0f;
        void* tag = nullptr;
    };

    static Bone3D* create(const std::string& name);

    const std::string& getName() const { return _name; }
    Bone3D* getParent() const { return _parent; }
    // Retains a bone that is not already a child; never itself or a bone with this one under it.
    void addChild(Bone3D* bone);
    ssize_t getChildBoneCount() const { return _children.size(); }
    Bone3D* getChildBoneByIndex(ssize_t index) const;
    void removeAllChildBone();

    void setRestPose(const Mat4& pose) { _restPose = pose; }
    const Mat4& getRestPose() const { return _restPose; }
    // Local matrix := rest pose, here and on every descendant.
    void restoreRestPose();
    void markWorldDirty(bool dirty);
    // Recomputed first when dirty: the parent's world times the local matrix.
    const Mat4& getWorldMatrix();
    // The world matrix here, then on every child.
    void refreshWorldMatrix();
    const Mat4& getLocalMatrix() const { return _local; }
    // Each argument may be null (that channel keeps the sample's value).
    void setBlendValue(const float* translation, const float* rotation, const float* scale, void* tag, float weight) {
        if (_hasBlendSample) {
            addBlendValue(translation, rotation, scale, tag, weight);
            return;
        }
        // The usual first sample of a frame, here where the caller's loop can keep it: each channel written
        // once, its default where absent.
        _hasBlendSample = true;
        BoneBlendSample& sample = _blendSample;
        if (translation)
            sample.translation.set(translation[0], translation[1], translation[2]);
        else
            sample.translation.set(0.0f, 0.0f, 0.0f);
        sample.rotation = rotation ? Quaternion(rotation) : Quaternion();
        if (scale)
            sample.scale.set(scale[0], scale[1], scale[2]);
        else
            sample.scale.set(1.0f, 1.0f, 1.0f);
        sample.weight = weight;
        sample.tag = tag;
    }
    size_t getBlendSampleCount() const { return _hasBlendSample ? 1 + _moreBlendSamples.size() : 0; }

    explicit Bone3D(std::string name);
    ~Bone3D() override;
    Bone3D(const Bone3D&) = delete;
    Bone3D& operator=(const Bone3D&) = delete;

private:
    friend class Skeleton3D;
    // A sample when one is pending already: the tag's own, else a new one after the others.
    void addBlendValue(const float* translation, const float* rotation, const float* scale, void* tag, float weight);
    void blendLocalMatrix();
    // Blends the pending samples, then world := parent's world x local; clears the dirty flag.
    void computeWorldMatrix();
    // The weighted sum of several pending samples, or of one whose weight is 0.
    void blendSamples();

    // What a frame's pose and update read and write comes first, side by side (four cache lines from the
    // parent pointer to the world matrix), the names and the tree after.
    Bone3D* _parent = nullptr; // not retained
    bool _worldDirty = true;
    // The pending samples in arrival order: the first one inline (one source a bone is the usual case, and
    // it then takes no allocation and no list), any others after it.
    bool _hasBlendSample = false;
    BoneBlendSample _blendSample;
    std::vector<BoneBlendSample> _moreBlendSamples;
    Mat4 _local;
    Mat4 _world;
    std::string _name;
    Mat4 _restPose;
    Vector<Bone3D*> _children;
};

// The bone trees of a skinned model, built from the bundle's skeleton nodes.
class Skeleton3D : public Ref {
public:
    // Null entries are skipped. Autoreleased.
    static Skeleton3D* create(const std::vector<const NodeData*>& roots);

    ssize_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    ssize_t getRootCount() const { return _roots.size(); }
    // Null for an index outside the roots.
    Bone3D* getRootBone(int index) const;
    Bone3D* getBoneByName(const std::string& name) const;
    int getBoneIndex(Bone3D* bone) const;
    // Appends and retains a non-null bone.
    void addBone(Bone3D* bone);
    void removeAllBones();
    // Every root tree marked dirty, then recomputed parents first.
    void updateBoneMatrix();

    Skeleton3D() = default;
    ~Skeleton3D() override;

private:
    Bone3D* createBoneTree(const NodeData* node, int depth);
    // Asks for what updating the bone reads and writes (its bones lie apart in the heap, and a pose set since
    // the last update has left them out of the nearer caches).
    static void prefetchForUpdate(const Bone3D* bone);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _roots;
    std::vector<Bone3D*> _walk; // the stack that builds the order
    // Every bone of the root trees in update order; valid while no bone's children changed since.
    std::vector<Bone3D*> _order;
    unsigned _orderChanges = 0;
    bool _orderValid = false;
};

} // namespace talvik2d
