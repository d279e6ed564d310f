#include <gtest/gtest.h>

#include "kit/SceneRenderKit.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace {

class NodeProgramStateTest : public testkit::SceneRenderTest {};

TEST_F(NodeProgramStateTest, TheNodeHoldsOneBoundStateAndKeepsItForTheSameProgram) {
    GLProgram* textured = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgram* coloured = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(coloured, nullptr);
    Node* node = Node::create();
    EXPECT_EQ(node->getGLProgram(), nullptr);
    node->setGLProgram(textured);
    GLProgramState* state = node->getGLProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getNodeBinding(), node);
    EXPECT_EQ(node->getGLProgram(), textured);
    const int held = state->getReferenceCount();
    node->setGLProgram(textured); // the same program: the same state, no extra reference
    EXPECT_EQ(node->getGLProgramState(), state);
    EXPECT_EQ(state->getReferenceCount(), held);

    GLProgramState* own = GLProgramState::create(coloured);
    node->setGLProgramState(own);
    EXPECT_EQ(node->getGLProgram(), coloured);
    EXPECT_EQ(state->getReferenceCount(), held - 1); // the node let go of the first one
    EXPECT_EQ(own->getReferenceCount(), 2);          // the pool's and the node's
    node->setGLProgramState(nullptr);
    EXPECT_EQ(own->getReferenceCount(), 1);
}

} // namespace
