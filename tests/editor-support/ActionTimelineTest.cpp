// The timeline action: binding by action tag, frame-by-frame playing at 60 Hz, the end of its range with
// and without loop, named ranges, callback order in a step, clones, and callbacks that drop what the step
// uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor-support/TimelineTestSupport.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using namespace talvik2d::timeline;
using timelinetest::RecordingFrame;
using timelinetest::tagged;

namespace {

using Log = std::vector<std::string>;

class ActionTimelineTest : public timelinetest::TimelineFrameTest {
protected:
    // A timeline of recording frames at the given indices for the action tag.
    Timeline* recording(int actionTag, std::initializer_list<unsigned int> indices, bool passed = false) {
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(actionTag);
        for (unsigned int index : indices) timeline->addFrame(RecordingFrame::create(&log, index, passed));
        return timeline;
    }
    // Records the frame reached by every step of the director's loop.
    std::vector<int> play(ActionTimeline* action, int steps) {
        std::vector<int> reached;
        for (int i = 0; i < steps; ++i) {
            frames(1);
            reached.push_back(action->getCurrentFrame());
        }
        return reached;
    }
    Log log;
};

TEST_F(ActionTimelineTest, BindsEachGroupToTheLastNodeCarryingItsTag) {
    Node* root = tagged(Node::create(), 1);
    root->setTag(77);
    Node* a = tagged(Node::create(), 2);
    Node* b = tagged(Node::create(), 2);
    Node* deep = tagged(Node::create(), 3);
    root->addChild(a);
    root->addChild(b);
    a->addChild(deep);
    scene->addChild(root);

    ActionTimeline* action = ActionTimeline::create();
    Timeline* first = recording(1, {0});
    Timeline* second = recording(2, {0});
    Timeline* third = recording(3, {0});
    Timeline* unbound = recording(9, {0});
    for (Timeline* t : {first, second, third, unbound}) action->addTimeline(t);
    action->addTimeline(second); // once only
    EXPECT_EQ(action->getTimelines().size(), 4);
    root->runAction(action);

    EXPECT_EQ(action->getTag(), 77);
    EXPECT_EQ(first->getNode(), root);
    EXPECT_EQ(second->getNode(), b);
    EXPECT_EQ(third->getNode(), deep);
    EXPECT_EQ(unbound->getNode(), nullptr);
    EXPECT_EQ(second->getFrames().at(0)->getNode(), b);
    EXPECT_EQ(root->getActionByTag(77), action);
}

TEST_F(ActionTimelineTest, PlaysOneFramePerStepAt60HzAndStopsAtTheEnd) {
    Node* root = tagged(Node::create(), 1);
    scene->addChild(root);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(200);
    action->addTimeline(recording(1, {0, 200}));
    root->runAction(action);
    Log ends;
    for (int frame = 0; frame <= 130; ++frame)
        action->addFrameEndCallFunc(frame, "k", [&ends, frame] { ends.push_back(std::to_string(frame)); });
    int lastCalls = 0;
    action->setLastFrameCallFunc([&] { ++lastCalls; });
    action->gotoFrameAndPlay(0, 120, false);

    const std::vector<int> reached = play(action, 125);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(reached[i], i + 1) << "step " << i;
    for (int i = 120; i < 125; ++i) EXPECT_EQ(reached[i], 120);
    ASSERT_EQ(ends.size(), 120u); // every frame reached once, none skipped
    EXPECT_EQ(ends.front(), "1");
    EXPECT_EQ(ends.back(), "120");
    EXPECT_EQ(lastCalls, 1);
    EXPECT_FALSE(action->isPlaying());
}

TEST_F(ActionTimelineTest, TheEndOfTheRangeWithAndWithoutLoop) {
    Node* root = tagged(Node::create(), 1);
    Log calls;
    auto make = [&](bool loop) {
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(60);
        action->addTimeline(recording(1, {0}));
        action->startWithTarget(root);
        action->addFrameEndCallFunc(60, "end", [&] { calls.push_back("frame-end 60"); });
        action->addFrameEndCallFunc(59, "before", [&] { calls.push_back("frame-end 59"); });
        action->setLastFrameCallFunc([&] { calls.push_back("last"); });
        if (loop)
            action->start();
        else
            action->gotoFrameAndPlay(0, false);
        return action;
    };

    ActionTimeline* looping = make(true);
    looping->step(1.005f); // between frames 60 and 61
    EXPECT_EQ(looping->getCurrentFrame(), 60);
    EXPECT_EQ(calls, (Log{"frame-end 60", "last"}));
    calls.clear();
    looping->step(0.015f); // past frame 61: restart by jump, no callbacks
    EXPECT_EQ(looping->getCurrentFrame(), 0);
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_TRUE(calls.empty());
    // Passing the end by a whole frame at once restarts too, skipping 59's callback.
    looping->step(0.9f);
    calls.clear();
    looping->step(0.5f);
    EXPECT_EQ(looping->getCurrentFrame(), 0);
    EXPECT_TRUE(calls.empty());

    calls.clear();
    ActionTimeline* once = make(false);
    once->step(2.0f);
    EXPECT_EQ(once->getCurrentFrame(), 60);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(calls, (Log{"frame-end 60", "last"}));
    once->step(1.0f);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ActionTimelineTest, SpeedShortStepsAndTheCurrentFrame) {
    Node* root = tagged(Node::create(), 1);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(100);
    action->addTimeline(recording(1, {0, 100}));
    action->startWithTarget(root);
    action->gotoFrameAndPlay(0, 100, false);

    action->step(0.01f); // under one frame: only the time moves
    EXPECT_EQ(action->getCurrentFrame(), 0);
    action->setTimeSpeed(0.0f);
    for (int i = 0; i < 10; ++i) action->step(0.1f);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    action->setTimeSpeed(2.0f);
    action->step(1.0f / 60.0f); // 0.01 + 2/60 s
    EXPECT_EQ(action->getCurrentFrame(), 2);

    action->setCurrentFrame(150); // outside the range
    EXPECT_EQ(action->getCurrentFrame(), 2);
    action->setCurrentFrame(50);
    EXPECT_EQ(action->getCurrentFrame(), 50);

    // A paused jump before the action has a target sets the range but moves no timeline.
    ActionTimeline* idle = ActionTimeline::create();
    idle->addTimeline(recording(1, {0, 10}));
    log.clear();
    idle->gotoFrameAndPause(5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(idle->getStartFrame(), 5);
    EXPECT_EQ(idle->getCurrentFrame(), 5);
    EXPECT_FALSE(idle->isPlaying());

    // Without timelines, or with duration 0, a step does nothing at all.
    ActionTimeline* empty = ActionTimeline::create();
    empty->setDuration(10);
    empty->gotoFrameAndPlay(0);
    empty->step(1.0f);
    EXPECT_EQ(empty->getCurrentFrame(), 0);
}

TEST_F(ActionTimelineTest, CallbackOrderWithinOneStep) {
    Node* root = tagged(Node::create(), 1);
    Log calls;
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(10);
    auto eventTimeline = [&](std::initializer_list<std::pair<unsigned int, const char*>> events) {
        Timeline* t = Timeline::create();
        t->setActionTag(1);
        for (const auto& e : events) {
            EventFrame* frame = EventFrame::create();
            frame->setFrameIndex(e.first);
            frame->setEvent(e.second);
            t->addFrame(frame);
        }
        return t;
    };
    action->addTimeline(eventTimeline({{0, "a0"}, {3, "a3"}, {5, "a5"}}));
    action->addTimeline(eventTimeline({{0, "b0"}, {4, "b4"}, {10, "b10"}}));
    action->startWithTarget(root);
    action->setFrameEventCallFunc([&](Frame* f) { calls.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    action->addFrameEndCallFunc(5, "zeta", [&] { calls.push_back("end zeta"); });
    action->addFrameEndCallFunc(5, "alpha", [&] { calls.push_back("end alpha"); });
    action->addFrameEndCallFunc(4, "skipped", [&] { calls.push_back("end 4"); });
    action->setLastFrameCallFunc([&] { calls.push_back("last"); });
    action->gotoFrameAndPlay(0, 5, true);
    EXPECT_EQ(calls, (Log{"a0", "b0"}));

    calls.clear();
    action->step(5.0f / 60.0f + 0.001f);
    EXPECT_EQ(calls, (Log{"a3", "a5", "b4", "end alpha", "end zeta", "last"}));

    // Removing a named range removes its clip-end callback; a duplicate name keeps the first range.
    Log clips;
    action->addAnimationInfo(AnimationInfo("intro", 0, 5));
    action->setAnimationEndCallFunc("intro", [&] { clips.push_back("intro"); });
    AnimationInfo again("intro", 2, 9);
    again.clipEndCallBack = [&] { clips.push_back("replaced"); };
    action->addAnimationInfo(again);
    EXPECT_EQ(action->getAnimationInfo("intro").endIndex, 5);
    action->fireFrameEndCallFuncs(5);
    EXPECT_EQ(clips, (Log{"intro"}));
    action->removeAnimationInfo("intro");
    EXPECT_FALSE(action->IsAnimationInfoExists("intro"));
    action->fireFrameEndCallFuncs(5);
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(action->getAnimationInfo("intro").name, "");
    action->play("intro", true); // absent: nothing
    action->addAnimationInfo(AnimationInfo("tail", 3, 4));
    action->play("tail", false);
    EXPECT_EQ(action->getStartFrame(), 3);
    EXPECT_EQ(action->getEndFrame(), 4);
    EXPECT_EQ(action->getCurrentFrame(), 3);

    // An event frame outside the range being played never fires.
    calls.clear();
    action->gotoFrameAndPlay(4, 5, false);
    action->stepToFrame(10);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "b10") == calls.end());
}

TEST_F(ActionTimelineTest, CallbacksThatDropTheTimelineTheActionOrItsTarget) {
    struct Case {
        const char* name;
        int drop; // 0 the timeline, 1 every timeline, 2 the action from its node, 3 the target from the scene
    };
    for (const Case& c : {Case{"timeline", 0}, Case{"all timelines", 1}, Case{"action", 2}, Case{"target", 3}}) {
        SCOPED_TRACE(c.name);
        Node* root = tagged(Node::create(), 1);
        scene->addChild(root);
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(30);
        Timeline* events = Timeline::create();
        events->setActionTag(1);
        for (unsigned int index : {2u, 4u, 6u}) {
            EventFrame* frame = EventFrame::create();
            frame->setFrameIndex(index);
            events->addFrame(frame);
        }
        action->addTimeline(events);
        action->addTimeline(recording(1, {0, 30}));
        root->runAction(action);
        int fired = 0;
        action->setFrameEventCallFunc([&, action, root](Frame*) {
            ++fired;
            if (c.drop == 0) action->removeTimeline(action->getTimelines().at(0));
            if (c.drop == 1)
                while (!action->getTimelines().empty()) action->removeTimeline(action->getTimelines().back());
            if (c.drop == 2) root->stopAction(action);
            if (c.drop == 3) root->removeFromParentAndCleanup(true);
            action->clearFrameEndCallFuncs();
            action->clearFrameEventCallFunc();
        });
        action->addFrameEndCallFunc(6, "x", [&] { ++fired; });
        action->gotoFrameAndPlay(0, 30, true);
        frames(8);
        EXPECT_EQ(fired, 1);
        frames(40);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(ActionTimelineTest, RemovingTimelinesAndCloning) {
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(12);
    action->setTimeSpeed(0.5f);
    Timeline* late = recording(5, {0, 4});
    Timeline* early = recording(2, {1});
    Timeline* also = recording(5, {3});
    for (Timeline* t : {late, early, also}) action->addTimeline(t);
    action->addAnimationInfo(AnimationInfo("walk", 0, 6));
    Log calls;
    action->setAnimationEndCallFunc("walk", [&] { calls.push_back("walk"); });
    action->setLastFrameCallFunc([&] { calls.push_back("last"); });
    action->addFrameEndCallFunc(3, "other", [&] { calls.push_back("other"); });
    action->gotoFrameAndPlay(0, 6, 2, true);

    ActionTimeline* copy = action->clone();
    EXPECT_EQ(copy->getDuration(), 12);
    EXPECT_EQ(copy->getTimeSpeed(), 0.5f);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getCurrentFrame(), 0);
    ASSERT_EQ(copy->getTimelines().size(), 3);
    // By tag, then by order within the tag.
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTag(), 2);
    EXPECT_EQ(copy->getTimelines().at(1)->getFrames().size(), 2);
    EXPECT_EQ(copy->getTimelines().at(2)->getFrames().at(0)->getFrameIndex(), 3u);
    EXPECT_EQ(copy->getTimelines().at(1)->getActionTimeline(), copy);
    copy->fireFrameEndCallFuncs(6);
    copy->fireFrameEndCallFuncs(3);
    EXPECT_EQ(calls, (Log{"walk"})); // the range's clip-end only

    action->removeTimeline(early);
    EXPECT_EQ(early->getActionTimeline(), nullptr);
    EXPECT_EQ(action->getTimelines().size(), 2);
    action->removeTimeline(early); // not there: nothing
    action->removeTimeline(late);
    action->removeTimeline(also);
    // The empty groups still count: the action keeps advancing.
    Node* root = tagged(Node::create(), 5);
    action->startWithTarget(root);
    action->step(0.05f); // at half speed: 1.5 frames past frame 2
    EXPECT_EQ(action->getCurrentFrame(), 3);
}

} // namespace
