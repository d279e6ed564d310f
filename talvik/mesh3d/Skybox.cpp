#include "mesh3d/Skybox.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCube.h"
#include "runtime/Vec4.h"
#include "scene/actions/Action.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

Skybox* Skybox::create(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                       const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    auto* skybox = new (std::nothrow) Skybox();
    if (!skybox) return nullptr;
    skybox->init(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    skybox->autorelease();
    return skybox;
}

Skybox* Skybox::create() {
    return createAutoreleased<Skybox>([](Skybox* s) { return s->init(); });
}

Skybox::Skybox() = default;

Skybox::~Skybox() {
    if (_geometry.vertexBuffer || _geometry.indexBuffer || _geometry.vao) BackgroundPainter::deleteSkybox(&_geometry);
    safeRelease(_texture);
}

bool Skybox::init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
                  const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    TextureCube* texture = TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    if (!texture) return false;
    init();
    setTexture(texture);
    return true;
}

bool Skybox::init() {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_3D_SKYBOX) : nullptr;
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (!state) return false;
    state->setVertexAttribPointer("a_position", 3, 0x1406 /* GL_FLOAT */, false, 12, nullptr);
    setGLProgramState(state);
    BackgroundPainter::buildSkybox(&_geometry, state);
    return true;
}

void Skybox::setTexture(TextureCube* texture) {
    replaceRetained(_texture, texture);
    if (GLProgramState* state = getGLProgramState()) state->setUniformTexture("u_Env", _texture);
}

void Skybox::reload() {
    if (GLProgramState* state = getGLProgramState()) BackgroundPainter::buildSkybox(&_geometry, state);
}

void Skybox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Nothing to draw without the program, the cube's buffers and a cube map.
    if (!renderer || !getGLProgramState() || !_geometry.vertexBuffer || !_texture) return;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    _customCommand.setTransparent(false);
    _customCommand.set3D(true);
    renderer->addCommand(&_customCommand);
}

void Skybox::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    Camera* camera = Camera::getVisitingCamera();
    Mat4 rotation = camera ? camera->getNodeToWorldTransform() : Mat4();
    GLProgramState* state = getGLProgramState();
    const Rgb8Color& color = getDisplayedColor();
    state->setUniformVec4("u_color", Vec4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    state->setUniformMat4("u_cameraRot", rotation);
    state->apply(transform);
    BackgroundPainter::drawSkybox(_geometry, BackgroundPainter::SkyboxPass::SceneNode);
}

} // namespace talvik2d
