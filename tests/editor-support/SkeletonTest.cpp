// Bones and skeletons: racks, the split of children into bones and skins, the skeleton's bone map through
// additions, removals and renames (hostile ones included), skin groups, draw order across parents, one
// batched command for all racks, bounds, and a read-back frame of skins against the same sprites by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/timeline/BoneNode.h"
#include "editor-support/scene-editor/timeline/SkeletonNode.h"
#include "kit/GLRecorder.h"
#include "renderer/Renderer.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;
using namespace talvik2d::timeline;

namespace {

class SkeletonTest : public editortest::EditorTest {
protected:
    static BoneNode* bone(const std::string& name, int z = 0) {
        BoneNode* b = BoneNode::create();
        b->setName(name);
        b->setLocalZOrder(z);
        return b;
    }
    static Sprite* skin(const std::string& name) {
        Sprite* s = Sprite::create("face.png");
        s->setName(name);
        return s;
    }
    static std::vector<std::string> names(const Vector<BoneNode*>& bones) {
        std::vector<std::string> out;
        for (BoneNode* b : bones) out.push_back(b->getName());
        return out;
    }
};

TEST_F(SkeletonTest, RacksOfBonesAndOfTheSkeleton) {
    BoneNode* b = BoneNode::create();
    EXPECT_FALSE(b->isDebugDrawEnabled());
    EXPECT_EQ(b->getDebugDrawLength(), 50.0f);
    EXPECT_EQ(b->getDebugDrawWidth(), 20.0f);
    const RgbaFloatColor white(1, 1, 1, 1);
    EXPECT_EQ(b->getDebugDrawColor(), white);
    auto expectRack = [](BoneNode* node, std::vector<Vec2> expected) {
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(node->getRackVertices()[i], expected[i]) << i;
    };
    expectRack(b, {{5, -10}, {0, 0}, {5, 10}, {50, 0}});
    b->setContentSize(Size(10, 20));
    b->setAnchorPoint(Vec2(0.5f, 0.5f));
    expectRack(b, {{10, 0}, {5, 10}, {10, 20}, {55, 10}});
    b->setDebugDrawLength(12.9f);
    EXPECT_EQ(b->getDebugDrawLength(), 12.0f);
    b->setDebugDrawWidth(-3.7f);
    EXPECT_EQ(b->getDebugDrawWidth(), -3.0f);
    EXPECT_EQ(BoneNode::create(30)->getDebugDrawLength(), 30.0f);

    SkeletonNode* skeleton = SkeletonNode::create();
    EXPECT_EQ(skeleton->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(skeleton->getDebugDrawLength(), 20.0f);
    const std::vector<Vec2> cross{{0, -10}, {2.5f, 0}, {-2.5f, 0}, {0, 10}, {0, -2.5f}, {-10, 0}, {10, 0}, {0, 2.5f}};
    EXPECT_EQ(skeleton->getCrossVertices(), cross);
}

TEST_F(SkeletonTest, ChildrenSplitIntoBonesAndSkins) {
    BoneNode* b = bone("b");
    Sprite* face = skin("face");
    BoneNode* child = bone("child");
    SkeletonNode* inner = SkeletonNode::create();
    b->addChild(face);
    b->addChild(child);
    b->addChild(inner);
    EXPECT_EQ(b->getSkins().size(), 1);
    EXPECT_EQ(b->getChildBones().size(), 2);
    b->removeChild(face);
    EXPECT_TRUE(b->getSkins().empty());
    b->removeChild(Node::create()); // not a child: nothing
    b->removeAllChildren();
    EXPECT_TRUE(b->getChildBones().empty());

    // addSkin and displaySkin, null refused.
    Sprite* first = skin("first");
    Sprite* second = skin("second");
    Sprite* third = skin("third");
    b->addSkin(first, true);
    b->addSkin(second, false);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    b->addSkin(third, true, true);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(third->isVisible());
    b->addSkin(nullptr, true, true);
    EXPECT_EQ(b->getSkins().size(), 3);
    b->displaySkin("second", false);
    EXPECT_EQ(b->getVisibleSkins().size(), 2);
    b->displaySkin("nobody", true);
    EXPECT_TRUE(b->getVisibleSkins().empty());
    b->displaySkin(first, true);
    ASSERT_EQ(b->getVisibleSkins().size(), 1);
    EXPECT_EQ(b->getVisibleSkins().at(0), first);

    // Skins take the bone's blend function when added and when it changes.
    EXPECT_EQ(first->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    b->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(third->getBlendFunc(), BlendFunc::ADDITIVE);
    third->setBlendFunc(BlendFunc::DISABLE);
    b->setBlendFunc(BlendFunc::ADDITIVE); // unchanged: the skins are left alone
    EXPECT_EQ(third->getBlendFunc(), BlendFunc::DISABLE);

    // Colour cascades to the skins with the bone's own colour, never to child bones.
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->addChild(b);
    b->setCascadeColorEnabled(true);
    BoneNode* sub = bone("sub");
    b->addChild(sub);
    b->setColor(Rgb8Color(10, 20, 30));
    parent->setColor(Rgb8Color(200, 200, 200));
    EXPECT_EQ(first->getDisplayedColor(), Rgb8Color(10, 20, 30));
    EXPECT_EQ(sub->getDisplayedColor(), Rgb8Color(255, 255, 255));
}

// A child the node refuses (itself, a node it lies under, another's child) is listed neither as a bone nor as
// a skin: listed, it would make the bone walks loop or reach a node that is not there.
TEST_F(SkeletonTest, RefusedChildrenAreNeitherBonesNorSkins) {
    BoneNode* root = bone("root");
    BoneNode* arm = bone("arm");
    root->addChild(arm);
    Node* elsewhere = Node::create();
    Sprite* held = skin("held");
    elsewhere->addChild(held);
    struct ChildCase {
        const char* what;
        BoneNode* parent;
        Node* child;
    };
    const ChildCase cases[] = {
        {"itself", arm, arm},
        {"its parent bone", arm, root},
        {"another node's skin", arm, held},
    };
    for (const ChildCase& row : cases) {
        SCOPED_TRACE(row.what);
        row.parent->addChild(row.child);
        EXPECT_FALSE(row.parent->getChildBones().contains(dynamic_cast<BoneNode*>(row.child)));
        EXPECT_FALSE(row.parent->getSkins().contains(row.child));
    }
    EXPECT_EQ(names(root->getAllSubBones()), (std::vector<std::string>{"arm"}));
}

TEST_F(SkeletonTest, TheBoneMapThroughAdditionsRemovalsAndRenames) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* arm = bone("arm");
    BoneNode* hand = bone("hand");
    BoneNode* twin = bone("arm"); // the name is taken
    arm->addChild(hand);
    skeleton->addChild(arm);
    hand->addChild(twin);
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("hand"), hand);
    EXPECT_EQ(twin->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 2u);

    // Removing or renaming the second bone of a name leaves the first one's entry alone.
    twin->setName("arm-renamed");
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("arm-renamed"), nullptr);
    twin->setName("arm");
    hand->removeChild(twin);
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(twin->getRootSkeletonNode(), nullptr);

    // Renames move the bone's own entry to a free name; a taken name changes nothing.
    hand->setName("palm");
    EXPECT_EQ(skeleton->getBoneNode("palm"), hand);
    EXPECT_EQ(skeleton->getBoneNode("hand"), nullptr);
    hand->setName("arm");
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("palm"), hand);

    // A nested skeleton is a bone of the outer one, its bones stay its own.
    SkeletonNode* inner = SkeletonNode::create();
    inner->setName("inner");
    BoneNode* finger = bone("finger");
    inner->addChild(finger);
    arm->addChild(inner);
    EXPECT_EQ(skeleton->getBoneNode("finger"), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("inner"), nullptr);
    EXPECT_EQ(finger->getRootSkeletonNode(), inner);
    EXPECT_EQ(inner->getBoneNode("finger"), finger);

    // Removing a subtree takes all its bones out of the map.
    skeleton->removeChild(arm);
    EXPECT_TRUE(skeleton->getAllSubBonesMap().empty());
    EXPECT_EQ(arm->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(hand->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(finger->getRootSkeletonNode(), inner);
    // Added again, the hand (named "arm" now) finds its name taken by the arm and joins without an entry.
    skeleton->addChild(arm);
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("palm"), nullptr);
    EXPECT_EQ(hand->getRootSkeletonNode(), skeleton);
    arm->removeAllChildren();
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(hand->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(finger->getRootSkeletonNode(), inner);
}

TEST_F(SkeletonTest, BonesOutliveTheirSkeletonWithoutPointingAtIt) {
    BoneNode* first = bone("same");
    BoneNode* second = bone("same");
    first->retain();
    second->retain();
    {
        SkeletonNode* skeleton = SkeletonNode::create();
        skeleton->addChild(first);
        first->addChild(second); // kept out of the map
        EXPECT_EQ(second->getRootSkeletonNode(), skeleton);
        first->removeFromParentAndCleanup(false);
        skeleton->addChild(first);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // The skeleton is gone: with the pool cleared nothing holds it.
    EXPECT_EQ(first->getRootSkeletonNode(), nullptr);
    EXPECT_EQ(second->getRootSkeletonNode(), nullptr);
    first->setName("renamed");
    second->setVisible(false);
    second->setLocalZOrder(3);
    first->removeChild(second);
    first->release();
    second->release();
}

TEST_F(SkeletonTest, SkinGroupsAndDrawOrderAcrossParents) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* left = bone("left");
    BoneNode* right = bone("right");
    BoneNode* a = bone("a", 0);
    BoneNode* b = bone("b", -1);
    BoneNode* c = bone("c", 2);
    skeleton->addChild(left);
    skeleton->addChild(right);
    left->addChild(a);
    right->addChild(b);
    b->addChild(c);
    for (BoneNode* each : {a, b}) {
        each->addSkin(skin("happy"), true);
        each->addSkin(skin("sad"), false);
    }
    skeleton->addSkinGroup("mood", {{"a", "sad"}, {"ghost", "sad"}, {"b", "none"}});
    skeleton->addSkinGroup("mood", {{"a", "happy"}});
    skeleton->changeSkins("mood");
    skeleton->changeSkins("no group");
    EXPECT_EQ(a->getVisibleSkins().at(0)->getName(), "sad");
    EXPECT_TRUE(b->getVisibleSkins().empty());

    Scene* scene = Scene::create();
    scene->addChild(skeleton);
    drawFrame(scene);
    EXPECT_EQ(names(skeleton->getDrawBones()), (std::vector<std::string>{"b", "left", "right", "a", "c"}));
    b->setVisible(false); // its whole subtree leaves the draw list
    drawFrame();
    EXPECT_EQ(names(skeleton->getDrawBones()), (std::vector<std::string>{"left", "right", "a"}));
    b->setVisible(true);
    a->setLocalZOrder(5);
    drawFrame();
    EXPECT_EQ(names(skeleton->getDrawBones()), (std::vector<std::string>{"b", "left", "right", "c", "a"}));
}

TEST_F(SkeletonTest, AllRacksGoInOneBatchedCommand) {
    testkit::RgbaImage frame;
    auto frameWith = [&](int bones) {
        SkeletonNode* skeleton = SkeletonNode::create();
        skeleton->setDebugDrawEnabled(true);
        skeleton->setDebugDrawColor(RgbaFloatColor(0, 1, 0, 1));
        skeleton->setPosition(48, 48);
        BoneNode* parent = skeleton;
        for (int i = 0; i < bones; ++i) {
            BoneNode* b = BoneNode::create(30);
            b->setDebugDrawColor(RgbaFloatColor(1, 0, 0, 1));
            b->setRotation(i * 20.0f);
            parent->addChild(b);
            if (i % 2) parent = b;
        }
        Scene* fresh = Scene::create();
        fresh->addChild(skeleton);
        testkit::GLRecorder recorder;
        drawFrame(fresh);
        std::vector<std::vector<double>> fans;
        for (const auto& call : recorder.callsTo("glDrawArrays")) fans.push_back(call.args);
        EXPECT_EQ(skeleton->getBatchedVertexCount(), 4 * bones);
        if (bones == 1) frame = readFrame();
        return fans;
    };
    const auto one = frameWith(1);
    const auto many = frameWith(7);
    // The skeleton's cross (two strips of 4), then one fan of 4 per bone, all from two commands.
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(many.size(), 9u);
    EXPECT_EQ(many[0], (std::vector<double>{GL_TRIANGLE_STRIP, 0, 4}));
    EXPECT_EQ(many[1], (std::vector<double>{GL_TRIANGLE_STRIP, 4, 4}));
    for (size_t i = 2; i < many.size(); ++i)
        EXPECT_EQ(many[i], (std::vector<double>{GL_TRIANGLE_FAN, 4.0 * (i - 2), 4}));
    // With one bone: its rack points right from the skeleton's centre: red along +x, none to the left.
    ASSERT_EQ(frame.width, 96);
    auto pixel = [&](int x, int yFromBottom) {
        const size_t at = (static_cast<size_t>(frame.height - 1 - yFromBottom) * frame.width + x) * 4;
        return std::vector<int>{frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2]};
    };
    EXPECT_EQ(pixel(48 + 25, 48), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(48 - 25, 48)[0], 0);
    EXPECT_EQ(pixel(48, 48 + 4), (std::vector<int>{0, 255, 0})); // the cross's tall arm
}

TEST_F(SkeletonTest, SkinsInZOrderAcrossParentsMatchTheSameSpritesPlacedByHand) {
    struct Placed {
        Vec2 bonePosition;
        float boneRotation;
        int z;
        Rgb8Color tint;
        Vec2 skinPosition;
    };
    const std::vector<Placed> parts = {
        {{30, 40}, 0, 2, Rgb8Color(255, 60, 60), {6, 0}},
        {{40, 44}, 30, -1, Rgb8Color(60, 60, 255), {0, 4}},
        {{20, 30}, -45, 0, Rgb8Color(60, 255, 60), {10, 10}},
    };
    // By hand: each sprite at its bone's place, added in ascending z.
    Scene* byHand = Scene::create();
    std::vector<size_t> order{1, 2, 0};
    for (size_t i : order) {
        Node* place = Node::create();
        place->setPosition(Vec2(8, 8) + parts[i].bonePosition);
        place->setRotation(parts[i].boneRotation);
        Sprite* s = skin("s");
        s->setScale(12);
        s->setColor(parts[i].tint);
        s->setPosition(parts[i].skinPosition);
        place->addChild(s);
        byHand->addChild(place);
    }
    drawFrame(byHand);
    const testkit::RgbaImage expected = readFrame();

    // In the skeleton the three bones hang under different parents, in another child order.
    Scene* skeletal = Scene::create();
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(8, 8);
    BoneNode* holder = bone("holder");
    skeleton->addChild(holder);
    for (size_t i = 0; i < parts.size(); ++i) {
        BoneNode* b = bone("b" + std::to_string(i), parts[i].z);
        b->setPosition(parts[i].bonePosition);
        b->setRotation(parts[i].boneRotation);
        Sprite* s = skin("s");
        s->setScale(12);
        s->setColor(parts[i].tint);
        s->setPosition(parts[i].skinPosition);
        b->addSkin(s, true);
        (i == 1 ? skeleton : holder)->addChild(b);
    }
    skeletal->addChild(skeleton);
    drawFrame(skeletal);
    const testkit::RgbaImage actual = readFrame();
    EXPECT_TRUE(testkit::imagesMatch(expected, actual, 1, "skeleton_skins"));
    // Something was drawn at all: the overlap of the blue and the red part shows red on top.
    int tinted = 0;
    for (size_t p = 0; p < actual.pixels.size(); p += 4) tinted += actual.pixels[p] + actual.pixels[p + 2] > 0;
    EXPECT_GT(tinted, 200);
}

TEST_F(SkeletonTest, BoundsOfVisibleSkins) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(100, 0);
    EXPECT_TRUE(skeleton->getBoundingBox().equals(Rect(100, 0, 0, 0)));
    BoneNode* b = bone("b");
    b->setPosition(10, 20);
    skeleton->addChild(b);
    Sprite* s = skin("s"); // 2 x 2, anchored at its centre
    b->addSkin(s, true);
    s->setPosition(1, 1);
    EXPECT_TRUE(b->getVisibleSkinsRect().equals(Rect(0, 0, 2, 2)));
    EXPECT_TRUE(skeleton->getBoundingBox().equals(Rect(110, 20, 2, 2)));
    s->setVisible(false);
    b->setDebugDrawEnabled(true);
    skeleton->setDebugDrawEnabled(true);
    EXPECT_TRUE(b->getVisibleSkinsRect().equals(Rect(0, 0, 0, 0)));
}

} // namespace
