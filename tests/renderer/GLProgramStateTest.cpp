// Program states drive a real program offscreen: values are read back as the colour they produce.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/GLRecorder.h"
#include "kit/ImageCompare.h"
#include "renderer/AutoBindingResolver.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/ProgramStateRegistry.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Mat4.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "runtime/Vec4.h"
#include "scene/graph/Node.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

const char* const kPositionOnly = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

const char* const kTexturedVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_uv;
void main() { gl_Position = a_position; v_uv = a_texCoord; }
)";

// A full-surface quad as a triangle strip.
const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
const float kQuadUV[8] = {0, 0, 1, 0, 0, 1, 1, 1};

class GLProgramStateTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        director = std::make_unique<rendertest::FakeDirector>();
        gl().Disable(GL_DEPTH_TEST);
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        for (GLuint t : textures) GL::deleteTexture(t);
        GL::enableVertexAttribs(0);
        ProgramStateRegistry::destroyInstance();
        GLProgramCache::destroyInstance();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director.reset();
        rendertest::RendererGLTest::TearDown();
    }

    GLProgram* program(const char* fragment, const char* vertex = kPositionOnly) {
        GLProgram* p = GLProgram::createWithByteArrays(vertex, fragment);
        EXPECT_NE(p, nullptr) << fragment;
        return p;
    }

    GLuint solidTexture(std::array<uint8_t, 4> rgba) {
        GLuint name = 0;
        gl().GenTextures(1, &name);
        textures.push_back(name);
        GL::bindTexture2D(name);
        gl().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return name;
    }

    // Feeds the quad through the state, applies it and draws; the colour at the centre.
    std::vector<uint8_t> drawWith(GLProgramState* state) {
        state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, kQuad);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, false, 0, kQuadUV);
        state->apply(Mat4::IDENTITY);
        gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixelAt(width() / 2, height() / 2);
    }

    static void expectColor(const std::vector<uint8_t>& pixel, std::array<int, 4> expected, const std::string& what) {
        ASSERT_EQ(pixel.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], 2) << what << " channel " << i;
    }

    std::unique_ptr<rendertest::FakeDirector> director;
    std::vector<GLuint> textures;
};

TEST_F(GLProgramStateTest, EveryUniformKindReachesTheProgram) {
    static const float floats[2] = {0.25f, 0.75f};
    static const Vec2 vec2s[2] = {Vec2(0.1f, 0.2f), Vec2(0.5f, 0.25f)};
    static const Vec3 vec3s[2] = {Vec3(0, 0, 0), Vec3(0.5f, 0.25f, 1.0f)};
    static const Vec4 vec4s[2] = {Vec4(0, 0, 0, 0), Vec4(1.0f, 0.5f, 0.25f, 1.0f)};
    struct Case {
        const char* name;
        const char* fragment;
        std::function<void(GLProgramState*, int location)> set;
        std::array<int, 4> expected;
    };
    const std::vector<Case> cases = {
        {"int",
         "uniform int u_v; void main() { gl_FragColor = vec4(float(u_v) / 255.0, 0.0, 0.0, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformInt("u_v", 128); },
         {128, 0, 0, 255}},
        {"int by location",
         "uniform int u_v; void main() { gl_FragColor = vec4(float(u_v) / 255.0, 0.0, 0.0, 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformInt(loc, 64); },
         {64, 0, 0, 255}},
        {"float",
         "uniform float u_v; void main() { gl_FragColor = vec4(u_v, 0.0, 0.0, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformFloat("u_v", 0.5f); },
         {128, 0, 0, 255}},
        {"float by location",
         "uniform float u_v; void main() { gl_FragColor = vec4(0.0, u_v, 0.0, 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformFloat(loc, 1.0f); },
         {0, 255, 0, 255}},
        {"vec2",
         "uniform vec2 u_v; void main() { gl_FragColor = vec4(u_v, 0.0, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformVec2("u_v", Vec2(1.0f, 0.5f)); },
         {255, 128, 0, 255}},
        {"vec2 by location",
         "uniform vec2 u_v; void main() { gl_FragColor = vec4(u_v, 0.0, 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformVec2(loc, Vec2(0.0f, 1.0f)); },
         {0, 255, 0, 255}},
        {"vec3",
         "uniform vec3 u_v; void main() { gl_FragColor = vec4(u_v, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformVec3("u_v", Vec3(0.25f, 0.5f, 1.0f)); },
         {64, 128, 255, 255}},
        {"vec3 by location",
         "uniform vec3 u_v; void main() { gl_FragColor = vec4(u_v, 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformVec3(loc, Vec3(1.0f, 0.0f, 0.5f)); },
         {255, 0, 128, 255}},
        {"vec4",
         "uniform vec4 u_v; void main() { gl_FragColor = u_v; }",
         [](GLProgramState* s, int) { s->setUniformVec4("u_v", Vec4(0.5f, 1.0f, 0.25f, 1.0f)); },
         {128, 255, 64, 255}},
        {"vec4 by location",
         "uniform vec4 u_v; void main() { gl_FragColor = u_v; }",
         [](GLProgramState* s, int loc) { s->setUniformVec4(loc, Vec4(0.0f, 0.0f, 1.0f, 1.0f)); },
         {0, 0, 255, 255}},
        // Column 1 of the matrix: a transposed upload would read a row instead.
        {"mat4",
         "uniform mat4 u_v; void main() { gl_FragColor = u_v[1]; }",
         [](GLProgramState* s, int) {
             Mat4 m;
             for (int i = 0; i < 16; ++i) m.m[i] = 0.0f;
             m.m[4] = 0.25f, m.m[5] = 0.5f, m.m[6] = 1.0f, m.m[7] = 1.0f;
             s->setUniformMat4("u_v", m);
         },
         {64, 128, 255, 255}},
        {"mat4 by location",
         "uniform mat4 u_v; void main() { gl_FragColor = u_v[3]; }",
         [](GLProgramState* s, int loc) {
             Mat4 m;
             m.translate(1.0f, 0.5f, 0.0f); // column 3 = (1, 0.5, 0, 1)
             s->setUniformMat4(loc, m);
         },
         {255, 128, 0, 255}},
        {"float array",
         "uniform float u_v[2]; void main() { gl_FragColor = vec4(u_v[0], u_v[1], 0.0, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformFloatv("u_v", 2, floats); },
         {64, 191, 0, 255}},
        {"vec2 array",
         "uniform vec2 u_v[2]; void main() { gl_FragColor = vec4(u_v[1], 0.0, 1.0); }",
         [](GLProgramState* s, int) { s->setUniformVec2v("u_v", 2, vec2s); },
         {128, 64, 0, 255}},
        {"vec2 array by location",
         "uniform vec2 u_v[2]; void main() { gl_FragColor = vec4(u_v[0], 0.0, 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformVec2v(loc, 2, vec2s); },
         {26, 51, 0, 255}},
        {"vec3 array",
         "uniform vec3 u_v[2]; void main() { gl_FragColor = vec4(u_v[1], 1.0); }",
         [](GLProgramState* s, int) { s->setUniformVec3v("u_v", 2, vec3s); },
         {128, 64, 255, 255}},
        {"vec3 array by location",
         "uniform vec3 u_v[2]; void main() { gl_FragColor = vec4(u_v[1], 1.0); }",
         [](GLProgramState* s, int loc) { s->setUniformVec3v(loc, 2, vec3s); },
         {128, 64, 255, 255}},
        {"vec4 array",
         "uniform vec4 u_v[2]; void main() { gl_FragColor = u_v[1]; }",
         [](GLProgramState* s, int) { s->setUniformVec4v("u_v", 2, vec4s); },
         {255, 128, 64, 255}},
        {"callback",
         "uniform vec4 u_v; void main() { gl_FragColor = u_v; }",
         [](GLProgramState* s, int) {
             s->setUniformCallback("u_v", [](GLProgram* p, GLProgram::Uniform* u) {
                 p->setUniformLocationWith4f(u->location, 0.0f, 1.0f, 1.0f, 1.0f);
             });
         },
         {0, 255, 255, 255}},
        {"callback by location",
         "uniform vec4 u_v; void main() { gl_FragColor = u_v; }",
         [](GLProgramState* s, int loc) {
             s->setUniformCallback(loc, [](GLProgram* p, GLProgram::Uniform* u) {
                 p->setUniformLocationWith4f(u->location, 1.0f, 1.0f, 0.0f, 1.0f);
             });
         },
         {255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        GLProgram* p = program(c.fragment);
        ASSERT_NE(p, nullptr) << c.name;
        GLProgramState* state = GLProgramState::create(p);
        ASSERT_NE(state, nullptr) << c.name;
        ASSERT_EQ(state->getUniformCount(), 1) << c.name;
        c.set(state, p->getUniformLocation("u_v"));
        expectColor(drawWith(state), c.expected, c.name);
    }
}

TEST_F(GLProgramStateTest, ANewUniformIsZeroUntilSet) {
    GLProgram* p = program("uniform vec4 u_v; void main() { gl_FragColor = u_v + vec4(0.0, 0.0, 0.0, 1.0); }");
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    ASSERT_NE(state, nullptr);
    // The program remembers no value yet, so the zero is sent over whatever GL holds.
    gl().UseProgram(p->getProgram());
    gl().Uniform4f(p->getUniformLocation("u_v"), 1, 1, 1, 1);
    GL::invalidateStateCache();
    expectColor(drawWith(state), {0, 0, 0, 255}, "zero");
}

TEST_F(GLProgramStateTest, SamplersGetTheirOwnUnitsAndKeepThem) {
    GLProgram* p = program(R"(
varying vec2 v_uv;
uniform sampler2D u_red;
uniform sampler2D u_green;
void main() { gl_FragColor = vec4(texture2D(u_red, v_uv).r, texture2D(u_green, v_uv).g, 0.0, 1.0); }
)",
                           kTexturedVertex);
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    const GLuint red = solidTexture({255, 0, 0, 255});
    const GLuint green = solidTexture({0, 255, 0, 255});
    const GLuint black = solidTexture({0, 0, 0, 255});

    state->setUniformTexture("u_red", red);
    state->setUniformTexture(p->getUniformLocation("u_green"), green);
    EXPECT_EQ(state->getTextureUnit("u_red"), 4);
    EXPECT_EQ(state->getTextureUnit("u_green"), 5);
    expectColor(drawWith(state), {255, 255, 0, 255}, "both samplers");

    GLint unit = -1;
    gl().GetUniformiv(p->getProgram(), p->getUniformLocation("u_green"), &unit);
    EXPECT_EQ(unit, 5);

    // Another texture for the first sampler keeps its unit.
    state->setUniformTexture("u_red", black);
    EXPECT_EQ(state->getTextureUnit("u_red"), 4);
    expectColor(drawWith(state), {0, 255, 0, 255}, "first sampler replaced");
}

TEST_F(GLProgramStateTest, ACubeSamplerIsBoundAsACubeMap) {
    GLProgram* p = program(R"(
varying vec2 v_uv;
uniform sampler2D u_flat;
uniform samplerCube u_cube;
void main() { gl_FragColor = vec4(textureCube(u_cube, vec3(1.0, 0.0, 0.0)).rg, texture2D(u_flat, v_uv).b, 1.0); }
)",
                           kTexturedVertex);
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    GLuint cube = 0;
    gl().GenTextures(1, &cube);
    textures.push_back(cube);
    GL::bindTextureN(0, cube, GL_TEXTURE_CUBE_MAP);
    const uint8_t orange[4] = {255, 128, 0, 255};
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        gl().TexImage2D(face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, orange);
    }
    gl().TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    const GLuint blue = solidTexture({0, 0, 255, 255});
    state->setUniformTexture("u_cube", cube);
    state->setUniformTexture("u_flat", blue);
    EXPECT_EQ(state->getTextureUnit("u_cube"), 4);
    EXPECT_EQ(state->getTextureUnit("u_flat"), 5);
    expectColor(drawWith(state), {255, 128, 255, 255}, "cube and flat samplers");
    gl().ActiveTexture(GL_TEXTURE4);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<int>(cube));
    gl().ActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(blue));
    GL::invalidateStateCache(); // the active unit was changed behind the cache
}

TEST_F(GLProgramStateTest, UniformTypesWithoutASetterSendNothing) {
    GLProgram* p = program(R"(
uniform bool u_bool;
uniform ivec2 u_ivec;
uniform mat4 u_mat;
void main() { gl_FragColor = u_mat[0] * float(u_ivec.x) * (u_bool ? 1.0 : 0.5); }
)");
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    ASSERT_EQ(state->getUniformCount(), 3);
    static const float sixteen[16] = {};
    state->setUniformFloatv("u_mat", 1, sixteen); // a matrix by pointer has no setter
    p->use();
    GLRecorder recorder;
    state->applyUniforms();
    EXPECT_TRUE(recorder.calls().empty()) << testing::PrintToString(recorder.names());
}

TEST_F(GLProgramStateTest, SamplersPastTheCachedUnitsAreRefused) {
    // Units 4 to 15 are free for the program state: twelve samplers fit, the thirteenth does not.
    std::string fragment = "varying vec2 v_uv;\n";
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < 13; ++i) {
        fragment += "uniform sampler2D s" + std::to_string(i) + ";\n";
        sum += " + texture2D(s" + std::to_string(i) + ", v_uv)";
    }
    fragment += "void main() { gl_FragColor = " + sum + "; }\n";
    GLint maxUnits = 0;
    gl().GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &maxUnits);
    if (maxUnits < 13) GTEST_SKIP() << "the GL has " << maxUnits << " fragment texture units";
    GLProgram* p = program(fragment.c_str(), kTexturedVertex);
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    const GLuint dim = solidTexture({10, 10, 10, 10});
    testing::internal::CaptureStdout();
    for (int i = 0; i < 13; ++i) state->setUniformTexture("s" + std::to_string(i), dim);
    const std::string output = testing::internal::GetCapturedStdout();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(state->getTextureUnit("s" + std::to_string(i)), 4 + i);
    EXPECT_EQ(state->getTextureUnit("s12"), -1);
    EXPECT_NE(output.find("no texture unit left for sampler 's12'"), std::string::npos) << output;
    // The refused sampler stays on unit 0, which holds no texture and reads opaque black.
    expectColor(drawWith(state), {120, 120, 120, 255}, "twelve samplers");
}

TEST_F(GLProgramStateTest, UnknownNamesAndLocationsChangeNothing) {
    GLProgram* p = program("uniform vec4 u_v; void main() { gl_FragColor = u_v; }");
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    const int unknown = p->getUniformLocation("u_v") + 100;
    const std::vector<std::function<void()>> setters = {
        [&] { state->setUniformFloat("u_missing", 1.0f); },
        [&] { state->setUniformVec4("u_missing", Vec4(1, 1, 1, 1)); },
        [&] { state->setUniformTexture("u_missing", 7u); },
        [&] { state->setUniformCallback("u_missing", [](GLProgram*, GLProgram::Uniform*) {}); },
        [&] { state->setUniformFloat(unknown, 1.0f); },
        [&] { state->setUniformTexture(unknown, 7u); },
        [&] { state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, false, 0, kQuad); },
        [&] { state->setVertexAttribCallback("a_missing", [](GLProgram::VertexAttrib*) {}); },
    };
    for (const auto& set : setters) set();
    EXPECT_EQ(state->getUniformCount(), 1);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_EQ(state->getTextureUnit("u_missing"), -1);
    ASSERT_NE(state->getUniformSetting("u_v"), nullptr);
    EXPECT_EQ(state->getUniformSetting("u_v")->getKind(), UniformSetting::Kind::VALUE);
    p->use();
    GLRecorder recorder;
    state->applyAttributes();
    state->applyUniforms();
    // Only the zero of u_v goes out.
    EXPECT_EQ(recorder.names(), std::vector<std::string>({"glUniform4f"}));
}

TEST_F(GLProgramStateTest, AttributeArraysAreEnabledOnlyWhenAsked) {
    GLProgram* p = program("varying vec2 v_uv; void main() { gl_FragColor = vec4(v_uv, 0.0, 1.0); }", kTexturedVertex);
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    EXPECT_EQ(state->getVertexAttribCount(), 2);
    {
        GLRecorder recorder;
        state->applyAttributes(true);
        EXPECT_TRUE(recorder.calls().empty()) << "no attribute set, nothing touched";
    }
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 8, kQuad);
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << GLProgram::VERTEX_ATTRIB_POSITION);
    {
        GLRecorder recorder;
        state->applyAttributes(false);
        EXPECT_EQ(recorder.count("glEnableVertexAttribArray"), 0);
        ASSERT_EQ(recorder.count("glVertexAttribPointer"), 1);
        const testkit::GLCall call = recorder.callsTo("glVertexAttribPointer")[0];
        EXPECT_EQ(call.args[0], GLProgram::VERTEX_ATTRIB_POSITION);
        EXPECT_EQ(call.args[1], 2);
        EXPECT_EQ(call.args[2], GL_FLOAT);
        EXPECT_EQ(call.args[4], 8);
    }
    {
        GLRecorder recorder;
        state->applyAttributes(true);
        EXPECT_EQ(recorder.count("glEnableVertexAttribArray"), 1);
        EXPECT_EQ(recorder.count("glVertexAttribPointer"), 1);
    }
}

TEST_F(GLProgramStateTest, APointerReplacesAnAttributeCallback) {
    GLProgram* p = program("void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    int callbackRuns = 0;
    auto token = std::make_shared<int>(0);
    state->setVertexAttribCallback("a_position", [&callbackRuns, token](GLProgram::VertexAttrib* attrib) {
        ++callbackRuns;
        EXPECT_EQ(attrib->name, "a_position");
    });
    state->applyAttributes();
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(token.use_count(), 2);

    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, kQuad);
    EXPECT_EQ(token.use_count(), 1) << "the callback is freed";
    GLRecorder recorder;
    state->applyAttributes();
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(recorder.count("glVertexAttribPointer"), 1);
}

TEST_F(GLProgramStateTest, ACloneOwnsItsCallbacksAndValues) {
    GLProgram* p = program("uniform vec4 u_v; uniform float u_f; void main() { gl_FragColor = u_v * u_f; }");
    ASSERT_NE(p, nullptr);
    auto token = std::make_shared<int>(0);
    int runs = 0;
    GLProgramState* source = GLProgramState::create(p);
    source->retain();
    source->setUniformCallback("u_v", [&runs, token](GLProgram* program, GLProgram::Uniform* u) {
        ++runs;
        program->setUniformLocationWith4f(u->location, 1.0f, 0.0f, 1.0f, 1.0f);
    });
    source->setUniformFloat("u_f", 1.0f);
    source->setNodeBinding(Node::create());
    GLProgramState* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(copy->getGLProgram(), p);
    EXPECT_EQ(copy->getNodeBinding(), nullptr);
    EXPECT_EQ(token.use_count(), 3);

    copy->setUniformFloat("u_f", 0.5f);
    source->release();
    EXPECT_EQ(token.use_count(), 2) << "the source freed its own copy";
    expectColor(drawWith(copy), {128, 0, 128, 128}, "clone after its source");
    EXPECT_EQ(runs, 1);
    copy->release();
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(GLProgramStateTest, AnotherProgramRebuildsTheSettingsAndKeepsKnownUnits) {
    const char* twoSamplers = R"(
varying vec2 v_uv;
uniform sampler2D u_a;
uniform sampler2D u_b;
void main() { gl_FragColor = texture2D(u_a, v_uv) + texture2D(u_b, v_uv); }
)";
    const char* otherSamplers = R"(
varying vec2 v_uv;
uniform sampler2D u_a;
uniform sampler2D u_c;
uniform float u_scale;
void main() { gl_FragColor = (texture2D(u_a, v_uv) + texture2D(u_c, v_uv)) * u_scale; }
)";
    GLProgram* first = program(twoSamplers, kTexturedVertex);
    GLProgram* second = program(otherSamplers, kTexturedVertex);
    ASSERT_TRUE(first && second);
    GLProgramState* state = GLProgramState::create(first);
    const GLuint red = solidTexture({255, 0, 0, 255});
    const GLuint blue = solidTexture({0, 0, 255, 255});
    state->setUniformTexture("u_a", red);
    state->setUniformTexture("u_b", red);
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, kQuad);
    state->setParameterAutoBinding("u_scale", "SCALE");
    state->setNodeBinding(Node::create());

    state->setGLProgram(second);
    EXPECT_EQ(state->getGLProgram(), second);
    EXPECT_EQ(state->getUniformCount(), 3);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_EQ(state->getNodeBinding(), nullptr);
    EXPECT_EQ(state->getAutoBindings().count("u_scale"), 1u);

    state->setUniformTexture("u_c", blue);
    state->setUniformTexture("u_a", red);
    EXPECT_EQ(state->getTextureUnit("u_c"), 1);
    EXPECT_EQ(state->getTextureUnit("u_a"), 4);
    state->setUniformFloat("u_scale", 1.0f);
    expectColor(drawWith(state), {255, 0, 255, 255}, "second program");

    const unsigned int before = second->getReferenceCount();
    state->setGLProgram(second);
    EXPECT_EQ(second->getReferenceCount(), before) << "the same program changes nothing";
    EXPECT_EQ(state->getVertexAttribsFlags(),
              (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
}

// Records what it is offered and answers as told.
class RecordingResolver : public AutoBindingResolver {
public:
    explicit RecordingResolver(bool handles) : _handles(handles) {}
    struct Offer {
        GLProgramState* state;
        Node* node;
        std::string uniform;
        std::string binding;
    };
    bool resolveAutoBinding(GLProgramState* state, Node* node, const std::string& uniformName,
                            const std::string& autoBinding) override {
        offers.push_back({state, node, uniformName, autoBinding});
        if (_handles && node) state->setUniformFloat(uniformName, 1.0f);
        return _handles;
    }
    std::vector<Offer> offers;

private:
    bool _handles;
};

TEST_F(GLProgramStateTest, AutoBindingsAreOfferedToResolversInOrder) {
    GLProgram* p = program("uniform float u_alpha; void main() { gl_FragColor = vec4(u_alpha); }");
    ASSERT_NE(p, nullptr);
    GLProgramState* state = GLProgramState::create(p);
    auto first = std::make_unique<RecordingResolver>(false);
    auto second = std::make_unique<RecordingResolver>(true);
    auto third = std::make_unique<RecordingResolver>(true);

    state->setParameterAutoBinding("u_alpha", "NODE_ALPHA");
    EXPECT_TRUE(first->offers.empty()) << "no node bound yet";

    Node* node = Node::create();
    state->setNodeBinding(node);
    ASSERT_EQ(first->offers.size(), 1u);
    ASSERT_EQ(second->offers.size(), 1u);
    EXPECT_TRUE(third->offers.empty()) << "the second resolver handled it";
    EXPECT_EQ(second->offers[0].state, state);
    EXPECT_EQ(second->offers[0].node, node);
    EXPECT_EQ(second->offers[0].uniform, "u_alpha");
    EXPECT_EQ(second->offers[0].binding, "NODE_ALPHA");
    expectColor(drawWith(state), {255, 255, 255, 255}, "resolved uniform");

    // A replacement is offered at once while a node is bound; a destroyed resolver is never asked again.
    second.reset();
    state->setParameterAutoBinding("u_alpha", "OTHER");
    EXPECT_EQ(state->getAutoBindings().at("u_alpha"), "OTHER");
    ASSERT_EQ(third->offers.size(), 1u);
    EXPECT_EQ(third->offers[0].binding, "OTHER");

    // Clones keep the pairs and have no node: an explicit offer passes null.
    GLProgramState* copy = state->clone();
    EXPECT_EQ(copy->getAutoBindings().at("u_alpha"), "OTHER");
    copy->applyAutoBinding("u_alpha", "OTHER");
    ASSERT_EQ(third->offers.size(), 2u);
    EXPECT_EQ(third->offers[1].node, nullptr);
    EXPECT_EQ(third->offers[1].state, copy);
}

TEST_F(GLProgramStateTest, StatesFromShaderFilesShareTheirProgram) {
    const std::string dir = testkit::testOutputDir();
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string vertexFile = dir + "/pstate_test.vsh";
    const std::string fragmentFile = dir + "/pstate_test.fsh";
    std::ofstream(vertexFile) << kPositionOnly;
    std::ofstream(fragmentFile) << "uniform vec4 u_v; void main() {\n#ifdef RED\ngl_FragColor = vec4(1.0, 0.0, 0.0, "
                                   "1.0);\n#else\ngl_FragColor = u_v;\n#endif\n}\n";
    GLProgramState* a = GLProgramState::getOrCreateWithShaders(vertexFile, fragmentFile, "RED");
    GLProgramState* b = GLProgramState::getOrCreateWithShaders(vertexFile, fragmentFile, "RED");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getGLProgram(), b->getGLProgram());
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(vertexFile + "+" + fragmentFile + "+RED"), a->getGLProgram());
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgram(a->getGLProgram()), a) << "not the shared state";
    expectColor(drawWith(a), {255, 0, 0, 255}, "defines reach the shader");

    GLProgramState* plain = GLProgramState::getOrCreateWithShaders(vertexFile, fragmentFile, "");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->getGLProgram(), a->getGLProgram());
    EXPECT_EQ(GLProgramState::getOrCreateWithShaders(dir + "/missing.vsh", fragmentFile, ""), nullptr);
    std::remove(vertexFile.c_str());
    std::remove(fragmentFile.c_str());
}

TEST_F(GLProgramStateTest, CreationNeedsAProgram) {
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(nullptr), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("no such program"), nullptr);
}

} // namespace
