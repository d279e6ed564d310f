// The text each built-in program hands the GL: its program header, light macros and stage source, held
// against the texts stored under fixtures/renderer/builtin-shaders (TALVIK_UPDATE_GOLDENS=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/ImageCompare.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLProgramCache.h"
#include "renderer/RendererTestSupport.h"

namespace {

using namespace talvik2d;

std::string readText(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BuiltinShaderTextTest : public rendertest::RendererGLTest {
protected:
    void SetUp() override {
        rendertest::RendererGLTest::SetUp();
        if (HasFatalFailure()) return;
        GLCapabilities& caps = glCapabilities();
        saved[0] = caps.maxDirLightInShader;
        saved[1] = caps.maxPointLightInShader;
        saved[2] = caps.maxSpotLightInShader;
        GLProgramCache::destroyInstance();
    }
    void TearDown() override {
        GLCapabilities& caps = glCapabilities();
        caps.maxDirLightInShader = saved[0];
        caps.maxPointLightInShader = saved[1];
        caps.maxSpotLightInShader = saved[2];
        GLProgramCache::destroyInstance();
        rendertest::RendererGLTest::TearDown();
    }
    int saved[3] = {1, 1, 1};
};

TEST_F(BuiltinShaderTextTest, EveryBuiltinProgramHandsTheGLItsStoredText) {
    // Lights of every kind, so the lit programs' light branches are in the text.
    GLCapabilities& caps = glCapabilities();
    caps.maxDirLightInShader = 2;
    caps.maxPointLightInShader = 1;
    caps.maxSpotLightInShader = 1;
    rendertest::ShaderSourceCapture capture;
    ASSERT_NE(GLProgramCache::getInstance(), nullptr);
    const auto& sources = capture.sources();
    ASSERT_EQ(sources.size(), 2u * GLProgramCache::kShaderType_MAX);

    const char* update = std::getenv("TALVIK_UPDATE_GOLDENS");
    const bool write = update && std::string(update) == "1";
    for (int kind = 0; kind < GLProgramCache::kShaderType_MAX; ++kind) {
        for (int stage = 0; stage < 2; ++stage) {
            const std::string name = std::string(GLProgramCache::getBuiltinKey(kind)) + (stage ? ".frag" : ".vert");
            const std::string path = testkit::fixturePath("renderer/builtin-shaders/" + name);
            const std::string& actual = sources[2 * kind + stage];
            if (write) {
                std::ofstream(path, std::ios::binary) << actual;
                ADD_FAILURE() << "wrote " << path;
                continue;
            }
            bool found = false;
            const std::string expected = readText(path, &found);
            ASSERT_TRUE(found) << "cannot read " << path;
            EXPECT_EQ(actual, expected) << name;
        }
    }
}

} // namespace
