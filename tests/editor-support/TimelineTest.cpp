// The timeline's jump and step over key frames: which frame is entered with which next frame, the
// percent applied, event frames entered when passed, and frame lists that change or are out of order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor-support/TimelineTestSupport.h"

using namespace talvik2d;
using namespace talvik2d::timeline;
using timelinetest::RecordingFrame;

namespace timeline_test {

using Log = std::vector<std::string>;

// Frames at 5, 10, 15 (entered when passed) and 20.
Timeline* standardTimeline(Log* log) {
    Timeline* timeline = Timeline::create();
    timeline->addFrame(RecordingFrame::create(log, 5));
    timeline->addFrame(RecordingFrame::create(log, 10));
    timeline->addFrame(RecordingFrame::create(log, 15, true));
    timeline->addFrame(RecordingFrame::create(log, 20));
    return timeline;
}

struct Move {
    char kind; // 'g' goto, 's' step
    int frame;
    Log expected;
};

struct Sequence {
    const char* name;
    std::vector<Move> moves;
};

class TimelineMoves : public testkit::DirectorTest {};

TEST_F(TimelineMoves, GotoAndStepSequences) {
    const std::vector<Sequence> table = {
        {"goto before the first frame enters it once, then only applies",
         {{'g', 0, {"enter 5>5@0", "apply 5 0.00"}}, {'g', 2, {"apply 5 0.40"}}}},
        {"goto onto a key frame enters it at 0 %",
         {{'g', 10, {"enter 10>15@10", "apply 10 0.00"}}, {'g', 12, {"apply 10 0.40"}}}},
        {"goto jumps over an event frame without entering it",
         {{'g', 10, {"enter 10>15@10", "apply 10 0.00"}}, {'g', 25, {"enter 20>20@25", "apply 20 0.00"}}}},
        {"goto past the last frame enters it only when it was not current",
         {{'g', 20, {"enter 20>20@20", "apply 20 0.00"}}, {'g', 30, {"apply 20 0.00"}}}},
        {"goto back before the first frame re-enters it",
         {{'g', 5, {"enter 5>10@5", "apply 5 0.00"}}, {'g', 1, {"enter 5>5@1", "apply 5 0.20"}}}},
        {"steps inside a segment enter once and apply each time",
         {{'s', 5, {"enter 5>10@5", "apply 5 0.00"}}, {'s', 7, {"apply 5 0.40"}}, {'s', 9, {"apply 5 0.80"}}}},
        {"steps before the first frame", {{'s', 1, {"enter 5>5@1", "apply 5 0.20"}}, {'s', 3, {"apply 5 0.60"}}}},
        {"a step over the event frame enters it with its own index first",
         {{'s', 12, {"enter 10>15@12", "apply 10 0.40"}},
          {'s', 22, {"enter 15>20@15", "enter 20>20@20", "apply 20 0.00"}},
          {'s', 25, {"apply 20 0.00"}}}},
        {"a step back wraps through the end and passes the event frame",
         {{'s', 12, {"enter 10>15@12", "apply 10 0.40"}},
          {'s', 6, {"enter 15>20@15", "enter 5>10@6", "apply 5 0.20"}}}},
        {"a step into the event frame's own segment makes it current",
         {{'s', 10, {"enter 10>15@10", "apply 10 0.00"}}, {'s', 16, {"enter 15>20@16", "apply 15 0.20"}}}},
    };
    for (const Sequence& sequence : table) {
        SCOPED_TRACE(sequence.name);
        Log log;
        Timeline* timeline = standardTimeline(&log);
        for (const Move& move : sequence.moves) {
            log.clear();
            if (move.kind == 'g')
                timeline->gotoFrame(move.frame);
            else
                timeline->stepToFrame(move.frame);
            EXPECT_EQ(log, move.expected) << move.kind << " " << move.frame;
        }
    }
}

TEST_F(TimelineMoves, ASingleFrameIsItsOwnNextAndAppliesAtZero) {
    Log log;
    Timeline* timeline = Timeline::create();
    timeline->addFrame(RecordingFrame::create(&log, 4));
    timeline->stepToFrame(9);
    timeline->gotoFrame(2);
    // The step is limited to the last frame's index; the apply still gets the frame asked for.
    EXPECT_EQ(log, (Log{"enter 4>4@4", "apply 4 0.00", "enter 4>4@2", "apply 4 0.50"}));
}

TEST_F(TimelineMoves, EmptyTimelinesAndFramesWithoutTweenDoNothing) {
    Log log;
    Timeline* empty = Timeline::create();
    empty->gotoFrame(3);
    empty->stepToFrame(3);
    Timeline* timeline = Timeline::create();
    RecordingFrame* still = RecordingFrame::create(&log, 0);
    still->setTween(false);
    timeline->addFrame(still);
    timeline->addFrame(RecordingFrame::create(&log, 10));
    timeline->stepToFrame(5);
    EXPECT_EQ(log, (Log{"enter 0>10@5"}));
}

TEST_F(TimelineMoves, FramesOutOfOrderNeverReadPastTheListNorWalkForEver) {
    Log log;
    Timeline* timeline = Timeline::create();
    for (unsigned int index : {30u, 10u, 50u, 20u, 40u}) timeline->addFrame(RecordingFrame::create(&log, index, true));
    for (int frame : {35, 15, 45, 0, 25, 100, 5, 39}) timeline->stepToFrame(frame), timeline->gotoFrame(frame);
    // A lap passes each frame at most once per step.
    log.clear();
    timeline->stepToFrame(33);
    EXPECT_LE(log.size(), 7u);
}

TEST_F(TimelineMoves, HugeIndicesCompareAsUnsigned) {
    Log log;
    Timeline* timeline = Timeline::create();
    timeline->addFrame(RecordingFrame::create(&log, 0));
    timeline->addFrame(RecordingFrame::create(&log, 0xfffffff0u));
    timeline->gotoFrame(-1); // 0xffffffff: past the last frame
    EXPECT_EQ(log, (Log{"enter 4294967280>4294967280@-1", "apply 4294967280 0.00"}));
}

TEST_F(TimelineMoves, FramesRemovedByAnEnteredFrameLeaveNoDanglingState) {
    Log log;
    Timeline* timeline = standardTimeline(&log);
    auto* event = static_cast<RecordingFrame*>(timeline->getFrames().at(2));
    // The passed frame removes itself and its neighbours while the walk stands on it.
    event->onEnter = [&] {
        while (!timeline->getFrames().empty()) timeline->removeFrame(timeline->getFrames().back());
    };
    timeline->stepToFrame(12);
    timeline->stepToFrame(22);
    EXPECT_TRUE(timeline->getFrames().empty());
    timeline->stepToFrame(23);
    timeline->gotoFrame(1);

    // Frames inserted between steps restart the search from a clean state.
    log.clear();
    timeline->addFrame(RecordingFrame::create(&log, 0));
    timeline->addFrame(RecordingFrame::create(&log, 8));
    timeline->stepToFrame(4);
    timeline->insertFrame(RecordingFrame::create(&log, 2), 1);
    timeline->stepToFrame(5);
    EXPECT_EQ(log, (Log{"enter 0>8@4", "apply 0 0.50", "enter 2>8@5", "apply 2 0.50"}));
}

TEST_F(TimelineMoves, FrameListEditingAndClone) {
    Log log;
    Timeline* timeline = standardTimeline(&log);
    timeline->setActionTag(42);
    Node* node = Node::create();
    timeline->setNode(node);
    RecordingFrame* stray = RecordingFrame::create(&log, 3);
    stray->setTimeline(timeline);
    timeline->removeFrame(stray);
    EXPECT_EQ(stray->getTimeline(), nullptr);
    EXPECT_EQ(timeline->getFrames().size(), 4);

    RecordingFrame* outside = RecordingFrame::create(&log, 1);
    timeline->insertFrame(outside, 9);
    timeline->insertFrame(outside, -1);
    EXPECT_EQ(timeline->getFrames().size(), 4);
    EXPECT_EQ(outside->getTimeline(), nullptr);
    timeline->insertFrame(outside, 0);
    EXPECT_EQ(timeline->getFrames().at(0), outside);
    EXPECT_EQ(outside->getTimeline(), timeline);
    EXPECT_EQ(outside->getNode(), nullptr); // nodes come with setNode, not with the insertion

    Timeline* copy = timeline->clone();
    ASSERT_EQ(copy->getFrames().size(), 5);
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_EQ(copy->getNode(), nullptr);
    for (ssize_t i = 0; i < copy->getFrames().size(); ++i) {
        Frame* frame = copy->getFrames().at(i);
        EXPECT_NE(frame, timeline->getFrames().at(i));
        EXPECT_EQ(frame->getFrameIndex(), timeline->getFrames().at(i)->getFrameIndex());
        EXPECT_EQ(frame->getTimeline(), copy);
        EXPECT_EQ(frame->getNode(), nullptr);
    }
    EXPECT_EQ(timeline->getFrames().at(1)->getNode(), node);
}

TEST_F(TimelineMoves, FramesAndTimelinesOutlivedByTheirOwnersForgetThem) {
    Log log;
    RecordingFrame* frame = RecordingFrame::create(&log, 0);
    frame->retain();
    Timeline* timeline = Timeline::create();
    timeline->retain();
    {
        Timeline* owner = Timeline::create();
        owner->retain();
        owner->addFrame(frame);
        ActionTimeline* action = ActionTimeline::create();
        action->retain();
        action->addTimeline(timeline);
        EXPECT_EQ(timeline->getActionTimeline(), action);
        owner->release();
        action->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(frame->getTimeline(), nullptr);
    EXPECT_EQ(frame->owningAction(), nullptr);
    EXPECT_EQ(timeline->getActionTimeline(), nullptr);

    // A node the scripts drop stays valid for the frames and timelines still pointing at it.
    {
        Node* node = Node::create();
        timeline->addFrame(RecordingFrame::create(&log, 0));
        timeline->setNode(node);
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(timeline->getNode()->getReferenceCount(), 2u); // the timeline and its frame
    timeline->gotoFrame(0);
    frame->release();
    timeline->release();
}

// Links set directly (as scripts can) to an owner that never held the frame or timeline, and links moved on to
// a second owner: the end of an owner clears exactly the links that name it.
TEST_F(TimelineMoves, LinksSetOrMovedWithoutTheOwnerHoldingThemAreClearedByTheirOwnOwnerOnly) {
    Log log;
    RecordingFrame* frame = RecordingFrame::create(&log, 0);
    frame->retain();
    Timeline* timeline = Timeline::create();
    timeline->retain();
    Timeline* second = Timeline::create();
    second->retain();
    ActionTimeline* keeper = ActionTimeline::create();
    keeper->retain();
    {
        Timeline* stranger = Timeline::create();
        stranger->retain();
        frame->setTimeline(stranger); // never added
        ActionTimeline* first = ActionTimeline::create();
        first->retain();
        first->addTimeline(timeline);
        keeper->addTimeline(timeline); // held by both, linked to the keeper now
        ActionTimeline* lone = ActionTimeline::create();
        lone->retain();
        second->setActionTimeline(lone); // never added
        stranger->release();
        first->release();
        lone->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(frame->getTimeline(), nullptr);
    EXPECT_EQ(timeline->getActionTimeline(), keeper);
    EXPECT_EQ(second->getActionTimeline(), nullptr);
    // A frame that dies before its timeline leaves nothing behind in it, and the reverse.
    second->addFrame(frame);
    frame->release();
    keeper->addTimeline(second);
    second->release();
    timeline->release();
    keeper->release();
}

} // namespace timeline_test
