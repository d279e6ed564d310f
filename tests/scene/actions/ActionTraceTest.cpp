// Stepping traces through the director's main loop with a fixed delta.
#include <cmath>
#include <vector>

#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "ActionTestKit.h"

using namespace talvik2d;

namespace {

class ActionTraceTest : public actiontest::ActionFrameTest {};

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

TEST_F(ActionTraceTest, SequenceOfTwoMovesRunsOneAfterTheOther) {
    Node* node = addNode();
    node->runAction(Sequence::create({MoveBy::create(1.0f, Vec2(100, 0)), MoveBy::create(1.0f, Vec2(0, 50))}));
    // Frame n after runAction has run (n - 1) deltas: the first step counts as time 0.
    for (int frame = 1; frame <= 9; ++frame) {
        frames(1);
        const float elapsed = static_cast<float>(frame - 1) * kDelta;
        EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f * clamp01(elapsed)) << "frame " << frame;
        EXPECT_FLOAT_EQ(node->getPositionY(), 50.0f * clamp01(elapsed - 1.0f)) << "frame " << frame;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, SpawnPadsTheShorterActionAndRunsBothAtOnce) {
    Node* node = addNode();
    node->runAction(Spawn::create({MoveTo::create(1.0f, Vec2(100, 40)), RotateBy::create(2.0f, 90.0f)}));
    for (int frame = 1; frame <= 9; ++frame) {
        frames(1);
        const float elapsed = static_cast<float>(frame - 1) * kDelta;
        EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f * clamp01(elapsed)) << "frame " << frame;
        EXPECT_FLOAT_EQ(node->getPositionY(), 40.0f * clamp01(elapsed)) << "frame " << frame;
        EXPECT_FLOAT_EQ(node->getRotation(), 90.0f * clamp01(elapsed / 2.0f)) << "frame " << frame;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, RepeatOfMoveAndCallbackCountsEveryRepetition) {
    Node* node = addNode();
    int calls = 0;
    auto* inner = Sequence::create({MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++calls; })});
    node->runAction(Repeat::create(inner, 3));
    const std::vector<float> xs = {0, 5, 10, 15, 20, 25, 30};
    const std::vector<int> counts = {0, 0, 1, 1, 2, 2, 3};
    for (size_t frame = 0; frame < xs.size(); ++frame) {
        frames(1);
        EXPECT_FLOAT_EQ(node->getPositionX(), xs[frame]) << "frame " << frame + 1;
        EXPECT_EQ(calls, counts[frame]) << "frame " << frame + 1;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    frames(2);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionTraceTest, RepeatForeverKeepsGoingAcrossItsRepetitions) {
    Node* node = addNode();
    node->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0))));
    for (int frame = 1; frame <= 13; ++frame) {
        frames(1);
        EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f * static_cast<float>(frame - 1) * kDelta) << "frame " << frame;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionTraceTest, RepeatForeverFoldsAnOvershootLongerThanItsInnerAction) {
    Node* node = addNode();
    node->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0))));
    frames(3); // inner elapsed 0.5
    director->mainLoop(3.0f);
    // Inner elapsed 3.5 ends the first run at x = 10; the overshoot 2.5 is reduced to 0.5 of the next run.
    EXPECT_FLOAT_EQ(node->getPositionX(), 15.0f);
}

TEST_F(ActionTraceTest, DeltaLongerThanTheWholeActionFinishesItInOneFrame) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(Sequence::create(
        {MoveBy::create(1.0f, Vec2(100, 0)), MoveBy::create(1.0f, Vec2(0, 50)), CallFunc::create([&] { ++calls; })}));
    director->mainLoop(10.0f); // first step: progress 0 whatever the delta
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(calls, 0);
    director->mainLoop(10.0f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// Reads its own position in its per-frame update.
class PositionReader : public Node {
public:
    static PositionReader* create() {
        auto* node = new PositionReader();
        node->autorelease();
        return node;
    }
    void update(float) override { seen.push_back(getPositionX()); }
    std::vector<float> seen;
};

TEST_F(ActionTraceTest, ActionsRunBeforeEveryOtherPerFrameUpdate) {
    PositionReader* node = PositionReader::create();
    scene->addChild(node);
    node->scheduleUpdateWithPriority(-1000);
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    frames(3);
    EXPECT_EQ(node->seen, (std::vector<float>{0, 25, 50}));
}

TEST_F(ActionTraceTest, ZeroDurationActionReportsZeroThenOne) {
    Node* node = addNode();
    node->runAction(MoveBy::create(0.0f, Vec2(8, 0)));
    frames(1);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(1);
    EXPECT_EQ(node->getPositionX(), 8.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, MovesOnOneNodeAddUp) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    node->runAction(MoveBy::create(1.0f, Vec2(0, 50)));
    frames(5);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
}

TEST_F(ActionTraceTest, AnOutsideMoveIsCarriedAlong) {
    Node* node = addNode();
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    frames(3);
    node->setPositionX(node->getPositionX() + 10.0f);
    frames(2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 110.0f);
}

TEST_F(ActionTraceTest, SpeedScalesTheInnerTime) {
    Node* node = addNode();
    auto* speed = Speed::create(MoveBy::create(1.0f, Vec2(100, 0)), 2.0f);
    node->runAction(speed);
    frames(2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    speed->setSpeed(1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 75.0f);
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, RepeatOfInstantRunsItEveryTimeInTheFirstStep) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3));
    frames(1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, RepeatZeroTimesNeverRunsItsInnerAction) {
    Node* node = addNode();
    int calls = 0;
    // A pair of instants lasts 2^-23: without care a zero-times repeat would still run it once.
    auto* pair = Sequence::create({CallFunc::create([&] { ++calls; }), CallFunc::create([&] { ++calls; })});
    node->runAction(Repeat::create(pair, 0));
    node->runAction(Repeat::create(MoveBy::create(1.0f, Vec2(10, 0)), 0));
    frames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, RemoveSelfEndsTheSequenceAndTheNode) {
    testkit::RecordingNode* node = testkit::makeRecordingNode(&log, "n");
    scene->addChild(node);
    int after = 0;
    node->runAction(
        Sequence::create({DelayTime::create(0.25f), RemoveSelf::create(true), CallFunc::create([&] { ++after; })}));
    frames(1);
    EXPECT_EQ(node->getParent(), scene);
    frames(1);
    // Cleanup stopped every action of the node, the sequence included, and the node went with its entry at
    // the end of its turn; the rest of the sequence's own update still ran.
    const testkit::CallLog calls = testkit::callsOf(log, "n.");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ((testkit::CallLog{calls.end() - 2, calls.end()}), (testkit::CallLog{"n.cleanup", "n.destroyed"}));
    EXPECT_EQ(after, 1);
    frames(1);
    EXPECT_EQ(after, 1);
}

TEST_F(ActionTraceTest, FollowCentresTheFollowedNode) {
    Node* world = addNode();
    Node* hero = Node::create();
    world->addChild(hero);
    hero->setPosition(Vec2(300, 100));
    world->runAction(Follow::create(hero));
    frames(1);
    const Size& win = director->getWinSize();
    EXPECT_EQ(world->getPosition(), Vec2(win.width / 2 - 300, win.height / 2 - 100));

    hero->removeFromParent();
    frames(1);
    EXPECT_EQ(world->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTraceTest, FollowStaysInsideTheWorldRectangle) {
    const Size& win = director->getWinSize(); // 960 x 640
    Node* world = addNode();
    Node* hero = Node::create();
    world->addChild(hero);
    world->runAction(Follow::create(hero, Rect(0, 0, 2000, 1000)));
    struct Case {
        Vec2 hero;
        Vec2 container;
    };
    const Case cases[] = {
        {Vec2(0, 0), Vec2(0, 0)},
        {Vec2(1000, 500), Vec2(win.width / 2 - 1000, win.height / 2 - 500)},
        {Vec2(5000, 5000), Vec2(-(2000 - win.width), -(1000 - win.height))},
    };
    for (const Case& c : cases) {
        hero->setPosition(c.hero);
        frames(1);
        EXPECT_EQ(world->getPosition(), c.container) << c.hero.x;
    }

    // A world narrower than the window pins the container between the two bounds.
    Node* narrow = addNode();
    Node* other = Node::create();
    narrow->addChild(other);
    narrow->runAction(Follow::create(other, Rect(0, 0, 300, 200)));
    other->setPosition(Vec2(10, 10));
    narrow->setPosition(Vec2(7, 7));
    frames(1);
    EXPECT_EQ(narrow->getPosition(), Vec2(7, 7));
}

} // namespace
