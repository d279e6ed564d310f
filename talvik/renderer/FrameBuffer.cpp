#include "renderer/FrameBuffer.h"

#include <new>
#include <set>

#include "device/GLView.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderTargetBase.h"
#include "renderer/RenderTargetDepthStencil.h"
#include "renderer/Texture2D.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace experimental {

namespace {
FrameBuffer* s_defaultFBO = nullptr;

std::set<FrameBuffer*>& liveFrameBuffers() {
    static std::set<FrameBuffer*> value;
    return value;
}
} // namespace

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height) {
    auto* fbo = new (std::nothrow) FrameBuffer();
    if (fbo && fbo->init(fid, width, height)) {
        fbo->autorelease();
        return fbo;
    }
    delete fbo;
    return nullptr;
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view) {
    if (s_defaultFBO) return s_defaultFBO;
    if (!view) return nullptr;
    auto* fbo = new (std::nothrow) FrameBuffer();
    if (!fbo) return nullptr;
    GLint bound = 0;
    glDispatch().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    fbo->_fbo = static_cast<unsigned int>(bound);
    fbo->_isDefault = true;
    const Size& frame = view->getFrameSize();
    fbo->_width = frame.width > 0.0f ? saturated<unsigned>(frame.width) : 0u;
    fbo->_height = frame.height > 0.0f ? saturated<unsigned>(frame.height) : 0u;
    fbo->autorelease();
    s_defaultFBO = fbo;
    return fbo;
}

void FrameBuffer::applyDefaultFBO() {
    if (s_defaultFBO) s_defaultFBO->applyFBO();
}

void FrameBuffer::clearAllFBOs() {
    for (FrameBuffer* fbo : liveFrameBuffers()) fbo->clearFBO();
}

FrameBuffer::FrameBuffer() { liveFrameBuffers().insert(this); }

FrameBuffer::~FrameBuffer() {
    if (_renderTarget) _renderTarget->release();
    if (_depthStencilTarget) _depthStencilTarget->release();
    _renderTarget = nullptr;
    _depthStencilTarget = nullptr;
    // The default frame buffer's GL name belongs to the view, which deletes it with its surface.
    if (_fbo && !_isDefault) glDispatch().DeleteFramebuffers(1, &_fbo);
    _fbo = 0;
    liveFrameBuffers().erase(this);
    if (s_defaultFBO == this) s_defaultFBO = nullptr;
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height) {
    GLuint name = 0;
    glDispatch().GenFramebuffers(1, &name);
    if (!name) {
        log("FrameBuffer: GL gave no frame buffer name");
        return false;
    }
    if (_fbo && !_isDefault) glDispatch().DeleteFramebuffers(1, &_fbo);
    _fbo = name;
    _fid = fid;
    _width = width;
    _height = height;
    _fboBindingDirty = true;
    return true;
}

unsigned int FrameBuffer::applyFBO() {
    GLDispatch& gl = glDispatch();
    gl.BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (!_isDefault && _fboBindingDirty) {
        if (_renderTarget && _renderTarget->getType() == RenderTargetBase::Type::Texture2D) {
            Texture2D* texture = _renderTarget->getTexture();
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                    texture ? texture->getName() : 0, 0);
        } else {
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       _renderTarget ? _renderTarget->getBuffer() : 0);
        }
        const GLuint depthStencil = _depthStencilTarget ? _depthStencilTarget->getBuffer() : 0;
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        _fboBindingDirty = false;
    }
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::clearFBO() {
    // An incomplete frame buffer (one still without targets) would leave a GL error behind for the
    // next caller that checks for errors.
    if (applyFBO() != GL_FRAMEBUFFER_COMPLETE) {
        applyDefaultFBO();
        return;
    }
    GLDispatch& gl = glDispatch();
    // glClear honours the write masks, and 2D drawing leaves depth writes off: open both for the clear.
    GLboolean depthWrite = GL_TRUE;
    GLint stencilWrite = -1;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    gl.GetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrite);
    GL::setDepthWrite(true);
    gl.StencilMask(0xFFFFFFFFu);
    gl.ClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    gl.ClearDepthf(_clearDepth);
    gl.ClearStencil(_clearStencil);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GL::setDepthWrite(depthWrite == GL_TRUE);
    gl.StencilMask(static_cast<GLuint>(stencilWrite));
    applyDefaultFBO();
}

namespace {
// Retains the new target and releases the old one; true when the target changed.
template <class Target> bool replaceTarget(bool isDefault, Target*& slot, Target* target) {
    if (isDefault) {
        log("FrameBuffer: the default frame buffer keeps the view's attachments");
        return false;
    }
    if (target == slot) return false;
    if (target) target->retain();
    if (slot) slot->release();
    slot = target;
    return true;
}
} // namespace

void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget) {
    if (replaceTarget(_isDefault, _renderTarget, renderTarget)) _fboBindingDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget) {
    if (replaceTarget(_isDefault, _depthStencilTarget, depthStencilTarget)) _fboBindingDirty = true;
}

} // namespace experimental
} // namespace talvik2d
