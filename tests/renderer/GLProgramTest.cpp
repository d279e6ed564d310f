#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "kit/GLRecorder.h"
#include "kit/ImageCompare.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/AutoreleasePool.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

const char* const kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_color;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position;
    v_color = a_color;
}
)";

const char* const kFragment = R"(
varying lowp vec4 v_color;
uniform vec4 u_color;
void main() {
    gl_FragColor = v_color * u_color;
}
)";

class GLProgramTest : public rendertest::RendererGLTest {
protected:
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        rendertest::RendererGLTest::TearDown();
    }
};

TEST_F(GLProgramTest, ShadersAreCompiledBehindTheHeader) {
    struct Case {
        const char* defines;
        const char* expectedDefineText;
    } cases[] = {
        {"", ""},
        {"USE_FOG", "#define USE_FOG\n"},
        {"USE_FOG;MAX_BONES 4", "#define USE_FOG\n#define MAX_BONES 4\n"},
    };
    for (const Case& c : cases) {
        rendertest::ShaderSourceCapture capture;
        GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment, c.defines);
        ASSERT_NE(program, nullptr) << c.defines;
        ASSERT_EQ(capture.sources().size(), 2u);
        std::string declarations;
        const char* types[] = {"mat4", "mat4", "mat4",      "mat3",      "vec4",      "vec4",
                               "vec4", "vec4", "sampler2D", "sampler2D", "sampler2D", "sampler2D"};
        for (int i = GLProgram::UNIFORM_P_MATRIX; i < GLProgram::UNIFORM_MAX; ++i) {
            declarations += std::string("uniform ") + types[i - 1] + " " + GLProgram::BUILTIN_UNIFORM_NAMES[i] + ";\n";
        }
        declarations += "//ZQ INCLUDES END\n\n";
        EXPECT_EQ(capture.sources()[0], std::string("precision highp float;\n precision highp int;\n") + declarations +
                                            c.expectedDefineText + kVertex);
        EXPECT_EQ(capture.sources()[1], std::string("precision mediump float;\n precision mediump int;\n") +
                                            declarations + c.expectedDefineText + kFragment);
        EXPECT_EQ(capture.sources()[0].find("ZQ_AmbientColor"), std::string::npos);
    }
}

TEST_F(GLProgramTest, LinkFillsAttributeAndUniformTables) {
    const char* vertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute float a_custom;
uniform vec4 u_offsets[3];
varying vec4 v_value;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position + u_offsets[2] * a_custom;
    v_value = ZQ_Time + vec4(a_texCoord, 0.0, 0.0) + u_offsets[0];
}
)";
    const char* fragment = R"(
varying vec4 v_value;
uniform vec4 u_tint;
void main() {
    gl_FragColor = v_value * u_tint;
}
)";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isLinked());

    // Engine attributes sit at their fixed locations, the others where GL put them.
    ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    ASSERT_NE(program->getVertexAttrib("a_texCoord"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_texCoord")->index, 2u);
    EXPECT_EQ(program->getVertexAttrib("a_texCoord")->type, static_cast<unsigned int>(GL_FLOAT_VEC2));
    ASSERT_NE(program->getVertexAttrib("a_custom"), nullptr);
    EXPECT_EQ(static_cast<int>(program->getVertexAttrib("a_custom")->index), program->getAttribLocation("a_custom"));
    EXPECT_EQ(program->getVertexAttrib("a_color"), nullptr);

    // Built-ins stay out of the user table; an array is filed under its bare name.
    EXPECT_EQ(program->getUniform("ZQ_Time"), nullptr);
    EXPECT_EQ(program->getUniform("ZQ_MVPMatrix"), nullptr);
    ASSERT_NE(program->getUniform("u_tint"), nullptr);
    EXPECT_EQ(program->getUniform("u_tint")->location, program->getUniformLocation("u_tint"));
    EXPECT_EQ(program->getUniform("u_offsets[0]"), nullptr);
    ASSERT_NE(program->getUniform("u_offsets"), nullptr);
    EXPECT_EQ(program->getUniform("u_offsets")->size, 3);
    EXPECT_EQ(program->getUniform("u_offsets")->location, program->getUniformLocation("u_offsets"));
    EXPECT_EQ(program->getUniforms().size(), 2u);

    const GLProgram::UniformFlags& flags = program->getUniformFlags();
    EXPECT_TRUE(flags.usesMVP);
    EXPECT_TRUE(flags.usesTime);
    EXPECT_FALSE(flags.usesMV);
    EXPECT_FALSE(flags.usesP);
    EXPECT_FALSE(flags.usesNormal);
    EXPECT_FALSE(flags.usesRandom);
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MV_MATRIX), -1);
    EXPECT_EQ(program->getVertexShaderLog(), ""); // the shaders are gone after linking
}

TEST_F(GLProgramTest, UnchangedUniformValuesAreNotResent) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const int location = program->getUniformLocation("u_color");
    ASSERT_GE(location, 0);
    GLRecorder rec;
    program->setUniformLocationWith4f(location, 1, 2, 3, 4);
    program->setUniformLocationWith4f(location, 1, 2, 3, 4);
    EXPECT_EQ(rec.count("glUniform4f"), 1);
    program->setUniformLocationWith4f(location, 1, 2, 3, 5);
    EXPECT_EQ(rec.count("glUniform4f"), 2);
    GLfloat read[4] = {};
    gl().GetUniformfv(program->getProgram(), location, read);
    EXPECT_EQ(read[3], 5.0f);

    // Negative locations never reach GL, however often they are asked for.
    rec.clear();
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWith1i(-1, 3);
    EXPECT_FALSE(program->updateUniformLocation(-1, read, sizeof read));
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(GLProgramTest, ValuesOfDifferentLengthsAtOneLocation) {
    GLProgram* program = new GLProgram();
    const float values[4] = {1, 2, 3, 4};
    const float other[4] = {1, 2, 9, 9};
    struct Step {
        const float* data;
        unsigned int floats;
        bool sent;
    } steps[] = {
        {values, 2, true},  // first value
        {values, 1, false}, // shorter: only its own length is compared
        {other, 2, false},  // same first two floats
        {values, 4, true},  // longer than the cached copy: never equal, and no read past the copy
        {values, 4, false}, {other, 3, true}, {other, 2, false},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        EXPECT_EQ(program->updateUniformLocation(7, steps[i].data, steps[i].floats * sizeof(float)), steps[i].sent)
            << "step " << i;
    }
    program->release();
}

TEST_F(GLProgramTest, ResetForgetsLocationsAndValues) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const int location = program->getUniformLocation("u_color");
    program->setUniformLocationWith4f(location, 1, 1, 1, 1);
    const GLuint name = program->getProgram();
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i) EXPECT_EQ(program->getBuiltinUniformLocation(i), 0) << i;
    GLRecorder rec;
    program->setUniformLocationWith4f(location, 1, 1, 1, 1);
    EXPECT_EQ(rec.count("glUniform4f"), 1);
    EXPECT_EQ(rec.count("glDeleteProgram"), 0);
    GL::deleteProgram(name); // reset leaves the GL object to whoever lost the context
}

TEST_F(GLProgramTest, ShaderThatDoesNotCompileIsReported) {
    const char* broken = "void main() { gl_FragColor = undeclared; }";
    ::testing::internal::CaptureStdout();
    GLProgram* created = GLProgram::createWithByteArrays(kVertex, broken);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(created, nullptr);
    EXPECT_NE(logged.find("fragment shader does not compile"), std::string::npos) << logged;
    EXPECT_NE(logged.find("undeclared"), std::string::npos) << logged;

    GLProgram* program = new GLProgram();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->initWithByteArrays(kVertex, broken));
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(program->getFragmentShaderLog().find("undeclared"), std::string::npos);
    EXPECT_EQ(program->getVertexShaderLog(), "");
    program->release();
}

TEST_F(GLProgramTest, ProgramThatDoesNotLinkIsNeverUsed) {
    const char* vertex = "attribute vec4 a_position; varying vec2 v_x; void main() { v_x = a_position.xy; "
                         "gl_Position = a_position; }";
    const char* fragment = "varying vec3 v_x; void main() { gl_FragColor = vec4(v_x, 1.0); }";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GLProgram::createWithByteArrays(vertex, fragment), nullptr);
    std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("does not link"), std::string::npos) << logged;

    GLProgram* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(vertex, fragment));
    GLRecorder rec;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    EXPECT_FALSE(program->isLinked());
    EXPECT_NE(program->getProgramLog(), "");
    program->updateUniforms();
    program->use();
    logged = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec.count("glUseProgram"), 0) << logged;
    EXPECT_TRUE(program->getVertexAttribs().empty());
    EXPECT_FALSE(program->getUniformFlags().usesMVP);
    program->release();
}

TEST_F(GLProgramTest, ProgramsFromFiles) {
    const std::string dir = testkit::testOutputDir();
    const std::string vertexPath = dir + "/program_test.vsh";
    const std::string fragmentPath = dir + "/program_test.fsh";
    std::ofstream(vertexPath) << kVertex;
    std::ofstream(fragmentPath) << "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color * TINT; }\n";
    GLProgram* program = GLProgram::createWithFilenames(vertexPath, fragmentPath, "TINT 0.5");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getUniform("u_color"), nullptr);
    // Without the define the fragment shader does not compile; a missing file is named, and nothing is compiled.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GLProgram::createWithFilenames(vertexPath, fragmentPath), nullptr);
    EXPECT_EQ(GLProgram::createWithFilenames(vertexPath, dir + "/no_such_shader.fsh"), nullptr);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    const std::string named = "GLProgram: cannot load " + dir + "/no_such_shader.fsh\n";
    const size_t at = logged.find(named);
    EXPECT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(named, at + 1), std::string::npos) << logged;
    std::remove(vertexPath.c_str());
    std::remove(fragmentPath.c_str());
}

TEST_F(GLProgramTest, ShaderFilesAreFoundThroughTheSearchPaths) {
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    const std::string root = testkit::testOutputDir() + "/shader_search_path";
    ASSERT_TRUE(files->createDirectory(root + "/shaders"));
    std::ofstream(root + "/shaders/found.vsh") << kVertex;
    std::ofstream(root + "/shaders/found.fsh") << "uniform vec4 u_found;\nvoid main() { gl_FragColor = u_found; }\n";

    // A relative name that only the search path leads to.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GLProgram::createWithFilenames("shaders/found.vsh", "shaders/found.fsh"), nullptr);
    ::testing::internal::GetCapturedStdout();
    files->setSearchPaths({root});
    GLProgram* program = GLProgram::createWithFilenames("shaders/found.vsh", "shaders/found.fsh");
    files->setSearchPaths(savedPaths);
    files->purgeCachedEntries();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isLinked());
    EXPECT_NE(program->getUniform("u_found"), nullptr);
    files->removeDirectory(root);
}

TEST_F(GLProgramTest, DescriptionNamesTheGLObjects) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    const std::string text = program->getDescription();
    unsigned long long address = 0;
    unsigned int name = 0, vertex = 9, fragment = 9;
    int consumed = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "<GLProgram = %llX | Program = %u, VertexShader = %u, FragmentShader = %u>%n",
                          &address, &name, &vertex, &fragment, &consumed),
              4)
        << text;
    EXPECT_EQ(static_cast<size_t>(consumed), text.size()) << text;
    EXPECT_GE(text.find('|'), std::string("<GLProgram = 12345678 ").size()) << "at least eight hex digits";
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(program));
    EXPECT_EQ(name, program->getProgram());
    EXPECT_EQ(vertex, 0u);
    EXPECT_EQ(fragment, 0u);
}

class BuiltinUniformsTest : public GLProgramTest {
protected:
    // Every built-in in use, so none is optimised away.
    const char* vertex = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_value;
void main() {
    gl_Position = ZQ_MVPMatrix * a_position + ZQ_PMatrix * a_position + ZQ_MVMatrix * a_position;
    v_value = vec4(ZQ_NormalMatrix * a_normal, 1.0) + ZQ_Time + ZQ_SinTime + ZQ_CosTime + ZQ_Random01;
}
)";
    const char* fragment = R"(
varying vec4 v_value;
void main() {
    gl_FragColor = v_value + texture2D(ZQ_Texture0, v_value.xy) + texture2D(ZQ_Texture1, v_value.xy) +
                   texture2D(ZQ_Texture2, v_value.xy) + texture2D(ZQ_Texture3, v_value.xy);
}
)";

    std::vector<float> read(GLProgram* program, int builtin, int count) {
        std::vector<float> out(16, 0.0f);
        gl().GetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(builtin), out.data());
        out.resize(static_cast<size_t>(count));
        return out;
    }
};

TEST_F(BuiltinUniformsTest, ValuesFollowTheDirector) {
    rendertest::FakeDirector director;
    Mat4::createOrthographicOffCenter(0, 256, 0, 256, -1, 1, &director.projection);
    Mat4 modelView;
    Mat4::createTranslation(10, 20, 30, &modelView);
    modelView.scale(2, 4, 8);
    director.totalFrames = 120;
    director.animationInterval = 1.0f / 60.0f;

    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    const GLProgram::UniformFlags& flags = program->getUniformFlags();
    ASSERT_TRUE(flags.usesP && flags.usesMV && flags.usesMVP && flags.usesNormal && flags.usesTime && flags.usesRandom);
    program->use();

    std::srand(1234);
    float expectedRandom[4];
    for (float& r : expectedRandom) r = static_cast<float>(std::rand()) / 2147483648.0f;
    std::srand(1234);
    program->setUniformsForBuiltins(modelView);

    const std::vector<float> p = read(program, GLProgram::UNIFORM_P_MATRIX, 16);
    const std::vector<float> mv = read(program, GLProgram::UNIFORM_MV_MATRIX, 16);
    const std::vector<float> mvp = read(program, GLProgram::UNIFORM_MVP_MATRIX, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p[i], director.projection.m[i]) << i;
        EXPECT_FLOAT_EQ(mv[i], modelView.m[i]) << i;
    }
    // Projection applied after model-view: the point (1, 1, 0) lands at P * (MV * p).
    const float x = 1 * mvp[0] + 1 * mvp[4] + mvp[12];
    const float y = 1 * mvp[1] + 1 * mvp[5] + mvp[13];
    EXPECT_NEAR(x, (12.0f / 256.0f) * 2 - 1, 1e-5f);
    EXPECT_NEAR(y, (24.0f / 256.0f) * 2 - 1, 1e-5f);
    // Normal matrix: inverse transpose of the scale, translation dropped.
    const std::vector<float> normal = read(program, GLProgram::UNIFORM_NORMAL_MATRIX, 9);
    const float expectedNormal[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(normal[i], expectedNormal[i], 1e-6f) << i;
    // t = 120 frames at 1/60 s.
    const std::vector<float> time = read(program, GLProgram::UNIFORM_TIME, 4);
    const std::vector<float> sinTime = read(program, GLProgram::UNIFORM_SIN_TIME, 4);
    const std::vector<float> cosTime = read(program, GLProgram::UNIFORM_COS_TIME, 4);
    const float t = 2.0f;
    EXPECT_EQ(time, (std::vector<float>{t / 10, t, 2 * t, 4 * t}));
    EXPECT_EQ(sinTime, (std::vector<float>{t / 8, t / 4, t / 2, std::sin(t)}));
    EXPECT_EQ(cosTime, (std::vector<float>{t / 8, t / 4, t / 2, std::cos(t)}));
    const std::vector<float> random = read(program, GLProgram::UNIFORM_RANDOM01, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(random[i], expectedRandom[i]) << i;
        EXPECT_GE(random[i], 0.0f);
        EXPECT_LT(random[i], 1.0f);
    }
    // The samplers point at units 0 to 3.
    for (int unit = 0; unit < 4; ++unit) {
        GLint value = -1;
        gl().GetUniformiv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER0 + unit),
                          &value);
        EXPECT_EQ(value, unit);
    }
    // Unchanged values are not sent again; only the random one changes.
    GLRecorder rec;
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(rec.count("glUniformMatrix4fv"), 0);
    EXPECT_EQ(rec.count("glUniformMatrix3fv"), 0);
    EXPECT_EQ(rec.count("glUniform4f"), 1);
}

TEST_F(BuiltinUniformsTest, OnlyTheBuiltinsAProgramUsesAreSent) {
    rendertest::FakeDirector director;
    director.totalFrames = 50;
    director.modelView.translate(1, 2, 3);
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    GLRecorder rec;
    program->setUniformsForBuiltins();             // the director's model-view
    EXPECT_EQ(rec.count("glUniformMatrix4fv"), 1); // MVP only
    EXPECT_EQ(rec.count("glUniformMatrix3fv"), 0);
    EXPECT_EQ(rec.count("glUniform4f"), 0); // no time, no random
    GLfloat mvp[16] = {};
    gl().GetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), mvp);
    EXPECT_EQ(mvp[12], 1.0f);
    EXPECT_EQ(mvp[13], 2.0f);
    EXPECT_EQ(mvp[14], 3.0f);
}

} // namespace
