#include "mesh3d/Animation3D.h"

#include <vector>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "mesh3d/Bundle3D.h"
#include "mesh3d/Bundle3DData.h"

namespace talvik2d {

namespace {

std::string cacheKey(const std::string& fullPath, const std::string& animationName) {
    return fullPath + "#" + animationName;
}

void appendValue(std::vector<float>& values, const Vec3& v) { values.insert(values.end(), {v.x, v.y, v.z}); }
void appendValue(std::vector<float>& values, const Quaternion& q) { values.insert(values.end(), {q.x, q.y, q.z, q.w}); }

template <int N, class Key> AnimationCurve<N>* curveFromKeys(const std::vector<Key>& keys) {
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(keys.size());
    values.reserve(keys.size() * N);
    for (const Key& key : keys) {
        times.push_back(key.keytime);
        appendValue(values, key.value);
    }
    return AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(keys.size()));
}

template <class T> void replaceCurve(T*& slot, T* curve) {
    if (curve) curve->retain();
    if (slot) slot->release();
    slot = curve;
}

Animation3DLibrary* gLibrary = nullptr;

} // namespace

Animation3D::Curve::~Curve() {
    if (translateCurve) translateCurve->release();
    if (rotCurve) rotCurve->release();
    if (scaleCurve) scaleCurve->release();
}

Animation3D::Animation3D() { _boneCurves.max_load_factor(1.0f); }

Animation3D::~Animation3D() {
    for (auto& entry : _boneCurves) delete entry.second;
}

Animation3D* Animation3D::create(const std::string& fileName, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (Animation3D* cached = Animation3DLibrary::getInstance()->getAnimation(cacheKey(fullPath, animationName)))
        return cached;
    auto* animation = new Animation3D();
    if (!animation->initWithFile(fileName, animationName)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

bool Animation3D::initWithFile(const std::string& fileName, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty()) {
        LoadReport::cannotLoad("Animation3D", fileName);
        return false;
    }
    Bundle3D* bundle = Bundle3D::createBundle();
    SkeletalAnimationData data;
    const bool loaded = bundle->load(fullPath) && bundle->loadAnimationData(animationName, &data);
    Bundle3D::destroyBundle(bundle);
    if (!loaded) return false;
    init(data);
    Animation3DLibrary::getInstance()->addAnimation(cacheKey(fullPath, animationName), this);
    return true;
}

Animation3D::Curve* Animation3D::curveFor(const std::string& name) {
    Curve*& slot = _boneCurves[name];
    if (!slot) slot = new Curve();
    return slot;
}

bool Animation3D::init(const SkeletalAnimationData& data) {
    _duration = data.length;
    for (const auto& entry : data.translations) {
        Curve* curve = curveFor(entry.first);
        if (!entry.second.empty()) replaceCurve(curve->translateCurve, curveFromKeys<3>(entry.second));
    }
    for (const auto& entry : data.rotations) {
        Curve* curve = curveFor(entry.first);
        if (!entry.second.empty()) replaceCurve(curve->rotCurve, curveFromKeys<4>(entry.second));
    }
    for (const auto& entry : data.scales) {
        Curve* curve = curveFor(entry.first);
        if (!entry.second.empty()) replaceCurve(curve->scaleCurve, curveFromKeys<3>(entry.second));
    }
    return true;
}

Animation3D::Curve* Animation3D::getBoneCurveByName(const std::string& name) const {
    auto found = _boneCurves.find(name);
    return found == _boneCurves.end() ? nullptr : found->second;
}

Animation3DLibrary::Animation3DLibrary() { _animations.max_load_factor(1.0f); }

Animation3DLibrary::~Animation3DLibrary() {
    for (auto& entry : _animations) entry.second->release();
}

Animation3DLibrary* Animation3DLibrary::getInstance() {
    if (!gLibrary) gLibrary = new Animation3DLibrary();
    return gLibrary;
}

void Animation3DLibrary::destroyInstance() {
    delete gLibrary;
    gLibrary = nullptr;
}

Animation3D* Animation3DLibrary::getAnimation(const std::string& key) const {
    auto found = _animations.find(key);
    return found == _animations.end() ? nullptr : found->second;
}

void Animation3DLibrary::addAnimation(const std::string& key, Animation3D* animation) {
    if (!animation || _animations.count(key)) return;
    animation->retain();
    _animations.emplace(key, animation);
}

} // namespace talvik2d
