#include "editor-support/scene-editor/legacy/ActionObject.h"

#include <algorithm>
#include <cstdint>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionInstant.h"

namespace talvik2d {

namespace {
const SchedulerSelector kUpdate = static_cast<SchedulerSelector>(&ActionObject::simulationActionUpdate);
}

ActionObject::ActionObject() {
    Director* director = Director::getInstance();
    _scheduler = director ? director->getScheduler() : nullptr;
    if (_scheduler) _scheduler->retain();
}

ActionObject::~ActionObject() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_endCallback) _endCallback->release();
}

template <class Each> void ActionObject::readNodes(int count, const Each& initNode) {
    // Indexes of hostile files may lie far apart: the span is taken without overflow.
    int64_t span = 0;
    for (int i = 0; i < count; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        if (!initNode(node, i)) continue;
        node->setUnitTime(_unitTime);
        _actionNodes.pushBack(node);
        span = std::max(span, int64_t{node->lastFrameIndex()} - node->firstFrameIndex());
    }
    _totalTime = _unitTime * static_cast<float>(span);
}

void ActionObject::initWithJson(const JsonValue& object, Ref* root) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* name = json->getString(object, "name", "");
    _name = name ? name : "";
    _loop = json->getBool(object, "loop");
    setUnitTime(json->getFloat(object, "unittime"));
    const JsonValue& nodes = json->getMember(object, "actionnodelist");
    readNodes(static_cast<int>(nodes.items().size()), [&](ActionNode* node, int i) {
        node->initWithJson(nodes.items()[static_cast<size_t>(i)], root);
        return true;
    });
}

void ActionObject::initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, Ref* root,
                                  BinaryActionBudget* budget) {
    BinaryActionBudget own;
    if (!budget) budget = &own;
    talvikstudio::WidgetReader* text = talvikstudio::WidgetReader::getInstance();
    const BinaryJsonNode* nodeList = nullptr;
    talvikstudio::forEachBinaryJsonChild(loader, node,
                                         [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                                             if (key == "name")
                                                 _name = value;
                                             else if (key == "loop")
                                                 _loop = std::string(value) == "1";
                                             else if (key == "unittime")
                                                 setUnitTime(text->floatFromText(value));
                                             else if (key == "actionnodelist")
                                                 nodeList = child;
                                         });
    if (!nodeList) return;
    readNodes(BinaryJsonNode::getChildCount(nodeList, loader), [&](ActionNode* actionNode, int i) {
        const BinaryJsonNode* child = BinaryJsonNode::getChild(nodeList, i, loader);
        if (!child || !budget->takeNode()) return false;
        actionNode->initWithBinary(loader, child, root, budget);
        return true;
    });
}

void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodes) node->setUnitTime(unitTime);
}

void ActionObject::addActionNode(ActionNode* node) {
    if (!node) return;
    _actionNodes.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (node) _actionNodes.eraseObject(node);
}

void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->updateToFrameByTime(time);
}

void ActionObject::play() {
    stop();
    updateToFrameByTime(0.0f);
    for (ActionNode* node : _actionNodes) node->play();
    _playing = true;
    if (_scheduler) _scheduler->schedule(kUpdate, this, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, false);
}

void ActionObject::play(CallFunc* endCallback) {
    play();
    if (endCallback) endCallback->retain();
    if (_endCallback) _endCallback->release();
    _endCallback = endCallback;
}

void ActionObject::pause() { _playing = false; }

void ActionObject::stop() {
    for (ActionNode* node : _actionNodes) node->stop();
    _playing = false;
    if (_scheduler) _scheduler->unschedule(kUpdate, this);
}

void ActionObject::simulationActionUpdate(float) {
    for (ActionNode* node : _actionNodes)
        if (!node->isDone()) return;
    // The end callback may reload this object's file, which drops the manager's reference to it.
    retain();
    if (_endCallback) {
        CallFunc* callback = _endCallback;
        callback->retain();
        // A node callback (what scripts make) runs only on a node: it gets the first widget a track plays on
        // for the call.
        Node* borrowed = nullptr;
        if (!callback->getTarget()) {
            for (ActionNode* node : _actionNodes)
                if ((borrowed = node->getTargetNode())) break;
            if (borrowed) callback->setTarget(borrowed);
        }
        callback->execute();
        if (borrowed && callback->getTarget() == borrowed) callback->setTarget(nullptr);
        callback->release();
    }
    if (_loop) {
        play();
    } else {
        _playing = false;
        if (_scheduler) _scheduler->unschedule(kUpdate, this);
    }
    release();
}

} // namespace talvik2d
