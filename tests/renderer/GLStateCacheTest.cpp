#include <gtest/gtest.h>

#include <algorithm>

#include "kit/GLRecorder.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;
using testkit::GLCall;
using testkit::GLRecorder;

class GLStateCacheTest : public rendertest::RendererGLTest {
protected:
    GLuint newTexture() {
        GLuint name = 0;
        gl().GenTextures(1, &name);
        created.push_back(name);
        return name;
    }
    void TearDown() override {
        for (GLuint name : created) gl().DeleteTextures(1, &name);
        rendertest::RendererGLTest::TearDown();
    }
    std::vector<GLuint> created;
};

TEST_F(GLStateCacheTest, SameTextureTwiceBindsOnce) {
    const GLuint tex = newTexture();
    GLRecorder rec;
    GL::bindTexture2D(tex);
    GL::bindTexture2D(tex);
    EXPECT_EQ(rec.count("glBindTexture"), 1);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(tex));
}

TEST_F(GLStateCacheTest, ActiveUnitChangesOnlyWhenTheBindingOfAnotherUnitChanges) {
    const GLuint tex = newTexture();
    GLRecorder rec;
    GL::bindTexture2DN(1, tex);
    GL::bindTexture2DN(0, tex);
    GL::bindTexture2DN(0, tex); // cached: nothing
    std::vector<GLCall> active = rec.callsTo("glActiveTexture");
    ASSERT_EQ(active.size(), 2u) << ::testing::PrintToString(rec.names());
    EXPECT_EQ(active[0].args[0], GL_TEXTURE1);
    EXPECT_EQ(active[1].args[0], GL_TEXTURE0);
    EXPECT_EQ(rec.count("glBindTexture"), 2);
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(tex));
}

// A unit holds a plane texture and a cube map at once: unbinding one must not pass for unbinding the other
// (a plane texture left bound under a cached 0 took the uploads meant for the next texture of its name).
TEST_F(GLStateCacheTest, CubeAndPlaneBindingsOfAUnitAreTrackedApart) {
    const GLuint plane = newTexture();
    const GLuint cube = newTexture();
    GLRecorder rec;
    GL::bindTexture2DN(2, plane);
    GL::bindTextureN(2, cube, GL_TEXTURE_CUBE_MAP);
    GL::bindTextureN(2, cube, GL_TEXTURE_CUBE_MAP);
    GL::bindTexture2DN(2, plane); // still bound as the plane texture: nothing
    ASSERT_EQ(rec.count("glBindTexture"), 2);
    EXPECT_EQ(rec.callsTo("glBindTexture")[1].args[0], GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<int>(cube));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(plane));
    GL::bindTextureN(2, 0, GL_TEXTURE_CUBE_MAP);
    GL::bindTexture2DN(2, 0);
    EXPECT_EQ(rec.count("glBindTexture"), 4);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(GLStateCacheTest, UnitsPastTheCacheAreRefused) {
    const GLuint tex = newTexture();
    GLRecorder rec;
    ::testing::internal::CaptureStdout();
    for (unsigned int unit : {16u, 17u, 1000u, 0xFFFFFFFFu}) {
        GL::bindTexture2DN(unit, tex);
        GL::bindTextureN(unit, tex, GL_TEXTURE_CUBE_MAP);
    }
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(rec.calls().empty()) << ::testing::PrintToString(rec.names());
    EXPECT_NE(logged.find("texture unit 16 refused"), std::string::npos) << logged;
    // The last unit of the table still works.
    GL::bindTexture2DN(15, tex);
    EXPECT_EQ(rec.count("glBindTexture"), 1);
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE15);
}

TEST_F(GLStateCacheTest, UnitsPastWhatTheGLOffersAreRefused) {
    GLCapabilities& caps = glCapabilities();
    const int units = caps.maxTextureUnits;
    caps.maxTextureUnits = 8; // a smaller GL than this one
    const GLuint tex = newTexture();
    GLRecorder rec;
    ::testing::internal::CaptureStdout();
    GL::bindTexture2DN(8, tex);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    GL::bindTexture2DN(7, tex);
    caps.maxTextureUnits = units;
    ASSERT_EQ(rec.count("glBindTexture"), 1);
    EXPECT_EQ(rec.callsTo("glActiveTexture").back().args[0], GL_TEXTURE7);
    EXPECT_NE(logged.find("texture unit 8 refused"), std::string::npos) << logged;
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenOnEveryUnit) {
    const GLuint a = newTexture();
    GL::bindTexture2DN(0, a);
    GL::bindTexture2DN(3, a);
    GLRecorder rec;
    GL::deleteTexture(a);
    ASSERT_EQ(rec.count("glDeleteTextures"), 1);
    // Binding the name again (GL makes a new texture of it) must reach GL on both units.
    GL::bindTexture2DN(0, a);
    GL::bindTexture2DN(3, a);
    EXPECT_EQ(rec.count("glBindTexture"), 2);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(a));
}

TEST_F(GLStateCacheTest, BlendPairsAreCachedAndOneZeroTurnsBlendingOff) {
    GLRecorder rec;
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(rec.count("glDisable"), 1);
    EXPECT_EQ(rec.count("glBlendFunc"), 0);
    EXPECT_FALSE(isEnabled(GL_BLEND));
    rec.clear();
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(rec.calls().empty()) << ::testing::PrintToString(rec.names());

    rec.clear();
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(rec.count("glEnable"), 1);
    ASSERT_EQ(rec.count("glBlendFunc"), 1);
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GLStateCacheTest, BlendChangesAreMirroredIntoTheDefaultBlock) {
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    ASSERT_NE(mirror, nullptr);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(mirror->isBlend());
    EXPECT_EQ(mirror->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE}));
    EXPECT_EQ(mirror->getMask(), static_cast<unsigned int>(RenderState::BLEND_FUNC));
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(mirror->isBlend());
    EXPECT_TRUE(mirror->getMask() & RenderState::BLEND);
    // Without a default block the GL side still works.
    RenderState::finalize();
    GL::blendFunc(GL_DST_COLOR, GL_ZERO);
    EXPECT_TRUE(isEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, VertexAttribsChangeOnlyTheBitsThatDiffer) {
    GL::enableVertexAttribs(5);
    GLRecorder rec;
    GL::enableVertexAttribs(7);
    EXPECT_EQ(rec.count("glDisableVertexAttribArray"), 0);
    ASSERT_EQ(rec.count("glEnableVertexAttribArray"), 1);
    EXPECT_EQ(rec.callsTo("glEnableVertexAttribArray")[0].args[0], 1);

    rec.clear();
    GL::enableVertexAttribs(2);
    std::vector<GLCall> disabled = rec.callsTo("glDisableVertexAttribArray");
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_EQ(disabled[0].args[0], 0);
    EXPECT_EQ(disabled[1].args[0], 2);
    EXPECT_EQ(rec.count("glEnableVertexAttribArray"), 0);
    for (GLuint i = 0; i < 4; ++i) {
        GLint enabled = -1;
        gl().GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, i == 1 ? GL_TRUE : GL_FALSE) << "attribute " << i;
    }
}

TEST_F(GLStateCacheTest, VertexArrayObjectsAreCachedWhenSupported) {
    GLCapabilities& caps = glCapabilities();
    ASSERT_TRUE(caps.gathered);
    if (!caps.supportsShareableVAO) GTEST_SKIP() << "no vertex array objects on this GL";
    GLuint vao = 0;
    gl().GenVertexArraysOES(1, &vao);
    GLRecorder rec;
    GL::bindVAO(vao);
    GL::bindVAO(vao);
    EXPECT_EQ(rec.count("glBindVertexArrayOES"), 1);
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), static_cast<int>(vao));
    // Attribute arrays are set on the default vertex array state.
    GL::enableVertexAttribs(1);
    std::vector<GLCall> binds = rec.callsTo("glBindVertexArrayOES");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[1].args[0], 0);
    const std::vector<GLCall>& calls = rec.calls();
    const auto unbind = std::find_if(
        calls.begin(), calls.end(), [](const GLCall& c) { return c.name == "glBindVertexArrayOES" && c.args[0] == 0; });
    const auto enable =
        std::find_if(calls.begin(), calls.end(), [](const GLCall& c) { return c.name == "glEnableVertexAttribArray"; });
    EXPECT_LT(unbind, enable) << "vertex array object 0 must be bound before the attribute is enabled";
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
    gl().DeleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, VertexArrayObjectsAreLeftAloneWhenUnsupported) {
    GLCapabilities& caps = glCapabilities();
    const bool supported = caps.supportsShareableVAO;
    caps.supportsShareableVAO = false;
    GLRecorder rec;
    GL::bindVAO(7);
    GL::enableVertexAttribs(1);
    EXPECT_EQ(rec.count("glBindVertexArrayOES"), 0);
    caps.supportsShareableVAO = supported;
    if (!supported) return;
    // The cache stayed at 0, so 0 is not sent again.
    GL::bindVAO(0);
    EXPECT_EQ(rec.count("glBindVertexArrayOES"), 0);
}

TEST_F(GLStateCacheTest, ProgramsAreCachedUntilDeletedOrInvalidated) {
    const GLuint program = gl().CreateProgram();
    GLRecorder rec;
    GL::useProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(rec.count("glUseProgram"), 1);
    GL::invalidateStateCache();
    GL::useProgram(program);
    EXPECT_EQ(rec.count("glUseProgram"), 2);
    GL::deleteProgram(program);
    GL::useProgram(program);
    EXPECT_EQ(rec.count("glUseProgram"), 3);
    EXPECT_EQ(rec.count("glDeleteProgram"), 1);
    GL::useProgram(0);
    // Only the calls matter here: using a program that never linked (or was deleted) is a GL error.
    while (gl().GetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLStateCacheTest, InvalidateForgetsEverythingButTheActiveUnit) {
    rendertest::FakeDirector director;
    const GLuint tex = newTexture();
    GL::bindTexture2DN(3, tex);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::enableVertexAttribs(1);
    GL::invalidateStateCache();
    EXPECT_EQ(director.matrixStackResets, 1);

    GLRecorder rec;
    GL::bindTexture2DN(3, tex);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::enableVertexAttribs(1);
    EXPECT_EQ(rec.count("glBindTexture"), 1);
    EXPECT_EQ(rec.count("glActiveTexture"), 0); // still unit 3
    EXPECT_EQ(rec.count("glBlendFunc"), 1);
    EXPECT_EQ(rec.count("glEnableVertexAttribArray"), 1); // the mask was forgotten
}

} // namespace
