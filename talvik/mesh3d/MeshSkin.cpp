#include "mesh3d/MeshSkin.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "mesh3d/Skeleton3D.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {

// One table for each set of poses in use, by the hash of its bytes; a table goes with its last skin.
std::shared_ptr<const std::vector<Mat4>> sharedPoses(std::vector<Mat4> poses) {
    static std::mutex mutex;
    static std::unordered_multimap<size_t, std::weak_ptr<const std::vector<Mat4>>> tables;
    const size_t bytes = poses.size() * sizeof(Mat4);
    const size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(poses.data()), bytes));
    std::lock_guard<std::mutex> lock(mutex);
    auto [first, last] = tables.equal_range(hash);
    for (auto it = first; it != last;) {
        std::shared_ptr<const std::vector<Mat4>> table = it->second.lock();
        if (!table) {
            it = tables.erase(it);
            continue;
        }
        if (table->size() == poses.size() && std::memcmp(table->data(), poses.data(), bytes) == 0) return table;
        ++it;
    }
    auto table = std::make_shared<const std::vector<Mat4>>(std::move(poses));
    tables.emplace(hash, table);
    return table;
}

} // namespace

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    if (!skeleton) return nullptr;
    MeshSkin* skin = new (std::nothrow) MeshSkin();
    if (!skin) return nullptr;
    skeleton->retain();
    skin->_skeleton = skeleton;
    const size_t pairs = std::min(boneNames.size(), invBindPose.size());
    size_t dropped = 0;
    std::vector<Mat4> poses;
    poses.reserve(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        Bone3D* bone = skeleton->getBoneByName(boneNames[i]);
        if (!bone) {
            ++dropped;
            continue;
        }
        skin->_skinBones.pushBack(bone);
        poses.push_back(invBindPose[i]);
    }
    skin->_invBindPoses = sharedPoses(std::move(poses));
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
        if (_skinBones.at(i) == bone) return (*_invBindPoses)[static_cast<size_t>(i)];
    return Mat4::IDENTITY;
}

const Vec4* MeshSkin::getMatrixPalette() {
    const size_t rows = static_cast<size_t>(_skinBones.size()) * 3;
    if (_palette.size() != rows) _palette.assign(rows, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    const Mat4* poses = _invBindPoses ? _invBindPoses->data() : nullptr;
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        const Mat4 m = _skinBones.at(i)->getWorldMatrix() * poses[i];
        for (int r = 0; r < 3; ++r)
            _palette[static_cast<size_t>(i) * 3 + r] = Vec4(m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
    }
    return _palette.empty() ? nullptr : _palette.data();
}

void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _invBindPoses.reset();
    _palette.clear();
    _palette.shrink_to_fit();
}

} // namespace talvik2d
