#include "PURender.h"

namespace talvik2d {

RenderState::StateBlock* puNewRenderState() {
    RenderState::StateBlock* block = RenderState::StateBlock::create();
    block->retain();
    block->setCullFace(false);
    block->setCullFaceSide(0x0405);
    block->setDepthTest(false);
    block->setDepthWrite(false);
    block->setBlend(true);
    return block;
}

Particle3DRender::Particle3DRender() : _renderState(puNewRenderState()) {}

Particle3DRender::~Particle3DRender() { safeRelease(_renderState); }

void Particle3DRender::setDepthTest(bool enabled) {
    _depthTest = enabled;
    _renderState->setDepthTest(enabled);
}

void Particle3DRender::setDepthWrite(bool enabled) {
    _depthWrite = enabled;
    _renderState->setDepthWrite(enabled);
}

void Particle3DRender::setBlendFunc(const BlendFunc& blendFunc) { _renderState->setBlendFunc(blendFunc); }

void Particle3DRender::copyAttributesTo(Particle3DRender* target) const {
    if (target->_renderState != _renderState) {
        safeRelease(target->_renderState);
        target->_renderState = _renderState;
        _renderState->retain();
    }
    target->_isVisible = _isVisible;
    target->_rendererScale = _rendererScale;
    target->_depthTest = _depthTest;
    target->_depthWrite = _depthWrite;
}

void PURender::copyAttributesTo(PURender* target) const {
    Particle3DRender::copyAttributesTo(target);
    target->_renderType = _renderType;
}

} // namespace talvik2d
