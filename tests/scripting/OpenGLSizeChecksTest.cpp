// Sizes and offsets that scripts give to "gl" are held against the real arrays and buffers: a call that
// would make GL read or write past them is refused before GL sees it.
#include "GLScriptTestFixture.h"

#include <GLES2/gl2.h>

#include <string>

#include "renderer/GLStateCache.h"
#include "math_functions.hpp"

using scripttest::GLScriptTest;

namespace {

class GLSizeChecks : public GLScriptTest {
protected:
    struct Case {
        const char* call;
        const char* message;
    };
    void expectAll(const char* setup, const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            std::string result;
            captureLog([&] { result = evalToString(std::string(setup) + "; 'ok'"); });
            ASSERT_EQ(result, "ok") << setup;
            EXPECT_EQ(errorOf(c->call), c->message) << c->call;
        }
    }
    template <size_t N> void expectAll(const char* setup, const Case (&cases)[N]) {
        expectAll(setup, cases, cases + N);
    }
};

TEST_F(GLSizeChecks, TexturePixelsMustCoverTheRectangle) {
    const char* setup = "var t = gl._createTexture(); gl._bindTexture(GL.TEXTURE_2D, t);"
                        "gl.pixelStorei(GL.UNPACK_ALIGNMENT, 4); gl.pixelStorei(GL.UNPACK_ROW_LENGTH, 0)";
    const Case cases[] = {
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(16))", "ok"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(15))",
         "ArrayBufferView too small: 15 bytes, 16 needed"},
        // Rows of 9 bytes padded to 12, the last row unpadded.
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 2, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(21))", "ok"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 2, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(20))",
         "ArrayBufferView too small: 20 bytes, 21 needed"},
        {"gl.pixelStorei(GL.UNPACK_ALIGNMENT, 1);"
         "gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGB, 3, 2, 0, GL.RGB, GL.UNSIGNED_BYTE, new Uint8Array(18))",
         "ok"},
        // A longer row length makes GL read further.
        {"gl.pixelStorei(GL.UNPACK_ROW_LENGTH, 8);"
         "gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(16))",
         "ArrayBufferView too small: 16 bytes, 40 needed"},
        // Sizes are in bytes, whatever the element type of the view.
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint32Array(4))", "ok"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.FLOAT, new Float32Array(15))",
         "ArrayBufferView too small: 60 bytes, 64 needed"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, "
         "new DataView(new ArrayBuffer(32), 20))",
         "ArrayBufferView too small: 12 bytes, 16 needed"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, 0x1234, new Uint8Array(64))",
         "Unsupported pixel format or type: 0x1908, 0x1234"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 0x7fffffff, 0x7fffffff, 0, GL.RGBA, GL.FLOAT, "
         "new Uint8Array(16))",
         "ArrayBufferView too small: 16 bytes, 18446744073709551615 needed"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 4, 4, 0, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(64));"
         "gl._texSubImage2D(GL.TEXTURE_2D, 0, 1, 1, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(16))",
         "ok"},
        {"gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, new Uint8Array(63))",
         "ArrayBufferView too small: 63 bytes, 64 needed"},
        {"gl.compressedTexImage2D(GL.TEXTURE_2D, 0, GL.ETC1_RGB8, 4, 4, 0, 8, new Uint8Array(8))", "ok"},
        {"gl.compressedTexImage2D(GL.TEXTURE_2D, 0, GL.ETC1_RGB8, 8, 8, 0, 32, new Uint8Array(16))",
         "ArrayBufferView too small: 16 bytes, 32 needed"},
        {"gl.compressedTexSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 4, 4, GL.ETC1_RGB8, 8, new Uint8Array(4))",
         "ArrayBufferView too small: 4 bytes, 8 needed"},
    };
    expectAll(setup, cases);
}

TEST_F(GLSizeChecks, ReadPixelsNeverWritesPastTheView) {
    struct Case {
        const char* call;
        const char* message;
        const char* contents;
    } cases[] = {
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, pixels = new Uint8Array(63).fill(7))",
         "ArrayBufferView too small: 63 bytes, 64 needed", "7,7,7"},
        {"gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, pixels = new Uint8Array(64).fill(7))", "ok",
         "51,102,153"},
        // Rows of 9 bytes padded to 16.
        {"gl.pixelStorei(GL.PACK_ALIGNMENT, 8);"
         "gl.readPixels(0, 0, 3, 2, GL.RGB, GL.UNSIGNED_BYTE, pixels = new Uint8Array(24).fill(7))",
         "ArrayBufferView too small: 24 bytes, 25 needed", "7,7,7"},
        {"gl.readPixels(0, 0, 0, 4, GL.RGBA, GL.UNSIGNED_BYTE, pixels = new Uint8Array(0))", "ok", ""},
    };
    for (const auto& c : cases) {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(errorOf(c.call), c.message) << c.call;
        EXPECT_EQ(evalToString("Array.prototype.slice.call(pixels, 0, 3).join()"), c.contents) << c.call;
        EXPECT_EQ(takeGLError(), 0u) << c.call;
    }
}

TEST_F(GLSizeChecks, BufferDataIsTheViewsSizeAndUpdatesStayInsideTheBuffer) {
    EXPECT_EQ(evalToString("var b = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, b);"
                           "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(3), GL.STATIC_DRAW); 'ok'"),
              "ok");
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 12);
    const Case cases[] = {
        {"gl.bufferSubData(GL.ARRAY_BUFFER, 8, new Uint8Array(4))", "ok"},
        {"gl.bufferSubData(GL.ARRAY_BUFFER, 0, new Float32Array(3))", "ok"},
        {"gl.bufferSubData(GL.ARRAY_BUFFER, 9, new Uint8Array(4))",
         "Data outside the bound buffer: offset 9, 4 bytes, size 12"},
        {"gl.bufferSubData(GL.ARRAY_BUFFER, -1, new Uint8Array(1))",
         "Data outside the bound buffer: offset -1, 1 bytes, size 12"},
        {"gl.bufferSubData(GL.ARRAY_BUFFER, 0, new Uint8Array(16))",
         "Data outside the bound buffer: offset 0, 16 bytes, size 12"},
    };
    expectAll("gl._bindBuffer(GL.ARRAY_BUFFER, b)", cases);
    EXPECT_EQ(takeGLError(), 0u);
    // Without a bound buffer GL itself refuses the update.
    EXPECT_EQ(errorOf("gl._bindBuffer(GL.ARRAY_BUFFER, 0); gl.bufferSubData(GL.ARRAY_BUFFER, 0, new Uint8Array(4))"),
              "ok");
    EXPECT_EQ(takeGLError(), unsigned(GL_INVALID_OPERATION));
}

TEST_F(GLSizeChecks, IndicesMustFitTheViewAndComeFromIt) {
    const char* setup = "gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0)";
    const Case cases[] = {
        {"gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, new Uint16Array(2))",
         "ArrayBufferView too small: 4 bytes, 6 needed"},
        {"gl.drawElements(GL.TRIANGLES, 5, GL.UNSIGNED_BYTE, new Uint8Array(4))",
         "ArrayBufferView too small: 4 bytes, 5 needed"},
        {"gl.drawElements(GL.TRIANGLES, 3, GL.FLOAT, new Float32Array(3))", "Unsupported index type: 0x1406"},
        {"var e = gl._createBuffer(); gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, e);"
         "gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, new Uint16Array(3), GL.STATIC_DRAW);"
         "gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, new Uint16Array(3))",
         "Indices come from the ArrayBufferView: no element array buffer may be bound"},
    };
    expectAll(setup, cases);
}

TEST_F(GLSizeChecks, VectorFormsNeedCountTimesTheirSize) {
    const char* setup =
        "var p = buildProgram('attribute vec2 a_pos; uniform mat4 u_m; uniform vec4 u_v[2];"
        "  void main() { gl_Position = u_m * vec4(a_pos, 0, 1) + u_v[1]; }',"
        "  'void main() { gl_FragColor = vec4(1); }');"
        "gl._useProgram(p); var m = gl._getUniformLocation(p, 'u_m'), v = gl._getUniformLocation(p, 'u_v')";
    const Case cases[] = {
        {"gl.uniform4fv(v, 2, new Float32Array(8))", "ok"},
        {"gl.uniform4fv(v, 2, new Float32Array(4))", "Array too small: 4 elements, 8 needed"},
        {"gl.uniform4fv(v, 1, [1, 2, 3, 4])", "ok"},
        {"gl.uniform4fv(v, 2, [1, 2, 3, 4])", "Array too small: 4 elements, 8 needed"},
        {"gl.uniform3iv(-1, 1, new Int32Array(2))", "Array too small: 2 elements, 3 needed"},
        {"gl.uniform1iv(-1, 0, new Int32Array(0))", "ok"},
        {"gl.uniformMatrix4fv(m, 0, new Float32Array(15))", "Array too small: 15 elements, 16 needed"},
        {"gl.uniformMatrix4fv(m, 0, new Float32Array(32))", "ok"},
        {"gl.uniformMatrix2fv(-1, 0, [1, 2, 3])", "Array too small: 3 elements, 4 needed"},
        {"gl.vertexAttrib4fv(1, new Float32Array(3))", "Array too small: 3 elements, 4 needed"},
        {"gl.vertexAttrib2fv(1, [0.5, 0.25])", "ok"},
    };
    expectAll(setup, cases);
    EXPECT_EQ(takeGLError(), 0u);
    GLfloat attribute[4] = {};
    glGetVertexAttribfv(1, GL_CURRENT_VERTEX_ATTRIB, attribute);
    EXPECT_EQ(attribute[0], 0.5f);
    EXPECT_EQ(attribute[1], 0.25f);
    // One matrix is set whatever the array holds beyond it.
    EXPECT_EQ(evalToString("var values = new Float32Array(32); for (var i = 0; i < 32; i++) values[i] = i;"
                           "gl.uniformMatrix4fv(m, 0, values); var got = gl._getUniform(p, m);"
                           "[got.length, got[0], got[15]].join()"),
              "16,0,15");
}

TEST_F(GLSizeChecks, AttributePointerNeedsABoundBufferAndAnOffsetInsideIt) {
    GLvoid* before = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &before);
    EXPECT_EQ(errorOf("gl._bindBuffer(GL.ARRAY_BUFFER, 0); gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 4096)"),
              "No array buffer bound: the offset needs one");
    GLvoid* after = reinterpret_cast<GLvoid*>(1);
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &after);
    EXPECT_EQ(after, before);

    const Case cases[] = {
        {"gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 13)", "Offset outside the bound array buffer: 13, size 12"},
        {"gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, -4)", "Offset outside the bound array buffer: -4, size 12"},
        {"gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 8)", "ok"},
    };
    expectAll("var b = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, b);"
              "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(3), GL.STATIC_DRAW)",
              cases);
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &after);
    EXPECT_EQ(reinterpret_cast<intptr_t>(after), 8);
    GLint binding = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_NE(binding, 0);
}

// A draw reads every enabled attribute array from its buffer: one left without a buffer would make GL
// read the offset as a client memory address, one with a short buffer past the buffer's end.
TEST_F(GLSizeChecks, DrawsNeedEveryEnabledAttributeInsideABoundBuffer) {
    const char* setup = "var p = buildProgram('attribute vec4 a_pos; void main() { gl_Position = a_pos; }',"
                        "  'void main() { gl_FragColor = vec4(1); }');"
                        "gl._useProgram(p); gl.disableVertexAttribArray(1);"
                        "var b = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, b);"
                        "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(16400), GL.STATIC_DRAW);"
                        "gl.vertexAttribPointer(0, 4, GL.FLOAT, 0, 16, 65536); gl.enableVertexAttribArray(0)";
    const Case cases[] = {
        // 16400 floats: 65600 bytes, four vertices of 16 bytes after the offset.
        {"gl.drawArrays(GL.TRIANGLES, 0, 4)", "ok"},
        {"gl.drawArrays(GL.TRIANGLES, 1, 4)",
         "Vertex attribute 0 reads past its array buffer: 65600 bytes, 65616 needed"},
        {"gl.drawArrays(GL.TRIANGLES, 0, 0)", "ok"},
        {"gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_BYTE, new Uint8Array([0, 3, 1]))", "ok"},
        {"gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, new Uint16Array([0, 4, 1]))",
         "Vertex attribute 0 reads past its array buffer: 65600 bytes, 65616 needed"},
        {"gl.drawElements(GL.TRIANGLES, 1, 0x1405, new Uint32Array([0xffffffff]))",
         "Vertex attribute 0 reads past its array buffer: 65600 bytes, 68719542272 needed"},
        // The deleted buffer leaves attribute 0 pointing at address 65536.
        {"gl._deleteBuffer(b); gl.drawArrays(GL.TRIANGLES, 0, 3)",
         "Vertex attribute 0 is enabled without an array buffer"},
        {"gl._deleteBuffer(b); gl.drawArrays(GL.TRIANGLES, 0, 0)",
         "Vertex attribute 0 is enabled without an array buffer"},
        {"gl._deleteBuffer(b); gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_BYTE, new Uint8Array(3))",
         "Vertex attribute 0 is enabled without an array buffer"},
        // Enabled without ever being given a buffer.
        {"gl.enableVertexAttribArray(3); gl.drawArrays(GL.TRIANGLES, 0, 3)",
         "Vertex attribute 3 is enabled without an array buffer"},
    };
    expectAll(setup, cases);
    EXPECT_EQ(
        errorOf("gl.disableVertexAttribArray(0); gl.disableVertexAttribArray(3); gl.drawArrays(GL.TRIANGLES, 0, 3)"),
        "ok");
    // The check looks at the attributes' buffers and leaves the script's binding as it was.
    EXPECT_EQ(evalToString("var c = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, c);"
                           "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(4), GL.STATIC_DRAW);"
                           "var d = gl._createBuffer(); gl._bindBuffer(GL.ARRAY_BUFFER, d);"
                           "gl.bufferData(GL.ARRAY_BUFFER, new Float32Array(64), GL.STATIC_DRAW);"
                           "gl._bindBuffer(GL.ARRAY_BUFFER, c); gl.vertexAttribPointer(0, 4, GL.FLOAT, 0, 0, 0);"
                           "gl.enableVertexAttribArray(0); gl._bindBuffer(GL.ARRAY_BUFFER, d);"
                           "var e = 'ok'; try { gl.drawArrays(GL.TRIANGLES, 0, 2); } catch (x) { e = 'refused'; }"
                           "gl.disableVertexAttribArray(0); e"),
              "refused");
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, std::stoi(evalToString("d")));
    EXPECT_EQ(takeGLError(), 0u);
}

} // namespace

namespace {

// zq.glEnableVertexAttribs sets the enabled arrays through the state cache, bit i for array i.
TEST_F(GLSizeChecks, EnableVertexAttribsSetsTheEnabledArrays) {
    talvik2d::GL::invalidateStateCache(); // the fixture's reset went past the cache
    JS::RootedObject zq(cx(), JS_NewPlainObject(cx()));
    ASSERT_TRUE(zq);
    talvik2d::jsb_register_point_functions(cx(), zq);
    JS::RootedValue zqValue(cx(), JS::ObjectValue(*zq));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "zq", zqValue));
    auto enabled = [] {
        std::string bits;
        for (GLuint i = 0; i < 4; ++i) {
            GLint on = 0;
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
            bits += on ? '1' : '0';
        }
        return bits;
    };
    EXPECT_EQ(errorOf("zq.glEnableVertexAttribs(5)"), "ok");
    EXPECT_EQ(enabled(), "1010");
    EXPECT_EQ(errorOf("zq.glEnableVertexAttribs(6)"), "ok");
    EXPECT_EQ(enabled(), "0110");
    EXPECT_EQ(errorOf("zq.glEnableVertexAttribs()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(errorOf("zq.glEnableVertexAttribs(1, 2)"), "wrong number of arguments: 2, was expecting 1");
    EXPECT_EQ(enabled(), "0110");
    EXPECT_EQ(evalToString("String(zq.glEnableVertexAttribs(0))"), "undefined");
    EXPECT_EQ(enabled(), "0000");
    EXPECT_EQ(takeGLError(), 0u);
}

} // namespace
