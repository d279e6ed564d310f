#include "renderer/VertexAttribBinding.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshVertexData.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/VertexBuffer.h"

namespace talvik2d {

namespace {
// Not retained: a binding leaves the list when it is destroyed.
std::vector<VertexAttribBinding*>& liveBindings() {
    static std::vector<VertexAttribBinding*> list;
    return list;
}

GLint s_maxVertexAttribs = 0;

unsigned int vboOf(VertexBuffer* buffer) { return buffer ? buffer->getVBO() : 0; }
unsigned int vboOf(IndexBuffer* buffer) { return buffer ? buffer->getVBO() : 0; }
} // namespace

VertexAttribBinding* VertexAttribBinding::create(MeshIndexData* meshIndexData, GLProgramState* glProgramState) {
    for (VertexAttribBinding* binding : liveBindings()) {
        if (binding->_meshIndexData == meshIndexData && binding->_glProgramState == glProgramState) return binding;
    }
    VertexAttribBinding* binding = new (std::nothrow) VertexAttribBinding();
    if (!binding) return nullptr;
    if (!binding->init(meshIndexData, glProgramState)) {
        // Never listed nor autoreleased: nobody else can reach it.
        delete binding;
        return nullptr;
    }
    binding->autorelease();
    liveBindings().push_back(binding);
    return binding;
}

VertexAttribBinding::VertexAttribBinding() = default;

VertexAttribBinding::~VertexAttribBinding() {
    std::vector<VertexAttribBinding*>& list = liveBindings();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    safeRelease(_meshIndexData);
    safeRelease(_glProgramState);
    _attributes.clear();
    if (_handle) {
        // The state cache must not go on believing a deleted (and reusable) name is bound.
        GL::bindVAO(0);
        glDispatch().DeleteVertexArraysOES(1, &_handle);
        _handle = 0;
    }
}

bool VertexAttribBinding::init(MeshIndexData* meshIndexData, GLProgramState* glProgramState) {
    if (!meshIndexData || !glProgramState || !glProgramState->getGLProgram()) return false;
    GLDispatch& gl = glDispatch();
    if (s_maxVertexAttribs == 0) gl.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_maxVertexAttribs);
    if (s_maxVertexAttribs == 0) return false;

    meshIndexData->retain();
    _meshIndexData = meshIndexData;
    glProgramState->retain();
    _glProgramState = glProgramState;

    parseAttributes();

    MeshVertexData* vertexData = meshIndexData->getMeshVertexData();
    const int stride =
        vertexData && vertexData->getVertexBuffer() ? vertexData->getVertexBuffer()->getSizePerVertex() : 0;
    intptr_t offset = 0;
    for (ssize_t i = 0; vertexData && i < vertexData->getMeshVertexAttribCount(); ++i) {
        const MeshVertexAttrib& attrib = vertexData->getMeshVertexAttrib(i);
        if (attrib.vertexAttrib >= 0 && attrib.vertexAttrib < GLProgram::VERTEX_ATTRIB_MAX) {
            setVertexAttribPointer(GLProgram::ATTRIBUTE_NAMES[attrib.vertexAttrib], attrib.size, attrib.type, false,
                                   stride, reinterpret_cast<const void*>(offset));
        }
        offset += attrib.attribSizeBytes;
    }

    if (!glCapabilities().supportsShareableVAO) return true;

    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.GenVertexArraysOES(1, &_handle);
    GL::bindVAO(_handle);
    gl.BindBuffer(GL_ARRAY_BUFFER, vboOf(meshIndexData->getVertexBuffer()));
    for (unsigned int i = 0; i < 32; ++i) {
        if (_vertexAttribsFlags & (1u << i)) gl.EnableVertexAttribArray(i);
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, vboOf(meshIndexData->getIndexBuffer()));
    applySettings();
    GL::bindVAO(0);
    return true;
}

void VertexAttribBinding::parseAttributes() {
    _attributes.clear();
    _vertexAttribsFlags = 0;
    GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    if (!program) return;
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes.emplace(entry.first, VertexAttributeSetting(entry.second));
    }
}

VertexAttributeSetting* VertexAttribBinding::getVertexAttributeSetting(const std::string& name) {
    auto found = _attributes.find(name);
    return found == _attributes.end() ? nullptr : &found->second;
}

void VertexAttribBinding::setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized,
                                                 int stride, const void* pointer) {
    VertexAttributeSetting* setting = getVertexAttributeSetting(name);
    if (!setting) return;
    setting->setPointer(size, type, normalized, stride, pointer);
    const unsigned int location = setting->getVertexAttrib()->index;
    if (location < 32) _vertexAttribsFlags |= 1u << location;
}

void VertexAttribBinding::bindBuffers() {
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, vboOf(_meshIndexData->getVertexBuffer()));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, vboOf(_meshIndexData->getIndexBuffer()));
}

void VertexAttribBinding::applySettings() {
    for (auto& entry : _attributes) entry.second.apply();
}

void VertexAttribBinding::bind() {
    if (_handle) {
        GL::bindVAO(_handle);
        return;
    }
    bindBuffers();
    GL::enableVertexAttribs(_vertexAttribsFlags);
    applySettings();
}

void VertexAttribBinding::unbind() {
    if (_handle) {
        GL::bindVAO(0);
        return;
    }
    GLDispatch& gl = glDispatch();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace talvik2d
