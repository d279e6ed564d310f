#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"
#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "renderer/GLDispatch.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"

using talvik2d::Configuration;
using talvik2d::Value;

namespace {

// The flags gatherGPUInfo fills from the extension string, with the getter that answers for each
// (null where only the key reports it).
struct ExtensionFlag {
    const char* key;
    const char* extension;
    bool (Configuration::*getter)() const;
};
const ExtensionFlag kExtensionFlags[] = {
    {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", nullptr},
    {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", nullptr},
    {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &Configuration::supportsATITC},
    {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &Configuration::supportsPVRTC},
    {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888", &Configuration::supportsBGRA8888},
    {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", &Configuration::supportsDiscardFramebuffer},
    {"gl.supports_vertex_array_object", "vertex_array_object", &Configuration::supportsShareableVAO},
    {"gl.supports_OES_depth24", "GL_OES_depth24", &Configuration::supportsOESDepth24},
    {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil",
     &Configuration::supportsOESPackedDepthStencil},
};

// Every flag agrees with a substring search of the given extension string, in the map and the getter.
void expectFlagsMatch(Configuration* config, const char* extensions) {
    for (const ExtensionFlag& flag : kExtensionFlags) {
        SCOPED_TRACE(flag.key);
        const bool expected = extensions && std::strstr(extensions, flag.extension) != nullptr;
        Value stored = config->getValue(flag.key);
        ASSERT_EQ(stored.getType(), Value::Type::BOOLEAN);
        EXPECT_EQ(stored.asBool(), expected);
        if (flag.getter) {
            EXPECT_EQ((config->*flag.getter)(), expected);
        }
    }
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").asBool());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
}

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override {
        Configuration::setShareableVAODisabled(false);
        Configuration::destroyInstance();
    }
};

TEST_F(ConfigurationTest, StartsWithBuildKeysAndInitialCapabilities) {
    Configuration* config = Configuration::getInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config, Configuration::getInstance());
    EXPECT_EQ(config->getValue("talvik2d.x.version").asString(), talvik2d::talvik2dVersion());
    EXPECT_EQ(config->getValue("talvik2d.x.compiled_with_profiler"), Value(false));
    EXPECT_EQ(config->getValue("talvik2d.x.compiled_with_gl_state_cache"), Value(true));
    EXPECT_EQ(config->getValue("talvik2d.x.build_type"), Value("RELEASE"));

    // Before any GL query every capability reads as absent.
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getMaxTextureUnits(), 0);
    EXPECT_EQ(config->getMaxModelviewStackDepth(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_depth24"));
    EXPECT_TRUE(config->getValue("gl.vendor").isNull());
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
    EXPECT_EQ(config->getAnimate3DQuality(), 1);
}

TEST_F(ConfigurationTest, ValuesAndDefaults) {
    Configuration* config = Configuration::getInstance();
    EXPECT_EQ(config->getValue("talvik2d.x.fps", Value(60)), Value(60));
    EXPECT_TRUE(config->getValue("talvik2d.x.fps").isNull());
    config->setValue("talvik2d.x.fps", Value(30.0));
    EXPECT_EQ(config->getValue("talvik2d.x.fps", Value(60)), Value(30.0));
    config->setValue("talvik2d.x.fps", Value("24"));
    EXPECT_EQ(config->getValue("talvik2d.x.fps").asInt(), 24);

    // The getters answer from their fields, not from the map.
    config->setValue("gl.supports_PVRTC", Value(true));
    config->setValue("gl.max_texture_size", Value(4096));
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_EQ(config->getMaxTextureSize(), 0);

    const std::string info = config->getInfo();
    EXPECT_NE(info.find("talvik2d.x.build_type"), std::string::npos) << info;
    EXPECT_NE(info.find("RELEASE"), std::string::npos) << info;
    EXPECT_NE(info.find("gl.supports_PVRTC"), std::string::npos) << info;
}

TEST_F(ConfigurationTest, DestroyInstanceStartsAfresh) {
    Configuration::getInstance()->setValue("game.level", Value(3));
    Configuration::destroyInstance();
    EXPECT_TRUE(Configuration::getInstance()->getValue("game.level").isNull());
    EXPECT_FALSE(Configuration::getInstance()->getValue("talvik2d.x.version").isNull());
}

// Configuration files, with a listener for "config_file_loaded" on the director's dispatcher.
class ConfigurationFileTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        Configuration::destroyInstance();
        talvik2d::FileUtils::destroyInstance();
        auto* files = static_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
        ASSERT_NE(files, nullptr);
        files->setBundlePath(std::string(TALVIK_FIXTURES_DIR) + "/configuration");
        dispatcher = director->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        listener = dispatcher->addCustomEventListener("config_file_loaded", [this](talvik2d::EventCustom* event) {
            ++loadedEvents;
            lastEventName = event->getEventName();
            // What listeners see is the configuration after the merge.
            pointLightsSeen = Configuration::getInstance()->getMaxSupportPointLightInShader();
        });
        config = Configuration::getInstance();
    }
    void TearDown() override {
        dispatcher->removeEventListener(listener);
        Configuration::destroyInstance();
        talvik2d::FileUtils::destroyInstance();
        testkit::DirectorTest::TearDown();
    }

    talvik2d::EventDispatcher* dispatcher = nullptr;
    talvik2d::EventListenerCustom* listener = nullptr;
    Configuration* config = nullptr;
    int loadedEvents = 0;
    std::string lastEventName;
    int pointLightsSeen = -1;
};

TEST_F(ConfigurationFileTest, MergesDataWithoutOverridingAndReadsTheLightSettings) {
    config->setValue("game.title", Value("set before"));
    config->loadConfigFile("game.plist");

    EXPECT_EQ(loadedEvents, 1);
    EXPECT_EQ(lastEventName, "config_file_loaded");
    EXPECT_EQ(pointLightsSeen, 4);
    EXPECT_EQ(config->getValue("talvik2d.x.fps"), Value(30));
    EXPECT_EQ(config->getValue("talvik2d.x.display_fps"), Value(true));
    EXPECT_EQ(config->getValue("game.title"), Value("set before"));
    Value levels = config->getValue("game.levels");
    ASSERT_EQ(levels.getType(), Value::Type::VECTOR);
    EXPECT_EQ(levels.asValueVector().size(), 2u);

    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 4);
    // A text that reads as an integer counts.
    EXPECT_EQ(config->getAnimate3DQuality(), 2);
    // Settings the file leaves out keep their values and are written into the map.
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
    EXPECT_EQ(config->getValue("talvik2d.x.3d.max_dir_light_in_shader"), Value(1));
    EXPECT_EQ(config->getValue("talvik2d.x.3d.max_spot_light_in_shader"), Value(1));

    // A second load brings nothing new but reads the settings and announces itself again.
    config->setValue("talvik2d.x.3d.max_point_light_in_shader", Value(6));
    config->setValue("talvik2d.x.fps", Value(50));
    config->loadConfigFile("game.plist");
    EXPECT_EQ(loadedEvents, 2);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 6);
    EXPECT_EQ(config->getValue("talvik2d.x.fps"), Value(50));
}

TEST_F(ConfigurationFileTest, FormatGivenAsTextIsAccepted) {
    config->loadConfigFile("format-text.plist");
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_EQ(config->getValue("game.mode"), Value("text format"));
    for (const char* key : {"talvik2d.x.3d.max_dir_light_in_shader", "talvik2d.x.3d.max_point_light_in_shader",
                            "talvik2d.x.3d.max_spot_light_in_shader", "talvik2d.x.3d.animate_quality"}) {
        EXPECT_EQ(config->getValue(key), Value(1)) << key;
    }
}

TEST_F(ConfigurationFileTest, FilesOfAnyOtherShapeAreIgnored) {
    for (const char* file : {"format-two.plist", "no-metadata.plist", "metadata-not-a-dict.plist", "no-format.plist",
                             "data-not-a-dict.plist", "no-data.plist", "missing.plist", ""}) {
        SCOPED_TRACE(file);
        config->loadConfigFile(file);
        EXPECT_EQ(loadedEvents, 0);
        EXPECT_TRUE(config->getValue("game.mode").isNull());
        EXPECT_TRUE(config->getValue("talvik2d.x.3d.animate_quality").isNull());
    }
}

// GL strings and limits the tests hand to the configuration through the engine's GL table.
struct FakeGL {
    static inline std::unique_ptr<std::string> extensions;
    static inline bool noContext = false;

    static const GLubyte* getString(GLenum name) {
        if (noContext) return nullptr;
        switch (name) {
        case GL_VENDOR:
            return reinterpret_cast<const GLubyte*>("Fake vendor");
        case GL_RENDERER:
            return reinterpret_cast<const GLubyte*>("Fake renderer");
        case GL_VERSION:
            return reinterpret_cast<const GLubyte*>("OpenGL ES 2.0 fake");
        case GL_EXTENSIONS:
            return extensions ? reinterpret_cast<const GLubyte*>(extensions->c_str()) : nullptr;
        default:
            return nullptr;
        }
    }
    // GL_MAX_SAMPLES is unknown here, as on a plain GLES2 device.
    static void getIntegerv(GLenum name, GLint* value) {
        if (noContext) return;
        if (name == GL_MAX_TEXTURE_SIZE) *value = 2048;
        if (name == GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) *value = 8;
    }
    static GLenum getError() { return GL_NO_ERROR; }
};

class ConfigurationFakeGLTest : public ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        saved = talvik2d::glDispatch();
        talvik2d::glDispatch().GetString = &FakeGL::getString;
        talvik2d::glDispatch().GetIntegerv = &FakeGL::getIntegerv;
        talvik2d::glDispatch().GetError = &FakeGL::getError;
        FakeGL::noContext = false;
    }
    void TearDown() override {
        talvik2d::glDispatch() = saved;
        FakeGL::extensions.reset();
        ConfigurationTest::TearDown();
    }
    talvik2d::GLDispatch saved;
};

TEST_F(ConfigurationFakeGLTest, ExtensionsDecideTheFlags) {
    const char* reported = "GL_IMG_texture_compression_pvrtc GL_AMD_compressed_ATC_texture "
                           "GL_IMG_texture_format_BGRA888 GL_EXT_discard_framebuffer GL_APPLE_vertex_array_object "
                           "GL_OES_packed_depth_stencil GL_OES_compressed_ETC1_RGB8_texture";
    FakeGL::extensions.reset(new std::string(reported));
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();

    expectFlagsMatch(config, reported);
    EXPECT_TRUE(config->supportsPVRTC());
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_FALSE(config->supportsOESDepth24());
    // ETC1 is reported and stored, yet the engine decodes it in software.
    EXPECT_TRUE(config->getValue("gl.supports_ETC1").asBool());
    EXPECT_FALSE(config->supportsETC());

    EXPECT_EQ(config->getValue("gl.vendor"), Value("Fake vendor"));
    EXPECT_EQ(config->getValue("gl.renderer"), Value("Fake renderer"));
    EXPECT_EQ(config->getValue("gl.version"), Value("OpenGL ES 2.0 fake"));
    EXPECT_EQ(config->getMaxTextureSize(), 2048);
    EXPECT_EQ(config->getValue("gl.max_texture_size"), Value(2048));
    EXPECT_EQ(config->getMaxTextureUnits(), 8);
    EXPECT_EQ(config->getValue("gl.max_texture_units"), Value(8));
    EXPECT_EQ(config->getValue("gl.max_samples_allowed"), Value(0));

    // The extension string is the GL's, gone with its context: the answers must not depend on it.
    FakeGL::extensions.reset();
    EXPECT_TRUE(config->checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    EXPECT_TRUE(config->checkForGLExtension("texture_format_BGRA"));
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_depth24"));
}

TEST_F(ConfigurationFakeGLTest, WithoutContextNothingIsSupported) {
    FakeGL::noContext = true;
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    expectFlagsMatch(config, nullptr);
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_EQ(config->getValue("gl.vendor"), Value(""));
    EXPECT_EQ(config->getMaxTextureSize(), 0);
}

TEST_F(ConfigurationFakeGLTest, VAOPathCanBeForcedOff) {
    FakeGL::extensions.reset(new std::string("GL_OES_vertex_array_object"));
    Configuration::setShareableVAODisabled(true);
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_TRUE(config->getValue("gl.supports_vertex_array_object").asBool());
    // The setting outlives the instance and a second query.
    Configuration::destroyInstance();
    config = Configuration::getInstance();
    config->gatherGPUInfo();
    EXPECT_FALSE(config->supportsShareableVAO());
    Configuration::setShareableVAODisabled(false);
    EXPECT_TRUE(config->supportsShareableVAO());
}

// On the real Mesa context.
class ConfigurationGLTest : public testkit::GLTest {
protected:
    void SetUp() override {
        testkit::GLTest::SetUp();
        Configuration::destroyInstance();
    }
    void TearDown() override {
        Configuration::setShareableVAODisabled(false);
        Configuration::destroyInstance();
    }
};

TEST_F(ConfigurationGLTest, GathersTheContextsStringsLimitsAndExtensions) {
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(config->getValue("gl.vendor").asString(), vendor);
    EXPECT_EQ(config->getValue("gl.renderer").asString(), renderer);
    EXPECT_EQ(config->getValue("gl.version").asString(), version);

    GLint maxSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxSize, 0);
    EXPECT_EQ(config->getMaxTextureSize(), maxSize);
    EXPECT_EQ(config->getValue("gl.max_texture_size"), Value(maxSize));
    EXPECT_EQ(config->getMaxTextureUnits(), maxUnits);
    EXPECT_EQ(config->getValue("gl.max_texture_units"), Value(maxUnits));
    EXPECT_GE(config->getValue("gl.max_samples_allowed").asInt(), 0);

    expectFlagsMatch(config, extensions);
    // Mesa offers vertex array objects and 24-bit depth; a prefix of a name matches too.
    EXPECT_TRUE(config->supportsShareableVAO());
    if (std::strstr(extensions, "GL_OES_depth24")) {
        EXPECT_TRUE(config->checkForGLExtension("GL_OES_depth"));
    }
    EXPECT_FALSE(config->checkForGLExtension("GL_NOT_an_extension"));
}

TEST_F(ConfigurationGLTest, SecondPathWithoutVAOOnMesa) {
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    ASSERT_TRUE(config->supportsShareableVAO());
    Configuration::setShareableVAODisabled(true);
    EXPECT_FALSE(config->supportsShareableVAO());
    config->gatherGPUInfo();
    EXPECT_FALSE(config->supportsShareableVAO());
}

} // namespace
