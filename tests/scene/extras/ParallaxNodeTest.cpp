#include <gtest/gtest.h>

#include "kit/RecordingRenderer.h"
#include "runtime/Mat4.h"
#include "scene/extras/ParallaxNode.h"

using namespace talvik2d;

namespace {

TEST(ParallaxNodeTest, ChildrenFollowTheAbsolutePositionAtTheirRatios) {
    Node* parent = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    parent->addChild(parallax);
    parallax->setPosition(200, 0);
    Node* half = Node::create();
    Node* fixed = Node::create();
    Node* screen = Node::create();
    parallax->addChild(half, 0, Vec2(0.5f, 1), Vec2(10, 20));
    parallax->addChild(fixed, 1, Vec2(1, 1), Vec2(5, 5));
    parallax->addChild(screen, 2, Vec2(0, 0), Vec2(30, 40));
    EXPECT_EQ(half->getPosition(), Vec2(-90, 20));

    testkit::RecordingRenderer renderer;
    parent->setPosition(50, 10); // the absolute position is (250, 10)
    parent->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(half->getPosition(), Vec2(-125 + 10, 20));
    EXPECT_EQ(fixed->getPosition(), Vec2(5, 5));
    EXPECT_EQ(screen->getPosition(), Vec2(30 - 250, 40 - 10));

    // A plain child is not taken; a removed one is no longer moved.
    Node* plain = Node::create();
    parallax->addChild(plain, 0, 7);
    EXPECT_EQ(plain->getParent(), nullptr);
    half->retain();
    parallax->removeChild(half);
    EXPECT_EQ(parallax->getParallaxArray().size(), 2);
    parent->setPosition(0, 0);
    parent->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(half->getPosition(), Vec2(-115, 20));
    half->release();
    renderer.forget();
}

} // namespace
