#include "scene/graph/CameraBackgroundSkyBoxBrush.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/TextureCube.h"
#include "runtime/Vec4.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

CameraBackgroundSkyBoxBrush*
CameraBackgroundSkyBoxBrush::create(const std::string& positiveX, const std::string& negativeX,
                                    const std::string& positiveY, const std::string& negativeY,
                                    const std::string& positiveZ, const std::string& negativeZ) {
    TextureCube* texture = TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    if (!texture) return nullptr;
    texture->setTexParameters(Texture2D::TextureSamplingParams{0x2601, 0x2601, 0x812F, 0x812F});
    CameraBackgroundSkyBoxBrush* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (!brush) return nullptr;
    brush->init();
    brush->setTexture(texture);
    brush->autorelease();
    return brush;
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    CameraBackgroundSkyBoxBrush* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (brush && brush->init()) {
        brush->autorelease();
        return brush;
    }
    delete brush;
    return nullptr;
}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    safeRelease(_texture);
    if (_glProgramState) BackgroundPainter::deleteSkybox(&_geometry);
}

bool CameraBackgroundSkyBoxBrush::init() { return true; }

bool CameraBackgroundSkyBoxBrush::prepare() {
    if (_glProgramState) return true;
    if (!BackgroundPainter::hasCurrentContext()) return false;
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_3D_SKYBOX) : nullptr;
    // A state of its own: the attribute pointer below is this brush's.
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (state) state->setVertexAttribPointer("a_position", 3, 0x1406 /* GL_FLOAT */, false, 12, nullptr);
    if (!state) return false;
    setGLProgramState(state);
    BackgroundPainter::buildSkybox(&_geometry, _glProgramState);
    if (_texture) _glProgramState->setUniformTexture("u_Env", _texture);
    return true;
}

void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
    if (_glProgramState && _texture) _glProgramState->setUniformTexture("u_Env", _texture);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera) {
    if (!_actived || !camera || !prepare()) return;
    Mat4 rotation = camera->getNodeToWorldTransform();
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    _glProgramState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    _glProgramState->setUniformMat4("u_cameraRot", rotation);
    _glProgramState->apply(Mat4::IDENTITY);
    BackgroundPainter::drawSkybox(_geometry);
}

} // namespace talvik2d
