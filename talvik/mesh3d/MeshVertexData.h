#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "mesh3d/MeshIndexData.h"
#include "mesh3d/MeshVertexAttrib.h"
#include "runtime/Ref.h"
#include "runtime/Vector.h"

namespace talvik2d {

class VertexBuffer;
class VertexData;
struct MeshData;

// A mesh's interleaved vertices in one vertex buffer, the attribute layout of a vertex, the vertex
// streams built from it, and one MeshIndexData per part.
class MeshVertexData : public Ref {
public:
    // From a mesh record the readers checked: the vertices, one part per index list (a part with no
    // indices is left out), each part's id (empty past the id list) and box (the record's when it has
    // one per list, else computed). Autoreleased.
    static MeshVertexData* create(const MeshData& meshData);
    // Vertices without parts. Null without attributes or when the floats do not make whole vertices.
    static MeshVertexData* create(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs);

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const { return _attribs[static_cast<size_t>(index)]; }
    const std::vector<MeshVertexAttrib>& getMeshVertexAttribs() const { return _attribs; }
    int getSizePerVertex() const;
    bool hasVertexAttrib(int attrib) const;

    ssize_t getMeshIndexDataCount() const { return _indices.size(); }
    MeshIndexData* getMeshIndexDataByIndex(ssize_t index) const { return _indices.at(index); }
    // The first part of that id, or null.
    MeshIndexData* findMeshIndexData(const std::string& id) const;

    MeshVertexData();
    ~MeshVertexData() override;
    MeshVertexData(const MeshVertexData&) = delete;
    MeshVertexData& operator=(const MeshVertexData&) = delete;

private:
    // The buffer and streams; false when there is no buffer (no attributes or no vertices).
    bool initVertices(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs);

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indices;
    std::vector<MeshVertexAttrib> _attribs;
};

} // namespace talvik2d
