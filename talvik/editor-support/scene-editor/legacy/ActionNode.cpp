#include "editor-support/scene-editor/legacy/LegacyReadHelpers.h"
#include "editor-support/scene-editor/legacy/ActionNode.h"

#include <algorithm>
#include <string>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Log.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "widgets/Helper.h"
#include "widgets/Layout.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

template <class Ease> Action* ease(ActionInterval* inner) { return Ease::create(inner); }

using EaseMaker = Action* (*)(ActionInterval*);
// Tween types 1 to 30, in the editor's numbering.
const EaseMaker kEases[] = {
    ease<EaseSineIn>,
    ease<EaseSineOut>,
    ease<EaseSineInOut>,
    ease<EaseQuadraticActionIn>,
    ease<EaseQuadraticActionOut>,
    ease<EaseQuadraticActionInOut>,
    ease<EaseCubicActionIn>,
    ease<EaseCubicActionOut>,
    ease<EaseCubicActionInOut>,
    ease<EaseQuarticActionIn>,
    ease<EaseQuarticActionOut>,
    ease<EaseQuarticActionInOut>,
    ease<EaseQuinticActionIn>,
    ease<EaseQuinticActionOut>,
    ease<EaseQuinticActionInOut>,
    ease<EaseExponentialIn>,
    ease<EaseExponentialOut>,
    ease<EaseExponentialInOut>,
    ease<EaseCircleActionIn>,
    ease<EaseCircleActionOut>,
    ease<EaseCircleActionInOut>,
    ease<EaseElasticIn>,
    ease<EaseElasticOut>,
    ease<EaseElasticInOut>,
    ease<EaseBackIn>,
    ease<EaseBackOut>,
    ease<EaseBackInOut>,
    ease<EaseBounceIn>,
    ease<EaseBounceOut>,
    ease<EaseBounceInOut>,
};
constexpr int kEaseCount = static_cast<int>(sizeof(kEases) / sizeof(kEases[0]));

// Takes one of what a budget has left; the first refusal says so.
bool takeOne(int* left, int most, const char* what) {
    if ((*left)-- > 0) return true;
    if (*left == -1) log("ActionNode: more than %d %s in one file; the rest are left out", most, what);
    *left = -1;
    return false;
}

// A new frame of the kind, or null once the file's frames are spent.
template <class Frame> Frame* budgetedFrame(BinaryActionBudget* budget) {
    return budget->takeFrame() ? new Frame() : nullptr;
}

// Steps lo..hi-1 as one sequence nested half in half, so that a track of very many frames stays shallow
// for the actions' recursive update and release.
FiniteTimeAction* balancedSequence(const Vector<FiniteTimeAction*>& steps, ssize_t lo, ssize_t hi) {
    if (hi - lo == 1) return steps.at(lo);
    const ssize_t mid = lo + (hi - lo) / 2;
    FiniteTimeAction* first = balancedSequence(steps, lo, mid);
    FiniteTimeAction* second = balancedSequence(steps, mid, hi);
    return first && second ? Sequence::createWithTwoActions(first, second) : nullptr;
}

} // namespace

Action* ActionFrame::getAction(float) {
    log("%s", "Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

Action* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

void ActionFrame::setEasingParameters(const std::vector<float>& parameters) { _easingParameters = parameters; }

Action* ActionFrame::getEasingAction(Action* action) {
    auto* interval = dynamic_cast<ActionInterval*>(action);
    if (!action) return nullptr;
    if (!interval) return action;
    if (_tweenType == -1) {
        // The curve needs its four control values; a frame with fewer stays unwrapped.
        if (_easingParameters.size() < 4) return action;
        EaseBezierAction* bezier = EaseBezierAction::create(interval);
        if (bezier)
            bezier->setBezierParamer(_easingParameters[0], _easingParameters[1], _easingParameters[2],
                                     _easingParameters[3]);
        return bezier;
    }
    if (_tweenType < 1 || _tweenType > kEaseCount) return action;
    return kEases[_tweenType - 1](interval);
}

Action* ActionMoveFrame::getAction(float duration) { return getEasingAction(MoveTo::create(duration, _position)); }

Action* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(ScaleTo::create(duration, _scaleX, _scaleY));
}

Action* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(RotateTo::create(duration, _rotation));
}

Action* ActionRotationFrame::getAction(float duration, ActionFrame* source) {
    auto* from = dynamic_cast<ActionRotationFrame*>(source);
    if (!source) return getAction(duration);
    // A source of another kind has no angle to turn from: it counts as 0.
    const float start = from ? from->getRotation() : 0.0f;
    return getEasingAction(RotateBy::create(duration, _rotation - start));
}

Action* ActionTintFrame::getAction(float duration) {
    return getEasingAction(TintTo::create(duration, _color.r, _color.g, _color.b));
}

Action* ActionFadeFrame::getAction(float duration) {
    return getEasingAction(FadeTo::create(duration, static_cast<uint8_t>(saturatedInt(_opacity))));
}

ActionNode::~ActionNode() {
    if (_runningAction) _runningAction->release();
    if (_spawn) _spawn->release();
    if (_target) _target->release();
}

void ActionNode::addFrame(ActionFrame* frame) {
    if (!frame) return;
    const int type = frame->getFrameType();
    if (type < 0 || type >= kKeyframeMax) return;
    _frames[type].pushBack(frame);
}

void ActionNode::initWithJson(const JsonValue& object, Ref* root) {
    auto* rootWidget = dynamic_cast<ui::Widget*>(root);
    if (!rootWidget) return;
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    _actionTag = json->getInt(object, "ActionTag");
    ui::Widget* widget = ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag);
    const bool offset = widget && !dynamic_cast<ui::Layout*>(widget);
    const JsonValue& frames = json->getMember(object, "actionframelist");
    for (const JsonValue& element : frames.items()) {
        const int index = json->getInt(element, "frameid");
        const int tween = json->getInt(element, "tweenType");
        std::vector<float> parameters;
        for (const JsonValue& number : json->getMember(element, "tweenParameter").items())
            parameters.push_back(static_cast<float>(number.asDouble()));
        auto add = [&](ActionFrame* frame) {
            frame->autorelease();
            frame->setFrameIndex(index);
            frame->setTweenType(tween);
            frame->setEasingParameters(parameters);
            addFrame(frame);
        };
        if (json->hasMember(element, "positionx")) {
            Vec2 position(json->getFloat(element, "positionx"), json->getFloat(element, "positiony"));
            if (offset && widget->getParent()) position += widget->getParent()->getAnchorPointInPoints();
            auto* frame = new ActionMoveFrame();
            frame->setPosition(position);
            add(frame);
        }
        if (json->hasMember(element, "scalex")) {
            auto* frame = new ActionScaleFrame();
            frame->setScaleX(json->getFloat(element, "scalex"));
            frame->setScaleY(json->getFloat(element, "scaley"));
            add(frame);
        }
        if (json->hasMember(element, "rotation")) {
            auto* frame = new ActionRotationFrame();
            frame->setRotation(json->getFloat(element, "rotation"));
            add(frame);
        }
        if (json->hasMember(element, "opacity")) {
            auto* frame = new ActionFadeFrame();
            frame->setOpacity(json->getInt(element, "opacity"));
            add(frame);
        }
        if (json->hasMember(element, "colorr")) {
            auto* frame = new ActionTintFrame();
            frame->setColor(Rgb8Color(lowByte(json->getInt(element, "colorr")),
                                      lowByte(json->getInt(element, "colorg")),
                                      lowByte(json->getInt(element, "colorb"))));
            add(frame);
        }
    }
    bindTarget(root);
}

bool BinaryActionBudget::takeNode() { return takeOne(&nodesLeft, kMaxBinaryActionNodes, "action nodes"); }

bool BinaryActionBudget::takeFrame() { return takeOne(&framesLeft, kMaxBinaryActionFrames, "key frames"); }

void ActionNode::initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, Ref* root,
                                BinaryActionBudget* budget) {
    BinaryActionBudget own;
    if (!budget) budget = &own;
    talvikstudio::WidgetReader* text = talvikstudio::WidgetReader::getInstance();
    const BinaryJsonNode* frameList = nullptr;
    talvikstudio::forEachBinaryJsonChild(loader, node,
                                         [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                                             if (key == "ActionTag")
                                                 _actionTag = text->intFromText(value);
                                             else if (key == "actionframelist" && !frameList)
                                                 frameList = child;
                                         });
    // These carry over from one element to the next, as the editor wrote them.
    int index = 0, tween = 0;
    float pendingX = 0, pendingScaleX = 0;
    const int count = frameList ? BinaryJsonNode::getChildCount(frameList, loader) : 0;
    // Once the file's frames are spent its remaining elements are not visited either.
    for (int i = 0; i < count && budget->framesLeft >= 0 && !loader->refused(); ++i) {
        const BinaryJsonNode* element = BinaryJsonNode::getChild(frameList, i, loader);
        if (!element) continue;
        std::vector<float> parameters;
        int green = -1, blue = -1;
        auto add = [&](ActionFrame* frame) {
            frame->autorelease();
            frame->setFrameIndex(index);
            frame->setTweenType(tween);
            frame->setEasingParameters(parameters);
            addFrame(frame);
        };
        talvikstudio::forEachBinaryJsonChild(
            loader, element, [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                if (key == "frameid") {
                    index = text->intFromText(value);
                } else if (key == "tweenType") {
                    tween = text->intFromText(value);
                } else if (key == "tweenParameter") {
                    parameters.clear();
                    talvikstudio::forEachBinaryJsonChild(
                        loader, child, [&](const BinaryJsonNode*, const std::string&, const char* number) {
                            parameters.push_back(text->floatFromText(number));
                        });
                } else if (key == "positionx") {
                    pendingX = text->floatFromText(value);
                } else if (key == "positiony") {
                    if (auto* frame = budgetedFrame<ActionMoveFrame>(budget)) {
                        frame->setPosition(Vec2(pendingX, text->floatFromText(value)));
                        add(frame);
                    }
                } else if (key == "scalex") {
                    pendingScaleX = text->floatFromText(value);
                } else if (key == "scaley") {
                    if (auto* frame = budgetedFrame<ActionScaleFrame>(budget)) {
                        frame->setScaleX(pendingScaleX);
                        frame->setScaleY(text->floatFromText(value));
                        add(frame);
                    }
                } else if (key == "rotation") {
                    if (auto* frame = budgetedFrame<ActionRotationFrame>(budget)) {
                        frame->setRotation(text->floatFromText(value));
                        add(frame);
                    }
                } else if (key == "opacity") {
                    if (auto* frame = budgetedFrame<ActionFadeFrame>(budget)) {
                        frame->setOpacity(text->intFromText(value));
                        add(frame);
                    }
                } else if (key == "colorb") {
                    blue = text->intFromText(value);
                } else if (key == "colorg") {
                    green = text->intFromText(value);
                } else if (key == "colorr") {
                    if (auto* frame = budgetedFrame<ActionTintFrame>(budget)) {
                        frame->setColor(Rgb8Color(lowByte(text->intFromText(value)), lowByte(green), lowByte(blue)));
                        add(frame);
                    }
                }
            });
    }
    bindTarget(root);
}

void ActionNode::bindTarget(Ref* root) {
    auto* rootWidget = dynamic_cast<ui::Widget*>(root);
    if (!rootWidget) return;
    if (ui::Widget* widget = ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag)) setTarget(widget);
}

void ActionNode::setTarget(Ref* target) {
    if (target == _target) return;
    if (target) target->retain();
    if (_target) _target->release();
    _target = target;
}

Node* ActionNode::getTargetNode() { return dynamic_cast<Node*>(_target); }

void ActionNode::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    rebuildAction();
}

Spawn* ActionNode::rebuildAction() {
    if (!_target) return nullptr;
    Vector<FiniteTimeAction*> tracks;
    for (const Vector<ActionFrame*>& frames : _frames) {
        Vector<FiniteTimeAction*> steps;
        for (ssize_t i = 1; i < frames.size(); ++i) {
            ActionFrame* previous = frames.at(i - 1);
            ActionFrame* next = frames.at(i);
            const float duration =
                _unitTime * static_cast<float>(static_cast<double>(next->getFrameIndex()) - previous->getFrameIndex());
            if (auto* step = dynamic_cast<FiniteTimeAction*>(next->getAction(duration))) steps.pushBack(step);
        }
        FiniteTimeAction* sequence = nullptr;
        if (steps.size() == 1)
            sequence = Sequence::create(steps);
        else if (steps.size() > 1)
            sequence = balancedSequence(steps, 0, steps.size());
        if (sequence) tracks.pushBack(sequence);
    }
    if (_runningAction) _runningAction->release();
    _runningAction = nullptr;
    if (_spawn) _spawn->release();
    _spawn = nullptr;
    if (!tracks.empty()) {
        _spawn = Spawn::create(tracks);
        if (_spawn) _spawn->retain();
    }
    return _spawn;
}

void ActionNode::play() {
    if (!_target || !_spawn) return;
    if (_runningAction) _runningAction->release();
    _runningAction = Sequence::create({static_cast<FiniteTimeAction*>(_spawn)});
    if (_runningAction) _runningAction->retain();
    runOnTarget();
}

void ActionNode::runOnTarget() {
    Node* node = getTargetNode();
    if (node && _runningAction) node->runAction(_runningAction);
}

void ActionNode::stop() {
    Node* node = getTargetNode();
    if (node && _runningAction) node->stopAction(_runningAction);
}

bool ActionNode::isDone() { return _runningAction ? _runningAction->isDone() : true; }

bool ActionNode::updateToFrameByTime(float time) {
    bool result = false;
    for (const Vector<ActionFrame*>& frames : _frames) {
        for (ssize_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            if (frameTime < time) continue;
            if (frameTime == time || i == 0) {
                applyFrameAt(1.0f, 1.0f, nullptr, frame);
                result = frameTime == time;
            } else {
                ActionFrame* previous = frames.at(i - 1);
                const float duration =
                    static_cast<float>(static_cast<double>(frame->getFrameIndex()) - previous->getFrameIndex()) *
                    _unitTime;
                const float elapsed = time - static_cast<float>(previous->getFrameIndex()) * _unitTime;
                applyFrameAt(duration, 1.0f, nullptr, previous);
                // Frames out of order or sharing an index leave no span to divide: the later frame holds.
                const float progress = duration > 0.0f ? std::min(1.0f, std::max(0.0f, elapsed / duration)) : 1.0f;
                applyFrameAt(duration, progress, previous, frame);
                result = true;
            }
            break;
        }
    }
    return result;
}

void ActionNode::applyFrameAt(float duration, float progress, ActionFrame* source, ActionFrame* destination) {
    if (!destination) return;
    Action* action = destination->getAction(duration, source);
    Node* node = getTargetNode();
    if (!action || !node) return;
    action->startWithTarget(node);
    action->update(progress);
}

// The first (or, with `last`, the final) frame index over every kind's track; 0 when no track holds a frame.
template <size_t N> static int edgeFrameIndex(const Vector<ActionFrame*> (&tracks)[N], bool last) {
    int index = last ? -1 : 99999;
    bool any = false;
    for (const Vector<ActionFrame*>& frames : tracks) {
        if (frames.empty()) continue;
        any = true;
        index =
            last ? std::max(index, frames.back()->getFrameIndex()) : std::min(index, frames.front()->getFrameIndex());
    }
    return any ? index : 0;
}

int ActionNode::firstFrameIndex() const { return edgeFrameIndex(_frames, false); }

int ActionNode::lastFrameIndex() const { return edgeFrameIndex(_frames, true); }

} // namespace talvik2d
