#pragma once

#include <string>

#include "editor-support/scene-editor/legacy/ActionNode.h"

namespace talvik2d {

class CallFunc;
class Scheduler;

// One named action of an older UI file: a track per animated widget, a unit time (seconds per frame
// index) and a loop flag, driven by a per-frame update until every track has finished.
class ActionObject : public Ref {
public:
    ActionObject();
    ~ActionObject() override;

    void initWithJson(const JsonValue& object, Ref* root);
    // Without a budget the action keeps to one of its own.
    void initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, Ref* root,
                        BinaryActionBudget* budget = nullptr);

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }

    void play();
    void play(CallFunc* endCallback);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The scheduled update: ends the cycle once every track is done.
    void simulationActionUpdate(float dt);

private:
    // Appends the tracks of one "actionnodelist" and takes the longest span as the total time.
    template <class Each> void readNodes(int count, const Each& initNode);

    Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    float _totalTime = 0.0f;
    Scheduler* _scheduler = nullptr;
    CallFunc* _endCallback = nullptr;
};

} // namespace talvik2d
