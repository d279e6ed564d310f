#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/RgbaFloatColor.h"

namespace talvik2d {

class GLView;

namespace experimental {

class RenderTargetBase;
class RenderTargetDepthStencil;

// One GL frame buffer object with the values it is cleared with. The default frame buffer stands for
// the one the GL view renders into: it wraps the view's GL name and never owns it. Every live frame
// buffer is registered, so the director can clear them all once per frame. Main thread only.
class FrameBuffer : public Ref {
public:
    // An off-screen frame buffer of its own GL name, without targets; autoreleased, null when GL
    // gives no name. The id orders the cameras that draw into it.
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    // The default frame buffer; on the first call with a view it wraps the frame buffer bound at that
    // moment (autoreleased, the caller keeps it). Without a view and without a default: null.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    static void applyDefaultFBO();
    // Clears every live frame buffer in address order; the default frame buffer is bound afterwards.
    static void clearAllFBOs();

    bool init(uint8_t fid, unsigned int width, unsigned int height);

    // Binds the frame buffer (attaching changed targets first) and returns the GL completeness status.
    unsigned int applyFBO();
    // Clears colour, depth and stencil with this buffer's values, then binds the default frame buffer.
    // An incomplete frame buffer is not cleared.
    void clearFBO();

    void setClearColor(const RgbaFloatColor& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    const RgbaFloatColor& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int getClearStencil() const { return _clearStencil; }

    // Retained; attached at the next applyFBO. The default frame buffer's attachments are the view's,
    // so both are refused there (with a log line).
    void attachRenderTarget(RenderTargetBase* renderTarget);
    void attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget);
    RenderTargetBase* getRenderTarget() const { return _renderTarget; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _depthStencilTarget; }

    unsigned int getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }

    ~FrameBuffer() override;

protected:
    FrameBuffer();

    unsigned int _fbo = 0;
    bool _fboBindingDirty = true;
    RgbaFloatColor _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float _clearDepth = 1.0f;
    int _clearStencil = 0;
    RenderTargetBase* _renderTarget = nullptr;
    RenderTargetDepthStencil* _depthStencilTarget = nullptr;
    bool _isDefault = false;
    uint8_t _fid = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

} // namespace experimental
} // namespace talvik2d
