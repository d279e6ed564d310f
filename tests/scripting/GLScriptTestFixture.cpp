#include "GLScriptTestFixture.h"

#include <GLES2/gl2.h>

#include <js/GCAPI.h>

#include "device/linux/EGLOffscreenContext.h"
#include "kit/GLTestContext.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"

namespace scripttest {

namespace {

bool compactGC(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

const char* const kPrelude = R"JS(
var GL = {
    ARRAY_BUFFER: 0x8892, ELEMENT_ARRAY_BUFFER: 0x8893, STATIC_DRAW: 0x88E4, BUFFER_SIZE: 0x8764,
    BYTE: 0x1400, UNSIGNED_BYTE: 0x1401, UNSIGNED_SHORT: 0x1403, INT: 0x1404, FLOAT: 0x1406,
    TRIANGLES: 4, COLOR_BUFFER_BIT: 0x4000, BLEND: 0x0BE2,
    VERTEX_SHADER: 0x8B31, FRAGMENT_SHADER: 0x8B30, COMPILE_STATUS: 0x8B81, LINK_STATUS: 0x8B82,
    TEXTURE_2D: 0x0DE1, TEXTURE_MAG_FILTER: 0x2800, LINEAR: 0x2601,
    RGB: 0x1907, RGBA: 0x1908, UNPACK_ALIGNMENT: 0x0CF5, PACK_ALIGNMENT: 0x0D05, UNPACK_ROW_LENGTH: 0x0CF2,
    ETC1_RGB8: 0x8D64
};
function errorOf(f) {
    try { f(); return 'ok'; } catch (e) { return e instanceof Error ? e.message : String(e); }
}
function compileShader(type, text) {
    var shader = gl._createShader(type);
    gl._shaderSource(shader, text);
    gl._compileShader(shader);
    if (gl._getShaderParameter(shader, GL.COMPILE_STATUS) != 1) throw new Error(gl._getShaderInfoLog(shader));
    return shader;
}
function buildProgram(vertex, fragment) {
    var program = gl._createProgram();
    gl._attachShader(program, compileShader(GL.VERTEX_SHADER, vertex));
    gl._attachShader(program, compileShader(GL.FRAGMENT_SHADER, fragment));
    gl._bindAttribLocation(program, 0, 'a_pos');
    gl._linkProgram(program);
    if (gl._getProgramParameter(program, GL.LINK_STATUS) != 1) throw new Error(gl._getProgramInfoLog(program));
    return program;
}
)JS";

// GL state one test may leave behind that would change the next one.
void resetGLState() {
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(0x0CF2, 0); // unpack row length (OpenGL ES 3)
    glPixelStorei(0x0D02, 0); // pack row length
    glDisable(GL_BLEND);
    glStencilMask(~0u);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepthf(1);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glBlendFunc(GL_ONE, GL_ZERO);
    glClearStencil(0);
    glClearColor(0, 0, 0, 0);
    glLineWidth(1);
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

void GLScriptTest::SetUp() {
    ScriptTest::SetUp();
    context = testkit::sharedGLContext();
    ASSERT_NE(context, nullptr) << "offscreen GL context: " << talvik2d::EGLOffscreenContext::lastError();
    resetGLState();
    glViewport(0, 0, context->width(), context->height());
    core()->addRegistrationCallback(&talvik2d::jsb_opengl_register);
    startHost();
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "compactGC", compactGC, 0, 0));
    ASSERT_TRUE(core()->evalString(kPrelude));
}

void GLScriptTest::TearDown() {
    if (context) resetGLState();
    ScriptTest::TearDown();
}

std::string GLScriptTest::errorOf(const std::string& call) {
    return evalToString("errorOf(function () { " + call + "; })");
}

std::vector<uint8_t> GLScriptTest::pixelAt(int x, int y) const {
    return context->readPixels(x, context->height() - 1 - y, 1, 1);
}

unsigned GLScriptTest::takeGLError() {
    GLenum first = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    return first;
}

} // namespace scripttest
