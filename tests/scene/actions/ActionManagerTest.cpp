// The action manager: stepping order, removal from inside steps, pause and resume, the script offer.
#include "ActionTestKit.h"
#include "kit/FakeScriptEngine.h"
#include "scene/actions/ActionComposite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

using namespace talvik2d;
using actiontest::ProbeAction;

namespace {

class ActionManagerTest : public actiontest::ActionFrameTest {};

TEST_F(ActionManagerTest, AnActionRemovingTheNextOneStopsItBeforeItsStep) {
    Node* node = addNode();
    ProbeAction* first = ProbeAction::create();
    ProbeAction* second = ProbeAction::create();
    first->onStep = [&] {
        node->stopAction(second);
        second = nullptr; // freed with the frame's pool
    };
    node->runAction(first);
    node->runAction(second);
    frames(1);
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(1);
    EXPECT_EQ(first->steps, 2);
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionSkipsNone) {
    Node* node = addNode();
    int destroyed = 0;
    ProbeAction* first = ProbeAction::create(&destroyed);
    ProbeAction* second = ProbeAction::create();
    ProbeAction* third = ProbeAction::create();
    second->onStep = [&] { node->stopAction(first); };
    node->runAction(first);
    node->runAction(second);
    node->runAction(third);
    frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->steps, 1);
    EXPECT_EQ(third->steps, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
}

TEST_F(ActionManagerTest, AnActionRemovingAllActionsOfItsNodeSurvivesItsStep) {
    Node* node = addNode();
    frames(1); // the autorelease pool lets go of the node
    const unsigned int before = node->getReferenceCount();
    int destroyed = 0;
    ProbeAction* self = ProbeAction::create(&destroyed);
    ProbeAction* other = ProbeAction::create(&destroyed);
    self->onStep = [&] {
        node->stopAllActions();
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        EXPECT_EQ(self->getReferenceCount(), 2u); // the pool and the salvage reference
    };
    node->runAction(self);
    node->runAction(other);
    // The entry holds the node, and each running action holds it as its target and its original target.
    EXPECT_EQ(node->getReferenceCount(), before + 1 + 2 * 2);
    frames(1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(node->getReferenceCount(), before);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, ANewActionAfterRemovingAllStartsNowAndStepsNextFrame) {
    Node* node = addNode();
    ProbeAction* replacement = ProbeAction::create();
    ProbeAction* self = ProbeAction::create();
    self->onStep = [&] {
        node->stopAllActions();
        node->runAction(replacement);
    };
    node->runAction(self);
    frames(1);
    EXPECT_EQ(replacement->getTarget(), node);
    EXPECT_EQ(replacement->steps, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(1);
    EXPECT_EQ(replacement->steps, 1);
}

TEST_F(ActionManagerTest, AnActionRemovingItselfIsNeitherStoppedNorRemovedTwice) {
    Node* node = addNode();
    int destroyed = 0;
    auto* blink = Blink::create(1.0f, 2);
    ProbeAction* self = ProbeAction::create(&destroyed);
    self->done = true; // would be stopped and removed if it had not removed itself
    int selfSteps = 0;
    self->onStep = [&] {
        ++selfSteps;
        node->stopAction(self);
    };
    node->runAction(self);
    node->runAction(blink);
    frames(3);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(selfSteps, 1);
    // An action removed early is released without stop: the blink's visibility is not restored.
    blink->retain();
    node->stopAction(blink);
    EXPECT_EQ(blink->getTarget(), node);
    blink->release();
}

TEST_F(ActionManagerTest, DestroyingAnotherTargetFromInsideAStepIsSafe) {
    Node* killer = addNode();
    Node* victim = addNode();
    Node* bystander = addNode();
    int destroyed = 0;
    ProbeAction* probe = ProbeAction::create();
    probe->onStep = [&] { victim->removeFromParentAndCleanup(true); }; // its entry (and the node) go at once
    killer->runAction(probe);
    ProbeAction* victimAction = ProbeAction::create(&destroyed);
    ProbeAction* bystanderAction = ProbeAction::create();
    victim->runAction(victimAction);
    victim->runAction(MoveBy::create(1.0f, Vec2(1, 1)));
    bystander->runAction(bystanderAction);
    victimAction->retain(); // to read it afterwards
    frames(1);
    EXPECT_EQ(victimAction->getReferenceCount(), 1u);
    EXPECT_EQ(victimAction->steps, 0);
    victimAction->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(bystanderAction->steps, 1);
    EXPECT_EQ(manager()->getNumberOfRunningActionsInTarget(bystander), 1);
}

TEST_F(ActionManagerTest, TagsAndFlagsSelectWhatIsRemoved) {
    Node* node = addNode();
    auto tagged = [&](int tag, unsigned int flags) {
        ProbeAction* probe = ProbeAction::create();
        probe->setTag(tag);
        probe->setFlags(flags);
        node->runAction(probe);
        return probe;
    };
    ProbeAction* a = tagged(1, 0x1);
    tagged(2, 0x2);
    tagged(1, 0x4);
    tagged(1, 0x6);
    EXPECT_EQ(node->getActionByTag(1), a);
    EXPECT_EQ(node->getActionByTag(9), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(1), 3);

    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(1), 2);
    node->stopActionsByFlags(0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3);
    node->stopActionsByFlags(0x2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1); // (2, 0x2) and (1, 0x6) share bit 0x2
    node->stopAllActionsByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, AnActionWhoseOriginalTargetMovedIsNotFoundForRemoval) {
    Node* node = addNode();
    Node* other = addNode();
    ProbeAction* probe = ProbeAction::create();
    probe->setTag(5);
    node->runAction(probe);
    probe->setOriginalTarget(other);
    node->stopAction(probe);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), probe); // looked up without the original target
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    probe->setOriginalTarget(node);
    node->stopAction(probe);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, PauseAndResumeOfOneTarget) {
    Node* paused = addNode();
    Node* running = addNode();
    paused->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    running->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    frames(2);
    manager()->pauseTarget(paused);
    frames(2);
    EXPECT_FLOAT_EQ(paused->getPositionX(), 25.0f);
    EXPECT_FLOAT_EQ(running->getPositionX(), 75.0f);
    manager()->resumeTarget(paused);
    frames(1);
    EXPECT_FLOAT_EQ(paused->getPositionX(), 50.0f);

    // A node that is not running adds its actions paused; they run once it enters.
    Node* detached = Node::create();
    detached->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    frames(2);
    EXPECT_EQ(detached->getPositionX(), 0.0f);
    scene->addChild(detached);
    frames(2);
    EXPECT_FLOAT_EQ(detached->getPositionX(), 25.0f);
}

TEST_F(ActionManagerTest, PauseAllRunningActionsLeavesPausedTargetsPausedOnResume) {
    Node* a = addNode();
    Node* b = addNode();
    ProbeAction* pa = ProbeAction::create();
    ProbeAction* pb = ProbeAction::create();
    a->runAction(pa);
    b->runAction(pb);
    manager()->pauseTarget(b);
    Vector<Node*> targets = manager()->pauseAllRunningActions();
    EXPECT_EQ(targets.size(), 1);
    frames(1);
    EXPECT_EQ(pa->steps, 0);
    manager()->resumeTargets(targets);
    frames(1);
    EXPECT_EQ(pa->steps, 1);
    EXPECT_EQ(pb->steps, 0);
}

TEST_F(ActionManagerTest, NullActionsAndTargetsAreIgnored) {
    Node* node = addNode();
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    manager()->addAction(ProbeAction::create(), nullptr, false);
    manager()->addAction(nullptr, node, false);
    manager()->removeAction(nullptr);
    manager()->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(Sequence::create({nullptr}), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(MoveTo::create(1, Vec2()), nullptr), nullptr);
    EXPECT_EQ(Sequence::create({MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2())})->reverse(), nullptr);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
    EXPECT_EQ(TargetedAction::create(node, nullptr), nullptr);
    EXPECT_EQ(TargetedAction::create(nullptr, MoveBy::create(1, Vec2())), nullptr);
    EXPECT_EQ(Speed::create(nullptr, 1.0f), nullptr);
    EXPECT_EQ(Follow::create(nullptr), nullptr);
}

TEST_F(ActionManagerTest, EveryActionIsFreedOnceItStops) {
    Node* node = addNode();
    int destroyed = 0;
    for (int i = 0; i < 6; ++i) {
        ProbeAction* probe = ProbeAction::create(&destroyed);
        probe->done = i % 2 == 0;
        node->runAction(probe);
    }
    frames(1);
    EXPECT_EQ(destroyed, 3);
    node->stopAllActions();
    EXPECT_EQ(destroyed, 6);
}

TEST_F(ActionManagerTest, TargetedActionDrivesItsForcedTarget) {
    Node* a = addNode();
    Node* b = addNode();
    a->runAction(TargetedAction::create(b, MoveBy::create(0.5f, Vec2(10, 0))));
    frames(3);
    EXPECT_EQ(b->getPositionX(), 10.0f);
    EXPECT_EQ(a->getPositionX(), 0.0f);
    EXPECT_EQ(a->getNumberOfRunningActions(), 0);
}

// The script host is offered each update first; a handled offer replaces the native update.
class ActionScriptOfferTest : public actiontest::ActionFrameTest {};

TEST_F(ActionScriptOfferTest, AClaimedUpdateSkipsTheNativeOne) {
    Node* node = addNode();
    testkit::ScopedFakeScriptEngine engine;
    auto* move = MoveBy::create(1.0f, Vec2(100, 0));
    engine->claim(kActionEvent, "", 0);
    node->runAction(move);
    frames(3);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    ASSERT_EQ(engine->received.size(), 3u);
    EXPECT_EQ(engine->received[0].object, move);
    EXPECT_EQ(engine->received[0].code, 0);
}

TEST_F(ActionScriptOfferTest, AnUnclaimedUpdateRunsNatively) {
    Node* node = addNode();
    testkit::ScopedFakeScriptEngine engine;
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    frames(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_EQ(engine->received.size(), 3u);
}

TEST_F(ActionScriptOfferTest, CompositesOfferTheirInnerUpdates) {
    Node* node = addNode();
    testkit::ScopedFakeScriptEngine engine;
    auto* inner = MoveBy::create(1.0f, Vec2(100, 0));
    auto* sequence = Sequence::create({inner, DelayTime::create(1.0f)});
    node->runAction(sequence);
    frames(1);
    ASSERT_EQ(engine->received.size(), 2u);
    EXPECT_EQ(engine->received[0].object, sequence);
    EXPECT_EQ(engine->received[1].object, inner);
}

TEST_F(ActionScriptOfferTest, AnActionMadeWithoutTheHostNeverOffers) {
    Node* node = addNode();
    auto* move = MoveBy::create(1.0f, Vec2(100, 0));
    testkit::ScopedFakeScriptEngine engine;
    engine->claim(kActionEvent, "", 0);
    node->runAction(move);
    frames(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_TRUE(engine->received.empty());
}

} // namespace
