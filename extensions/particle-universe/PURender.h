#pragma once

#include <string>

#include "renderer/BlendFunc.h"
#include "renderer/RenderState.h"
#include "runtime/Mat4.h"
#include "runtime/Ref.h"
#include "runtime/Vec3.h"

namespace talvik2d {

// The GL values the renderers hand to their buffers and mesh commands (their files include no GL header).
namespace pu_gl {
inline constexpr unsigned int kDynamicDraw = 0x88E8; // GL_DYNAMIC_DRAW
inline constexpr unsigned int kFloat = 0x1406;
inline constexpr unsigned int kTriangles = 4;
inline constexpr unsigned int kUnsignedShort = 0x1403;
} // namespace pu_gl

class ParticleSystem3D;
class Renderer;
struct PUParticle3D;

// A new counted draw state: no culling, no depth test or write, blending on.
RenderState::StateBlock* puNewRenderState();

// What a 3D particle system draws with.
class Particle3DRender : public Ref {
public:
    Particle3DRender();
    ~Particle3DRender() override;

    virtual void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) = 0;
    virtual void onSystemStart() { _isVisible = true; }
    virtual void onSystemStop() { _isVisible = false; }
    virtual void onSystemRescaled(const Vec3& scale) { _rendererScale = scale; }
    virtual void rebuildResources() {}

    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setBlendFunc(const BlendFunc& blendFunc);
    void copyAttributesTo(Particle3DRender* target) const;

    bool isVisible() const { return _isVisible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }
    RenderState::StateBlock* getRenderState() const { return _renderState; }

    ParticleSystem3D* particleSystem = nullptr; // not counted

protected:
    RenderState::StateBlock* _renderState = nullptr; // counted
    bool _isVisible = true;
    Vec3 _rendererScale{1.0f, 1.0f, 1.0f};
    bool _depthTest = true;
    bool _depthWrite = false;
};

class PURender : public Particle3DRender {
public:
    virtual void prepareResources() {}
    virtual void releaseResources() {}
    virtual void trackParticle(PUParticle3D*, float, bool) {}
    // Around the trackParticle calls of one update of the system: a render may keep what they ask for and
    // do it at the end, in one pass, where that gives the same result.
    virtual void beginTracking() {}
    virtual void endTracking() {}
    // Whether trackParticle does anything: asked once a frame, so renders that keep no per-particle state
    // cost nothing per particle.
    virtual bool tracksParticles() const { return true; }
    virtual PURender* clone() = 0;

    void copyAttributesTo(PURender* target) const;
    bool rotatesWithNode() const { return _rotatesWithNode; }
    const std::string& getRenderType() const { return _renderType; }
    void setRenderType(const std::string& type) { _renderType = type; }

protected:
    explicit PURender(bool rotatesWithNode) : _rotatesWithNode(rotatesWithNode) {}
    bool _rotatesWithNode;
    std::string _renderType;
};

} // namespace talvik2d
