// Draws with the built-in programs offscreen and compares read-back pixels with the values the
// programs' definitions give, computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "kit/ImageCompare.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;

using DrawRgba = std::array<float, 4>; // 0..1

constexpr uint32_t kPosition = 1u << GLProgram::VERTEX_ATTRIB_POSITION;
constexpr uint32_t kColor = 1u << GLProgram::VERTEX_ATTRIB_COLOR;
constexpr uint32_t kTexCoord = 1u << GLProgram::VERTEX_ATTRIB_TEX_COORD;

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

DrawRgba mul(const DrawRgba& a, const DrawRgba& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }

DrawRgba mix(const DrawRgba& a, const DrawRgba& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}

// The value a texel byte reads back as in the shader.
float unorm(uint8_t v) { return v / 255.0f; }

DrawRgba texelColor(const std::array<uint8_t, 4>& t) { return {unorm(t[0]), unorm(t[1]), unorm(t[2]), unorm(t[3])}; }

class BuiltinProgramDrawTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        director = std::make_unique<rendertest::FakeDirector>();
        GLProgramCache::destroyInstance();
        cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
        gl().Disable(GL_DEPTH_TEST);
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        for (GLuint t : textures) GL::deleteTexture(t);
        GL::enableVertexAttribs(0);
        GLProgramCache::destroyInstance();
        director.reset();
        rendertest::RendererGLTest::TearDown();
    }

    GLProgram* program(const char* key) {
        GLProgram* p = cache->getGLProgram(key);
        EXPECT_NE(p, nullptr) << key;
        EXPECT_TRUE(p && p->isLinked()) << key;
        return p;
    }

    // A 2x2 RGBA texture, texels bottom-left, bottom-right, top-left, top-right, sampled without filtering.
    GLuint texture2x2(const std::array<std::array<uint8_t, 4>, 4>& texels) {
        GLuint name = 0;
        gl().GenTextures(1, &name);
        textures.push_back(name);
        GL::bindTexture2D(name);
        uint8_t data[16];
        for (int i = 0; i < 4; ++i) std::copy(texels[i].begin(), texels[i].end(), data + 4 * i);
        gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return name;
    }

    struct Quad {
        // Corners as a triangle strip: bottom-left, bottom-right, top-left, top-right.
        float positions[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        float colors[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        void setColor(const DrawRgba& c) {
            for (int i = 0; i < 4; ++i) std::copy(c.begin(), c.end(), colors + 4 * i);
        }
        void setRect(float x0, float y0, float x1, float y1) {
            const float p[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
            std::copy(p, p + 12, positions);
        }
    };

    // Uses the program, sends its built-ins for the model-view matrix and draws the quad.
    void draw(GLProgram* p, const Quad& quad, uint32_t attribs, const Mat4& modelView = Mat4::IDENTITY,
              GLenum mode = GL_TRIANGLE_STRIP, int count = 4) {
        ASSERT_NE(p, nullptr);
        p->use();
        p->setUniformsForBuiltins(modelView);
        GL::enableVertexAttribs(attribs);
        if (attribs & kPosition) {
            gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, quad.positions);
        }
        if (attribs & kColor) {
            gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, quad.colors);
        }
        if (attribs & kTexCoord) {
            gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, quad.texCoords);
        }
        gl().DrawArrays(mode, 0, count);
        ASSERT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void setUniform(GLProgram* p, const char* name, const DrawRgba& v) {
        p->use();
        const int location = p->getUniformLocation(name);
        ASSERT_GE(location, 0) << name;
        p->setUniformLocationWith4f(location, v[0], v[1], v[2], v[3]);
    }
    void setUniform(GLProgram* p, const char* name, float v) {
        p->use();
        const int location = p->getUniformLocation(name);
        ASSERT_GE(location, 0) << name;
        p->setUniformLocationWith1f(location, v);
    }

    // Pixel in top-left-origin coordinates against a colour, each channel within tolerance.
    void expectPixel(int x, int y, const DrawRgba& expected, const std::string& what, int tolerance = 2) {
        const std::vector<uint8_t> px = pixelAt(x, y);
        for (int c = 0; c < 4; ++c) {
            const int want = static_cast<int>(std::lround(std::clamp(expected[c], 0.0f, 1.0f) * 255.0f));
            EXPECT_NEAR(px[c], want, tolerance) << what << " at (" << x << ", " << y << ") channel " << c;
        }
    }

    // Centres of the quadrants of a full-surface quad, in texel order (bottom-left, bottom-right,
    // top-left, top-right).
    std::array<std::pair<int, int>, 4> quadrantCentres() const {
        const int w = width(), h = height();
        return {{{w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, h / 4}, {3 * w / 4, h / 4}}};
    }

    std::unique_ptr<rendertest::FakeDirector> director;
    GLProgramCache* cache = nullptr;
    std::vector<GLuint> textures;
};

const DrawRgba kClear = {0, 0, 0, 0};

// Texture programs over a 2x2 texture: every quadrant against the value the program's definition gives.
struct TextureCase {
    const char* key;
    std::array<std::array<uint8_t, 4>, 4> texels;
    DrawRgba vertexColor;
    std::map<std::string, DrawRgba> vec4Uniforms;
    std::map<std::string, float> floatUniforms;
    uint32_t attribs;
    // Null result: the fragment is discarded.
    std::function<std::optional<DrawRgba>(const DrawRgba& texel, const DrawRgba& color)> expected;
};

TEST_F(BuiltinProgramDrawTest, TexturePrograms) {
    const std::array<std::array<uint8_t, 4>, 4> primaries = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}};
    const DrawRgba tint = {0.5f, 1.0f, 0.25f, 1.0f};
    const DrawRgba textColor = {0.2f, 0.4f, 1.0f, 0.8f};
    const DrawRgba effectColor = {1.0f, 0.5f, 0.0f, 1.0f};
    const uint32_t all = kPosition | kColor | kTexCoord;

    const std::vector<TextureCase> cases = {
        {"ShaderPositionTextureColor",
         primaries,
         tint,
         {},
         {},
         all,
         [](const DrawRgba& t, const DrawRgba& c) { return std::optional<DrawRgba>(mul(c, t)); }},
        {"ShaderPositionTextureColor_noMVP",
         primaries,
         tint,
         {},
         {},
         all,
         [](const DrawRgba& t, const DrawRgba& c) { return std::optional<DrawRgba>(mul(c, t)); }},
        {"ShaderPositionTextureColorAlphaTest",
         {{{255, 0, 0, 51}, {0, 255, 0, 204}, {0, 0, 255, 128}, {9, 9, 9, 127}}},
         tint,
         {},
         {{"ZQ_alpha_value", 0.5f}},
         all,
         [](const DrawRgba& t, const DrawRgba& c) -> std::optional<DrawRgba> {
             if (t[3] <= 0.5f) return std::nullopt;
             return mul(t, c);
         }},
        {"ShaderPositionTextureColorAlphaTest_NoMV",
         {{{255, 0, 0, 51}, {0, 255, 0, 204}, {0, 0, 255, 0}, {9, 9, 9, 255}}},
         tint,
         {},
         {{"ZQ_alpha_value", 0.2f}},
         all,
         [](const DrawRgba& t, const DrawRgba& c) -> std::optional<DrawRgba> {
             if (t[3] <= 0.2f) return std::nullopt;
             return mul(t, c);
         }},
        {"ShaderPositionTexture",
         primaries,
         tint,
         {},
         {},
         kPosition | kTexCoord,
         [](const DrawRgba& t, const DrawRgba&) { return std::optional<DrawRgba>(t); }},
        {"ShaderPositionTexture_uColor",
         primaries,
         tint,
         {{"u_color", {0.5f, 0.5f, 1.0f, 0.5f}}},
         {},
         kPosition | kTexCoord,
         [](const DrawRgba& t, const DrawRgba&) {
             return std::optional<DrawRgba>(mul(t, {0.5f, 0.5f, 1.0f, 0.5f}));
         }},
        {"ShaderPositionTextureA8Color",
         {{{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}, {255, 255, 255, 64}}},
         {1.0f, 0.5f, 0.0f, 0.8f},
         {},
         {},
         all,
         [](const DrawRgba& t, const DrawRgba& c) {
             return std::optional<DrawRgba>(DrawRgba{c[0], c[1], c[2], c[3] * t[3]});
         }},
        {"ShaderUIGrayScale",
         primaries,
         tint,
         {},
         {},
         all,
         [](const DrawRgba& t, const DrawRgba& c) {
             const DrawRgba m = mul(c, t);
             const float l = 0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2];
             return std::optional<DrawRgba>(DrawRgba{l, l, l, m[3]});
         }},
        {"ShaderLabelNormal",
         {{{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}, {0, 0, 0, 200}}},
         tint,
         {{"u_textColor", textColor}},
         {},
         all,
         [textColor](const DrawRgba& t, const DrawRgba& c) {
             return std::optional<DrawRgba>(mul(c, {textColor[0], textColor[1], textColor[2], textColor[3] * t[3]}));
         }},
        {"ShaderLabelOutline",
         {{{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 255}, {128, 0, 0, 64}}},
         {1, 1, 1, 1},
         {{"u_textColor", textColor}, {"u_effectColor", effectColor}},
         {},
         all,
         [textColor, effectColor](const DrawRgba& t, const DrawRgba& c) -> std::optional<DrawRgba> {
             const float font = t[3], outline = t[0];
             if (font == 0 && outline == 0) return std::nullopt;
             const DrawRgba m = mix(effectColor, textColor, font);
             return mul(c, {m[0], m[1], m[2], std::max(font, outline) * m[3]});
         }},
        {"ShaderLabelDFNormal",
         {{{0, 0, 0, 128}, {0, 0, 0, 153}, {0, 0, 0, 102}, {0, 0, 0, 122}}},
         {1, 1, 1, 1},
         {{"u_textColor", textColor}},
         {},
         all,
         [textColor](const DrawRgba& t, const DrawRgba& c) {
             const float alpha = smoothstep(0.46f, 0.54f, t[3]) * textColor[3];
             return std::optional<DrawRgba>(mul(c, {textColor[0], textColor[1], textColor[2], alpha}));
         }},
        {"ShaderLabelDFGlow",
         {{{0, 0, 0, 115}, {0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 128}}},
         {1, 1, 1, 1},
         {{"u_textColor", textColor}, {"u_effectColor", effectColor}},
         {},
         all,
         [textColor, effectColor](const DrawRgba& t, const DrawRgba& c) {
             const float dist = t[3];
             const float alpha = smoothstep(0.46f, 0.54f, dist);
             const float glow = smoothstep(0.5f, 1.0f, std::sqrt(dist));
             const DrawRgba m = mix(effectColor, textColor, alpha);
             return std::optional<DrawRgba>(mul(c, {m[0], m[1], m[2], std::max(alpha, glow) * m[3]}));
         }},
    };

    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.key);
        gl().ClearColor(0, 0, 0, 0);
        gl().Clear(GL_COLOR_BUFFER_BIT);
        GLProgram* p = program(c.key);
        if (!p) continue;
        texture2x2(c.texels);
        for (const auto& u : c.vec4Uniforms) setUniform(p, u.first.c_str(), u.second);
        for (const auto& u : c.floatUniforms) setUniform(p, u.first.c_str(), u.second);
        Quad quad;
        quad.setColor(c.vertexColor);
        draw(p, quad, c.attribs);
        const auto centres = quadrantCentres();
        for (int i = 0; i < 4; ++i) {
            const std::optional<DrawRgba> want = c.expected(texelColor(c.texels[i]), c.vertexColor);
            expectPixel(centres[i].first, centres[i].second, want ? *want : kClear,
                        std::string(c.key) + " texel " + std::to_string(i));
        }
    }
}

TEST_F(BuiltinProgramDrawTest, ColorProgramsFollowTheMatrices) {
    // Window-sized orthographic projection; the model-view moves a 64-pixel square to (64, 32).
    Mat4::createOrthographicOffCenter(0, 256, 0, 256, -1, 1, &director->projection);
    Mat4 modelView;
    Mat4::createTranslation(64, 32, 0, &modelView);
    Quad quad;
    quad.setRect(0, 0, 64, 64);
    const DrawRgba color = {0.2f, 0.4f, 0.6f, 1.0f};
    quad.setColor(color);
    draw(program("ShaderPositionColor"), quad, kPosition | kColor, modelView);
    // Bottom-left origin in GL, top-left in pixelAt: square covers x 64..127, y (top) 160..223.
    expectPixel(64, 223, color, "inside, bottom-left corner");
    expectPixel(127, 160, color, "inside, top-right corner");
    expectPixel(63, 200, kClear, "left of the square");
    expectPixel(128, 200, kClear, "right of the square");
    expectPixel(100, 224, kClear, "below the square");
    expectPixel(100, 159, kClear, "above the square");
}

TEST_F(BuiltinProgramDrawTest, VertexColoursInterpolate) {
    Quad quad;
    const float colors[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    std::copy(colors, colors + 16, quad.colors);
    draw(program("ShaderPositionColor_noMVP"), quad, kPosition | kColor);
    // Corner pixels are close to their vertex colours, the centre close to the average of the diagonal.
    expectPixel(0, height() - 1, {1, 0, 0, 1}, "bottom-left", 6);
    expectPixel(width() - 1, height() - 1, {0, 1, 0, 1}, "bottom-right", 6);
    expectPixel(0, 0, {0, 0, 1, 1}, "top-left", 6);
    expectPixel(width() - 1, 0, {1, 1, 1, 1}, "top-right", 6);
}

TEST_F(BuiltinProgramDrawTest, BatchedVerticesMatchTheTransformedDraw) {
    // The no-MVP program gets vertices the renderer already moved: same picture as the MVP program
    // moving them itself.
    Mat4::createOrthographicOffCenter(0, 256, 0, 256, -1, 1, &director->projection);
    Mat4 modelView;
    Mat4::createTranslation(40, 70, 0, &modelView);
    modelView.rotate(Vec3(0, 0, 1), 0.5f);
    modelView.scale(1.5f, 0.75f, 1);
    const GLuint tex = texture2x2({{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}}});
    (void)tex;
    Quad local;
    local.setRect(0, 0, 100, 100);
    local.setColor({1, 0.5f, 1, 1});
    draw(program("ShaderPositionTextureColor"), local, kPosition | kColor | kTexCoord, modelView);
    const testkit::RgbaImage transformed{width(), height(), readPixels()};

    gl().Clear(GL_COLOR_BUFFER_BIT);
    Quad batched = local;
    for (int v = 0; v < 4; ++v) {
        Vec3 p(local.positions[3 * v], local.positions[3 * v + 1], local.positions[3 * v + 2]);
        modelView.transformPoint(&p);
        batched.positions[3 * v] = p.x;
        batched.positions[3 * v + 1] = p.y;
        batched.positions[3 * v + 2] = p.z;
    }
    draw(program("ShaderPositionTextureColor_noMVP"), batched, kPosition | kColor | kTexCoord);
    const testkit::RgbaImage prepared{width(), height(), readPixels()};
    EXPECT_TRUE(testkit::imagesMatch(transformed, prepared, 1, "batched_vs_transformed"));
    // And the picture is not empty.
    EXPECT_GT(std::count(transformed.pixels.begin(), transformed.pixels.end(), 255), 1000);
}

TEST_F(BuiltinProgramDrawTest, UniformColourAndPointSize) {
    GLProgram* p = program("ShaderPosition_uColor");
    const DrawRgba color = {0.9f, 0.1f, 0.3f, 0.6f};
    setUniform(p, "u_color", color);
    setUniform(p, "u_pointSize", 8.0f);
    Quad quad;
    quad.setRect(-0.5f, -0.5f, 0.5f, 0.5f);
    draw(p, quad, kPosition);
    expectPixel(width() / 2, height() / 2, color, "inside");
    expectPixel(10, 10, kClear, "outside");

    // As points: an 8-pixel square around the centre.
    gl().Clear(GL_COLOR_BUFFER_BIT);
    Quad point;
    point.setRect(0, 0, 0, 0);
    draw(p, point, kPosition, Mat4::IDENTITY, GL_POINTS, 1);
    expectPixel(width() / 2 + 3, height() / 2 + 3, color, "inside the point");
    expectPixel(width() / 2 + 6, height() / 2, kClear, "outside the point");
}

TEST_F(BuiltinProgramDrawTest, PointSizeFromTheTextureCoordinate) {
    Quad point;
    point.setRect(0, 0, 0, 0);
    point.texCoords[0] = 12; // the first point's size
    point.setColor({0, 1, 0, 1});
    draw(program("ShaderPositionColorTexAsPointsize"), point, kPosition | kColor | kTexCoord, Mat4::IDENTITY, GL_POINTS,
         1);
    expectPixel(width() / 2 - 5, height() / 2 + 5, {0, 1, 0, 1}, "inside the point");
    expectPixel(width() / 2 + 8, height() / 2, kClear, "outside the point");
}

TEST_F(BuiltinProgramDrawTest, LengthProgramDrawsThePremultipliedDisc) {
    GLProgram* p = program("ShaderPositionLengthTextureColor");
    ASSERT_NE(p, nullptr);
    const int texcoord = p->getAttribLocation("a_texcoord");
    ASSERT_GE(texcoord, 0);
    Quad quad;
    const float disc[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    p->use();
    p->setUniformsForBuiltins(Mat4::IDENTITY);
    GL::enableVertexAttribs(kPosition | kColor | (1u << texcoord));
    quad.setColor({1, 0, 0, 0.5f});
    gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, quad.positions);
    gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, quad.colors);
    gl().VertexAttribPointer(static_cast<GLuint>(texcoord), 2, GL_FLOAT, GL_FALSE, 0, disc);
    gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const DrawRgba premultiplied = {0.5f, 0, 0, 0.5f};
    expectPixel(width() / 2, height() / 2, premultiplied, "centre");
    expectPixel(width() / 2, 2, premultiplied, "top edge, inside the circle");
    expectPixel(2, 2, kClear, "corner, outside the circle");
    expectPixel(width() - 3, height() - 3, kClear, "other corner");
}

TEST_F(BuiltinProgramDrawTest, ThreeDimensionalTextureCoordinatesAreFlipped) {
    // Same quad and texture: the 2D program shows texel row 0 at the bottom, the 3D one at the top.
    const std::array<std::array<uint8_t, 4>, 4> texels = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
    texture2x2(texels);
    GLProgram* p = program("Shader3DPositionTexture");
    const DrawRgba color = {1, 1, 0.5f, 1};
    setUniform(p, "u_color", color);
    draw(p, Quad(), kPosition | kTexCoord);
    const auto centres = quadrantCentres();
    const int flipped[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        expectPixel(centres[i].first, centres[i].second, mul(texelColor(texels[flipped[i]]), color),
                    "quadrant " + std::to_string(i));
    }
    // Shader3DPosition: the uniform colour alone.
    gl().Clear(GL_COLOR_BUFFER_BIT);
    GLProgram* plain = program("Shader3DPosition");
    setUniform(plain, "u_color", {0.25f, 0.5f, 0.75f, 1});
    draw(plain, Quad(), kPosition | kTexCoord);
    expectPixel(centres[0].first, centres[0].second, {0.25f, 0.5f, 0.75f, 1}, "uniform colour");
}

TEST_F(BuiltinProgramDrawTest, ParticleColourTimesUniform) {
    GLProgram* p = program("Shader3DParticleColor");
    setUniform(p, "u_color", {0.5f, 1, 1, 0.5f});
    Quad quad;
    quad.setColor({1, 0.6f, 0.2f, 1});
    draw(p, quad, kPosition | kColor | kTexCoord);
    expectPixel(width() / 2, height() / 2, {0.5f, 0.6f, 0.2f, 0.5f}, "centre");
}

TEST_F(BuiltinProgramDrawTest, CameraClearWritesItsColourAndDepth) {
    GLProgram* p = program("ShaderCameraClear");
    setUniform(p, "depth", 0.5f);
    gl().Enable(GL_DEPTH_TEST);
    gl().DepthMask(GL_TRUE);
    gl().DepthFunc(GL_ALWAYS);
    gl().ClearDepthf(1.0f);
    gl().Clear(GL_DEPTH_BUFFER_BIT);
    Quad quad;
    p->use();
    GL::enableVertexAttribs(kPosition | kColor | kTexCoord);
    const float rgb[12] = {0.1f, 0.7f, 0.3f, 0.1f, 0.7f, 0.3f, 0.1f, 0.7f, 0.3f, 0.1f, 0.7f, 0.3f};
    gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, quad.positions);
    gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 3, GL_FLOAT, GL_FALSE, 0, rgb);
    gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, quad.texCoords);
    gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    expectPixel(width() / 2, height() / 2, {0.1f, 0.7f, 0.3f, 1}, "cleared colour, opaque");
    // Clip depth 0.5 is window depth 0.75: a quad at clip depth 0.4 passes LESS, one at 0.6 does not.
    gl().DepthFunc(GL_LESS);
    gl().DepthMask(GL_FALSE);
    GLProgram* color = program("ShaderPositionColor_noMVP");
    Quad nearer;
    nearer.setRect(-1, -1, 0, 1);
    for (int v = 0; v < 4; ++v) nearer.positions[3 * v + 2] = 0.4f;
    nearer.setColor({1, 0, 0, 1});
    draw(color, nearer, kPosition | kColor);
    Quad farther = nearer;
    farther.setRect(0, -1, 1, 1);
    for (int v = 0; v < 4; ++v) farther.positions[3 * v + 2] = 0.6f;
    draw(color, farther, kPosition | kColor);
    expectPixel(width() / 4, height() / 2, {1, 0, 0, 1}, "in front of the cleared depth");
    expectPixel(3 * width() / 4, height() / 2, {0.1f, 0.7f, 0.3f, 1}, "behind the cleared depth");
    gl().Disable(GL_DEPTH_TEST);
}

class LitProgramTest : public BuiltinProgramDrawTest {
protected:
    void TearDown() override {
        GLCapabilities& caps = glCapabilities();
        caps.maxDirLightInShader = caps.maxPointLightInShader = caps.maxSpotLightInShader = 1;
        BuiltinProgramDrawTest::TearDown();
    }
    // A quad facing the viewer (normal +z) drawn with the lit untextured program.
    void drawLit(GLProgram* p) {
        Quad quad;
        const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        p->use();
        p->setUniformsForBuiltins(Mat4::IDENTITY);
        GL::enableVertexAttribs(kPosition | kTexCoord | (1u << GLProgram::VERTEX_ATTRIB_NORMAL));
        gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, quad.positions);
        gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, quad.texCoords);
        gl().VertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, 0, normals);
        gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ASSERT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void setVec3(GLProgram* p, const char* name, float x, float y, float z) {
        const int location = p->getUniformLocation(name);
        ASSERT_GE(location, 0) << name;
        p->setUniformLocationWith3f(location, x, y, z);
    }
};

TEST_F(LitProgramTest, DirectionalLightAddsToAmbient) {
    GLCapabilities& caps = glCapabilities();
    caps.maxDirLightInShader = 2;
    caps.maxPointLightInShader = 0;
    caps.maxSpotLightInShader = 0;
    cache->reloadDefaultGLProgramsRelativeToLights();
    GLProgram* p = program("Shader3DPositionNormal");
    ASSERT_NE(p, nullptr);
    p->use();
    setUniform(p, "u_color", {1, 0.5f, 1, 1});
    setVec3(p, "u_AmbientLightSourceColor", 0.2f, 0.2f, 0.2f);
    // One light straight into the surface, one from behind it (no contribution).
    const float colors[6] = {0.5f, 0.25f, 0.0f, 1, 1, 1};
    const float directions[6] = {0, 0, -1, 0, 0, 1};
    p->setUniformLocationWith3fv(p->getUniformLocation("u_DirLightSourceColor"), colors, 2);
    p->setUniformLocationWith3fv(p->getUniformLocation("u_DirLightSourceDirection"), directions, 2);
    drawLit(p);
    expectPixel(width() / 2, height() / 2, {0.7f, 0.5f * 0.45f, 0.2f, 1}, "ambient plus the facing light");
}

TEST_F(LitProgramTest, PointLightFallsOffWithRange) {
    GLCapabilities& caps = glCapabilities();
    caps.maxDirLightInShader = 0;
    caps.maxPointLightInShader = 1;
    caps.maxSpotLightInShader = 0;
    cache->reloadDefaultGLProgramsRelativeToLights();
    GLProgram* p = program("Shader3DPositionNormal");
    ASSERT_NE(p, nullptr);
    p->use();
    setUniform(p, "u_color", {1, 1, 1, 1});
    setVec3(p, "u_AmbientLightSourceColor", 0, 0, 0);
    setVec3(p, "u_PointLightSourceColor", 1, 1, 1);
    setVec3(p, "u_PointLightSourcePosition", 0, 0, 1); // one unit in front of the centre
    p->setUniformLocationWith1f(p->getUniformLocation("u_PointLightSourceRangeInverse"), 0.5f);
    drawLit(p);
    // At the centre: straight on, distance 1: clamp(1 - (1 * 0.5)^2) = 0.75.
    expectPixel(width() / 2, height() / 2, {0.75f, 0.75f, 0.75f, 1}, "centre", 3);
    // Near a corner the light is farther and at an angle: darker.
    const std::vector<uint8_t> corner = pixelAt(2, 2);
    EXPECT_LT(corner[0], 100);
}

TEST_F(LitProgramTest, WithoutLightsTheColourIsUnlit) {
    GLCapabilities& caps = glCapabilities();
    caps.maxDirLightInShader = caps.maxPointLightInShader = caps.maxSpotLightInShader = 0;
    cache->reloadDefaultGLProgramsRelativeToLights();
    GLProgram* p = program("Shader3DPositionNormal");
    ASSERT_NE(p, nullptr);
    p->use();
    setUniform(p, "u_color", {0.3f, 0.6f, 0.9f, 1});
    drawLit(p);
    expectPixel(width() / 2, height() / 2, {0.3f, 0.6f, 0.9f, 1}, "unlit");
}

} // namespace
