#include "renderer/RenderQueueTestSupport.h"

#include <cstring>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Configuration.h"
#include "runtime/Data.h"
#include "runtime/Director.h"

namespace rendertest {

using namespace talvik2d;

bool RendererDrawTest::useVAO() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info && info->value_param() ? GetParam() : true;
}

void RendererDrawTest::SetUp() {
    RendererGLTest::SetUp();
    if (HasFatalFailure()) return;
    if (useVAO() && !GLPathScope::vaoAvailable()) GTEST_SKIP() << "no vertex array objects on this GL";
    Configuration::getInstance()->gatherGPUInfo();
    path = std::make_unique<GLPathScope>(useVAO());
    fakeDirector = std::make_unique<FakeDirector>();
    Mat4::createOrthographicOffCenter(0, static_cast<float>(width()), 0, static_cast<float>(height()), -1024, 1024,
                                      &fakeDirector->projection);
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    renderer = director->getRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->initGLView();
    // The draw tests compare colours: no depth test left over from the context's defaults.
    gl().Disable(GL_DEPTH_TEST);
    gl().ClearColor(0, 0, 0, 0);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RendererDrawTest::TearDown() {
    if (renderer) {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        renderer = nullptr;
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    GLProgramCache::destroyInstance();
    fakeDirector.reset();
    path.reset();
    RendererGLTest::TearDown();
}

GLProgram* RendererDrawTest::texturedProgram() {
    return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgram* RendererDrawTest::colourProgram() {
    return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
}

testkit::RgbaImage RendererDrawTest::frame() const {
    testkit::RgbaImage image;
    image.width = width();
    image.height = height();
    image.pixels = readPixels();
    return image;
}

VertexQuad quadAt(float x, float y, float w, float h, Rgba8Color colour, float z) {
    VertexQuad quad;
    quad.tl = {Vec3(x, y + h, z), colour, {0.0f, 0.0f}};
    quad.bl = {Vec3(x, y, z), colour, {0.0f, 1.0f}};
    quad.tr = {Vec3(x + w, y + h, z), colour, {1.0f, 0.0f}};
    quad.br = {Vec3(x + w, y, z), colour, {1.0f, 1.0f}};
    return quad;
}

testkit::RgbaImage solidImage(int width, int height, std::array<uint8_t, 4> rgba) {
    testkit::RgbaImage image;
    image.width = width;
    image.height = height;
    // Sized first: GCC 12 warns falsely about growing the vector by inserts once this is inlined.
    image.pixels.resize(static_cast<size_t>(width > 0 && height > 0 ? width * height : 0) * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = rgba[i % 4];
    return image;
}

std::array<uint8_t, 4> pixelOf(const testkit::RgbaImage& frame, int x, int y) {
    const size_t at = (static_cast<size_t>(frame.height - 1 - y) * frame.width + x) * 4;
    return {frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2], frame.pixels[at + 3]};
}

Texture2D* textureFromPng(const std::string& name, const testkit::RgbaImage& image) {
    // Named after the running test too: test processes run in parallel over the same folder.
    std::string prefix;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        prefix = std::string(info->test_suite_name()) + "." + info->name() + ".";
        for (char& c : prefix)
            if (c == '/') c = '_';
    }
    const std::string path = testkit::testOutputDir() + "/" + prefix + name;
    if (!testkit::writePng(path, image)) return nullptr;
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) return nullptr;
    Image* decoded = new Image();
    Texture2D* texture = nullptr;
    if (decoded->initWithImageData(data.getBytes(), data.getSize())) {
        texture = new Texture2D();
        if (!texture->initWithImage(decoded, Texture2D::PixelFormat::RGBA8888)) {
            texture->release();
            texture = nullptr;
        } else {
            texture->setAliasTexParameters();
        }
    }
    decoded->release();
    return texture;
}

} // namespace rendertest
