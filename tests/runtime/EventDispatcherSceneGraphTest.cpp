#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerMouse.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventMouse.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

using Tags = std::vector<std::string>;

// Scene-graph listeners ordered by their nodes in the director's running scene, through the director's
// own dispatcher, which every node holds: their pause, resume, z-order changes and destruction reach it.
class EventDispatcherSceneGraphTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        dispatcher = director->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        // Installing the view turned it on.
        ASSERT_TRUE(dispatcher->isEnabled());
        scene = Scene::create();
    }

    void runScene() {
        director->runWithScene(scene);
        director->mainLoop(0.0f);
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    Node* child(Node* parent, const std::string& name, int localZ = 0, float globalZ = 0.0f) {
        Node* node = Node::create();
        node->setName(name);
        node->setGlobalZOrder(globalZ);
        parent->addChild(node, localZ);
        return node;
    }

    EventListenerKeyboard* keyOn(Node* node, const std::string& tag = "") {
        auto* listener = EventListenerKeyboard::create();
        const std::string name = tag.empty() ? node->getName() : tag;
        listener->onKeyPressed = [this, name](int32_t, Event* e) {
            log.push_back(name);
            EXPECT_NE(e->getCurrentTarget(), nullptr);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    EventListenerKeyboard* keyFixed(const std::string& tag, int priority) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this, tag](int32_t, Event*) { log.push_back(tag); };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    void pressKey() {
        EventKeyboard event(1, true);
        dispatcher->dispatchEvent(&event);
    }

    Tags takeLog() {
        Tags out;
        out.swap(log);
        return out;
    }

    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
};

TEST_F(EventDispatcherSceneGraphTest, NegativeFixedThenTopmostNodeFirstThenPositiveFixed) {
    runScene();
    Node* b = child(scene, "B");
    Node* a = child(scene, "A"); // added later at the same z-order: drawn on top of B
    keyFixed("+10", 10);
    keyOn(b);
    keyFixed("-1", -1);
    keyOn(a);
    keyFixed("-10", -10);
    keyFixed("+1", 1);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"-10", "-1", "A", "B", "+1", "+10"}));

    // The boundary holds with one negative and one positive priority around the scene graph.
    dispatcher->removeAllEventListeners();
    keyFixed("-5", -5);
    keyOn(a);
    keyFixed("10", 10);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"-5", "A", "10"}));
}

TEST_F(EventDispatcherSceneGraphTest, StopAtANegativePriorityKeepsTheSceneGraphFromHearing) {
    runScene();
    keyOn(child(scene, "A"));
    auto* stopper = EventListenerKeyboard::create();
    stopper->onKeyPressed = [this](int32_t, Event* e) {
        log.push_back("stopper");
        e->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    keyFixed("+1", 1);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"stopper"}));
}

TEST_F(EventDispatcherSceneGraphTest, NodesRankByGlobalZThenDrawingOrder) {
    runScene();
    struct Case {
        const char* name;
        std::function<void(Node*)> build;
        Tags order;
    };
    const std::vector<Case> cases = {
        {"later sibling on top",
         [this](Node* root) {
             keyOn(child(root, "first"));
             keyOn(child(root, "second"));
         },
         {"second", "first"}},
        {"higher local z on top whatever the order of adding",
         [this](Node* root) {
             keyOn(child(root, "high", 5));
             keyOn(child(root, "low", 0));
         },
         {"high", "low"}},
        {"global z 1 outranks every global z 0",
         [this](Node* root) {
             Node* deep = child(child(root, "branch", -3), "deep", 0, 1.0f);
             keyOn(deep);
             keyOn(child(root, "top", 9));
         },
         {"deep", "top"}},
        {"children behind and in front of their parent",
         [this](Node* root) {
             Node* parent = child(root, "parent");
             keyOn(child(parent, "front", 0));
             keyOn(child(parent, "behind", -1));
             keyOn(parent);
         },
         {"front", "parent", "behind"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = child(scene, "root");
        c.build(root);
        pressKey();
        EXPECT_EQ(takeLog(), c.order);
        dispatcher->removeEventListenersForTarget(root, true);
        root->removeFromParent();
        pressKey();
        EXPECT_TRUE(takeLog().empty());
    }
}

TEST_F(EventDispatcherSceneGraphTest, ZOrderChangesReSortAtTheNextDispatch) {
    runScene();
    Node* a = child(scene, "a");
    Node* b = child(scene, "b");
    Node* bChild = child(b, "b.child");
    keyOn(a);
    keyOn(b);
    keyOn(bChild);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b.child", "b", "a"}));

    a->setLocalZOrder(4);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"a", "b.child", "b"}));

    // Global z-order first: b alone at 2 outranks its own child, left at 0.
    b->setGlobalZOrder(2.0f);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b", "a", "b.child"}));

    // At the same global z-order a child behind its parent ranks below it.
    bChild->setLocalZOrder(-1);
    bChild->setGlobalZOrder(2.0f);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b", "b.child", "a"}));
    b->setGlobalZOrder(0.0f);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b.child", "a", "b"}));
}

// Every node that enters marks its subtree after its children marked theirs: the walks of the marked subtrees
// must still enter each node once, or entering a deep tree costs its size times its depth.
TEST_F(EventDispatcherSceneGraphTest, EnteringATreeWalksEachOfItsNodesOnce) {
    struct Shape {
        int depth;
        int fanOut;
    };
    runScene();
    for (const Shape shape : {Shape{256, 1}, Shape{6, 4}, Shape{1, 300}}) {
        SCOPED_TRACE("depth " + std::to_string(shape.depth) + ", fan-out " + std::to_string(shape.fanOut));
        Node* root = Node::create();
        root->setName("root");
        keyOn(root);
        size_t nodes = 1;
        Tags expected{"root"}; // drawing order: a node before its children, siblings in order of arrival
        std::function<void(Node*, const std::string&, int)> grow = [&](Node* parent, const std::string& name,
                                                                       int level) {
            if (level == shape.depth) return;
            for (int i = 0; i < shape.fanOut; ++i) {
                Node* node = child(parent, name + "." + std::to_string(i));
                ++nodes;
                keyOn(node);
                expected.push_back(node->getName());
                grow(node, node->getName(), level + 1);
            }
        };
        grow(root, "root", 0);
        pressKey(); // outside the scene: paused, and nothing marked is left
        EXPECT_TRUE(takeLog().empty());

        const size_t before = dispatcher->getDirtyNodeVisits();
        scene->addChild(root);
        pressKey();
        EXPECT_LE(dispatcher->getDirtyNodeVisits() - before, nodes);
        // The topmost node hears first: the entered tree was ranked.
        EXPECT_EQ(takeLog(), Tags(expected.rbegin(), expected.rend()));
        scene->removeChild(root);
    }
}

// A mark on a node reaches listeners deep below it, also when the subtree changed after the mark.
TEST_F(EventDispatcherSceneGraphTest, AMarkedNodeReSortsTheListenersDeepBelowIt) {
    runScene();
    Node* a = child(scene, "a");
    Node* b = child(scene, "b");
    Node* deepA = child(child(child(a, "a1"), "a2"), "a3");
    Node* deepB = child(child(b, "b1"), "b2");
    keyOn(deepA);
    keyOn(deepB);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b2", "a3"}));

    a->setLocalZOrder(1);
    Node* late = child(deepA, "a4"); // entered after the mark, within the marked subtree
    keyOn(late);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"a4", "a3", "b2"}));

    // Marks on a node and on one of its descendants: the descendant's subtree is walked once.
    const size_t before = dispatcher->getDirtyNodeVisits();
    deepB->setGlobalZOrder(0.0f); // unchanged: no mark
    b->setLocalZOrder(2);
    deepB->setLocalZOrder(3);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b2", "a4", "a3"}));
    EXPECT_EQ(dispatcher->getDirtyNodeVisits() - before, 3u); // b, b1, b2
}

TEST_F(EventDispatcherSceneGraphTest, ListenerOfANodeOutsideTheSceneWaitsPausedUntilTheNodeEnters) {
    runScene();
    Node* node = Node::create();
    node->setName("late");
    auto* listener = keyOn(node);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_TRUE(listener->isPaused());
    EXPECT_EQ(listener->getAssociatedNode(), node);
    pressKey();
    EXPECT_TRUE(takeLog().empty());

    scene->addChild(node);
    EXPECT_FALSE(listener->isPaused());
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"late"}));

    node->pause();
    EXPECT_TRUE(listener->isPaused());
    pressKey();
    EXPECT_TRUE(takeLog().empty());
    node->resume();
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"late"}));
}

TEST_F(EventDispatcherSceneGraphTest, RegisteringOnARunningNodeResumesAllOfItsListeners) {
    runScene();
    Node* node = child(scene, "n");
    auto* first = keyOn(node, "first");
    dispatcher->pauseEventListenersForTarget(node);
    EXPECT_TRUE(first->isPaused());
    auto* second = keyOn(node, "second");
    EXPECT_FALSE(first->isPaused());
    EXPECT_FALSE(second->isPaused());
    pressKey();
    EXPECT_EQ(takeLog().size(), 2u);
}

TEST_F(EventDispatcherSceneGraphTest, RecursivePauseResumeAndRemovalReachTheSubtree) {
    runScene();
    Node* parent = child(scene, "parent");
    Node* kid = child(parent, "kid");
    Node* grandkid = child(kid, "grandkid");
    Node* other = child(scene, "other");
    for (Node* n : {parent, kid, grandkid, other}) keyOn(n);

    dispatcher->pauseEventListenersForTarget(parent, true);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"other"}));

    dispatcher->resumeEventListenersForTarget(kid, true);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"other", "grandkid", "kid"}));

    dispatcher->resumeEventListenersForTarget(parent, false);
    dispatcher->removeEventListenersForTarget(kid, false);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"other", "grandkid", "parent"}));

    dispatcher->removeEventListenersForTarget(parent, true);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"other"}));
}

TEST_F(EventDispatcherSceneGraphTest, SetPriorityLeavesSceneGraphListenersAlone) {
    runScene();
    auto* listener = keyOn(child(scene, "n"));
    dispatcher->setPriority(listener, 5);
    EXPECT_EQ(listener->getFixedPriority(), 0);
    keyFixed("-1", -1);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"-1", "n"}));
}

TEST_F(EventDispatcherSceneGraphTest, DestroyingANodeRemovesItsListenersEvenThoseWaitingToBeAdded) {
    runScene();
    Node* doomed = Node::create();
    doomed->setName("doomed");
    scene->addChild(doomed);
    auto* early = keyOn(doomed, "early");
    early->retain();

    EventListenerKeyboard* pending = nullptr;
    keyFixed("killer", -1);
    auto* destroyer = EventListenerKeyboard::create();
    destroyer->onKeyPressed = [&](int32_t, Event*) {
        if (pending) return;
        pending = EventListenerKeyboard::create();
        pending->onKeyPressed = [this](int32_t, Event*) { log.push_back("pending"); };
        pending->retain();
        dispatcher->addEventListenerWithSceneGraphPriority(pending, doomed);
        doomed->removeFromParent(); // the node dies here, in the middle of the dispatch
        doomed = nullptr;
    };
    dispatcher->addEventListenerWithFixedPriority(destroyer, -2);
    // From here the scene holds the node's only reference.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(doomed->getReferenceCount(), 1u);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"killer"}));

    EXPECT_FALSE(early->isRegistered());
    EXPECT_EQ(early->getAssociatedNode(), nullptr);
    EXPECT_FALSE(pending->isRegistered());
    EXPECT_EQ(pending->getAssociatedNode(), nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Only the test's own references are left.
    EXPECT_EQ(early->getReferenceCount(), 1u);
    EXPECT_EQ(pending->getReferenceCount(), 1u);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"killer"}));
    early->release();
    pending->release();
}

TEST_F(EventDispatcherSceneGraphTest, WithoutARunningSceneOnlyPlainTraversalsReachTheSceneGraph) {
    // Nodes of a scene that does not run yet; their listeners are resumed by hand.
    Node* a = child(scene, "a");
    Node* b = child(scene, "b"); // on top once the scene runs
    keyOn(a);
    keyOn(b);
    dispatcher->resumeEventListenersForTarget(scene, true);

    int mouseHeard = 0;
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](EventMouse*) { ++mouseHeard; };
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, a);
    auto* fixedMouse = EventListenerMouse::create();
    fixedMouse->onMouseDown = [&](EventMouse*) { mouseHeard += 100; };
    dispatcher->addEventListenerWithFixedPriority(fixedMouse, 1);
    dispatcher->resumeEventListenersForTarget(a);

    // No scene to rank against: registration order stands.
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"a", "b"}));
    EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&down);
    EXPECT_EQ(mouseHeard, 100);

    // The sort waited for a scene.
    runScene();
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"b", "a"}));
    dispatcher->dispatchEvent(&down);
    EXPECT_EQ(mouseHeard, 201);
}

TEST_F(EventDispatcherSceneGraphTest, ListenerMovedFromFixedToSceneGraphWithinOneDispatchKeepsItsNewPlace) {
    runScene();
    Node* node = child(scene, "node");
    auto* moving = keyFixed("moving", 3);
    moving->retain();
    bool moved = false;
    dispatcher->addCustomEventListener("move", [&](EventCustom*) {
        if (moved) return;
        moved = true;
        dispatcher->removeEventListener(moving);
        dispatcher->addEventListenerWithSceneGraphPriority(moving, node);
    });
    keyFixed("-1", -1);
    keyFixed("+1", 1);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    dispatcher->dispatchCustomEvent("move");
    EXPECT_TRUE(moving->isRegistered());
    EXPECT_EQ(moving->getAssociatedNode(), node);
    EXPECT_EQ(moving->getReferenceCount(), 2u);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"-1", "moving", "+1"}));
    moving->release();
}

// ---------------------------------------------------------------------------------------------------------
// Camera traversal: mouse and touch events pass each visible camera, deepest first.

class CameraTraversalTest : public EventDispatcherSceneGraphTest {
protected:
    void SetUp() override {
        EventDispatcherSceneGraphTest::SetUp();
        userCamera = Camera::create();
        userCamera->setName("user");
        userCamera->setCameraFlag(CameraFlag::USER1);
        userCamera->setDepth(1);
        scene->addChild(userCamera);
        scene->getDefaultCamera()->setName("default");
        runScene();
    }

    EventListenerMouse* mouseOn(Node* node, std::function<void()> then = {}) {
        auto* listener = EventListenerMouse::create();
        listener->onMouseDown = [this, node, then](EventMouse* e) {
            Camera* visiting = Camera::getVisitingCamera();
            log.push_back(node->getName() + "@" + (visiting ? visiting->getName() : "none"));
            EXPECT_EQ(e->getCurrentTarget(), node);
            if (then) then();
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    void click() {
        EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
        dispatcher->dispatchEvent(&down);
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    }

    Camera* userCamera = nullptr;
};

TEST_F(CameraTraversalTest, ListenersHearThroughEveryVisibleCameraThatSeesTheirNode) {
    Node* defaultOnly = child(scene, "defaultOnly");
    Node* both = child(scene, "both");
    Node* unseen = child(scene, "unseen");
    defaultOnly->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT));
    both->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                        static_cast<unsigned short>(CameraFlag::USER1));
    unseen->setCameraMask(static_cast<unsigned short>(CameraFlag::USER4));
    for (Node* n : {defaultOnly, both, unseen}) mouseOn(n);

    click();
    EXPECT_EQ(takeLog(), (Tags{"both@user", "both@default", "defaultOnly@default"}));

    userCamera->setVisible(false);
    click();
    EXPECT_EQ(takeLog(), (Tags{"both@default", "defaultOnly@default"}));
}

TEST_F(CameraTraversalTest, SnapshotKeepsListenersPausedMidTraversalButSkipsRemovedOnes) {
    Node* low = child(scene, "low");
    Node* gone = child(scene, "gone");
    Node* top = child(scene, "top");
    EventListenerMouse* goneListener = mouseOn(gone);
    mouseOn(low);
    mouseOn(top, [&] {
        dispatcher->pauseEventListenersForTarget(low);
        dispatcher->removeEventListener(goneListener);
    });

    click();
    // Paused after the snapshot: still called; removed: passed over.
    EXPECT_EQ(takeLog(), (Tags{"top@default", "low@default"}));
    click();
    EXPECT_EQ(takeLog(), (Tags{"top@default"}));

    // A plain traversal tests eligibility at each turn instead.
    dispatcher->resumeEventListenersForTarget(low);
    keyOn(low);
    keyOn(top);
    auto* pauser = EventListenerKeyboard::create();
    pauser->onKeyPressed = [&](int32_t, Event*) { dispatcher->pauseEventListenersForTarget(low); };
    dispatcher->addEventListenerWithFixedPriority(pauser, -1);
    pressKey();
    EXPECT_EQ(takeLog(), (Tags{"top"}));
}

TEST_F(CameraTraversalTest, TopmostOneByOneListenerSwallowsAndAllAtOnceGetsTheRest) {
    Node* below = child(scene, "below");
    Node* above = child(scene, "above");

    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    swallower->onTouchBegan = [&](Touch* t, Event* e) {
        log.push_back("above:" + std::to_string(t->getID()));
        EXPECT_EQ(e->getCurrentTarget(), above);
        EXPECT_EQ(Camera::getVisitingCamera(), scene->getDefaultCamera());
        return t->getID() == 0;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(swallower, above);

    auto* under = EventListenerTouchOneByOne::create();
    under->onTouchBegan = [&](Touch* t, Event*) {
        log.push_back("below:" + std::to_string(t->getID()));
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(under, below);

    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        std::string ids;
        for (Touch* t : ts) ids += std::to_string(t->getID());
        log.push_back("all:" + ids);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(all, below);

    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&t0, &t1});
    dispatcher->dispatchEvent(&began);
    EXPECT_EQ(takeLog(), (Tags{"above:0", "above:1", "below:1", "all:1"}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(began.getCurrentTarget(), below);
}

} // namespace
