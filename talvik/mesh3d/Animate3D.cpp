#include "mesh3d/Animate3D.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3D.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "scene/graph/Node.h"

namespace talvik2d {

float Animate3D::_transitionTime = 0.1f;

namespace {

using TargetMap = std::unordered_map<Node*, Animate3D*>;

// Made once each and never freed: actions may stop while statics are destroyed at exit.
TargetMap& makeMap() {
    auto* map = new TargetMap();
    map->max_load_factor(1.0f);
    return *map;
}
TargetMap& runningMap() {
    static TargetMap& map = makeMap();
    return map;
}
TargetMap& fadeInMap() {
    static TargetMap& map = makeMap();
    return map;
}
TargetMap& fadeOutMap() {
    static TargetMap& map = makeMap();
    return map;
}

Animate3D* lookUp(const TargetMap& map, Node* target) {
    auto found = map.find(target);
    return found == map.end() ? nullptr : found->second;
}

void eraseIf(TargetMap& map, Node* target, const Animate3D* action) {
    auto found = map.find(target);
    if (found != map.end() && found->second == action) map.erase(found);
}

// Depth-first, each node before its children.
Node* findByName(Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (Node* child : node->getChildren()) {
        if (Node* found = findByName(child, name)) return found;
    }
    return nullptr;
}

// Keeps an object alive across calls that may release the last outside reference.
struct KeepAlive {
    explicit KeepAlive(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~KeepAlive() { _ref->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    Ref* _ref;
};

} // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    return createAutoreleased<Animate3D>([&](Animate3D* a) { return a->init(animation); });
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    return createAutoreleased<Animate3D>([&](Animate3D* a) { return a->init(animation, fromTime, duration); });
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    return createAutoreleased<Animate3D>(
        [&](Animate3D* a) { return a->initWithFrames(animation, startFrame, endFrame, frameRate); });
}

Animate3D::Animate3D() {
    _keyFrameUserInfos.max_load_factor(1.0f);
    _keyFrameEvent.max_load_factor(1.0f);
    _displayedEventInfo.max_load_factor(1.0f);
}

Animate3D::~Animate3D() {
    removeFromMap();
    clearBindings();
    for (auto& entry : _keyFrameEvent) entry.second->release();
    if (_animation) _animation->release();
}

bool Animate3D::init(Animation3D* animation) {
    if (!animation) return false;
    replaceRetained(_animation, animation);
    const float duration = animation->getDuration();
    setDuration(duration);
    setOriginInterval(duration);
    setQuality(static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality()));
    return true;
}

bool Animate3D::init(Animation3D* animation, float fromTime, float duration) {
    if (!animation) return false;
    const float full = animation->getDuration();
    if (duration > full - fromTime) duration = full - fromTime;
    _start = full > 0.0f ? fromTime / full : 0.0f;
    _last = full > 0.0f ? duration / full : 0.0f;
    setDuration(duration);
    setOriginInterval(duration);
    replaceRetained(_animation, animation);
    setQuality(static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality()));
    return true;
}

bool Animate3D::initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    _frameRate = frameRate;
    const float perFrame = 1.0f / frameRate;
    return init(animation, static_cast<float>(startFrame) * perFrame,
                static_cast<float>(endFrame - startFrame) * perFrame);
}

Animate3D* Animate3D::clone() const {
    Animate3D* copy = create(_animation);
    if (!copy) copy = createAutoreleased<Animate3D>([](Animate3D*) { return true; });
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_start = _start;
    copy->_last = _last;
    copy->_playReverse = _playReverse;
    copy->setDuration(getDuration());
    copy->_elapsed = _elapsed;
    copy->_originInterval = _originInterval;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    copy->_playReverse = !copy->_playReverse;
    return copy;
}

void Animate3D::clearBindings() {
    // Released after the maps are empty: a bound node may hold the last reference to another one.
    std::vector<Ref*> held;
    held.reserve(3 * _boneCurves.size() + _nodeCurves.size() + 1);
    for (auto& entry : _boneCurves) {
        held.push_back(entry.target);
        if (entry.pairedTranslate) {
            held.push_back(entry.pairedTranslate);
            held.push_back(entry.pairedRotate);
        }
    }
    for (auto& entry : _nodeCurves) held.push_back(entry.target);
    if (_boundTarget) held.push_back(_boundTarget);
    _boneCurves.clear();
    _nodeCurves.clear();
    _boundTarget = nullptr;
    for (Ref* ref : held) ref->release();
}

void Animate3D::bindCurves(Node* target) {
    clearBindings();
    if (!target || !_animation) return;
    target->retain();
    _boundTarget = target;
    // Two curve names may find one bone or node: the first binds it.
    std::unordered_set<const Ref*> bound;
    auto bindNode = [&](const std::string& name, Animation3D::Curve* curve) {
        Node* node = findByName(target, name);
        if (!node || !curve || !bound.insert(node).second) return;
        node->retain();
        _nodeCurves.emplace_back(node, curve);
    };
    if (auto* sprite = dynamic_cast<Sprite3D*>(target)) {
        // Models without a skeleton still get an empty one.
        Skeleton3D* skeleton = sprite->getSkeleton();
        if (!skeleton || skeleton->getBoneCount() == 0) return;
        for (const auto& entry : _animation->getBoneCurves()) {
            if (Bone3D* bone = skeleton->getBoneByName(entry.first)) {
                if (!bound.insert(bone).second) continue;
                bone->retain();
                Binding<Bone3D>& binding = _boneCurves.emplace_back(bone, entry.second);
                AnimationCurve<3>* move = entry.second->translateCurve;
                AnimationCurve<4>* turn = entry.second->rotCurve;
                if (move && turn && move->hasKeyTimesOf(*turn)) {
                    move->retain();
                    turn->retain();
                    binding.pairedTranslate = move;
                    binding.pairedRotate = turn;
                }
            } else {
                bindNode(entry.first, entry.second);
            }
        }
        return;
    }
    for (const auto& entry : _animation->getBoneCurves()) bindNode(entry.first, entry.second);
}

void Animate3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != _boundTarget) bindCurves(target);
    if (!target) return;

    if (Animate3D* running = lookUp(runningMap(), target)) {
        if (running == this) return;
        if (_transitionTime >= 0.001f) {
            fadeOutMap()[target] = running;
            running->_state = Animate3DBlendState::FadeOut;
            running->_weight = 1.0f;
            running->_accTransTime = 0.0f;
            running->_lastTime = 0.0f;
            fadeInMap()[target] = this;
            _state = Animate3DBlendState::FadeIn;
            _weight = 0.0f;
            _accTransTime = 0.0f;
            _lastTime = 0.0f;
            return;
        }
    } else {
        fadeInMap().erase(target);
    }
    runningMap()[target] = this;
    _state = Animate3DBlendState::Running;
    _weight = 1.0f;
}

void Animate3D::stop() {
    removeFromMap();
    // The bound bones and nodes are let go with the target: nothing bound outlives a stopped action.
    clearBindings();
    ActionInterval::stop();
}

void Animate3D::removeFromMap() {
    if (!_target) return;
    eraseIf(fadeInMap(), _target, this);
    eraseIf(fadeOutMap(), _target, this);
    eraseIf(runningMap(), _target, this);
}

void Animate3D::update(float t) {
    if (!_target) return;
    // A fade-out stops this action, and key-frame listeners may stop it or drop its target.
    KeepAlive self(this);

    if (_state == Animate3DBlendState::FadeIn && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / _transitionTime;
        if (_weight >= 1.0f) {
            _accTransTime = _transitionTime;
            _weight = 1.0f;
            _state = Animate3DBlendState::Running;
            fadeInMap().erase(_target);
            runningMap()[_target] = this;
        }
    } else if (_state == Animate3DBlendState::FadeOut && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / _transitionTime;
        if (_weight <= 0.0f) {
            _accTransTime = _transitionTime;
            _weight = 0.0f;
            fadeOutMap().erase(_target);
            _target->stopAction(this);
            return;
        }
    }
    const float previous = _lastTime;
    _lastTime = t;

    if (_quality == Animate3DQuality::None || _weight <= 0.0f) return;

    const float u = _playReverse ? 1.0f - t : t;
    const float v = _playReverse ? 1.0f - previous : previous;
    const float curveTime = _start + u * _last;
    const float previousCurveTime = _start + v * _last;

    float translation[3], rotation[4], scale[3];
    for (auto& entry : _boneCurves) {
        const Animation3D::Curve* curve = entry.curve;
        const AnimationCurve<3>* move = curve->translateCurve;
        const AnimationCurve<4>* turn = curve->rotCurve;
        float* t3 = nullptr;
        float* r4 = nullptr;
        float* s3 = nullptr;
        const int shared = move && move == entry.pairedTranslate && turn == entry.pairedRotate
                               ? move->hintedInterval(curveTime, entry.translateKey)
                               : -1;
        if (shared >= 0) {
            // The interval and weight the rotation's own search would give too.
            const float w = move->weightAt(shared, curveTime);
            move->interpolate(shared, w, translation, _translateEvaluate);
            turn->interpolate(shared, w, rotation, _roteEvaluate);
            t3 = translation;
            r4 = rotation;
        } else {
            if (move) {
                move->evaluate(curveTime, translation, _translateEvaluate, entry.translateKey);
                t3 = translation;
            }
            if (turn) {
                turn->evaluate(curveTime, rotation, _roteEvaluate, entry.rotateKey);
                r4 = rotation;
            }
        }
        if (curve->scaleCurve) {
            curve->scaleCurve->evaluate(curveTime, scale, _scaleEvaluate, entry.scaleKey);
            s3 = scale;
        }
        entry.target->setBlendValue(t3, r4, s3, this, _weight);
    }
    for (auto& entry : _nodeCurves) {
        const Animation3D::Curve* curve = entry.curve;
        Mat4 transform;
        if (curve->translateCurve) {
            curve->translateCurve->evaluate(curveTime, translation, _translateEvaluate, entry.translateKey);
            transform.translate(translation[0], translation[1], translation[2]);
        }
        if (curve->rotCurve) {
            curve->rotCurve->evaluate(curveTime, rotation, _roteEvaluate, entry.rotateKey);
            transform.rotate(Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]));
        }
        if (curve->scaleCurve) {
            curve->scaleCurve->evaluate(curveTime, scale, _scaleEvaluate, entry.scaleKey);
            transform.scale(scale[0], scale[1], scale[2]);
        }
        entry.target->setAdditionalTransform(&transform);
    }

    if (!_keyFrameUserInfos.empty()) {
        const float keyTime = curveTime * getDuration() * _frameRate;
        const float preKeyTime = previousCurveTime * getDuration() * _frameRate;
        dispatchKeyFrames(keyTime, preKeyTime);
    }
}

void Animate3D::dispatchKeyFrames(float keyTime, float preKeyTime) {
    std::vector<KeyFrameEventInfo*> fired;
    for (auto& entry : _keyFrameUserInfos) {
        const float frame = static_cast<float>(entry.first);
        const bool fires =
            _playReverse ? (keyTime <= frame && frame < preKeyTime) : (preKeyTime <= frame && frame < keyTime);
        if (!fires) continue;
        EventCustom*& event = _keyFrameEvent[entry.first];
        if (!event) event = new EventCustom(kDisplayedEventName);
        KeyFrameEventInfo& info = _displayedEventInfo[entry.first];
        info.frame = entry.first;
        info.target = _target;
        info.userInfo = &entry.second;
        event->setUserData(&info);
        fired.push_back(&info);
    }
    const bool reverse = _playReverse;
    std::sort(fired.begin(), fired.end(), [reverse](const KeyFrameEventInfo* a, const KeyFrameEventInfo* b) {
        return reverse ? a->frame > b->frame : a->frame < b->frame;
    });
    EventDispatcher* dispatcher = Director::getInstance() ? Director::getInstance()->getEventDispatcher() : nullptr;
    if (!dispatcher) return;
    for (KeyFrameEventInfo* info : fired) {
        // A listener that stopped the action or took its target away ends the round.
        if (!_target || info->target != _target) return;
        dispatcher->dispatchEvent(_keyFrameEvent[info->frame]);
    }
}

void Animate3D::setSpeed(float speed) {
    _absSpeed = std::fabs(speed);
    _playReverse = speed < 0.0f;
    setDuration(_originInterval / _absSpeed);
}

void Animate3D::setWeight(float weight) { _weight = std::fabs(weight); }

void Animate3D::setQuality(Animate3DQuality quality) {
    if (quality == Animate3DQuality::High) {
        _translateEvaluate = CurveEvaluation::Linear;
        _roteEvaluate = CurveEvaluation::QuatSlerp;
        _scaleEvaluate = CurveEvaluation::Linear;
    } else if (quality == Animate3DQuality::Low) {
        _translateEvaluate = CurveEvaluation::Nearest;
        _roteEvaluate = CurveEvaluation::Nearest;
        _scaleEvaluate = CurveEvaluation::Nearest;
    }
    _quality = quality;
}

void Animate3D::setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo) { _keyFrameUserInfos[keyFrame] = userInfo; }

const ValueMap* Animate3D::getKeyFrameUserInfo(int keyFrame) const {
    auto found = _keyFrameUserInfos.find(keyFrame);
    return found == _keyFrameUserInfos.end() ? nullptr : &found->second;
}

void Animate3D::setTransitionTime(float transitionTime) {
    if (transitionTime >= 0.0f) _transitionTime = transitionTime;
}

Animate3D* Animate3D::getRunning(Node* target) { return lookUp(runningMap(), target); }
Animate3D* Animate3D::getFadingIn(Node* target) { return lookUp(fadeInMap(), target); }
Animate3D* Animate3D::getFadingOut(Node* target) { return lookUp(fadeOutMap(), target); }

} // namespace talvik2d
