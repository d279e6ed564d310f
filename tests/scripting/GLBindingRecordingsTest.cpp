// The "gl" functions against a recording of what the hand-written ones did (binding-recordings/gl.js and
// gl.txt): every function with good arguments, one too few, one too many and a wrong type in each place,
// each line with the result or the thrown message, what the call wrote to standard output (its log lines,
// line numbers left out) and the GL state after it, the renderer's cached depth and cull state included.
#include <GLES2/gl2.h>

#include <cstdio>
#include <regex>
#include <string>

#include "BindingRecording.h"
#include "GLScriptTestFixture.h"
#include "renderer/GLStateCache.h"

using scripttest::GLScriptTest;

namespace {

// A fresh GL state for every call; the cache believes the depth test and culling on and depth writes off,
// which GL has the other way, so a call that makes the cache ask GL again shows.
bool resetState(JSContext*, unsigned argc, JS::Value* vp) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    for (GLuint i = 0; i < 3; ++i) {
        glDisableVertexAttribArray(i);
        glVertexAttrib4f(i, 0, 0, 0, 1);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (GLenum capability : {GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL})
        glDisable(capability);
    glBlendColor(0, 0, 0, 0);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glClearStencil(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LESS);
    glDepthRangef(0, 1);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_DONT_CARE);
    glLineWidth(1);
    glPolygonOffset(0, 0);
    glSampleCoverage(1, GL_FALSE);
    glScissor(0, 0, 64, 64);
    glViewport(0, 0, 64, 64);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
    talvik2d::GL::setEnabled(GL_DEPTH_TEST, true);
    talvik2d::GL::setEnabled(GL_CULL_FACE, true);
    talvik2d::GL::setDepthWrite(false);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// The state the "gl" setters change, as "key=value" words; object bindings as "@<name>" for the script to
// name.
bool describeState(JSContext* cx, unsigned argc, JS::Value* vp) {
    std::string out;
    char word[96];
    const auto add = [&](const char* key, const char* format, auto... values) {
        std::snprintf(word, sizeof word, format, values...);
        out += out.empty() ? "" : " ";
        out += key;
        out += "=";
        out += word;
    };
    GLenum error = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    add("error", "0x%x", error);
    add("cache", "%d%d%d", talvik2d::GL::isEnabled(GL_DEPTH_TEST), talvik2d::GL::isEnabled(GL_CULL_FACE),
        talvik2d::GL::isDepthWriteEnabled());
    std::string enabled;
    for (GLenum capability :
         {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL})
        enabled += glIsEnabled(capability) ? "1" : "0";
    add("on", "%s", enabled.c_str());
    const struct {
        const char* key;
        GLenum name;
        int count;
        bool isFloat;
        bool isObject;
    } queries[] = {
        {"blendColor", GL_BLEND_COLOR, 4, true, false},
        {"blendEq", GL_BLEND_EQUATION_RGB, 1, false, false},
        {"blendEqA", GL_BLEND_EQUATION_ALPHA, 1, false, false},
        {"blend", GL_BLEND_SRC_RGB, 1, false, false},
        {"blendD", GL_BLEND_DST_RGB, 1, false, false},
        {"blendA", GL_BLEND_SRC_ALPHA, 1, false, false},
        {"blendDA", GL_BLEND_DST_ALPHA, 1, false, false},
        {"clear", GL_COLOR_CLEAR_VALUE, 4, true, false},
        {"clearDepth", GL_DEPTH_CLEAR_VALUE, 1, true, false},
        {"clearStencil", GL_STENCIL_CLEAR_VALUE, 1, false, false},
        {"colorMask", GL_COLOR_WRITEMASK, 4, false, false},
        {"depthMask", GL_DEPTH_WRITEMASK, 1, false, false},
        {"cull", GL_CULL_FACE_MODE, 1, false, false},
        {"front", GL_FRONT_FACE, 1, false, false},
        {"depthFunc", GL_DEPTH_FUNC, 1, false, false},
        {"depthRange", GL_DEPTH_RANGE, 2, true, false},
        {"hint", GL_GENERATE_MIPMAP_HINT, 1, false, false},
        {"lineWidth", GL_LINE_WIDTH, 1, true, false},
        {"unpack", GL_UNPACK_ALIGNMENT, 1, false, false},
        {"pack", GL_PACK_ALIGNMENT, 1, false, false},
        {"offset", GL_POLYGON_OFFSET_FACTOR, 1, true, false},
        {"offsetUnits", GL_POLYGON_OFFSET_UNITS, 1, true, false},
        {"coverage", GL_SAMPLE_COVERAGE_VALUE, 1, true, false},
        {"coverageInvert", GL_SAMPLE_COVERAGE_INVERT, 1, false, false},
        {"scissor", GL_SCISSOR_BOX, 4, false, false},
        {"viewport", GL_VIEWPORT, 4, false, false},
        {"stencil", GL_STENCIL_FUNC, 1, false, false},
        {"stencilRef", GL_STENCIL_REF, 1, false, false},
        {"stencilMask", GL_STENCIL_VALUE_MASK, 1, false, false},
        {"stencilBack", GL_STENCIL_BACK_FUNC, 1, false, false},
        {"stencilOp", GL_STENCIL_FAIL, 1, false, false},
        {"stencilOpZ", GL_STENCIL_PASS_DEPTH_FAIL, 1, false, false},
        {"stencilOpP", GL_STENCIL_PASS_DEPTH_PASS, 1, false, false},
        {"stencilOpBack", GL_STENCIL_BACK_FAIL, 1, false, false},
        {"stencilWrite", GL_STENCIL_WRITEMASK, 1, false, false},
        {"stencilWriteBack", GL_STENCIL_BACK_WRITEMASK, 1, false, false},
        {"unit", GL_ACTIVE_TEXTURE, 1, false, false},
        {"arrayBuffer", GL_ARRAY_BUFFER_BINDING, 1, false, true},
        {"elementBuffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 1, false, true},
        {"program", GL_CURRENT_PROGRAM, 1, false, true},
        {"framebuffer", GL_FRAMEBUFFER_BINDING, 1, false, true},
        {"renderbuffer", GL_RENDERBUFFER_BINDING, 1, false, true},
        {"texture", GL_TEXTURE_BINDING_2D, 1, false, true},
    };
    for (const auto& q : queries) {
        std::string text;
        for (int i = 0; i < q.count; ++i) {
            char value[32];
            if (q.isFloat) {
                GLfloat v[4] = {};
                glGetFloatv(q.name, v);
                std::snprintf(value, sizeof value, "%g", v[i]);
            } else {
                GLint v[4] = {};
                glGetIntegerv(q.name, v);
                std::snprintf(value, sizeof value, q.isObject ? "@%d" : "%d", v[i]);
            }
            text += (i ? "," : "") + std::string(value);
        }
        add(q.key, "%s", text.c_str());
    }
    GLint size = -1;
    if (GLint bound = 0; glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound), bound != 0)
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    add("arrayBytes", "%d", size);
    GLfloat current[4] = {};
    glGetVertexAttribfv(1, GL_CURRENT_VERTEX_ATTRIB, current);
    add("attrib1", "%g,%g,%g,%g", current[0], current[1], current[2], current[3]);
    GLint array[5] = {};
    for (GLenum i = 0; i < 3; ++i) glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &array[i]);
    add("arrays", "%d%d%d", array[0], array[1], array[2]);
    const GLenum pointer[] = {GL_VERTEX_ATTRIB_ARRAY_SIZE, GL_VERTEX_ATTRIB_ARRAY_TYPE,
                              GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, GL_VERTEX_ATTRIB_ARRAY_STRIDE,
                              GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING};
    for (int i = 0; i < 5; ++i) glGetVertexAttribiv(1, pointer[i], &array[i]);
    GLvoid* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    add("pointer1", "%d,0x%x,%d,%d,@%d,%ld", array[0], array[1], array[2], array[3], array[4],
        static_cast<long>(reinterpret_cast<intptr_t>(offset)));
    while (glGetError() != GL_NO_ERROR) {
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSString* text = JS_NewStringCopyN(cx, out.data(), out.size());
    if (!text) return false;
    args.rval().setString(text);
    return true;
}

class GLBindingRecordings : public GLScriptTest {
protected:
    void SetUp() override {
        GLScriptTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(JS_DefineFunction(cx(), global(), "__glReset", resetState, 0, 0));
        ASSERT_TRUE(JS_DefineFunction(cx(), global(), "__glState", describeState, 0, 0));
    }
    void TearDown() override {
        talvik2d::GL::forgetDepthAndCullState();
        GLScriptTest::TearDown();
    }
};

TEST_F(GLBindingRecordings, EveryFunction) {
    const std::string dir = std::string(TALVIK_FIXTURES_DIR) + "/binding-recordings/";
    ASSERT_TRUE(core()->evalString(scripttest::readRecordingFile(dir + "harness.js").c_str()));
    std::string setup = captureLog(
        [&] { ASSERT_TRUE(core()->evalString(scripttest::readRecordingFile(dir + "gl.js").c_str())) << takeError(); });
    const int count = evalToInt("__rec.count()");
    ASSERT_GT(count, 0);
    const std::regex lineNumber("Line: [0-9]+");
    scripttest::expectRecordedLines("gl", count, [&](int i) {
        std::string line;
        std::string out = captureLog([&] { line = evalToString("__rec.run(" + std::to_string(i) + ")"); });
        if (out.empty()) return line;
        // The log lines name the file and function; their line numbers are the code's, not the binding's.
        out = std::regex_replace(out, lineNumber, "Line: #");
        for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at)) out.replace(at, 1, "|");
        return line + " out " + out;
    });
}

} // namespace
