#include "renderer/GLProgramState.h"

#include <new>

#include "renderer/AutoBindingResolver.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/ProgramStateRegistry.h"
#include "renderer/Texture2D.h"
#include "runtime/Log.h"
#include "runtime/Mat4.h"

namespace talvik2d {

GLProgramState* GLProgramState::create(GLProgram* program) {
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    ProgramStateRegistry* registry = ProgramStateRegistry::getInstance();
    return registry ? registry->getGLProgramState(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(glProgramName) : nullptr;
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                       const std::string& compileTimeDefines) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!cache) return nullptr;
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* program = cache->getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        if (!program) return nullptr;
        cache->addGLProgram(program, key);
    }
    return create(program);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() { safeRelease(_glprogram); }

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    program->retain();
    _glprogram = program;
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes.emplace(entry.first, VertexAttributeSetting(entry.second));
    }
    for (const auto& entry : program->getUniforms()) {
        const GLProgram::Uniform& uniform = entry.second;
        _uniforms[uniform.location] = UniformSetting(uniform, program);
        _uniformsByName[uniform.name] = uniform.location;
    }
    return true;
}

void GLProgramState::resetGLProgram() {
    safeRelease(_glprogram);
    _uniforms.clear();
    _uniformsByName.clear();
    _attributes.clear();
    _vertexAttribsFlags = 0;
    // Units handed out before stay with their names; new names start above unit 0.
    _textureUnitIndex = 1;
    _nodeBinding = nullptr;
}

void GLProgramState::setGLProgram(GLProgram* program) {
    if (!program || program == _glprogram) return;
    resetGLProgram();
    init(program);
}

GLProgramState* GLProgramState::clone() const {
    GLProgramState* copy = new (std::nothrow) GLProgramState();
    if (!copy) return nullptr;
    safeRetain(_glprogram);
    copy->_glprogram = _glprogram;
    copy->_uniforms = _uniforms;
    copy->_uniformsByName = _uniformsByName;
    copy->_attributes = _attributes;
    copy->_boundTextureUnits = _boundTextureUnits;
    copy->_textureUnitIndex = _textureUnitIndex;
    copy->_vertexAttribsFlags = _vertexAttribsFlags;
    copy->_autoBindings = _autoBindings;
    copy->autorelease();
    return copy;
}

// ---- applying

void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_glprogram) return;
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    for (auto& entry : _uniforms) entry.second.apply();
}

// ---- attributes

VertexAttributeSetting* GLProgramState::getVertexAttributeSetting(const std::string& name) {
    auto found = _attributes.find(name);
    return found == _attributes.end() ? nullptr : &found->second;
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const VertexAttributeSetting::Callback& callback) {
    VertexAttributeSetting* setting = getVertexAttributeSetting(name);
    if (!setting) return;
    setting->setCallback(callback);
    _vertexAttribsFlags |= 1u << (setting->getVertexAttrib()->index % 32);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized,
                                            int stride, const void* pointer) {
    VertexAttributeSetting* setting = getVertexAttributeSetting(name);
    if (!setting) return;
    setting->setPointer(size, type, normalized, stride, pointer);
    _vertexAttribsFlags |= 1u << (setting->getVertexAttrib()->index % 32);
}

// ---- uniforms

UniformSetting* GLProgramState::getUniformSetting(int uniformLocation) {
    auto found = _uniforms.find(uniformLocation);
    return found == _uniforms.end() ? nullptr : &found->second;
}

UniformSetting* GLProgramState::getUniformSetting(const std::string& name) {
    auto found = _uniformsByName.find(name);
    return found == _uniformsByName.end() ? nullptr : getUniformSetting(found->second);
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setFloat(value);
}

void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setFloatv(size, pointer);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec2(value);
}

void GLProgramState::setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec2v(size, pointer);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec3(value);
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec3v(size, pointer);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec4(value);
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setVec4v(size, pointer);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformSetting::Callback& callback) {
    if (UniformSetting* s = getUniformSetting(uniformName)) s->setCallback(callback);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    if (!texture) return;
    setUniformTexture(uniformName, texture->getName());
}

void GLProgramState::setUniformTexture(const std::string& uniformName, unsigned int textureId) {
    setTextureOn(getUniformSetting(uniformName), textureId);
}

void GLProgramState::setUniformInt(int uniformLocation, int value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setInt(value);
}

void GLProgramState::setUniformFloat(int uniformLocation, float value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setFloat(value);
}

void GLProgramState::setUniformVec2(int uniformLocation, const Vec2& value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setVec2(value);
}

void GLProgramState::setUniformVec2v(int uniformLocation, ssize_t size, const Vec2* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setVec2v(size, pointer);
}

void GLProgramState::setUniformVec3(int uniformLocation, const Vec3& value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setVec3(value);
}

void GLProgramState::setUniformVec3v(int uniformLocation, ssize_t size, const Vec3* pointer) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setVec3v(size, pointer);
}

void GLProgramState::setUniformVec4(int uniformLocation, const Vec4& value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setVec4(value);
}

void GLProgramState::setUniformMat4(int uniformLocation, const Mat4& value) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setMat4(value);
}

void GLProgramState::setUniformCallback(int uniformLocation, const UniformSetting::Callback& callback) {
    if (UniformSetting* s = getUniformSetting(uniformLocation)) s->setCallback(callback);
}

void GLProgramState::setUniformTexture(int uniformLocation, Texture2D* texture) {
    if (!texture) return;
    setUniformTexture(uniformLocation, texture->getName());
}

void GLProgramState::setUniformTexture(int uniformLocation, unsigned int textureId) {
    setTextureOn(getUniformSetting(uniformLocation), textureId);
}

void GLProgramState::setTextureOn(UniformSetting* setting, unsigned int textureId) {
    if (!setting) return;
    const std::string& name = setting->getUniform()->name;
    auto known = _boundTextureUnits.find(name);
    if (known != _boundTextureUnits.end()) {
        setting->setTexture(textureId, known->second);
        return;
    }
    // The GL state cache tracks 16 units and refuses the rest; a sampler pointed past them would
    // read whatever the unit happens to hold.
    if (_textureUnitIndex >= static_cast<int>(GL::MAX_CACHED_TEXTURE_UNITS)) {
        log("GLProgramState: no texture unit left for sampler '%s': units 0 to %u are taken", name.c_str(),
            GL::MAX_CACHED_TEXTURE_UNITS - 1);
        return;
    }
    const int unit = _textureUnitIndex++;
    _boundTextureUnits[name] = unit;
    setting->setTexture(textureId, unit);
}

int GLProgramState::getTextureUnit(const std::string& uniformName) const {
    auto found = _boundTextureUnits.find(uniformName);
    return found == _boundTextureUnits.end() ? -1 : found->second;
}

// ---- auto-bindings

void GLProgramState::setNodeBinding(Node* node) {
    _nodeBinding = node;
    // Unbound: no node to resolve against.
    if (!node) return;
    // A copy: a resolver may record further auto-bindings on this state.
    const std::unordered_map<std::string, std::string> pairs = _autoBindings;
    for (const auto& entry : pairs) applyAutoBinding(entry.first, entry.second);
}

void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    _autoBindings[uniformName] = autoBinding;
    if (_nodeBinding) applyAutoBinding(uniformName, autoBinding);
}

void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    AutoBindingResolver::resolve(this, _nodeBinding, uniformName, autoBinding);
}

} // namespace talvik2d
