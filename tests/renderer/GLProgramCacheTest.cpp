#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kit/GLRecorder.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

const char* const kAllKeys[] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DPositionBumpedNormalTexture",
    "Shader3DSkinPositionBumpedNormalTexture",
    "Shader3DParticleTexture",
    "Shader3DParticleColor",
    "Shader3DSkybox",
    "Shader3DTerrain",
    "ShaderCameraClear",
};

struct LightCounts {
    int dir, point, spot;
};

class GLProgramCacheTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        GLCapabilities& caps = glCapabilities();
        saved = {caps.maxDirLightInShader, caps.maxPointLightInShader, caps.maxSpotLightInShader};
        GLProgramCache::destroyInstance();
    }
    void TearDown() override {
        setLights(saved);
        GLProgramCache::destroyInstance();
        rendertest::RendererGLTest::TearDown();
    }
    static void setLights(LightCounts counts) {
        GLCapabilities& caps = glCapabilities();
        caps.maxDirLightInShader = counts.dir;
        caps.maxPointLightInShader = counts.point;
        caps.maxSpotLightInShader = counts.spot;
    }
    static void expectEveryBuiltinLinked(GLProgramCache* cache, const std::string& context) {
        for (const char* key : kAllKeys) {
            GLProgram* program = cache->getGLProgram(key);
            ASSERT_NE(program, nullptr) << key;
            EXPECT_TRUE(program->isLinked()) << key << " " << context;
            EXPECT_NE(program->getProgram(), 0u) << key;
        }
    }
    LightCounts saved{1, 1, 1};
};

TEST_F(GLProgramCacheTest, HoldsExactlyTheThirtyBuiltinsAllLinked) {
    ::testing::internal::CaptureStdout();
    GLProgramCache* cache = GLProgramCache::getInstance();
    const std::string logged = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(logged, "") << "built-in programs reported problems";
    EXPECT_EQ(cache->getProgramCount(), 30u);
    expectEveryBuiltinLinked(cache, "default lights");
    for (int kind = 0; kind < GLProgramCache::kShaderType_MAX; ++kind) {
        EXPECT_STREQ(GLProgramCache::getBuiltinKey(kind), kAllKeys[kind]);
        EXPECT_EQ(cache->getGLProgram(kAllKeys[kind])->getReferenceCount(), 1u);
    }
    EXPECT_EQ(GLProgramCache::getBuiltinKey(30), nullptr);
    EXPECT_EQ(GLProgramCache::getBuiltinKey(-1), nullptr);
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
}

TEST_F(GLProgramCacheTest, LitProgramsBuildForEveryLightMix) {
    const LightCounts mixes[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}, {0, 3, 0}, {4, 4, 4}};
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (const LightCounts& mix : mixes) {
        setLights(mix);
        ::testing::internal::CaptureStdout();
        cache->reloadDefaultGLProgramsRelativeToLights();
        const std::string logged = ::testing::internal::GetCapturedStdout();
        const std::string context =
            std::to_string(mix.dir) + "/" + std::to_string(mix.point) + "/" + std::to_string(mix.spot);
        EXPECT_EQ(logged, "") << context;
        expectEveryBuiltinLinked(cache, context);
        GLProgram* lit = cache->getGLProgram("Shader3DPositionNormalTexture");
        GLProgram::Uniform* dirColors = lit->getUniform("u_DirLightSourceColor");
        if (mix.dir > 0) {
            ASSERT_NE(dirColors, nullptr) << context;
            EXPECT_EQ(dirColors->size, mix.dir);
        } else {
            EXPECT_EQ(dirColors, nullptr) << context;
        }
        EXPECT_EQ(lit->getUniform("u_PointLightSourceRangeInverse") != nullptr, mix.point > 0) << context;
        EXPECT_EQ(lit->getUniform("u_SpotLightSourceInnerAngleCos") != nullptr, mix.spot > 0) << context;
    }
}

TEST_F(GLProgramCacheTest, LightDefinesPrecedeTheLitSources) {
    setLights({2, 0, 1});
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    const std::string macros = cache->getShaderMacrosForLight();
    EXPECT_EQ(macros, "\n#define MAX_DIRECTIONAL_LIGHT_NUM 2 \n\n#define MAX_POINT_LIGHT_NUM 0 \n\n#define "
                      "MAX_SPOT_LIGHT_NUM 1 \n");

    setLights({3, 2, 0});
    rendertest::ShaderSourceCapture capture;
    GLRecorder rec;
    cache->reloadDefaultGLProgramsRelativeToLights();
    // Five programs of two shaders each, and nothing else rebuilt.
    EXPECT_EQ(rec.count("glCreateProgram"), 5);
    ASSERT_EQ(capture.sources().size(), 10u);
    const std::string newMacros = cache->getShaderMacrosForLight();
    for (const std::string& source : capture.sources()) {
        EXPECT_NE(source.find("//ZQ INCLUDES END\n\n" + newMacros), std::string::npos);
    }
    EXPECT_EQ(capture.containing("\n#define USE_NORMAL_MAPPING 1 \n").size(), 4u); // kinds 23 and 24
}

TEST_F(GLProgramCacheTest, ConfigLoadedEventRebuildsOnlyTheLitPrograms) {
    rendertest::FakeDirector director;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(director.listeners.size(), 1u);
    EXPECT_EQ(director.listeners[0].eventName, "config_file_loaded");
    EXPECT_EQ(director.listeners[0].priority, -1);

    std::map<std::string, GLuint> before;
    std::map<std::string, GLProgram*> objects;
    for (const char* key : kAllKeys) {
        before[key] = cache->getGLProgram(key)->getProgram();
        objects[key] = cache->getGLProgram(key);
    }
    setLights({2, 0, 1});
    rendertest::ShaderSourceCapture capture;
    EXPECT_EQ(director.dispatch("config_file_loaded"), 1);
    const std::set<std::string> lit = {"Shader3DPositionNormal", "Shader3DPositionNormalTexture",
                                       "Shader3DSkinPositionNormalTexture", "Shader3DPositionBumpedNormalTexture",
                                       "Shader3DSkinPositionBumpedNormalTexture"};
    for (const char* key : kAllKeys) {
        GLProgram* program = cache->getGLProgram(key);
        EXPECT_EQ(program, objects[key]) << key;
        EXPECT_TRUE(program->isLinked()) << key;
        if (lit.count(key)) {
            EXPECT_FALSE(glDispatch().IsProgram(before[key])) << key << ": the old GL program was left behind";
        } else {
            EXPECT_EQ(program->getProgram(), before[key]) << key;
        }
    }
    EXPECT_EQ(capture
                  .containing("#define MAX_DIRECTIONAL_LIGHT_NUM 2 \n\n#define MAX_POINT_LIGHT_NUM 0 \n\n"
                              "#define MAX_SPOT_LIGHT_NUM 1 \n")
                  .size(),
              10u);
    // The listener goes with the cache.
    GLProgramCache::destroyInstance();
    EXPECT_TRUE(director.listeners[0].removed);
}

TEST_F(GLProgramCacheTest, ReloadKeepsTheObjectsAndGivesNewGLPrograms) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    std::map<std::string, GLProgram*> objects;
    std::set<GLuint> oldNames;
    for (const char* key : kAllKeys) {
        objects[key] = cache->getGLProgram(key);
        oldNames.insert(objects[key]->getProgram());
    }
    cache->reloadDefaultGLPrograms();
    for (const char* key : kAllKeys) {
        GLProgram* program = cache->getGLProgram(key);
        EXPECT_EQ(program, objects[key]) << key;
        EXPECT_TRUE(program->isLinked()) << key;
        EXPECT_EQ(oldNames.count(program->getProgram()), 0u) << key;
    }
    EXPECT_EQ(cache->getProgramCount(), 30u);
    // As after a lost context, nobody deleted the old objects; this context still has them.
    for (GLuint name : oldNames) GL::deleteProgram(name);
}

TEST_F(GLProgramCacheTest, AddingProgramsManagesReferences) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    GLProgram* builtin = cache->getGLProgram("ShaderPositionColor");
    builtin->retain();
    EXPECT_EQ(builtin->getReferenceCount(), 2u);
    cache->addGLProgram(builtin, "ShaderPositionColor");
    EXPECT_EQ(builtin->getReferenceCount(), 2u);

    GLProgram* mine = new GLProgram();
    cache->addGLProgram(mine, "ShaderPositionColor");
    EXPECT_EQ(builtin->getReferenceCount(), 1u);
    EXPECT_EQ(mine->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), mine);
    cache->addGLProgram(mine, "MyProgram");
    EXPECT_EQ(mine->getReferenceCount(), 3u);
    EXPECT_EQ(cache->getProgramCount(), 31u);
    GLProgramCache::destroyInstance();
    EXPECT_EQ(mine->getReferenceCount(), 1u);
    mine->release();
    builtin->release();
}

} // namespace
