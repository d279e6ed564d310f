#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "kit/LogCapture.h"
#include "runtime/Scheduler.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::callsOf;
using testkit::makeRecordingNode;
using testkit::RecordingNode;

namespace {

class NodeTest : public testkit::DirectorTest {};

Vec2 apply(const Mat4& m, float x, float y) { return applyMatrixToPoint(Vec2(x, y), m); }

std::vector<std::string> namesOf(const Vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* node : nodes) out.push_back(node->getName());
    return out;
}

Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

// ---- tree and ordering ----

TEST_F(NodeTest, AddChildOverloadsKeepOrOverwriteTagAndName) {
    Node* parent = Node::create();
    Node* plain = named("plain");
    plain->setTag(3);
    parent->addChild(plain);
    EXPECT_EQ(plain->getTag(), 3);
    EXPECT_EQ(plain->getName(), "plain");
    EXPECT_EQ(plain->getParent(), parent);

    Node* tagged = named("keeps-name");
    parent->addChild(tagged, 5, 7);
    EXPECT_EQ(tagged->getTag(), 7);
    EXPECT_EQ(tagged->getName(), "keeps-name");
    EXPECT_EQ(tagged->getLocalZOrder(), 5);

    Node* renamed = named("old");
    renamed->setTag(9);
    parent->addChild(renamed, 1, std::string("new"));
    EXPECT_EQ(renamed->getTag(), 9);
    EXPECT_EQ(renamed->getName(), "new");

    EXPECT_EQ(parent->getChildByTag(7), tagged);
    EXPECT_EQ(parent->getChildByName("new"), renamed);
    EXPECT_EQ(parent->getChildByName("ne"), nullptr);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 3);
}

TEST_F(NodeTest, AddChildRefusesSecondParentsAndCycles) {
    Node* root = named("root");
    Node* middle = named("middle");
    Node* leaf = named("leaf");
    Node* other = named("other");
    root->addChild(middle);
    middle->addChild(leaf);
    struct Case {
        const char* label;
        Node* parent;
        Node* child;
    } cases[] = {
        {"itself", middle, middle},
        {"its parent", leaf, middle},
        {"its grandparent", leaf, root},
        {"a child of another node", other, leaf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parentBefore = c.child->getParent();
        const ssize_t countBefore = c.parent->getChildrenCount();
        const std::string logged = testkit::capturedLog([&] { c.parent->addChild(c.child); });
        EXPECT_NE(logged.find("Node::addChild"), std::string::npos) << logged;
        EXPECT_EQ(c.child->getParent(), parentBefore);
        EXPECT_EQ(c.parent->getChildrenCount(), countBefore);
    }
    EXPECT_EQ(namesOf(root->getChildren()), std::vector<std::string>{"middle"});
    EXPECT_EQ(namesOf(middle->getChildren()), std::vector<std::string>{"leaf"});
    EXPECT_EQ(leaf->getChildrenCount(), 0);
    // Once detached, the child may be added elsewhere.
    middle->removeChild(leaf);
    other->addChild(leaf);
    EXPECT_EQ(leaf->getParent(), other);
}

TEST_F(NodeTest, ChildrenSortByZOrderThenArrival) {
    Node* parent = Node::create();
    Node* a = named("a");
    Node* b = named("b");
    Node* c = named("c");
    Node* back = named("back");
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    parent->addChild(c, 2);
    parent->addChild(back, -1);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"back", "a", "b", "c"}));

    // Reordering to the same z takes a newer stamp: a now comes after b.
    parent->reorderChild(a, 0);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"back", "b", "a", "c"}));

    // setLocalZOrder goes through the parent; the list is only sorted on demand.
    c->setLocalZOrder(-5);
    EXPECT_EQ(parent->getChildren().front()->getName(), "back");
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"c", "back", "b", "a"}));
}

TEST_F(NodeTest, UserObjectIsRetainedOnceAndReleasedWithTheNode) {
    Node* object = Node::create();
    object->retain(); // outlives the pool
    Node* holder = Node::create();
    holder->setUserObject(object);
    holder->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 3u);                     // pool, test, holder
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the holder dies
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(NodeTest, GetSceneFindsOnlyASceneAtTheTop) {
    Scene* scene = Scene::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    scene->addChild(middle);
    middle->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), scene);
    EXPECT_EQ(scene->getScene(), nullptr);

    Node* root = Node::create();
    Node* orphan = Node::create();
    root->addChild(orphan);
    EXPECT_EQ(orphan->getScene(), nullptr);
}

struct EnumerateCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> expected;
    int stopAfter; // the callback returns true on this call (0: never)
};

void PrintTo(const EnumerateCase& c, std::ostream* os) { *os << '"' << c.pattern << '"'; }

class NodeEnumerateTest : public NodeTest, public ::testing::WithParamInterface<EnumerateCase> {};

TEST_P(NodeEnumerateTest, CallsBackForTheNamedNodes) {
    // root -> [item1 -> [leaf, leafy], item2 -> [leaf], other, ""]
    Node* root = Node::create();
    Node* item1 = named("item1");
    Node* item2 = named("item2");
    root->addChild(item1);
    root->addChild(item2);
    root->addChild(named("other"));
    root->addChild(named(""));
    item1->addChild(named("leaf"));
    item1->addChild(named("leafy"));
    item2->addChild(named("leaf"));

    const EnumerateCase& param = GetParam();
    std::vector<std::string> seen;
    root->enumerateChildren(param.pattern, [&](Node* node) {
        seen.push_back((node->getParent() == root ? "" : node->getParent()->getName() + "/") + node->getName());
        return param.stopAfter != 0 && static_cast<int>(seen.size()) == param.stopAfter;
    });
    EXPECT_EQ(seen, param.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, NodeEnumerateTest,
    ::testing::Values(EnumerateCase{"ExactName", "item1", {"item1"}, 0}, EnumerateCase{"WholeNameOnly", "item", {}, 0},
                      EnumerateCase{"Expression", "item[0-9]", {"item1", "item2"}, 0},
                      EnumerateCase{"TwoLevels", "item[0-9]/leaf", {"item1/leaf", "item2/leaf"}, 0},
                      EnumerateCase{"Recursive", "//leaf.*", {"item1/leaf", "item1/leafy", "item2/leaf"}, 0},
                      EnumerateCase{"RecursiveStops", "//leaf.*", {"item1/leaf", "item1/leafy"}, 2},
                      EnumerateCase{"Stops", "item[0-9]", {"item1"}, 1},
                      EnumerateCase{"EmptyMatchesEmptyNames", "", {""}, 0},
                      // "/.." puts a level of any alphanumeric name in front of the rest.
                      EnumerateCase{"FromParent", "leaf/..", {"item1/leaf", "item2/leaf"}, 0},
                      // An invalid expression names nothing instead of throwing.
                      EnumerateCase{"InvalidExpression", "item[", {}, 0}),
    [](const ::testing::TestParamInfo<EnumerateCase>& info) { return info.param.name; });

TEST_F(NodeTest, RemovingARunningChildExitsAndCleansItUpBeforeReleasingIt) {
    Node* parent = Node::create();
    parent->onEnter();
    RecordingNode* child = makeRecordingNode(&log, "child");
    parent->addChild(child);
    EXPECT_TRUE(child->isRunning());
    parent->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // only the parent holds the child now
    log.clear();
    parent->removeChild(child, true);
    EXPECT_EQ(log, (CallLog{"child.onExitTransitionDidStart", "child.onExit", "child.cleanup", "child.destroyed"}));
    parent->onExit();
    parent->release();
}

TEST_F(NodeTest, RemoveAllChildrenWithoutCleanupLeavesTimersInPlace) {
    Node* parent = Node::create();
    parent->onEnter();
    RecordingNode* child = makeRecordingNode(&log, "child");
    parent->addChild(child);
    child->schedule([](float) {}, "tick");
    child->retain();
    log.clear();
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(log, (CallLog{"child.onExitTransitionDidStart", "child.onExit"}));
    EXPECT_TRUE(child->isScheduled("tick"));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    child->forgetLog();
    child->release();
    parent->onExit();
}

// ---- transform ----

TEST_F(NodeTest, AnchorScaleAndPositionBuildTheNodeToParentMatrix) {
    Node* node = Node::create();
    node->setPosition(100, 50);
    node->setContentSize(Size(20, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setScale(2);
    Vec2 corner = apply(node->getNodeToParentTransform(), 0, 0);
    EXPECT_FLOAT_EQ(corner.x, 80);
    EXPECT_FLOAT_EQ(corner.y, 40);
    Vec2 anchor = apply(node->getNodeToParentTransform(), 10, 5);
    EXPECT_FLOAT_EQ(anchor.x, 100);
    EXPECT_FLOAT_EQ(anchor.y, 50);

    node->ignoreAnchorPointForPosition(true);
    corner = apply(node->getNodeToParentTransform(), 0, 0);
    EXPECT_FLOAT_EQ(corner.x, 90);
    EXPECT_FLOAT_EQ(corner.y, 45);

    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 90);
    EXPECT_FLOAT_EQ(box.origin.y, 45);
    EXPECT_FLOAT_EQ(box.size.width, 40);
    EXPECT_FLOAT_EQ(box.size.height, 20);
}

TEST_F(NodeTest, RotationsKeepAnglesAndQuaternionInStep) {
    Node* node = Node::create();
    node->setRotationSkewX(30);
    EXPECT_TRUE(node->getRotationQuat().isIdentity());
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[0], 1, 1e-6);
    EXPECT_NEAR(m.m[1], 0, 1e-6);
    EXPECT_NEAR(m.m[4], 0.5, 1e-6);
    EXPECT_NEAR(m.m[5], 0.8660254, 1e-6);

    Node* turned = Node::create();
    turned->setRotation(45);
    const Vec3 angles = turned->getRotation3D();
    EXPECT_EQ(angles.x, 0);
    EXPECT_EQ(angles.y, 0);
    EXPECT_EQ(angles.z, 45);
    // A positive rotation turns clockwise: the X axis goes down.
    const Vec2 xAxis = apply(turned->getNodeToParentTransform(), 1, 0);
    EXPECT_NEAR(xAxis.x, 0.7071068, 1e-6);
    EXPECT_NEAR(xAxis.y, -0.7071068, 1e-6);

    Node* fromQuat = Node::create();
    fromQuat->setRotationQuat(Quaternion(0, 0, 0.7071068f, 0.7071068f));
    EXPECT_NEAR(fromQuat->getRotationSkewX(), -90, 1e-4);
    EXPECT_NEAR(fromQuat->getRotationSkewY(), -90, 1e-4);
}

TEST_F(NodeTest, SkewShearsAboutTheAnchor) {
    Node* node = Node::create();
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(100, 100);
    node->setSkewX(45);
    // The anchor stays at the position; the top edge moves right by its height above the anchor.
    const Vec2 anchor = apply(node->getNodeToParentTransform(), 5, 5);
    EXPECT_NEAR(anchor.x, 100, 1e-4);
    EXPECT_NEAR(anchor.y, 100, 1e-4);
    const Vec2 top = apply(node->getNodeToParentTransform(), 5, 10);
    EXPECT_NEAR(top.x, 105, 1e-4);
    EXPECT_NEAR(top.y, 105, 1e-4);
}

TEST_F(NodeTest, SetNodeToParentTransformAlsoRenewsTheInverse) {
    Node* node = Node::create();
    node->setPosition(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(apply(node->getParentToNodeTransform(), 10.0f, 0.0f).x, 0.0f);
    Mat4 moved;
    Mat4::createTranslation(0.0f, 30.0f, 0.0f, &moved);
    node->setNodeToParentTransform(moved);
    const Vec2 back = apply(node->getParentToNodeTransform(), 0.0f, 30.0f);
    EXPECT_FLOAT_EQ(back.x, 0.0f);
    EXPECT_FLOAT_EQ(back.y, 0.0f);
}

TEST_F(NodeTest, ANormalizedPositionWithoutAParentIsLeftForLater) {
    Node* root = Node::create();
    root->setNormalizedPosition(Vec2(0.5f, 0.5f));
    root->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(root->getPosition(), Vec2(0.0f, 0.0f));
    Node* parent = Node::create();
    parent->setContentSize(Size(100.0f, 40.0f));
    parent->addChild(root);
    parent->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(root->getPosition(), Vec2(50.0f, 20.0f));
}

TEST_F(NodeTest, UnchangedValuesDoNotMarkTheTransform) {
    Node* parent = Node::create();
    RecordingNode* node = makeRecordingNode(&log, "n");
    parent->addChild(node);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(node->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool marks;
    };
    const std::vector<Step> steps = {
        {"same anchor", [&] { node->setAnchorPoint(Vec2(0.5f + 1e-8f, 0.5f)); }, false},
        {"same position", [&] { node->setPosition(0, 0); }, false},
        {"hide", [&] { node->setVisible(false); }, false},
        {"show", [&] { node->setVisible(true); }, true},
        {"move", [&] { node->setPositionX(3); }, true},
        {"same scale", [&] { node->setScale(1); }, false},
        {"skew", [&] { node->setSkewY(2); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ((node->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY) != 0, step.marks) << step.what;
    }
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsRoundTrip) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(10, 20);
    root->setRotation(30);
    middle->setScale(2, 0.5f);
    middle->setSkewX(10);
    leaf->setPosition(-7, 4);
    leaf->setContentSize(Size(8, 6));
    leaf->setAnchorPoint(Vec2(0.25f, 0.75f));
    for (const Vec2& p : {Vec2(0, 0), Vec2(13, -5), Vec2(-100, 250)}) {
        const Vec2 back = leaf->convertToNodeSpace(leaf->convertToWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
        const Vec2 backAR = leaf->convertToNodeSpaceAR(leaf->convertToWorldSpaceAR(p));
        EXPECT_NEAR(backAR.x, p.x, 1e-3);
        EXPECT_NEAR(backAR.y, p.y, 1e-3);
    }
    const Mat4 world = leaf->getNodeToWorldTransform();
    const Mat4 chained =
        root->getNodeToParentTransform() * middle->getNodeToParentTransform() * leaf->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], chained.m[i], 1e-4) << i;
    const Mat4 toRoot = leaf->getNodeToParentTransform(root);
    const Mat4 expected = middle->getNodeToParentTransform() * leaf->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(toRoot.m[i], expected.m[i], 1e-4) << i;
}

// ---- visiting ----

TEST_F(NodeTest, VisitDrawsBackChildrenThenTheNodeThenTheRest) {
    RecordingNode* root = makeRecordingNode(&log, "root");
    root->addChild(makeRecordingNode(&log, "front1"), 0);
    root->addChild(makeRecordingNode(&log, "front2"), 0);
    root->addChild(makeRecordingNode(&log, "back"), -1);
    RecordingNode* hidden = makeRecordingNode(&log, "hidden");
    root->addChild(hidden, 3);
    hidden->addChild(makeRecordingNode(&log, "underHidden"));
    hidden->setVisible(false);

    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(callsOf(log, ""), (CallLog{"back.draw", "root.draw", "front1.draw", "front2.draw"}));
    // The model-view stack is balanced after the walk.
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY);
}

TEST_F(NodeTest, VisitingCameraDrawsOnlyMatchingMasksButWalksEveryChild) {
    RecordingNode* parent = makeRecordingNode(&log, "parent");
    RecordingNode* child = makeRecordingNode(&log, "child");
    parent->addChild(child);
    parent->setCameraMask(1, false);
    child->setCameraMask(2, false);
    Camera* camera = Camera::create();
    camera->setCameraFlag(CameraFlag::USER1);
    Camera::setVisitingCamera(camera);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(log, (CallLog{"child.draw"}));

    log.clear();
    parent->setCameraMask(2); // and the children
    EXPECT_EQ(child->getCameraMask(), 2);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (CallLog{"parent.draw", "child.draw"}));
}

TEST_F(NodeTest, MovingAParentRefreshesTheModelViewOfEveryDescendant) {
    RecordingNode* parent = makeRecordingNode(&log, "parent");
    RecordingNode* child = makeRecordingNode(&log, "child");
    RecordingNode* grandchild = makeRecordingNode(&log, "grandchild");
    parent->addChild(child);
    child->addChild(grandchild);
    child->setPosition(5, 0);
    grandchild->setPosition(0, 7);
    parent->visit(nullptr, Mat4::IDENTITY, 0);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(grandchild->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, 0u);

    parent->setPosition(100, 200);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_NE(grandchild->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, 0u);
    EXPECT_FLOAT_EQ(grandchild->lastDrawTransform.m[12], 105);
    EXPECT_FLOAT_EQ(grandchild->lastDrawTransform.m[13], 207);
}

TEST_F(NodeTest, NormalizedPositionFollowsTheParentsContentSize) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setContentSize(Size(100, 100));
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(50, 50));
    parent->setContentSize(Size(200, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));
}

// ---- life cycle and scheduling ----

TEST_F(NodeTest, TimersAndUpdatesWaitUntilTheNodeEntersAndStopWhenItExits) {
    RecordingNode* node = makeRecordingNode(&log, "n");
    int ticks = 0;
    node->scheduleUpdate();
    node->schedule([&](float) { ++ticks; }, "tick");
    Scheduler* scheduler = director->getScheduler();

    scheduler->update(0.1f);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(callsOf(log, "n.update").empty());

    // A timer starts counting on its first update and fires from the next one.
    node->onEnter();
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(callsOf(log, "n.update").size(), 2u);

    node->onExit();
    scheduler->update(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(callsOf(log, "n.update").size(), 2u);

    node->onEnter();
    node->cleanup();
    EXPECT_FALSE(node->isScheduled("tick"));
    scheduler->update(0.1f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(callsOf(log, "n.update").size(), 2u);
    node->onExit();
}

TEST_F(NodeTest, EnterResumesTheNodeAfterItsChildrenAndExitPausesItBefore) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    Scheduler* scheduler = director->getScheduler();
    parent->schedule([](float) {}, "p");
    std::vector<bool> parentPausedSeenByChild;
    child->setOnEnterCallback([&] { parentPausedSeenByChild.push_back(scheduler->isTargetPaused(parent)); });
    child->setOnExitCallback([&] { parentPausedSeenByChild.push_back(scheduler->isTargetPaused(parent)); });
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(scheduler->isTargetPaused(parent));
    parent->onExit();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(parentPausedSeenByChild, (std::vector<bool>{true, true}));
}

TEST_F(NodeTest, AChildAddedToARunningParentEntersAtOnce) {
    Node* parent = Node::create();
    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    RecordingNode* child = makeRecordingNode(&log, "child");
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "early");
    parent->addChild(child);
    EXPECT_EQ(log, (CallLog{"child.onEnter", "child.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(child->isRunning());
    director->getScheduler()->update(0.1f);
    director->getScheduler()->update(0.1f);
    EXPECT_EQ(ticks, 1);
    parent->onExit();
}

TEST_F(NodeTest, ANewSchedulerDropsTheTimersOfTheOldOne) {
    Node* node = Node::create();
    node->onEnter();
    int first = 0, second = 0;
    node->schedule([&](float) { ++first; }, "a");
    Scheduler* other = new Scheduler();
    node->setScheduler(other);
    EXPECT_FALSE(director->getScheduler()->isScheduled("a", node));
    node->schedule([&](float) { ++second; }, "b");
    for (int i = 0; i < 2; ++i) {
        director->getScheduler()->update(0.1f);
        other->update(0.1f);
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    node->onExit();
    node->setScheduler(director->getScheduler());
    other->release();
}

// ---- script events ----

class NodeScriptTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        engine = new testkit::FakeScriptEngine();
        ScriptEngineRegistry::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override {
        ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr);
        NodeTest::TearDown();
    }
    testkit::FakeScriptEngine* engine = nullptr;
};

TEST_F(NodeScriptTest, AHandledEventSkipsTheNativeOperationAndItsChildren) {
    Node* parent = named("parent");
    Node* child = named("child");
    parent->addChild(child);
    engine->claimNodeEvent("parent", kNodeOnEnter);
    parent->onEnter();
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(engine->texts(kNodeEvent), (std::vector<std::string>{"parent:0"}));

    // The script override calls the native operation through its binding, which marks the engine first.
    engine->received.clear();
    engine->setCalledFromScript(true);
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(engine->texts(kNodeEvent), (std::vector<std::string>{"child:0"}));

    engine->received.clear();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(engine->texts(kNodeEvent), (std::vector<std::string>{"parent:1", "child:1", "parent:4", "child:4"}));
}

TEST_F(NodeScriptTest, NodesMadeWithoutAnEngineSendNothing) {
    ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr);
    Node* node = named("quiet");
    engine = new testkit::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setScriptEngine(engine);
    node->onEnter();
    node->onExit();
    EXPECT_TRUE(engine->received.empty());
}

} // namespace
