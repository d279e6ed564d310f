#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor-support/scene-editor/components/ComExtensionData.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "editor-support/scene-editor/timeline/Frame.h"
#include "editor-support/scene-editor/timeline/Timeline.h"
#include "kit/DirectorKit.h"
#include "runtime/StringUtils.h"
#include "scene/graph/Node.h"

namespace timelinetest {

// A key frame kind that writes down every enter and apply: "enter 5>10@7" is frame 5 entered with the
// key frame at 10 as next while the timeline stands at 7; "apply 5 0.40" an apply at 40 %.
class RecordingFrame : public talvik2d::timeline::Frame {
public:
    static RecordingFrame* create(std::vector<std::string>* log, unsigned int index, bool enterWhenPassed = false) {
        auto* frame = new RecordingFrame();
        frame->_log = log;
        frame->setFrameIndex(index);
        frame->_enterWhenPassed = enterWhenPassed;
        frame->autorelease();
        return frame;
    }
    void enterFrame(Frame* next, int frameIndex) override {
        _log->push_back(
            talvik2d::StringUtils::format("enter %u>%u@%d", getFrameIndex(), next->getFrameIndex(), frameIndex));
        if (onEnter) onEnter();
    }
    void applyValue(float percent) override {
        _log->push_back(talvik2d::StringUtils::format("apply %u %.2f", getFrameIndex(), percent));
    }
    Frame* clone() override {
        RecordingFrame* frame = create(_log, getFrameIndex(), _enterWhenPassed);
        frame->copyFrameProperties(this);
        return frame;
    }
    std::function<void()> onEnter;

private:
    std::vector<std::string>* _log = nullptr;
};

// Adds an extension component with the action tag, as the loader does.
inline talvik2d::Node* tagged(talvik2d::Node* node, int actionTag) {
    auto* data = talvik2d::ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

// A running scene stepped at a fixed 1/60 s.
class TimelineFrameTest : public testkit::DirectorTest {
protected:
    static constexpr float kDelta = 1.0f / 60.0f;

    void SetUp() override {
        testkit::DirectorTest::SetUp();
        scene = talvik2d::Scene::create();
        director->runWithScene(scene);
        director->setFixedDeltaTime(kDelta);
        director->mainLoop();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }
    talvik2d::Scene* scene = nullptr;
};

} // namespace timelinetest
