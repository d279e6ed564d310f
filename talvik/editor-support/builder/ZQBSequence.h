#pragma once

#include <string>

#include "runtime/Ref.h"
#include "runtime/Value.h"
#include "runtime/Vector.h"

namespace talvikbuilder {

enum class EasingType {
    Instant = 0,
    Linear = 1,
    EaseIn = 2,
    EaseOut = 3,
    EaseInOut = 4,
    ElasticIn = 5,
    ElasticOut = 6,
    ElasticInOut = 7,
    BounceIn = 8,
    BounceOut = 9,
    BounceInOut = 10,
    BackIn = 11,
    BackOut = 12,
    BackInOut = 13,
};

// One keyframe of an animated property or of a sequence's callback or sound channel.
class ZQBKeyframe : public talvik2d::Ref {
public:
    ZQBKeyframe() = default;
    ~ZQBKeyframe() override;
    static ZQBKeyframe* create();

    const talvik2d::Value& getValue() const { return _value; }
    void setValue(const talvik2d::Value& value) { _value = value; }
    talvik2d::Ref* getObject() const { return _object; }
    void setObject(talvik2d::Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int type) { _easingType = type; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float opt) { _easingOpt = opt; }

private:
    talvik2d::Value _value;
    talvik2d::Ref* _object = nullptr;
    float _time = 0.0f;
    int _easingType = 0;
    float _easingOpt = 0.0f;
};

// One animated property of one node in one sequence, or a sequence's callback or sound channel.
class ZQBSequenceProperty : public talvik2d::Ref {
public:
    ZQBSequenceProperty() = default;
    static ZQBSequenceProperty* create();
    virtual bool init() { return true; }

    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name ? name : ""; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    talvik2d::Vector<ZQBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    talvik2d::Vector<ZQBKeyframe*> _keyframes;
};

// One named timeline of a builder file.
class ZQBSequence : public talvik2d::Ref {
public:
    ZQBSequence() = default;
    ~ZQBSequence() override;
    static ZQBSequence* create();

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name ? name : ""; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    ZQBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(ZQBSequenceProperty* channel);
    ZQBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(ZQBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    ZQBSequenceProperty* _callbackChannel = nullptr;
    ZQBSequenceProperty* _soundChannel = nullptr;
};

} // namespace talvikbuilder
