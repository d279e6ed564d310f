// Scripts drawing through "gl" into the offscreen context, read back by the test.
#include "GLScriptTestFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

using scripttest::GLScriptTest;

namespace {

const char* const kSetup = R"JS(
var program = buildProgram(
    'attribute vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }',
    'precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }');
var buffer = gl._createBuffer();
gl._bindBuffer(GL.ARRAY_BUFFER, buffer);
gl._useProgram(program);
gl.uniform4fv(gl._getUniformLocation(program, 'u_color'), 1, new Float32Array([1, 0.5, 0, 1]));
gl.enableVertexAttribArray(0);
gl.viewport(0, 0, 256, 256);
gl.clearColor(0, 0, 1, 1);
gl.clear(GL.COLOR_BUFFER_BIT);
// The lower left half of the view.
function lowerLeft() { return new Float32Array([-1, -1, 1, -1, -1, 1]); }
)JS";

bool near(const std::vector<uint8_t>& pixel, std::vector<int> expected) {
    if (pixel.size() != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(pixel[i]) - expected[i]) > 1) return false;
    return true;
}

std::string show(const std::vector<uint8_t>& pixel) {
    std::string text;
    for (uint8_t c : pixel) text += std::to_string(c) + " ";
    return text;
}

class GLDraw : public GLScriptTest {
protected:
    void expectLowerLeftTriangle() {
        EXPECT_TRUE(near(pixelAt(10, 245), {255, 128, 0, 255})) << show(pixelAt(10, 245));
        EXPECT_TRUE(near(pixelAt(100, 150), {255, 128, 0, 255})) << show(pixelAt(100, 150));
        EXPECT_TRUE(near(pixelAt(245, 10), {0, 0, 255, 255})) << show(pixelAt(245, 10));
        EXPECT_TRUE(near(pixelAt(150, 100), {0, 0, 255, 255})) << show(pixelAt(150, 100));
    }
};

TEST_F(GLDraw, TriangleFromAScriptBufferAndProgram) {
    captureLog([&] { ASSERT_TRUE(core()->evalString(kSetup)); });
    EXPECT_EQ(evalToString("gl.bufferData(GL.ARRAY_BUFFER, lowerLeft(), GL.STATIC_DRAW);"
                           "gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 0);"
                           "gl.drawArrays(GL.TRIANGLES, 0, 3);"
                           "var inside = new Uint8Array(4), outside = new Uint8Array(4);"
                           "gl.readPixels(10, 10, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, inside);"
                           "gl.readPixels(245, 245, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, outside);"
                           "[inside[0], inside[2], inside[3], outside[0], outside[2], gl.getError()].join()"),
              "255,0,255,0,255,0");
    expectLowerLeftTriangle();
}

TEST_F(GLDraw, IndicesFromAView) {
    captureLog([&] { ASSERT_TRUE(core()->evalString(kSetup)); });
    EXPECT_EQ(errorOf("gl.bufferData(GL.ARRAY_BUFFER, new Float32Array([1, 1, -1, -1, 1, -1, -1, 1]), GL.STATIC_DRAW);"
                      "gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 0);"
                      "gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, new Uint16Array([1, 2, 3]))"),
              "ok");
    EXPECT_EQ(takeGLError(), 0u);
    expectLowerLeftTriangle();
}

// The view's storage may move while a later argument converts; the call must still read the array itself.
TEST_F(GLDraw, DataMovedByACollectionDuringTheCallIsStillTheData) {
    captureLog([&] { ASSERT_TRUE(core()->evalString(kSetup)); });
    EXPECT_EQ(errorOf("var usage = { valueOf: function () {"
                      "    compactGC();"
                      "    for (var i = 0; i < 64; i++) new Float32Array([9, 9, 9, 9, 9, 9]);"
                      "    return GL.STATIC_DRAW; } };"
                      "gl.bufferData(GL.ARRAY_BUFFER, lowerLeft(), usage);"
                      "gl.vertexAttribPointer(0, 2, GL.FLOAT, 0, 0, 0);"
                      "gl.drawArrays(GL.TRIANGLES, 0, 3)"),
              "ok");
    expectLowerLeftTriangle();
}

} // namespace
