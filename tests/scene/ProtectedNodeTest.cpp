#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "scene/graph/ProtectedNode.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::callsOf;
using testkit::makeRecordingNode;

namespace {

class ProtectedNodeTest : public testkit::DirectorTest {};

using RecordingProtectedNode = testkit::Recording<ProtectedNode>;

RecordingProtectedNode* makeProtected(CallLog* log, const std::string& name) {
    auto* node = new RecordingProtectedNode(log, name);
    node->autorelease();
    return node;
}

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsNeverSeeProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* background = Node::create();
    background->setTag(5);
    widget->addProtectedChild(background);
    Node* user = Node::create();
    widget->addChild(user, 0, 6);
    EXPECT_EQ(widget->getChildByTag(5), nullptr);
    EXPECT_EQ(widget->getProtectedChildByTag(5), background);
    EXPECT_EQ(widget->getChildrenCount(), 1);
    widget->removeAllChildren();
    EXPECT_EQ(widget->getChildrenCount(), 0);
    EXPECT_EQ(widget->getProtectedChildren().size(), 1);
    EXPECT_EQ(background->getParent(), widget);
    widget->removeProtectedChildByTag(5);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    EXPECT_EQ(background->getParent(), nullptr);
}

struct DrawOrderCase {
    const char* label;
    int ordinaryZ;
    int protectedZ;
    std::vector<std::string> expected;
};

class ProtectedDrawOrderTest : public ProtectedNodeTest, public ::testing::WithParamInterface<DrawOrderCase> {};

TEST_P(ProtectedDrawOrderTest, ProtectedChildrenSitBetweenTheUsersNegativeAndOtherChildren) {
    const DrawOrderCase& c = GetParam();
    RecordingProtectedNode* widget = makeProtected(&log, "widget");
    widget->addChild(makeRecordingNode(&log, "ordinary"), c.ordinaryZ);
    widget->addProtectedChild(makeRecordingNode(&log, "protected"), c.protectedZ);
    widget->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    CallLog draws;
    for (const std::string& entry : log)
        if (entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".draw") == 0) draws.push_back(entry);
    EXPECT_EQ(draws, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ProtectedDrawOrderTest,
    ::testing::Values(DrawOrderCase{"BothPositive", 1, 1, {"widget.draw", "protected.draw", "ordinary.draw"}},
                      DrawOrderCase{"BothNegative", -1, -5, {"ordinary.draw", "protected.draw", "widget.draw"}},
                      DrawOrderCase{"ProtectedBehind", 0, -1, {"protected.draw", "widget.draw", "ordinary.draw"}},
                      DrawOrderCase{"OrdinaryBehind", -1, 0, {"ordinary.draw", "widget.draw", "protected.draw"}}),
    [](const ::testing::TestParamInfo<DrawOrderCase>& info) { return info.param.label; });

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheDisplayedValuesWithoutCascading) {
    Node* root = Node::create();
    root->setCascadeOpacityEnabled(true);
    root->setCascadeColorEnabled(true);
    ProtectedNode* widget = ProtectedNode::create();
    root->addChild(widget);
    Node* part = Node::create();
    Node* user = Node::create();
    widget->addProtectedChild(part);
    widget->addChild(user);
    root->setOpacity(128);
    root->setColor(Rgb8Color(128, 0, 255));
    widget->setOpacity(128);
    EXPECT_EQ(widget->getDisplayedOpacity(), 64);
    EXPECT_EQ(part->getDisplayedOpacity(), 64); // the widget does not cascade, its own parts still follow
    EXPECT_EQ(part->getDisplayedColor(), Rgb8Color(128, 0, 255));
    EXPECT_EQ(user->getDisplayedOpacity(), 255);
    EXPECT_EQ(user->getDisplayedColor(), Rgb8Color::WHITE);

    // Switching cascading off resets ordinary and protected children alike.
    widget->setCascadeOpacityEnabled(true);
    widget->setCascadeColorEnabled(true);
    EXPECT_EQ(user->getDisplayedOpacity(), 64);
    widget->setCascadeOpacityEnabled(false);
    widget->setCascadeColorEnabled(false);
    EXPECT_EQ(part->getDisplayedOpacity(), 255);
    EXPECT_EQ(user->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedColor(), Rgb8Color::WHITE);
}

TEST_F(ProtectedNodeTest, LifeCycleAndCameraMasksReachProtectedChildren) {
    RecordingProtectedNode* widget = makeProtected(&log, "widget");
    widget->addProtectedChild(makeRecordingNode(&log, "part"));
    widget->addChild(makeRecordingNode(&log, "user"));
    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    auto* late = makeRecordingNode(&log, "late");
    widget->addProtectedChild(late); // entered at once, transition finished too
    EXPECT_TRUE(late->isRunning());
    widget->setCameraMask(4);
    EXPECT_EQ(late->getCameraMask(), 4);
    widget->onExitTransitionDidStart();
    widget->onExit();
    widget->cleanup();
    EXPECT_EQ(callsOf(log, "part."), (CallLog{"part.onEnter", "part.onEnterTransitionDidFinish",
                                              "part.onExitTransitionDidStart", "part.onExit", "part.cleanup"}));
    EXPECT_EQ(callsOf(log, "late."), (CallLog{"late.onEnter", "late.onEnterTransitionDidFinish",
                                              "late.onExitTransitionDidStart", "late.onExit", "late.cleanup"}));
    // The user's child goes first, then the protected ones.
    EXPECT_EQ(std::count(log.begin(), log.end(), "user.onEnter"), 1);
    EXPECT_FALSE(widget->isRunning());
}

TEST_F(ProtectedNodeTest, DestroyingAProtectedNodeCleansUpItsProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    part->retain();
    widget->addProtectedChild(part);
    part->schedule([](float) {}, 1.0f, "tick");
    ASSERT_TRUE(part->isScheduled("tick"));
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the widget's last reference
    EXPECT_FALSE(part->isScheduled("tick"));
    EXPECT_EQ(part->getParent(), nullptr);
    part->release();
}

// Each destructor cleans up its protected children's whole subtrees, and the release that follows runs the
// children's destructors, which clean up their own: every node must still be cleaned up once, or releasing a
// deep tree costs its size times its depth.
TEST_F(ProtectedNodeTest, ReleasingADeepTreeCleansUpEachNodeOnce) {
    struct Shape {
        const char* name;
        bool throughPlainChildren; // a protected child holds the next level as a plain child, as scroll views do
    };
    for (const Shape shape : {Shape{"protected children down", false}, Shape{"through plain children", true}}) {
        SCOPED_TRACE(shape.name);
        CallLog log;
        const int depth = 64;
        auto* root = new RecordingProtectedNode(&log, "n0");
        ProtectedNode* parent = root;
        for (int i = 1; i < depth; ++i) {
            auto* node = new RecordingProtectedNode(&log, "n" + std::to_string(i));
            if (shape.throughPlainChildren && i % 2 == 0) {
                parent->addChild(node);
            } else {
                parent->addProtectedChild(node);
            }
            node->release(); // its parent holds it alone
            parent = node;
        }
        root->release();
        for (int i = 0; i < depth; ++i) {
            const std::string name = "n" + std::to_string(i);
            SCOPED_TRACE(name);
            EXPECT_EQ(std::count(log.begin(), log.end(), name + ".destroyed"), 1);
            if (!shape.throughPlainChildren)
                EXPECT_EQ(std::count(log.begin(), log.end(), name + ".cleanup"), i == 0 ? 0 : 1);
            else
                EXPECT_LE(std::count(log.begin(), log.end(), name + ".cleanup"), 1);
        }
    }
}

TEST_F(ProtectedNodeTest, AClaimedEnterSkipsTheProtectedChildrenToo) {
    testkit::ScopedFakeScriptEngine engine;
    ProtectedNode* widget = ProtectedNode::create();
    widget->setName("widget");
    Node* part = Node::create();
    part->setName("part");
    widget->addProtectedChild(part);
    engine->claimNodeEvent("widget", kNodeOnEnter);
    widget->onEnter();
    EXPECT_FALSE(widget->isRunning());
    EXPECT_FALSE(part->isRunning());
    EXPECT_EQ(engine->texts(kNodeEvent), (std::vector<std::string>{"widget:0"}));
}

} // namespace
