#pragma once

#include <string>

#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

namespace talvik2d {
class SpriteFrame;
}

namespace talvikbuilder {

// Turns an angle of the target to a destination, the long way if need be: no reduction to the shorter turn.
// Which angle is the template's: rotation, rotation skew X or rotation skew Y.
enum class RotationAxis { Both, X, Y };

template <RotationAxis Axis> class ZQBRotateBase : public talvik2d::ActionInterval {
public:
    bool initWithDuration(float duration, float angle) {
        if (!ActionInterval::initWithDuration(duration)) return false;
        _dstAngle = angle;
        return true;
    }
    talvik2d::ActionInterval* reverse() const override { return nullptr; }
    void startWithTarget(talvik2d::Node* target) override;
    void update(float t) override;

protected:
    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

class ZQBRotateTo : public ZQBRotateBase<RotationAxis::Both> {
public:
    static ZQBRotateTo* create(float duration, float angle);
    ZQBRotateTo* clone() const override;
};

class ZQBRotateXTo : public ZQBRotateBase<RotationAxis::X> {
public:
    static ZQBRotateXTo* create(float duration, float angle);
    ZQBRotateXTo* clone() const override;
};

class ZQBRotateYTo : public ZQBRotateBase<RotationAxis::Y> {
public:
    static ZQBRotateYTo* create(float duration, float angle);
    ZQBRotateYTo* clone() const override;
};

// Shows a frame on its target sprite.
class ZQBSetSpriteFrame : public talvik2d::ActionInstant {
public:
    static ZQBSetSpriteFrame* create(talvik2d::SpriteFrame* frame);
    ~ZQBSetSpriteFrame() override;
    bool initWithSpriteFrame(talvik2d::SpriteFrame* frame);
    ZQBSetSpriteFrame* clone() const override;
    ZQBSetSpriteFrame* reverse() const override { return clone(); }
    void update(float t) override;

private:
    talvik2d::SpriteFrame* _spriteFrame = nullptr;
};

// Plays one effect through the simple audio engine.
class ZQBSoundEffect : public talvik2d::ActionInstant {
public:
    static ZQBSoundEffect* create(const std::string& file, float pitch, float pan, float gain);
    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    ZQBSoundEffect* clone() const override;
    ZQBSoundEffect* reverse() const override { return clone(); }
    void update(float t) override;

private:
    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

// Jumps the inner action to its end state at the first step of the segment.
class ZQBEaseInstant : public talvik2d::ActionEase {
public:
    static ZQBEaseInstant* create(talvik2d::ActionInterval* action);
    // Its own copy of the inner action: a shared one would be started on two targets at once.
    ZQBEaseInstant* clone() const override;
    ZQBEaseInstant* reverse() const override;
    void update(float t) override;
};

} // namespace talvikbuilder
