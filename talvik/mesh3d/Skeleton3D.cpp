#include "mesh3d/Skeleton3D.h"

#include <atomic>
#include <new>
#include <vector>

#include "mesh3d/Bundle3D.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

// Counts changes to any bone's children: a skeleton keeps its update order while this stands still.
std::atomic<unsigned> gBoneTreeChanges{0};

void boneTreeChanged() { gBoneTreeChanges.fetch_add(1, std::memory_order_relaxed); }

} // namespace

Bone3D* Bone3D::create(const std::string& name) {
    Bone3D* bone = new (std::nothrow) Bone3D(name);
    if (bone) bone->autorelease();
    return bone;
}

Bone3D::Bone3D(std::string name) : _name(std::move(name)) {}

Bone3D::~Bone3D() { removeAllChildBone(); }

void Bone3D::addChild(Bone3D* bone) {
    if (!bone || _children.contains(bone)) return;
    // The pose walks go down the children: a bone with this one under it would make them loop.
    std::vector<const Bone3D*> pending{bone};
    while (!pending.empty()) {
        const Bone3D* at = pending.back();
        pending.pop_back();
        if (at == this) {
            log("Bone3D::addChild: a bone cannot be a child of itself or of a bone under it");
            return;
        }
        for (const Bone3D* child : at->_children) pending.push_back(child);
    }
    _children.pushBack(bone);
    boneTreeChanged();
}

Bone3D* Bone3D::getChildBoneByIndex(ssize_t index) const {
    return index >= 0 && index < _children.size() ? _children.at(index) : nullptr;
}

void Bone3D::removeAllChildBone() {
    // Children that live on elsewhere must not point at a parent that is gone.
    for (Bone3D* child : _children)
        if (child->_parent == this) child->_parent = nullptr;
    if (!_children.empty()) boneTreeChanged();
    _children.clear();
}

void Bone3D::restoreRestPose() {
    std::vector<Bone3D*> pending{this};
    while (!pending.empty()) {
        Bone3D* bone = pending.back();
        pending.pop_back();
        bone->_local = bone->_restPose;
        for (Bone3D* child : bone->_children) pending.push_back(child);
    }
}

void Bone3D::markWorldDirty(bool dirty) {
    _worldDirty = dirty;
    for (Bone3D* child : _children) child->markWorldDirty(dirty);
}

inline void Bone3D::blendLocalMatrix() {
    if (!_hasBlendSample) return;
    _hasBlendSample = false;
    const BoneBlendSample& first = _blendSample;
    // A lone sample is taken whole, unless its weight (the sum) is 0.
    if (!_moreBlendSamples.empty() || first.weight == 0.0f) {
        blendSamples();
    } else if (first.scale.x == 1.0f && first.scale.y == 1.0f && first.scale.z == 1.0f) {
        // Unscaled, as most animated bones are: the scale's products would keep every entry.
        Mat4::createRotation(first.rotation, &_local);
        _local.m[12] = first.translation.x;
        _local.m[13] = first.translation.y;
        _local.m[14] = first.translation.z;
    } else {
        Mat4::createTransform(first.translation, first.rotation, first.scale, &_local);
    }
}

inline void Bone3D::computeWorldMatrix() {
    blendLocalMatrix();
    if (_parent)
        Mat4::multiply(_parent->_worldDirty ? _parent->getWorldMatrix() : _parent->_world, _local, &_world);
    else
        _world = _local;
    _worldDirty = false;
}

const Mat4& Bone3D::getWorldMatrix() {
    if (_worldDirty) computeWorldMatrix();
    return _world;
}

void Bone3D::refreshWorldMatrix() {
    getWorldMatrix();
    for (Bone3D* child : _children) child->refreshWorldMatrix();
}

void Bone3D::addBlendValue(const float* translation, const float* rotation, const float* scale, void* tag,
                           float weight) {
    BoneBlendSample* sample = &_blendSample;
    if (_blendSample.tag != tag) {
        sample = nullptr;
        for (BoneBlendSample& existing : _moreBlendSamples) {
            if (existing.tag == tag) {
                sample = &existing;
                break;
            }
        }
        if (!sample) {
            _moreBlendSamples.emplace_back();
            sample = &_moreBlendSamples.back();
            sample->tag = tag;
        }
    }
    if (translation) sample->translation.set(translation[0], translation[1], translation[2]);
    if (rotation) sample->rotation = Quaternion(rotation);
    if (scale) sample->scale.set(scale[0], scale[1], scale[2]);
    sample->weight = weight;
}

void Bone3D::blendSamples() {
    const BoneBlendSample& first = _blendSample;
    Vec3 translation(0.0f, 0.0f, 0.0f), scale(0.0f, 0.0f, 0.0f);
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    float total = first.weight;
    for (const BoneBlendSample& sample : _moreBlendSamples) total += sample.weight;
    if (total != 0.0f) {
        const float inverse = 1.0f / total;
        const auto add = [&](const BoneBlendSample& sample) {
            const float w = sample.weight * inverse;
            translation = translation + sample.translation * w;
            scale = scale + sample.scale * w;
            const Quaternion& q = first.rotation;
            const bool zero = rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 0.0f;
            const float dot = q.x * rotation.x + q.y * rotation.y + q.z * rotation.z + q.w * rotation.w;
            const float rw = !zero && dot < 0.0f ? -w : w;
            rotation.set(rotation.x + sample.rotation.x * rw, rotation.y + sample.rotation.y * rw,
                         rotation.z + sample.rotation.z * rw, rotation.w + sample.rotation.w * rw);
        };
        add(first);
        for (const BoneBlendSample& sample : _moreBlendSamples) add(sample);
        rotation.normalize();
    }
    _moreBlendSamples.clear();
    Mat4::createTransform(translation, rotation, scale, &_local);
}

Skeleton3D* Skeleton3D::create(const std::vector<const NodeData*>& roots) {
    Skeleton3D* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton) return nullptr;
    for (const NodeData* root : roots) {
        if (!root) continue;
        Bone3D* bone = skeleton->createBoneTree(root, 0);
        if (!bone) continue;
        bone->restoreRestPose();
        skeleton->_roots.pushBack(bone);
    }
    skeleton->autorelease();
    return skeleton;
}

Bone3D* Skeleton3D::createBoneTree(const NodeData* node, int depth) {
    Bone3D* bone = Bone3D::create(node->id);
    if (!bone) return nullptr;
    if (depth < Bundle3D::kMaxNodeDepth) {
        for (const auto& child : node->children) {
            if (!child) continue;
            Bone3D* childBone = createBoneTree(child.get(), depth + 1);
            if (!childBone) continue;
            bone->addChild(childBone);
            childBone->_parent = bone;
        }
    }
    _bones.pushBack(bone);
    bone->setRestPose(node->transform);
    return bone;
}

Skeleton3D::~Skeleton3D() { removeAllBones(); }

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    return static_cast<ssize_t>(index) < _bones.size() ? _bones.at(static_cast<ssize_t>(index)) : nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    return index >= 0 && index < _roots.size() ? _roots.at(index) : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const {
    for (Bone3D* bone : _bones)
        if (bone->getName() == name) return bone;
    return nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    for (ssize_t i = 0; i < _bones.size(); ++i)
        if (_bones.at(i) == bone) return static_cast<int>(i);
    return -1;
}

void Skeleton3D::addBone(Bone3D* bone) {
    if (bone) _bones.pushBack(bone);
}

void Skeleton3D::removeAllBones() {
    _bones.clear();
    _roots.clear();
    _order.clear();
    _orderValid = false;
}

void Skeleton3D::updateBoneMatrix() {
    const unsigned changes = gBoneTreeChanges.load(std::memory_order_relaxed);
    if (!_orderValid || changes != _orderChanges) {
        // Each root tree parents first, children in their order: what marking every bone dirty and then
        // refreshing each root gives. Kept until some bone's children change.
        _order.clear();
        std::vector<Bone3D*>& pending = _walk;
        for (Bone3D* root : _roots) {
            pending.assign(1, root);
            while (!pending.empty()) {
                Bone3D* bone = pending.back();
                pending.pop_back();
                _order.push_back(bone);
                for (ssize_t i = bone->_children.size() - 1; i >= 0; --i) pending.push_back(bone->_children.at(i));
            }
        }
        _orderChanges = changes;
        _orderValid = true;
    }
    // A few bones ahead: far enough that a bone's lines come in while the ones before it are worked out.
    constexpr size_t kAhead = 4;
    Bone3D* const* order = _order.data();
    const size_t count = _order.size();
    for (size_t i = 0; i < count && i < kAhead; ++i) prefetchForUpdate(order[i]);
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) prefetchForUpdate(order[i + kAhead]);
        // As if marked dirty and refreshed: its parent is already done (or, linked by hand outside these
        // trees, brought up to date here).
        order[i]->computeWorldMatrix();
    }
}

void Skeleton3D::prefetchForUpdate(const Bone3D* bone) {
    const char* from = reinterpret_cast<const char*>(&bone->_parent);
    const char* to = reinterpret_cast<const char*>(&bone->_world + 1);
    for (const char* line = from; line < to; line += 64) __builtin_prefetch(line, 1);
    __builtin_prefetch(to - 1, 1);
}

} // namespace talvik2d
