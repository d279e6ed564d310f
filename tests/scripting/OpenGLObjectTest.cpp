// The script object "gl": its registration, argument counts, conversions and error reports.
#include "GLScriptTestFixture.h"

#include <GLES2/gl2.h>

#include <string>

using scripttest::GLScriptTest;

namespace {

class GLObject : public GLScriptTest {};

TEST_F(GLObject, IsAPlainGlobalHoldingFixedFunctions) {
    EXPECT_EQ(evalToString("Object.getPrototypeOf(gl) === Object.prototype"), "true");
    EXPECT_EQ(evalToString("var d = Object.getOwnPropertyDescriptor(this, 'gl');"
                           "[d.writable, d.enumerable, d.configurable].join()"),
              "true,true,true");
    EXPECT_EQ(evalToInt("Object.keys(gl).length"), 127);
    EXPECT_EQ(evalToString("var k = Object.keys(gl); [k[0], k[1], k[29], k[126]].join()"),
              "getSupportedExtensions,activeTexture,_deleteBuffer,viewport");
    EXPECT_EQ(evalToString("Object.keys(gl).every(function (k) { return typeof gl[k] == 'function'; })"), "true");
    // Functions can be neither replaced nor deleted; the object still takes new properties.
    EXPECT_EQ(evalToString("var original = gl.clear; gl.clear = function () {};"
                           "var deleted = delete gl.clear; gl.extra = 5;"
                           "[gl.clear === original, deleted, gl.extra].join()"),
              "true,false,5");
    EXPECT_EQ(evalToString("var d = Object.getOwnPropertyDescriptor(gl, 'bufferData');"
                           "[d.writable, d.enumerable, d.configurable].join()"),
              "false,true,false");
    // The namespace that the GL node class is registered in.
    EXPECT_EQ(evalToString("typeof zq"), "object");
}

TEST_F(GLObject, LengthsAreTheEntryPointsParameterCounts) {
    struct Case {
        const char* name;
        int length;
    } cases[] = {
        {"clear", 1},
        {"bufferData", 4},
        {"bufferSubData", 4},
        {"uniformMatrix4fv", 4},
        {"_getActiveAttrib", 7},
        {"vertexAttribPointer", 6},
        {"_createProgram", 0},
        {"getSupportedExtensions", 0},
        {"_createTexture", 2},
        {"_shaderSource", 4},
        {"getTexParameter", 3},
        {"_getUniform", 3},
        {"_texImage2D", 9},
        {"readPixels", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(evalToInt(std::string("gl.") + c.name + ".length"), c.length) << c.name;
}

TEST_F(GLObject, WrongArgumentCountsAreRefusedWithTheBindingsText) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"gl.clear()", "Invalid number of arguments"},
        {"gl.clear(0x4000, 1)", "Invalid number of arguments"},
        {"gl._createProgram(1)", "Invalid number of arguments"},
        {"gl.getError(0)", "Invalid number of arguments"},
        {"gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(3), GL.STATIC_DRAW, 0)", "Invalid number of arguments"},
        {"gl.uniformMatrix4fv(0, 0, new Float32Array(16), 1)", "Invalid number of arguments"},
        {"gl._createTexture(1)", "Invalid number of arguments"},
        {"gl._shaderSource(1)", "Invalid number of arguments"},
        {"gl.getSupportedExtensions(1)", "Invalid number of arguments"},
        {"gl.getTexParameter(GL.TEXTURE_2D)", "JSB_glGetTexParameterfv: Invalid number of arguments"},
        {"gl._getUniform(1, 2, 3)", "JSB_glGetUniformfv: Invalid number of arguments"},
        {"gl.getTexParameter(GL.TEXTURE_2D, undefined)", "JSB_glGetTexParameterfv: Error processing arguments"},
        {"gl._getUniform(undefined, 0)", "JSB_glGetUniformfv: Error processing arguments"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.message) << c.call;

    std::string log = captureLog([&] { errorOf("gl.blendFunc(1)"); });
    EXPECT_NE(log.find("jsb: ERROR: File scripting/js-bindings/manual/jsb_opengl_functions: Line: "), std::string::npos)
        << log;
    EXPECT_NE(log.find(", Function: JSB_glBlendFunc\nInvalid number of arguments\n"), std::string::npos) << log;
    log = captureLog([&] { errorOf("gl._deleteTexture()"); });
    EXPECT_NE(log.find("File scripting/js-bindings/manual/jsb_opengl_manual: Line: "), std::string::npos) << log;
    EXPECT_NE(log.find(", Function: JSB_glDeleteTextures\nInvalid number of arguments\n"), std::string::npos) << log;
}

TEST_F(GLObject, NumbersReachGLAsTheParameterTypesSay) {
    evalToString("gl.lineWidth(1.5); gl.clearColor(0.2, 0.4, 0.6, 1); gl.stencilMask(-1); gl.enable('3042')");
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.5f);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ(color[0], 0.2f);
    EXPECT_EQ(color[1], 0.4f);
    EXPECT_EQ(color[2], 0.6f);
    EXPECT_EQ(color[3], 1.0f);
    GLint mask = -1;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    EXPECT_EQ(mask, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(evalToString("var on = gl.isEnabled(GL.BLEND); gl.disable(GL.BLEND); "
                           "[typeof on, on, gl.isEnabled(GL.BLEND)].join()"),
              "number,1,0");
    // null is 0; GL errors reach scripts only through getError.
    glClearStencil(5);
    EXPECT_EQ(errorOf("gl.clearStencil(null)"), "ok");
    GLint stencil = -1;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(evalToString("gl.enable(0x1234); [gl.getError(), gl.getError()].join()"), "1280,0");
    EXPECT_EQ(evalToString("var f = gl.getError; typeof f()"), "number");
}

TEST_F(GLObject, AFailedConversionStopsTheCallButNotTheOtherConversions) {
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(evalToString("var seen = 0; var later = { valueOf: function () { seen++; return 0; } };"
                           "[errorOf(function () { gl.clearColor(undefined, later, later, later); }), seen].join()"),
              "Error processing arguments,3");
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ(color[0], 0.5f) << "GL was called";
    EXPECT_EQ(color[1], 0.5f) << "GL was called";
    // A conversion that threw stops the others: no script runs over the pending exception.
    EXPECT_EQ(evalToString("seen = 0; [errorOf(function () { gl.clearColor({ valueOf: function () {"
                           " throw new Error('first'); } }, later, later, later); }), seen].join()"),
              "first,0");
    // A conversion's own error is the one the script sees.
    EXPECT_EQ(errorOf("gl.bufferData(GL.ARRAY_BUFFER, [1, 2, 3], GL.STATIC_DRAW)"), "Not an ArrayBufferView object");
    EXPECT_EQ(errorOf("gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 1, 1, 0, GL.RGBA, GL.UNSIGNED_BYTE, null)"),
              "Error converting value to object");
    EXPECT_EQ(errorOf("gl.uniform1iv(0, 1, new Float32Array(1))"), "TypedArray type different than expected type");
    EXPECT_EQ(errorOf("gl.uniform1fv(0, 1, {})"), "Object shall be a TypedArray or Sequence");
}

TEST_F(GLObject, ScriptTextNeverBecomesAFormat) {
    // A message thrown by script code while an argument converts reaches the script unchanged.
    EXPECT_EQ(errorOf("gl.clear({ valueOf: function () { throw new Error('%s%n%s%d'); } })"), "%s%n%s%d");
    EXPECT_EQ(errorOf("gl._shaderSource(1, { toString: function () { throw new Error('%n%x'); } })"), "%n%x");
    std::string out =
        captureLog([&] { EXPECT_EQ(evalToInt("gl._getUniformLocation(gl._createProgram(), 'u_%s%n%d')"), -1); });
    EXPECT_EQ(out, "u_%s%n%d ");
}

TEST_F(GLObject, UniformLocationPrintsTheNameAndABlank) {
    std::string out = captureLog([&] {
        EXPECT_EQ(
            evalToInt("var p = buildProgram('attribute vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0, 1); }',"
                      "  'precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }');"
                      "gl._getUniformLocation(p, 'u_missing')"),
            -1);
        EXPECT_GE(evalToInt("gl._getUniformLocation(p, 'u_color')"), 0);
    });
    EXPECT_EQ(out, "u_missing u_color ");
}

// Every function once, with arguments of the shape it takes; only "_getUniform" has nothing to report here.
TEST_F(GLObject, EveryFunctionRuns) {
    std::string failures;
    captureLog([&] {
        failures = evalToString(R"JS(
            var buffer = gl._createBuffer();
            gl._bindBuffer(GL.ARRAY_BUFFER, buffer);
            gl.bufferData(GL.ARRAY_BUFFER, new Uint8Array(16), GL.STATIC_DRAW);
            var texture = gl._createTexture();
            gl._bindTexture(GL.TEXTURE_2D, texture);
            var floats = new Float32Array(16), ints = new Int32Array(4);
            var special = {
                _createTexture: [], _createBuffer: [], _createRenderbuffer: [], _createFramebuffer: [],
                _deleteTexture: [0], _deleteBuffer: [0], _deleteRenderbuffer: [0], _deleteFramebuffer: [0],
                _shaderSource: [0, 'void main() {}'], _getShaderParameter: [0, GL.COMPILE_STATUS],
                _getProgramParameter: [0, GL.LINK_STATUS], _getProgramInfoLog: [0], _getShaderInfoLog: [0],
                _getShaderSource: [0], _getActiveAttrib: [0, 0], _getActiveUniform: [0, 0],
                _getAttachedShaders: [0], getTexParameter: [GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER], _getUniform: [0, 0],
                bufferData: [GL.ARRAY_BUFFER, new Uint8Array(16), GL.STATIC_DRAW],
                bufferSubData: [GL.ARRAY_BUFFER, 4, new Uint8Array(4)],
                compressedTexImage2D: [GL.TEXTURE_2D, 0, GL.ETC1_RGB8, 4, 4, 0, 8, new Uint8Array(8)],
                compressedTexSubImage2D: [GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.ETC1_RGB8, 8, new Uint8Array(8)],
                drawElements: [GL.TRIANGLES, 0, GL.UNSIGNED_SHORT, new Uint16Array(0)],
                readPixels: [0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(4)],
                _texImage2D: [GL.TEXTURE_2D, 0, GL.RGBA, 1, 1, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(4)],
                _texSubImage2D: [GL.TEXTURE_2D, 0, 0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(4)],
                uniformMatrix2fv: [-1, 0, floats], uniformMatrix3fv: [-1, 0, floats], uniformMatrix4fv: [-1, 0, floats],
                vertexAttribPointer: [0, 2, GL.FLOAT, 0, 0, 0]
            };
            var failed = [];
            Object.keys(gl).forEach(function (name) {
                var args = special[name];
                if (!args && /^uniform\dfv$/.test(name)) args = [-1, 1, floats];
                if (!args && /^uniform\div$/.test(name)) args = [-1, 1, ints];
                if (!args && /^vertexAttrib\dfv$/.test(name)) args = [1, floats];
                if (!args) args = new Array(gl[name].length).fill(0);
                var result = errorOf(function () { gl[name].apply(null, args); });
                if (result != 'ok') failed.push(name + ': ' + result);
            });
            while (gl.getError() != 0) {}
            failed.join('; ')
        )JS");
    });
    EXPECT_EQ(failures, "_getUniform: JSB_glGetUniformfv: Uniform Type not supported");
}

} // namespace
