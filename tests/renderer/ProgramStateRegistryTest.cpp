#include <gtest/gtest.h>

#include "kit/DirectorKit.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/ProgramStateRegistry.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Vec4.h"

namespace {

using namespace talvik2d;

void clearPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

class ProgramStateRegistryTest : public rendertest::RendererGLTest {
protected:
    void TearDown() override {
        ProgramStateRegistry::destroyInstance();
        GLProgramCache::destroyInstance();
        clearPool();
        rendertest::RendererGLTest::TearDown();
    }
};

const char* const kRegistryVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
const char* const kRegistryFragment = "uniform vec4 u_color; void main() { gl_FragColor = u_color; }";

TEST_F(ProgramStateRegistryTest, OneSharedStatePerProgramUntilDestroyed) {
    GLProgram* program = GLProgram::createWithByteArrays(kRegistryVertex, kRegistryFragment);
    GLProgram* other = GLProgram::createWithByteArrays(kRegistryVertex, kRegistryFragment);
    ASSERT_TRUE(program && other);
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getGLProgram(), program);
    EXPECT_EQ(shared->getUniformCount(), 1) << "filled from the program";
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program), shared);
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgram(other), shared);
    EXPECT_EQ(ProgramStateRegistry::getInstance()->getStateCount(), 2u);

    // Not autoreleased: the registry holds the only reference.
    clearPool();
    EXPECT_EQ(shared->getReferenceCount(), 1u);

    // What one user sets, every user of the program sees.
    GLProgramState::getOrCreateWithGLProgram(program)->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    EXPECT_EQ(shared->getUniformSetting("u_color")->getKind(), UniformSetting::Kind::VALUE);

    shared->retain();
    ProgramStateRegistry::destroyInstance();
    EXPECT_EQ(shared->getReferenceCount(), 1u) << "the registry released its state";
    GLProgramState* fresh = GLProgramState::getOrCreateWithGLProgram(program);
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(ProgramStateRegistry::getInstance()->getStateCount(), 1u);
    shared->release();
}

TEST_F(ProgramStateRegistryTest, ACachedStateKeepsItsProgramAlive) {
    GLProgram* program = GLProgram::createWithByteArrays(kRegistryVertex, kRegistryFragment);
    ASSERT_NE(program, nullptr);
    const GLuint name = program->getProgram();
    GLProgramState::getOrCreateWithGLProgram(program);
    clearPool(); // the creator's reference goes
    EXPECT_EQ(program->getReferenceCount(), 1u);
    EXPECT_EQ(glDispatch().IsProgram(name), GL_TRUE);
    GL::useProgram(0); // GL keeps a deleted program while it is in use
    ProgramStateRegistry::destroyInstance();
    EXPECT_EQ(glDispatch().IsProgram(name), GL_FALSE) << "released with its state";
}

TEST_F(ProgramStateRegistryTest, BuiltinProgramsByName) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR), state);
    EXPECT_EQ(ProgramStateRegistry::getInstance()->getGLProgramState(nullptr), nullptr);
}

class ProgramStateRegistryDirectorTest : public testkit::DirectorTest {};

TEST_F(ProgramStateRegistryDirectorTest, TheDirectorsResetEmptiesTheRegistry) {
    // An unlinked program has empty tables and needs no GL.
    GLProgram* program = new GLProgram();
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    program->release();
    ASSERT_NE(shared, nullptr);
    shared->retain();
    director->restart();
    director->mainLoop();
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    EXPECT_EQ(ProgramStateRegistry::getInstance()->getStateCount(), 0u);
    shared->release();
}

} // namespace
