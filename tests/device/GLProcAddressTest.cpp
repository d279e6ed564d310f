#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "device/linux/GLProcAddress.h"
#include "kit/GLTestContext.h"

namespace {

using talvik2d::getGLProcAddress;

class GLProcAddressTest : public testkit::GLTest {};

TEST_F(GLProcAddressTest, FindsWorkingExtensionEntries) {
    EXPECT_EQ(getGLProcAddress(nullptr), nullptr);
    auto gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(getGLProcAddress("glGenVertexArraysOES"));
    auto bind = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(getGLProcAddress("glBindVertexArrayOES"));
    auto del = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(getGLProcAddress("glDeleteVertexArraysOES"));
    ASSERT_NE(gen, nullptr);
    ASSERT_NE(bind, nullptr);
    ASSERT_NE(del, nullptr);
    GLuint vao = 0;
    gen(1, &vao);
    bind(vao);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(vao));
    bind(0);
    del(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
