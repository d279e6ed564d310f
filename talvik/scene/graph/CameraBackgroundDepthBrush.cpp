#include "scene/graph/CameraBackgroundDepthBrush.h"

#include <new>

#include "renderer/BackgroundPainter.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"

namespace talvik2d {

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    CameraBackgroundDepthBrush* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (!brush) return nullptr;
    brush->_depth = depth;
    brush->init();
    brush->autorelease();
    return brush;
}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush() { BackgroundPainter::deleteQuad(&_geometry); }

bool CameraBackgroundDepthBrush::init() {
    const Rgba8Color black(0, 0, 0, 1);
    _quad[0] = TexturedVertex{Vec3(-1.0f, 1.0f, 0.0f), black, TexCoord2F{0.0f, 1.0f}};
    _quad[1] = TexturedVertex{Vec3(-1.0f, -1.0f, 0.0f), black, TexCoord2F{0.0f, 0.0f}};
    _quad[2] = TexturedVertex{Vec3(1.0f, 1.0f, 0.0f), black, TexCoord2F{1.0f, 1.0f}};
    _quad[3] = TexturedVertex{Vec3(1.0f, -1.0f, 0.0f), black, TexCoord2F{1.0f, 0.0f}};
    return true;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/) {
    // Looked up at the first draw: cameras are made before GL exists (headless runs, boot scripts), and
    // the program cache must not be built without a context.
    if (!_glProgramState) {
        if (!BackgroundPainter::hasCurrentContext()) return;
        GLProgramCache* cache = GLProgramCache::getInstance();
        GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR) : nullptr;
        setGLProgramState(program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr);
    }
    if (!_glProgramState) return;
    // The far depth over the viewport without colour is a depth clear's result, at a fraction of the cost
    // of rasterising a full-screen quad.
    if (!_clearColor && _depth == 1.0f && BackgroundPainter::clearDepthToFar()) return;
    _glProgramState->setUniformFloat("depth", _depth);
    BackgroundPainter::drawDepthQuad(&_geometry, _quad, _clearColor, _glProgramState);
}

} // namespace talvik2d
