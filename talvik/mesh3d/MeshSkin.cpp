#include "mesh3d/MeshSkin.h"

#include <algorithm>
#include <new>

#include "mesh3d/Skeleton3D.h"
#include "runtime/Log.h"

namespace talvik2d {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    if (!skeleton) return nullptr;
    MeshSkin* skin = new (std::nothrow) MeshSkin();
    if (!skin) return nullptr;
    skeleton->retain();
    skin->_skeleton = skeleton;
    const size_t pairs = std::min(boneNames.size(), invBindPose.size());
    size_t dropped = 0;
    for (size_t i = 0; i < pairs; ++i) {
        Bone3D* bone = skeleton->getBoneByName(boneNames[i]);
        if (!bone) {
            ++dropped;
            continue;
        }
        skin->_skinBones.pushBack(bone);
        skin->_invBindPoses.push_back(invBindPose[i]);
    }
    if (dropped > 0) log("MeshSkin: %zu bone names the skeleton lacks were dropped", dropped);
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    safeRelease(_skeleton);
}

Bone3D* MeshSkin::getBoneByIndex(ssize_t index) const {
    return index >= 0 && index < _skinBones.size() ? _skinBones.at(index) : nullptr;
}

const Mat4& MeshSkin::getInverseBindPose(const Bone3D* bone) const {
    for (ssize_t i = 0; i < _skinBones.size(); ++i)
        if (_skinBones.at(i) == bone) return _invBindPoses[static_cast<size_t>(i)];
    return Mat4::IDENTITY;
}

const Vec4* MeshSkin::getMatrixPalette() {
    const size_t rows = static_cast<size_t>(_skinBones.size()) * 3;
    if (_palette.size() != rows) _palette.assign(rows, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        const Mat4 m = _skinBones.at(i)->getWorldMatrix() * _invBindPoses[static_cast<size_t>(i)];
        for (int r = 0; r < 3; ++r)
            _palette[static_cast<size_t>(i) * 3 + r] = Vec4(m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
    }
    return _palette.empty() ? nullptr : _palette.data();
}

void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _invBindPoses.clear();
    _palette.clear();
    _palette.shrink_to_fit();
}

} // namespace talvik2d
