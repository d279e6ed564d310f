#include <gtest/gtest.h>

#include <cstring>

#include "kit/GLRecorder.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;

class GLDispatchTest : public rendertest::RendererGLTest {};

TEST_F(GLDispatchTest, TableStartsWithTheRealFunctions) {
    GLDispatch& table = glDispatch();
    EXPECT_EQ(table.UseProgram, &::glUseProgram);
    EXPECT_EQ(table.DrawElements, &::glDrawElements);
    EXPECT_NE(table.GenVertexArraysOES, nullptr);
    EXPECT_NE(table.BindVertexArrayOES, nullptr);
    EXPECT_NE(table.DeleteVertexArraysOES, nullptr);
}

TEST_F(GLDispatchTest, CapabilitiesComeFromTheContext) {
    const GLCapabilities& caps = glCapabilities();
    ASSERT_TRUE(caps.gathered);
    GLint units = 0;
    ::glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(caps.maxTextureUnits, units);
    const char* extensions = reinterpret_cast<const char*>(::glGetString(GL_EXTENSIONS));
    EXPECT_EQ(caps.supportsShareableVAO, extensions && std::strstr(extensions, "GL_OES_vertex_array_object"));
}

TEST_F(GLDispatchTest, RecorderForwardsAndPutsTheTableBack) {
    const GLDispatch before = glDispatch();
    {
        testkit::GLRecorder rec;
        EXPECT_NE(glDispatch().Viewport, before.Viewport);
        glDispatch().Viewport(1, 2, 30, 40);
        GLint viewport[4] = {};
        glDispatch().GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 30); // forwarded to GL
        const GLubyte* version = glDispatch().GetString(GL_VERSION);
        EXPECT_EQ(version, ::glGetString(GL_VERSION)); // results come back
        ASSERT_EQ(rec.calls().size(), 3u);
        EXPECT_EQ(rec.calls()[0].name, "glViewport");
        EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{1, 2, 30, 40}));
        EXPECT_EQ(rec.calls()[1].name, "glGetIntegerv");
        EXPECT_EQ(rec.calls()[1].args[0], GL_VIEWPORT);
    }
    EXPECT_EQ(glDispatch().Viewport, before.Viewport);
    EXPECT_EQ(glDispatch().BindVertexArrayOES, before.BindVertexArrayOES);
}

} // namespace
