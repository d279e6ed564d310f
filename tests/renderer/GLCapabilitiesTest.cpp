// The GL layer's capabilities are a view of the configuration: one place decides, every reader follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "kit/GLRecorder.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/RendererTestSupport.h"
#include "runtime/Configuration.h"

namespace {

using namespace talvik2d;
using testkit::GLRecorder;

class GLCapabilitiesTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        Configuration::destroyInstance();
    }
    void TearDown() override {
        Configuration::setShareableVAODisabled(false);
        GLProgramCache::destroyInstance();
        Configuration::destroyInstance(); // light counts back to 1, texture units read again
        if (gl().BindVertexArrayOES) gl().BindVertexArrayOES(0);
        rendertest::RendererGLTest::TearDown();
    }
};

TEST_F(GLCapabilitiesTest, AFreshConfigurationIsFilledFromTheContextOnFirstUse) {
    ASSERT_FALSE(Configuration::getInstance()->isGPUInfoGathered());
    const GLCapabilities& caps = glCapabilities();
    EXPECT_TRUE(caps.gathered);
    Configuration* config = Configuration::getInstance();
    EXPECT_TRUE(config->isGPUInfoGathered());
    GLint units = 0;
    gl().GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(config->getMaxTextureUnits(), units);
    EXPECT_EQ(static_cast<int>(caps.maxTextureUnits), units);
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(), units);
    EXPECT_EQ(static_cast<bool>(caps.supportsShareableVAO), config->supportsShareableVAO());
}

// A texture made with a current context and a configuration no view has filled (GL used without a director's view,
// or a fresh configuration after a director's end) takes the context's limit, not the empty configuration's 0.
TEST_F(GLCapabilitiesTest, ATextureOfAFreshConfigurationTakesTheContextsSizeLimit) {
    const GLint limit = getInteger(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(limit, 4);
    for (const int width : {4, limit, limit + 1}) {
        SCOPED_TRACE(width);
        Configuration::destroyInstance();
        ASSERT_FALSE(Configuration::getInstance()->isGPUInfoGathered());
        const std::vector<unsigned char> pixels(size_t(width) * 4, 200);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, 1, 8));
        Texture2D texture;
        EXPECT_EQ(texture.initWithImage(image), width <= limit);
        EXPECT_EQ(texture.getPixelsWide(), width <= limit ? width : 0);
        EXPECT_EQ(Configuration::getInstance()->getMaxTextureSize(), limit);
        image->release();
    }
}

TEST_F(GLCapabilitiesTest, DisablingVAOsInTheConfigurationTakesTheGLLayerOffThem) {
    GLCapabilities& caps = glCapabilities();
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "Mesa offers vertex array objects";
    ASSERT_TRUE(caps.supportsShareableVAO);
    GLuint vao = 0;
    gl().GenVertexArraysOES(1, &vao);

    Configuration::setShareableVAODisabled(true);
    EXPECT_FALSE(caps.supportsShareableVAO);
    EXPECT_FALSE(glCapabilities().supportsShareableVAO);
    {
        GLRecorder rec;
        GL::bindVAO(vao);
        GL::enableVertexAttribs(1);
        EXPECT_EQ(rec.count("glBindVertexArrayOES"), 0) << testing::PrintToString(rec.names());
        EXPECT_EQ(rec.count("glEnableVertexAttribArray"), 1);
    }
    GLint bound = -1;
    gl().GetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);

    // It outlives the configuration object and a new query of the GL.
    Configuration::destroyInstance();
    EXPECT_FALSE(glCapabilities().supportsShareableVAO);
    EXPECT_TRUE(Configuration::getInstance()->getValue("gl.supports_vertex_array_object").asBool());

    Configuration::setShareableVAODisabled(false);
    EXPECT_TRUE(caps.supportsShareableVAO);
    GLRecorder rec;
    GL::bindVAO(vao);
    EXPECT_EQ(rec.count("glBindVertexArrayOES"), 1);
    GL::bindVAO(0);
    gl().DeleteVertexArraysOES(1, &vao);
}

TEST_F(GLCapabilitiesTest, WritingAFieldWritesTheConfiguration) {
    GLCapabilities& caps = glCapabilities();
    Configuration* config = Configuration::getInstance();

    caps.supportsShareableVAO = false;
    EXPECT_TRUE(Configuration::isShareableVAODisabled());
    EXPECT_FALSE(config->supportsShareableVAO());
    caps.supportsShareableVAO = true; // the GL's own answer again
    EXPECT_FALSE(Configuration::isShareableVAODisabled());

    caps.maxTextureUnits = 4;
    EXPECT_EQ(config->getMaxTextureUnits(), 4);
    caps.gather(); // reads the GL's limit again
    EXPECT_GT(config->getMaxTextureUnits(), 4);

    caps.maxDirLightInShader = caps.maxPointLightInShader = caps.maxSpotLightInShader = 3;
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 3);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 3);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 3);
    EXPECT_EQ(config->getValue("talvik2d.x.3d.max_spot_light_in_shader").asInt(), 3);
}

TEST_F(GLCapabilitiesTest, LightCountsOfAConfigurationFileReachTheShaders) {
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    Configuration* config = Configuration::getInstance();
    config->setMaxSupportDirLightInShader(2);
    config->loadConfigFile(TALVIK_FIXTURES_DIR "/configuration/game.plist");
    ASSERT_EQ(config->getMaxSupportPointLightInShader(), 4);

    const GLCapabilities& caps = glCapabilities();
    EXPECT_EQ(static_cast<int>(caps.maxDirLightInShader), 2);
    EXPECT_EQ(static_cast<int>(caps.maxPointLightInShader), 4);
    EXPECT_EQ(static_cast<int>(caps.maxSpotLightInShader), 1);
    const std::string macros = GLProgramCache::getInstance()->getShaderMacrosForLight();
    EXPECT_NE(macros.find("MAX_DIRECTIONAL_LIGHT_NUM 2 "), std::string::npos) << macros;
    EXPECT_NE(macros.find("MAX_POINT_LIGHT_NUM 4 "), std::string::npos) << macros;
    EXPECT_NE(macros.find("MAX_SPOT_LIGHT_NUM 1 "), std::string::npos) << macros;
}

} // namespace
