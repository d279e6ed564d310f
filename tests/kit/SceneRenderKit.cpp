#include "kit/SceneRenderKit.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <filesystem>

#include "device/linux/EGLOffscreenContext.h"
#include "kit/GLTestContext.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace testkit {

const DesignSize kDesign480x320{"D480x320", 480, 320, 1.0f};
const DesignSize kDesign480x320At2x{"D480x320At2x", 480, 320, 2.0f};
const DesignSize kDesign960x640{"D960x640", 960, 640, 1.0f};
const DesignSize kDesign960x640At2x{"D960x640At2x", 960, 640, 2.0f};
const DesignSize kDesignSizes[4] = {kDesign480x320, kDesign480x320At2x, kDesign960x640, kDesign960x640At2x};

OffscreenTarget::OffscreenTarget(int width, int height) : _width(width), _height(height) {
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glGenRenderbuffers(1, &_color);
    glBindRenderbuffer(GL_RENDERBUFFER, _color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
    glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    _complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &_color);
    glDeleteRenderbuffers(1, &_depthStencil);
    glDeleteFramebuffers(1, &_fbo);
}

void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, _fbo); }

RgbaImage OffscreenTarget::read() const {
    bind();
    RgbaImage image;
    image.width = _width;
    image.height = _height;
    image.pixels = talvik2d::EGLOffscreenContext::readCurrentFramebuffer(0, 0, _width, _height);
    return image;
}

void SceneRenderTest::SetUp() {
    talvik2d::EGLOffscreenContext* context = sharedGLContext();
    if (!context) GTEST_SKIP() << "no offscreen GL context: " << talvik2d::EGLOffscreenContext::lastError();
    useDesign(design);
}

void SceneRenderTest::useDesign(const DesignSize& wanted) {
    if (director) tearDownDirector();
    design = wanted;
    target = new OffscreenTarget(design.frameWidth(), design.frameHeight());
    ASSERT_TRUE(target->isComplete());
    director = talvik2d::Director::getInstance();
    ASSERT_NE(director, nullptr);
    view = new HeadlessView(static_cast<float>(design.frameWidth()), static_cast<float>(design.frameHeight()));
    view->setDesignResolutionSize(static_cast<float>(design.width), static_cast<float>(design.height),
                                  talvik2d::ResolutionPolicy::EXACT_FIT);
    // Bound now, the target becomes the director's default frame buffer.
    target->bind();
    director->setOpenGLView(view);
    view->release(); // the director holds it now
    director->setContentScaleFactor(design.scale);
}

void SceneRenderTest::tearDownDirector() {
    talvik2d::Director* current = talvik2d::Director::getInstance();
    current->end();
    current->mainLoop();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    delete target;
    target = nullptr;
    director = nullptr;
    view = nullptr;
}

void SceneRenderTest::TearDown() {
    if (director) tearDownDirector();
}

void SceneRenderTest::drawFrame(talvik2d::Scene* scene) {
    if (scene) {
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }
    director->mainLoop(1.0f / 60.0f);
}

::testing::AssertionResult matchesGoldenImage(const std::string& name, const RgbaImage& actual, int tolerance,
                                              double maxFraction) {
    const std::string path = fixturePath("golden/" + name + ".png");
    const char* update = std::getenv("TALVIK_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!writePng(path, actual)) return ::testing::AssertionFailure() << "cannot write golden " << path;
        return ::testing::AssertionFailure() << "wrote golden " << path << "; look at it, then run again";
    }
    RgbaImage expected;
    if (!readPng(path, expected)) {
        writePng(testOutputDir() + "/" + name + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << "cannot read golden " << path << " (TALVIK_UPDATE_GOLDENS=1 writes it from this run)";
    }
    if (expected.width != actual.width || expected.height != actual.height)
        return imagesMatch(expected, actual, tolerance, name); // reports the sizes
    const ImageDiff diff = diffImages(expected, actual, tolerance);
    const double total = static_cast<double>(actual.width) * actual.height;
    if (diff.pixelsOver <= maxFraction * total) return ::testing::AssertionSuccess();
    const std::string base = testOutputDir() + "/" + name;
    writePng(base + ".actual.png", actual);
    writePng(base + ".diff.png", diff.diff);
    return ::testing::AssertionFailure() << name << ": " << diff.pixelsOver << " of " << total
                                         << " pixels differ by more than " << tolerance << " (allowed "
                                         << maxFraction * total << ", max delta " << diff.maxChannelDelta << "); wrote "
                                         << base << ".actual.png and .diff.png";
}

} // namespace testkit
