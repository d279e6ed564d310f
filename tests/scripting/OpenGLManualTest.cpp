// The hand-written "gl" functions: object names, queries, logs, active variables and uniform values.
#include "GLScriptTestFixture.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "renderer/GLStateCache.h"
#include "scripting/js-bindings/manual/gl/jsb_opengl_manual.h"

using scripttest::GLScriptTest;

namespace {

const char* const kProgram = R"JS(
var vertexText = 'attribute vec2 a_pos; attribute vec4 a_color; varying vec4 v_color;' +
    'void main() { v_color = a_color; gl_Position = vec4(a_pos, 0, 1); }';
var program = buildProgram(vertexText,
    'precision mediump float; varying vec4 v_color; uniform vec3 u_v3; uniform ivec2 u_i2;' +
    'uniform sampler2D u_s; uniform float u_arr[2]; uniform mat2 u_m2; uniform float u_f;' +
    'void main() { gl_FragColor = v_color + vec4(u_v3, float(u_i2.x + u_i2.y)) + texture2D(u_s, vec2(0)) +' +
    '    vec4(u_arr[0] + u_arr[1] + u_m2[1][1] + u_f); }');
gl._useProgram(program);
function location(name) { return gl._getUniformLocation(program, name); }
)JS";

class GLManual : public GLScriptTest {
protected:
    void SetUp() override {
        GLScriptTest::SetUp();
        captureLog([&] { ASSERT_TRUE(core()->evalString(kProgram)); });
    }
};

TEST_F(GLManual, ObjectsAreCreatedAndDeletedOneByOne) {
    struct Case {
        const char* create;
        const char* bind;
        const char* is;
        const char* remove;
    } cases[] = {
        {"_createTexture", "gl._bindTexture(GL.TEXTURE_2D, name)", "isTexture", "_deleteTexture"},
        {"_createBuffer", "gl._bindBuffer(GL.ARRAY_BUFFER, name)", "isBuffer", "_deleteBuffer"},
        {"_createRenderbuffer", "gl._bindRenderbuffer(0x8D41, name)", "isRenderbuffer", "_deleteRenderbuffer"},
        {"_createFramebuffer", "gl._bindFramebuffer(0x8D40, name)", "isFramebuffer", "_deleteFramebuffer"},
    };
    for (const Case& c : cases) {
        std::string script = std::string("var name = gl.") + c.create + "(); " + c.bind + "; var before = gl." + c.is +
                             "(name); gl." + c.remove + "(name); [typeof name, name > 0, before, gl." + c.is +
                             "(name)].join()";
        EXPECT_EQ(evalToString(script), "number,true,1,0") << c.create;
        EXPECT_EQ(errorOf(std::string("gl.") + c.create + "(1)"), "Invalid number of arguments") << c.create;
        EXPECT_EQ(errorOf(std::string("gl.") + c.remove + "()"), "Invalid number of arguments") << c.remove;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(GLManual, ParametersLogsAndSource) {
    EXPECT_EQ(evalToString("var s = gl._createShader(GL.VERTEX_SHADER); gl._shaderSource(s, vertexText);"
                           "gl._compileShader(s);"
                           "[gl._getShaderParameter(s, GL.COMPILE_STATUS), JSON.stringify(gl._getShaderInfoLog(s)),"
                           " gl._getShaderSource(s) == vertexText].join()"),
              "1,\"\",true");
    EXPECT_EQ(evalToString("JSON.stringify(gl._getShaderSource(gl._createShader(GL.FRAGMENT_SHADER)))"), "\"\"");
    EXPECT_EQ(
        evalToString("var bad = gl._createShader(GL.FRAGMENT_SHADER); gl._shaderSource(bad, 'void main() { x; }');"
                     "gl._compileShader(bad); var infoLog = gl._getShaderInfoLog(bad);"
                     "[gl._getShaderParameter(bad, GL.COMPILE_STATUS), typeof infoLog, infoLog.length > 0].join()"),
        "0,string,true");
    EXPECT_EQ(evalToString("[gl._getProgramParameter(program, GL.LINK_STATUS), typeof gl._getProgramInfoLog(program),"
                           " gl._getShaderParameter(987654, GL.COMPILE_STATUS)].join()"),
              "1,string,0");
    EXPECT_EQ(evalToString("var t = gl._createTexture(); gl._bindTexture(GL.TEXTURE_2D, t);"
                           "gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER, GL.LINEAR);"
                           "gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER)"),
              "9729");
}

TEST_F(GLManual, ActiveVariablesAreRecords) {
    EXPECT_EQ(evalToString("var i = 0, names = [];"
                           "for (var a; (a = gl._getActiveAttrib(program, i)).size != -1; i++)"
                           "    names.push(JSON.stringify(a));"
                           "names.sort().join()"),
              "{\"size\":1,\"type\":35664,\"name\":\"a_pos\"},{\"size\":1,\"type\":35666,\"name\":\"a_color\"}");
    EXPECT_EQ(evalToString("JSON.stringify(gl._getActiveAttrib(program, 99))"),
              "{\"size\":-1,\"type\":-1,\"name\":\"\"}");
    EXPECT_EQ(evalToString("var d = Object.getOwnPropertyDescriptor(gl._getActiveAttrib(program, 0), 'name');"
                           "[d.enumerable, d.configurable].join()"),
              "true,false");
    EXPECT_EQ(evalToString("var found = null;"
                           "for (var i = 0; i < 8; i++) { var u = gl._getActiveUniform(program, i);"
                           "    if (u.name.indexOf('u_arr') == 0) found = u; }"
                           "[found.size, found.type].join()"),
              "2,5126");
}

TEST_F(GLManual, AttachedShadersAreTheirNames) {
    EXPECT_EQ(evalToString("var shaders = gl._getAttachedShaders(program);"
                           "[Array.isArray(shaders), shaders.length, shaders.every(function (s) { return "
                           "gl.isShader(s) == 1; })].join()"),
              "true,2,true");
    EXPECT_EQ(evalToString("JSON.stringify(gl._getAttachedShaders(987654))"), "[]");
}

TEST_F(GLManual, UniformValuesComeBackAsTypedArraysOfTheirType) {
    struct Case {
        const char* script;
        const char* result;
    } cases[] = {
        {"gl.uniform3f(location('u_v3'), 0.5, 1.5, -2); var r = gl._getUniform(program, location('u_v3'));"
         "[r instanceof Float32Array, Array.from(r)].join()",
         "true,0.5,1.5,-2"},
        {"gl.uniform2i(location('u_i2'), 7, -3); var r = gl._getUniform(program, location('u_i2'));"
         "[r instanceof Int32Array, Array.from(r)].join()",
         "true,7,-3"},
        {"gl.uniform1f(location('u_f'), 0.25); Array.from(gl._getUniform(program, location('u_f'))).join()", "0.25"},
        {"gl.uniformMatrix2fv(location('u_m2'), 0, [1, 2, 3, 4]);"
         "Array.from(gl._getUniform(program, location('u_m2'))).join()",
         "1,2,3,4"},
        {"gl.uniform1fv(location('u_arr'), 2, [3, 4]); Array.from(gl._getUniform(program, location('u_arr'))).join()",
         "3"},
        {"errorOf(function () { gl._getUniform(program, location('u_s')); })",
         "JSB_glGetUniformfv: Uniform Type not supported"},
        // An array uniform is reported once, under its first element.
        {"errorOf(function () { gl._getUniform(program, location('u_arr[1]')); })",
         "JSB_glGetUniformfv: Uniform Type not supported"},
        {"errorOf(function () { gl._getUniform(program, 12345); })", "JSB_glGetUniformfv: Uniform Type not supported"},
    };
    for (const Case& c : cases) {
        std::string result;
        captureLog([&] { result = evalToString(c.script); });
        EXPECT_EQ(result, c.result) << c.script;
    }
}

TEST_F(GLManual, SupportedExtensionsAreTheContextsNames) {
    std::vector<std::string> expected =
        talvik2d::jsb_split_extension_names(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    ASSERT_FALSE(expected.empty());
    std::string joined;
    for (const std::string& name : expected) joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(evalToString("var e = gl.getSupportedExtensions(); Array.isArray(e) && e.join()"), joined);
    EXPECT_EQ(evalToString("gl.getSupportedExtensions().indexOf('GL_OES_element_index_uint') >= 0"), "true");
    EXPECT_EQ(evalToString("gl.getSupportedExtensions().indexOf('') < 0"), "true");
}

// Depth test, culling and depth writes changed by a script reach the engine's GL state cache: it asks GL
// again instead of answering with what the engine set last.
TEST_F(GLManual, ScriptChangesOfCachedStateAreSeenByTheEngine) {
    const struct {
        const char* script;
        bool (*read)();
        bool expected;
    } cases[] = {
        {"gl.enable(0x0B44)", [] { return talvik2d::GL::isEnabled(GL_CULL_FACE); }, true},
        {"gl.disable(0x0B44)", [] { return talvik2d::GL::isEnabled(GL_CULL_FACE); }, false},
        {"gl.enable(0x0B71)", [] { return talvik2d::GL::isEnabled(GL_DEPTH_TEST); }, true},
        {"gl.disable(0x0B71)", [] { return talvik2d::GL::isEnabled(GL_DEPTH_TEST); }, false},
        {"gl.depthMask(true)", [] { return talvik2d::GL::isDepthWriteEnabled(); }, true},
        {"gl.depthMask(false)", [] { return talvik2d::GL::isDepthWriteEnabled(); }, false},
    };
    for (const auto& c : cases) {
        // The cache first believes the opposite.
        talvik2d::GL::setEnabled(GL_CULL_FACE, !c.expected);
        talvik2d::GL::setEnabled(GL_DEPTH_TEST, !c.expected);
        talvik2d::GL::setDepthWrite(!c.expected);
        ASSERT_EQ(c.read(), !c.expected);
        EXPECT_EQ(evalToString(std::string(c.script) + "; 'ran'"), "ran") << c.script;
        EXPECT_EQ(c.read(), c.expected) << c.script;
    }
    talvik2d::GL::setEnabled(GL_CULL_FACE, false);
    talvik2d::GL::setEnabled(GL_DEPTH_TEST, false);
    talvik2d::GL::setDepthWrite(false);
}

TEST(GLExtensionNames, SplitAtBlanksAndCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"GL_A GL_B ", {"GL_A", "GL_B"}},
        {"GL_A GL_B", {"GL_A", "GL_B"}},
        {"GL_A, GL_B", {"GL_A", " GL_B"}},
        {"GL_A,GL_B,", {"GL_A", "GL_B"}},
        {"", {""}},
        {"GL_A", {"GL_A"}},
    };
    for (const Case& c : cases) EXPECT_EQ(talvik2d::jsb_split_extension_names(c.text), c.names) << c.text;
}

} // namespace
