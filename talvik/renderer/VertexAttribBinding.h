#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/VertexAttributeSetting.h"
#include "runtime/Ref.h"

namespace talvik2d {

class GLProgramState;
class MeshIndexData;

// Binds a mesh's vertex layout to the attributes of a program state's program. Where vertex array
// objects are shared, the layout is recorded once and binding costs one call; elsewhere bind() points
// every attribute again. One binding per (mesh index data, program state) pair lives at a time.
class VertexAttribBinding : public Ref {
public:
    // The live binding of the pair, or a new autoreleased one; null when either is missing or the GL
    // reports no vertex attributes.
    static VertexAttribBinding* create(MeshIndexData* meshIndexData, GLProgramState* glProgramState);

    bool init(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    // Makes one disabled setting per attribute of the program; clears the flags.
    void parseAttributes();
    // Ignored for an attribute the program does not have.
    void setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized, int stride,
                                const void* pointer);

    void bind();
    void unbind();

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    // 0 on the path without vertex array objects.
    unsigned int getVAO() const { return _handle; }
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    VertexAttributeSetting* getVertexAttributeSetting(const std::string& name);

    ~VertexAttribBinding() override;
    VertexAttribBinding(const VertexAttribBinding&) = delete;
    VertexAttribBinding& operator=(const VertexAttribBinding&) = delete;

private:
    VertexAttribBinding();
    void bindBuffers();
    void applySettings();

    unsigned int _handle = 0;
    MeshIndexData* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    std::unordered_map<std::string, VertexAttributeSetting> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

} // namespace talvik2d
