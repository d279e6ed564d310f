#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "scene/graph/Node.h"
#include "scene/graph/__NodeRGBA.h"

using namespace talvik2d;

namespace {

class NodeColorTest : public testkit::DirectorTest {};

// parent -> child -> grandchild; the grandchild keeps its real values (255, white).
struct CascadeCase {
    const char* label;
    bool parentCascades;
    bool childCascades;
    bool parentFirst; // which of the two is given its value first
    int childOpacity;
    int grandchildOpacity;
    Rgb8Color childColor;
    Rgb8Color grandchildColor;
};

// Parent colour (128, 255, 0) over child colour (128, 128, 255): 128 x 128 / 255 = 64.25 gives 64.
constexpr Rgb8Color kParentColour(128, 255, 0);
constexpr Rgb8Color kChildColour(128, 128, 255);
constexpr Rgb8Color kMixedColour(64, 128, 0);

void makeChain(Node** parent, Node** child, Node** grandchild) {
    *parent = Node::create();
    *child = Node::create();
    *grandchild = Node::create();
    (*parent)->addChild(*child);
    (*child)->addChild(*grandchild);
}

class OpacityCascadeTest : public NodeColorTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(OpacityCascadeTest, DisplayedOpacityIsTheTruncatedProductAlongCascadingParents) {
    const CascadeCase& c = GetParam();
    Node *parent, *child, *grandchild;
    makeChain(&parent, &child, &grandchild);
    parent->setCascadeOpacityEnabled(c.parentCascades);
    child->setCascadeOpacityEnabled(c.childCascades);
    if (c.parentFirst) {
        parent->setOpacity(128);
        child->setOpacity(128);
    } else {
        child->setOpacity(128);
        parent->setOpacity(128);
    }
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), c.grandchildOpacity);
}

TEST_P(OpacityCascadeTest, DisplayedColorIsTheTruncatedProductAlongCascadingParents) {
    const CascadeCase& c = GetParam();
    Node *parent, *child, *grandchild;
    makeChain(&parent, &child, &grandchild);
    parent->setCascadeColorEnabled(c.parentCascades);
    child->setCascadeColorEnabled(c.childCascades);
    if (c.parentFirst) {
        parent->setColor(kParentColour);
        child->setColor(kChildColour);
    } else {
        child->setColor(kChildColour);
        parent->setColor(kParentColour);
    }
    EXPECT_EQ(child->getColor(), kChildColour);
    EXPECT_EQ(child->getDisplayedColor(), c.childColor);
    EXPECT_EQ(grandchild->getDisplayedColor(), c.grandchildColor);
}

INSTANTIATE_TEST_SUITE_P(
    Cascades, OpacityCascadeTest,
    ::testing::Values(CascadeCase{"BothOnParentFirst", true, true, true, 64, 64, kMixedColour, kMixedColour},
                      CascadeCase{"BothOnChildFirst", true, true, false, 64, 64, kMixedColour, kMixedColour},
                      CascadeCase{"ParentOnly", true, false, true, 64, 255, kMixedColour, Rgb8Color::WHITE},
                      CascadeCase{"ChildOnly", false, true, true, 128, 128, kChildColour, kChildColour},
                      CascadeCase{"Neither", false, false, false, 128, 255, kChildColour, Rgb8Color::WHITE}),
    [](const ::testing::TestParamInfo<CascadeCase>& info) { return info.param.label; });

TEST_F(NodeColorTest, AChildAddedUnderACascadingParentTakesItsDisplayedValuesAtOnce) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(100);
    parent->setColor(Rgb8Color(200, 100, 50));
    Node* child = Node::create();
    child->setOpacity(51);
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 20); // 51 x 100 / 255
    EXPECT_EQ(child->getDisplayedColor(), Rgb8Color(200, 100, 50));
}

TEST_F(NodeColorTest, TurningCascadeOffResetsOpacityOfNodeAndChildrenButColourOfChildrenOnly) {
    Node* root = Node::create();
    Node* node = Node::create();
    Node* child = Node::create();
    root->addChild(node);
    node->addChild(child);
    root->setCascadeOpacityEnabled(true);
    root->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    root->setOpacity(128);
    root->setColor(Rgb8Color(128, 128, 128));
    node->setOpacity(200);
    child->setOpacity(100);
    ASSERT_EQ(node->getDisplayedOpacity(), 100); // 200 x 128 / 255
    ASSERT_EQ(child->getDisplayedOpacity(), 39); // 100 x 100 / 255
    ASSERT_EQ(child->getDisplayedColor(), Rgb8Color(128, 128, 128));

    // Off on the middle node: its displayed opacity is its real one, its child's its own real one.
    node->setCascadeOpacityEnabled(false);
    EXPECT_EQ(node->getDisplayedOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);

    node->setCascadeColorEnabled(false);
    EXPECT_EQ(node->getDisplayedColor(), Rgb8Color(128, 128, 128)); // left as it was
    EXPECT_EQ(child->getDisplayedColor(), Rgb8Color::WHITE);
}

// Counts the hook drawing nodes use to refresh their vertex colours.
class ColourWatcher : public Node {
public:
    static ColourWatcher* create() {
        auto* node = new ColourWatcher();
        node->autorelease();
        return node;
    }
    void updateColor() override { ++updates; }
    int updates = 0;
};

TEST_F(NodeColorTest, EveryChangeOfTheDisplayedValuesCallsUpdateColor) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    ColourWatcher* watcher = ColourWatcher::create();
    parent->addChild(watcher); // cascading reaches it at once
    const int afterAdd = watcher->updates;
    EXPECT_GE(afterAdd, 1);
    watcher->setColor(Rgb8Color(1, 2, 3));
    watcher->setOpacity(9);
    parent->setOpacity(10);
    EXPECT_EQ(watcher->updates, afterAdd + 3);
    EXPECT_FALSE(watcher->isOpacityModifyRGB());
    watcher->setOpacityModifyRGB(true); // nothing in a plain node
    EXPECT_FALSE(watcher->isOpacityModifyRGB());
}

TEST_F(NodeColorTest, AddingAChildTintsOnlyThatChild) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(128);
    parent->setColor(Rgb8Color(200, 100, 50));
    std::vector<ColourWatcher*> children;
    for (int i = 0; i < 50; ++i) {
        ColourWatcher* child = ColourWatcher::create();
        child->setOpacity(255);
        const int before = child->updates;
        parent->addChild(child);
        // One refresh for its colour and one for its opacity.
        EXPECT_EQ(child->updates, before + 2) << i;
        EXPECT_EQ(child->getDisplayedOpacity(), 128);
        EXPECT_EQ(child->getDisplayedColor(), Rgb8Color(200, 100, 50));
        children.push_back(child);
    }
    const int settled = children.front()->updates;
    parent->addChild(ColourWatcher::create());
    EXPECT_EQ(children.front()->updates, settled) << "a sibling is not tinted again";
    // The parent's own values are still cascaded to every child when they change.
    parent->setOpacity(255);
    for (ColourWatcher* child : children) EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

// Removes itself from its parent when it enters the scene.
class LeavesOnEnter : public Node {
public:
    static LeavesOnEnter* create() {
        auto* node = new LeavesOnEnter();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        removeFromParent();
    }
};

TEST_F(NodeColorTest, AChildThatLeavesInItsEnterIsNotTinted) {
    talvik2d::Scene* scene = talvik2d::Scene::create();
    scene->setCascadeColorEnabled(true);
    scene->setColor(Rgb8Color(10, 20, 30));
    scene->onEnter();
    LeavesOnEnter* kept = LeavesOnEnter::create();
    scene->addChild(kept);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getDisplayedColor(), Rgb8Color::WHITE) << "it left before it could take the tint";
    scene->onExit();
}

TEST_F(NodeColorTest, TheOldColourInterfaceIsTheNodesOwn) {
    __NodeRGBA* node = __NodeRGBA::create();
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    parent->addChild(node);
    __RGBAProtocol* colour = node;
    colour->setOpacity(128);
    EXPECT_EQ(colour->getDisplayedOpacity(), 64);
    colour->setColor(Rgb8Color(1, 2, 3));
    EXPECT_EQ(node->getColor(), Rgb8Color(1, 2, 3));
    colour->setOpacityModifyRGB(true);
    EXPECT_FALSE(colour->isOpacityModifyRGB());
}

} // namespace
