#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "kit/DirectorKit.h"
#include "runtime/Quaternion.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class NodeTransformTest : public testkit::DirectorTest {};

struct TransformCase {
    const char* label;
    std::function<void(Node*)> setUp;
    Vec2 point;    // in node space
    Vec2 expected; // in the parent
};

TEST_F(NodeTransformTest, PropertiesGiveTheNodeToParentMatrix) {
    const TransformCase cases[] = {
        {"anchor and scale: the corner",
         [](Node* n) {
             n->setPosition(100, 50);
             n->setContentSize(Size(20, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(2);
         },
         {0, 0},
         {80, 40}},
        {"anchor and scale: the anchor",
         [](Node* n) {
             n->setPosition(100, 50);
             n->setContentSize(Size(20, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(2);
         },
         {10, 5},
         {100, 50}},
        {"ignore anchor point: anchor added before the scaled anchor is taken off",
         [](Node* n) {
             n->setPosition(100, 50);
             n->setContentSize(Size(20, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(2);
             n->ignoreAnchorPointForPosition(true);
         },
         {0, 0},
         {90, 45}},
        {"rotation turns clockwise", [](Node* n) { n->setRotation(90); }, {1, 0}, {0, -1}},
        {"rotation skew X turns only the Y axis", [](Node* n) { n->setRotationSkewX(30); }, {0, 1}, {0.5f, 0.8660254f}},
        {"rotation skew X keeps the X axis", [](Node* n) { n->setRotationSkewX(30); }, {1, 0}, {1, 0}},
        {"rotation skew Y turns only the X axis",
         [](Node* n) { n->setRotationSkewY(30); },
         {1, 0},
         {0.8660254f, -0.5f}},
        {"scale X and Y apart",
         [](Node* n) {
             n->setPosition(10, 20);
             n->setScale(2, 3);
         },
         {1, 1},
         {12, 23}},
        {"skew X shears along x", [](Node* n) { n->setSkewX(45); }, {0, 1}, {1, 1}},
        {"skew Y shears along y", [](Node* n) { n->setSkewY(45); }, {1, 0}, {1, 1}},
        {"skew about the anchor keeps the anchor on the position",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(30, 40);
             n->setSkewX(45);
         },
         {5, 5},
         {30, 40}},
        {"skew about the anchor: a corner",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setSkewX(45);
         },
         {0, 0},
         {-10, -5}},
        {"additional transform on the right",
         [](Node* n) {
             n->setPosition(5, 0);
             n->setAdditionalTransform(AffineTransform{2, 0, 0, 2, 1, 1});
         },
         {1, 1},
         {8, 3}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        c.setUp(node);
        const Vec2 got = applyMatrixToPoint(c.point, node->getNodeToParentTransform());
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
        // The inverse and both conversions undo it.
        const Vec2 back = applyMatrixToPoint(got, node->getParentToNodeTransform());
        EXPECT_NEAR(back.x, c.point.x, 1e-3f);
        EXPECT_NEAR(back.y, c.point.y, 1e-3f);
    }
}

TEST_F(NodeTransformTest, WorldConversionsRoundTripThroughNestedAffineNodes) {
    Node* root = Node::create();
    root->setPosition(13, -7);
    root->setRotation(33);
    root->setScale(1.5f, 0.75f);
    Node* middle = Node::create();
    middle->setContentSize(Size(40, 30));
    middle->setAnchorPoint(Vec2(0.25f, 0.75f));
    middle->setSkewX(12);
    middle->setPosition(50, 60);
    Node* leaf = Node::create();
    leaf->setRotationSkewY(-20);
    leaf->setPosition(-3, 9);
    root->addChild(middle);
    middle->addChild(leaf);
    for (const Vec2& p : {Vec2(0, 0), Vec2(17.5f, -4), Vec2(-250, 380)}) {
        const Vec2 world = leaf->convertToWorldSpace(p);
        const Vec2 back = leaf->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        const Vec2 backAR = middle->convertToNodeSpaceAR(middle->convertToWorldSpaceAR(p));
        EXPECT_NEAR(backAR.x, p.x, 1e-3f);
        EXPECT_NEAR(backAR.y, p.y, 1e-3f);
    }
}

TEST_F(NodeTransformTest, ScreenPointsHitAndMissTheNodesRectangle) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera(); // 3D: perspective over the 960 x 640 window
    Node* node = Node::create();
    node->setPosition(100, 100);
    node->setRotation(90); // the rectangle now spans x 100..150, y 50..100
    scene->addChild(node);
    const Mat4 worldToNode = node->getWorldToNodeTransform();
    const Rect rect(0, 0, 50, 50);
    struct Case {
        Vec2 screen;
        bool hit;
    } cases[] = {{{120, 80}, true}, {{146, 54}, true}, {{120, 110}, false}, {{90, 80}, false}, {{160, 60}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << ", " << c.screen.y);
        Vec3 hit;
        EXPECT_EQ(isScreenPointInRect(c.screen, camera, worldToNode, rect, &hit), c.hit);
        // The meeting point is the screen point in node space (within the float precision of unprojecting
        // through a perspective with near plane 10).
        const Vec2 expected = node->convertToNodeSpace(c.screen);
        EXPECT_NEAR(hit.x, expected.x, 1.0f);
        EXPECT_NEAR(hit.y, expected.y, 1.0f);
    }
    EXPECT_FALSE(isScreenPointInRect(Vec2(120, 80), nullptr, worldToNode, rect, nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(120, 80), camera, worldToNode, Rect(0, 0, 0, 50), nullptr));
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Turns, scales and moves only: the matrix is built without the rotation matrix product, and must hold
// the same bits as the general steps, which a node with the same quaternion set on it takes.
TEST_F(NodeTransformTest, PlanarNodesGetTheSameMatrixAsTheGeneralSteps) {
    // The smallest subnormals turn by half an angle that rounds to a zero of the other sign.
    const float angles[] = {0.0f,   -0.0f,  90.0f,   180.0f,   270.0f, -90.0f, 45.5f,
                            -33.3f, 361.0f, 1000.7f, -725.25f, 0.001f, 1e-45f, -1e-45f};
    struct Setup {
        const char* label;
        std::function<void(Node*)> apply;
    };
    const Setup setups[] = {
        {"rotation alone", [](Node*) {}},
        {"moved, small sprite-like scale, centred anchor",
         [](Node* n) {
             n->setContentSize(Size(26, 37));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(0.1f);
             n->setPosition(517.3f, 611.9f);
         }},
        {"uneven scale with a mirror, off-centre anchor",
         [](Node* n) {
             n->setContentSize(Size(40, 30));
             n->setAnchorPoint(Vec2(0.25f, 0.75f));
             n->setScale(2.5f, -3.0f);
             n->setPosition(-13.75f, 8.5f);
         }},
        {"ignored anchor point, depth and a z scale",
         [](Node* n) {
             n->setContentSize(Size(64, 64));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->ignoreAnchorPointForPosition(true);
             n->setPositionZ(-12.5f);
             n->setScaleZ(4.0f);
             n->setPosition(100, 200);
         }},
        {"zero scale",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(1, 1));
             n->setScale(0.0f);
             n->setPosition(3, 4);
         }},
    };
    for (const Setup& setup : setups) {
        for (float angle : angles) {
            SCOPED_TRACE(testing::Message() << setup.label << ", rotation " << angle);
            Node* planar = Node::create();
            setup.apply(planar);
            planar->setRotation(angle);
            Node* general = Node::create();
            setup.apply(general);
            general->setRotation(angle);
            general->setRotationQuat(planar->getRotationQuat());
            const Mat4& got = planar->getNodeToParentTransform();
            const Mat4& want = general->getNodeToParentTransform();
            // The same bits, the signs of zeros included.
            for (int i = 0; i < 16; ++i) EXPECT_EQ(bitsOf(got.m[i]), bitsOf(want.m[i])) << "element " << i;
        }
    }
}

// The quaternion is computed when it is read; it must follow the last setter, and one that was set
// stays exactly as given.
TEST_F(NodeTransformTest, RotationQuatFollowsTheLastSetter) {
    Quaternion quarterTurnAboutX;
    Quaternion::createFromAxisAngle(Vec3(1, 0, 0), 1.5707964f, &quarterTurnAboutX);
    struct Case {
        const char* label;
        std::function<void(Node*)> apply;
        bool quatSetLast;
    } cases[] = {
        {"angle after a set quaternion",
         [&](Node* n) {
             n->setRotationQuat(quarterTurnAboutX);
             n->setRotation(30);
         },
         false},
        {"skew rotation after a set quaternion",
         [&](Node* n) {
             n->setRotationQuat(quarterTurnAboutX);
             n->setRotationSkewY(12);
         },
         false},
        {"3D angles after a 2D angle",
         [](Node* n) {
             n->setRotation(30);
             (void)n->getRotationQuat();
             n->setRotation3D(Vec3(10, 20, 30));
         },
         false},
        {"quaternion after angles",
         [&](Node* n) {
             n->setRotation3D(Vec3(10, 20, 30));
             n->setRotationQuat(quarterTurnAboutX);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        c.apply(node);
        const Quaternion got = node->getRotationQuat();
        Quaternion want = quarterTurnAboutX;
        if (!c.quatSetLast) {
            // A fresh node given the same angles directly.
            Node* fresh = Node::create();
            fresh->setRotation3D(node->getRotation3D());
            fresh->setRotationSkewY(node->getRotationSkewY());
            want = fresh->getRotationQuat();
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(node->getNodeToParentTransform().m[i], fresh->getNodeToParentTransform().m[i])
                    << "element " << i;
        }
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        EXPECT_EQ(got.w, want.w);
    }
}

// Leaving the planar case and coming back rebuilds the matrix each time, whichever setter leaves it:
// a node taken for planar while it is not would lose its skew, 3D turn or extra matrix.
TEST_F(NodeTransformTest, MatrixFollowsNodesInAndOutOfThePlanarCase) {
    Node* node = Node::create();
    node->setPosition(10, 20);
    node->setRotation(30);
    const Mat4 planar = node->getNodeToParentTransform();
    Quaternion quarterTurnAboutX;
    Quaternion::createFromAxisAngle(Vec3(1, 0, 0), 1.5707964f, &quarterTurnAboutX);
    Mat4 lift;
    Mat4::createTranslation(0, 0, 5, &lift);
    struct Detour {
        const char* label;
        std::function<void(Node*)> leave, back;
    } detours[] = {
        {"skew x", [](Node* n) { n->setSkewX(15); }, [](Node* n) { n->setSkewX(0); }},
        {"skew y", [](Node* n) { n->setSkewY(-20); }, [](Node* n) { n->setSkewY(0); }},
        {"unequal skew rotations", [](Node* n) { n->setRotationSkewX(45); }, [](Node* n) { n->setRotationSkewX(30); }},
        {"turn about x", [](Node* n) { n->setRotation3D(Vec3(20, 0, 30)); },
         [](Node* n) { n->setRotation3D(Vec3(0, 0, 30)); }},
        {"turn about y", [](Node* n) { n->setRotation3D(Vec3(0, 20, 30)); },
         [](Node* n) { n->setRotation3D(Vec3(0, 0, 30)); }},
        {"set quaternion", [&](Node* n) { n->setRotationQuat(quarterTurnAboutX); },
         [](Node* n) { n->setRotation3D(Vec3(0, 0, 30)); }},
        {"additional transform", [&](Node* n) { n->setAdditionalTransform(&lift); },
         [](Node* n) { n->setAdditionalTransform(static_cast<const Mat4*>(nullptr)); }},
    };
    for (const Detour& detour : detours) {
        SCOPED_TRACE(detour.label);
        detour.leave(node);
        const Mat4 away = node->getNodeToParentTransform();
        EXPECT_NE(away, planar);
        detour.back(node);
        EXPECT_EQ(node->getNodeToParentTransform(), planar);
    }
}

} // namespace
