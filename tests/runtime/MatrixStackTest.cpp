#include <gtest/gtest.h>

#include <vector>

#include "kit/DirectorKit.h"
#include "runtime/MatrixStack.h"

using namespace talvik2d;

namespace {

// A matrix told apart by its translation.
Mat4 numbered(int n) {
    Mat4 m;
    Mat4::createTranslation(static_cast<float>(n), static_cast<float>(-n), 1.0f, &m);
    return m;
}

// Depths around the block edges: one below, at and past a block, and several blocks deep.
TEST(MatrixStackTest, PushesAndPopsAcrossBlocksKeepEveryMatrix) {
    const int B = static_cast<int>(MatrixStack::kBlockSize);
    for (int depth : {1, B - 1, B, B + 1, 2 * B, 3 * B + 5}) {
        MatrixStack stack;
        for (int round = 0; round < 2; ++round) { // the second round reuses the blocks the first made
            stack.clear();
            EXPECT_TRUE(stack.empty());
            for (int n = 0; n < depth; ++n) {
                stack.push(numbered(n));
                ASSERT_EQ(stack.top(), numbered(n)) << depth << " " << n;
                ASSERT_EQ(stack.size(), static_cast<size_t>(n + 1));
            }
            for (int n = depth - 1; n > 0; --n) {
                ASSERT_EQ(stack.top(), numbered(n)) << depth << " " << n;
                ASSERT_TRUE(stack.pop());
            }
            EXPECT_EQ(stack.top(), numbered(0));
            EXPECT_FALSE(stack.pop()); // the last one stays
            EXPECT_EQ(stack.size(), 1u);
            EXPECT_EQ(stack.top(), numbered(0));
        }
    }
}

TEST(MatrixStackTest, PushingTheTopCopiesItAlsoAtABlockEdge) {
    const int B = static_cast<int>(MatrixStack::kBlockSize);
    MatrixStack stack;
    for (int n = 0; n < B; ++n) stack.push(numbered(n));
    stack.pushTop(); // the copy lands in a new block while its source is the old block's last matrix
    EXPECT_EQ(stack.size(), static_cast<size_t>(B + 1));
    EXPECT_EQ(stack.top(), numbered(B - 1));
    stack.top() = numbered(1000);
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(stack.top(), numbered(B - 1));
    stack.pushTop();
    EXPECT_EQ(stack.top(), numbered(B - 1));
}

TEST(MatrixStackTest, MatricesBelowTheTopStayWhereTheyAreWhileTheStackGrows) {
    MatrixStack stack;
    stack.push(numbered(7));
    const Mat4* bottom = &stack.top();
    std::vector<const Mat4*> held;
    for (int n = 0; n < 5 * static_cast<int>(MatrixStack::kBlockSize); ++n) {
        held.push_back(&stack.top());
        stack.push(numbered(n));
    }
    EXPECT_EQ(held.front(), bottom);
    EXPECT_EQ(*bottom, numbered(7));
    for (size_t i = 1; i < held.size(); ++i) ASSERT_EQ(*held[i], numbered(static_cast<int>(i) - 1));
}

TEST(MatrixStackTest, AnEmptyStackPopsNothing) {
    MatrixStack stack;
    EXPECT_FALSE(stack.pop());
    EXPECT_TRUE(stack.empty());
    stack.push(numbered(3));
    EXPECT_EQ(stack.top(), numbered(3));
}

class DirectorMatrixStackTest : public testkit::DirectorTest {};

// The visit pattern: a parent's matrix is read by reference while deeper pushes go on, past any block.
TEST_F(DirectorMatrixStackTest, DeepPushesKeepTheMatricesOfTheLevelsAbove) {
    const int levels = 3 * static_cast<int>(MatrixStack::kBlockSize) + 2;
    director->loadMatrix(MatrixStackType::MODELVIEW, numbered(-1));
    std::vector<const Mat4*> parents;
    for (int n = 0; n < levels; ++n) {
        parents.push_back(&director->getMatrix(MatrixStackType::MODELVIEW));
        director->pushMatrix(MatrixStackType::MODELVIEW, numbered(n));
    }
    for (int n = levels - 1; n >= 0; --n) {
        ASSERT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), numbered(n));
        ASSERT_EQ(*parents[n], numbered(n - 1));
        director->popMatrix(MatrixStackType::MODELVIEW);
    }
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), numbered(-1));
    director->popMatrix(MatrixStackType::MODELVIEW);
    EXPECT_EQ(director->getMatrix(MatrixStackType::MODELVIEW), numbered(-1));
    // The other stacks never moved.
    EXPECT_EQ(director->getMatrix(MatrixStackType::TEXTURE), Mat4::IDENTITY);
}

} // namespace
