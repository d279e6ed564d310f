#pragma once

#include <vector>

#include <sys/types.h>

#include "mesh3d/MeshVertexAttrib.h"
#include "runtime/Ref.h"

namespace talvik2d {

class VertexBuffer;
class VertexData;

// A mesh's interleaved vertices in one vertex buffer, with the attribute layout of a vertex and the
// vertex streams built from it.
class MeshVertexData : public Ref {
public:
    // A vertex is the attributes' bytes in order; null without attributes or when the floats do not
    // make whole vertices. Autoreleased.
    static MeshVertexData* create(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs);

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const { return _attribs[static_cast<size_t>(index)]; }
    const std::vector<MeshVertexAttrib>& getMeshVertexAttribs() const { return _attribs; }
    int getSizePerVertex() const;

    MeshVertexData();
    ~MeshVertexData() override;
    MeshVertexData(const MeshVertexData&) = delete;
    MeshVertexData& operator=(const MeshVertexData&) = delete;

    bool init(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs);

private:
    VertexBuffer* _vertexBuffer = nullptr;
    VertexData* _vertexData = nullptr;
    std::vector<MeshVertexAttrib> _attribs;
};

} // namespace talvik2d
