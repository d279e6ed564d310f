#pragma once

#include <string>
#include <unordered_map>

#include "mesh3d/AnimationCurve.h"
#include "runtime/Ref.h"

namespace talvik2d {

struct SkeletalAnimationData;

// One named animation of one bundle file: up to three key curves per bone (or per named node).
class Animation3D : public Ref {
public:
    // The curves of one bone; each retained or absent.
    struct Curve {
        AnimationCurve<3>* translateCurve = nullptr;
        AnimationCurve<4>* rotCurve = nullptr;
        AnimationCurve<3>* scaleCurve = nullptr;

        Curve() = default;
        ~Curve();
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
    };

    // The cached animation of that file and name (not retained again), else a new one read from the file
    // and cached, autoreleased; null when the file or the animation cannot be read.
    static Animation3D* create(const std::string& fileName, const std::string& animationName = std::string());

    // Reads the animation from the bundle and enters it into the cache under the file's full path.
    bool initWithFile(const std::string& fileName, const std::string& animationName);
    // Builds the curves from the record; an animation that has records keeps them and takes the new curves.
    bool init(const SkeletalAnimationData& data);

    Curve* getBoneCurveByName(const std::string& name) const;
    const std::unordered_map<std::string, Curve*>& getBoneCurves() const { return _boneCurves; }
    float getDuration() const { return _duration; }

    Animation3D();
    ~Animation3D() override;

private:
    Curve* curveFor(const std::string& name);

    std::unordered_map<std::string, Curve*> _boneCurves;
    float _duration = 0.0f;
};

// Every animation loaded in this process, by full path + "#" + animation name. Entries are never removed:
// all actions that play one share its curves.
class Animation3DLibrary {
public:
    static Animation3DLibrary* getInstance();
    // For tests: drops the cache and its references.
    static void destroyInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Retains the animation unless the key is already present.
    void addAnimation(const std::string& key, Animation3D* animation);
    size_t size() const { return _animations.size(); }

    ~Animation3DLibrary();

private:
    Animation3DLibrary();
    std::unordered_map<std::string, Animation3D*> _animations;
};

} // namespace talvik2d
