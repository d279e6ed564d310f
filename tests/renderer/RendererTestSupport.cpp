#include "renderer/RendererTestSupport.h"

#include <utility>

#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"

namespace rendertest {

using talvik2d::DirectorLink;
using talvik2d::Mat4;

FakeDirector::FakeDirector() {
    DirectorLink::Source source;
    source.resetMatrixStack = [this] { ++matrixStackResets; };
    source.projectionMatrix = [this] { return projection; };
    source.modelViewMatrix = [this] { return modelView; };
    source.totalFrames = [this] { return totalFrames; };
    source.animationInterval = [this] { return animationInterval; };
    source.addCustomListener = [this](const std::string& name, int priority, std::function<void()> callback) {
        listeners.push_back(Listener{name, priority, std::move(callback), false});
        return reinterpret_cast<void*>(listeners.size()); // index + 1
    };
    source.removeListener = [this](void* handle) {
        const size_t index = reinterpret_cast<size_t>(handle);
        if (index >= 1 && index <= listeners.size()) listeners[index - 1].removed = true;
    };
    DirectorLink::install(std::move(source));
}

FakeDirector::~FakeDirector() { DirectorLink::uninstall(); }

int FakeDirector::dispatch(const std::string& eventName) {
    int called = 0;
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (listeners[i].removed || listeners[i].eventName != eventName) continue;
        listeners[i].callback();
        ++called;
    }
    return called;
}

void RendererGLTest::SetUp() {
    testkit::GLTest::SetUp();
    if (HasFatalFailure()) return;
    talvik2d::GLDispatch& gl = talvik2d::glDispatch();
    gl.UseProgram(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gl.BindVertexArrayOES) gl.BindVertexArrayOES(0);
    for (GLuint i = 0; i < 16; ++i) gl.DisableVertexAttribArray(i);
    talvik2d::GL::invalidateStateCache();
    // Through the cache, so its active unit and GL's agree.
    for (unsigned int unit = 0; unit < talvik2d::GL::MAX_CACHED_TEXTURE_UNITS; ++unit) {
        talvik2d::GL::bindTexture2DN(unit, 0);
        gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    talvik2d::GL::invalidateStateCache();
    talvik2d::RenderState::finalize();
    talvik2d::RenderState::initialize();
    // The context outlives tests: depth and stencil an earlier test wrote would hide this one's draws.
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFFFFFFFFu);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearDepthf(1.0f);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    matchGLToDefaultBlock();
    gl.Viewport(0, 0, width(), height());
}

void RendererGLTest::TearDown() {
    talvik2d::RenderState::finalize();
    talvik2d::GL::invalidateStateCache();
    EXPECT_EQ(talvik2d::glDispatch().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void DirectorGLTest::SetUp() {
    RendererGLTest::SetUp();
    if (HasFatalFailure()) return;
    director = talvik2d::Director::getInstance();
    ASSERT_NE(director, nullptr);
}

void DirectorGLTest::TearDown() {
    // A test that purged its director gets a fresh one here, purged at once.
    talvik2d::Director* current = talvik2d::Director::getInstance();
    current->end();
    current->mainLoop();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    RendererGLTest::TearDown();
}

void RendererGLTest::matchGLToDefaultBlock() {
    talvik2d::GLDispatch& gl = talvik2d::glDispatch();
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_ONE, GL_ZERO);
    gl.Disable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LESS);
    gl.Disable(GL_STENCIL_TEST);
    gl.StencilMask(0xFFFFFFFFu);
    gl.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

bool RendererGLTest::isEnabled(unsigned int cap) { return talvik2d::glDispatch().IsEnabled(cap) == GL_TRUE; }

int RendererGLTest::getInteger(unsigned int name) {
    GLint value = 0;
    talvik2d::glDispatch().GetIntegerv(name, &value);
    return value;
}

unsigned int RendererGLTest::textureBoundOn(unsigned int unit) {
    talvik2d::GLDispatch& gl = talvik2d::glDispatch();
    const int active = getInteger(GL_ACTIVE_TEXTURE);
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    const int bound = getInteger(GL_TEXTURE_BINDING_2D);
    gl.ActiveTexture(static_cast<GLenum>(active));
    return static_cast<unsigned int>(bound);
}

namespace {
ShaderSourceCapture* s_capture = nullptr;
std::vector<std::string> s_sources;
decltype(talvik2d::GLDispatch::ShaderSource) s_forward = nullptr;

void captureShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        if (lengths && lengths[i] >= 0) {
            text.append(strings[i], static_cast<size_t>(lengths[i]));
        } else {
            text.append(strings[i]);
        }
    }
    s_sources.push_back(text);
    s_forward(shader, count, strings, lengths);
}
} // namespace

ShaderSourceCapture::ShaderSourceCapture() : _saved(talvik2d::glDispatch().ShaderSource) {
    s_capture = this;
    s_sources.clear();
    s_forward = _saved;
    talvik2d::glDispatch().ShaderSource = &captureShaderSource;
}

ShaderSourceCapture::~ShaderSourceCapture() {
    talvik2d::glDispatch().ShaderSource = _saved;
    s_capture = nullptr;
}

const std::vector<std::string>& ShaderSourceCapture::sources() const { return s_sources; }

std::vector<std::string> ShaderSourceCapture::containing(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& s : s_sources) {
        if (s.find(text) != std::string::npos) out.push_back(s);
    }
    return out;
}

} // namespace rendertest
