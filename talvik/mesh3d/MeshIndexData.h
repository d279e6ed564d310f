#pragma once

#include <string>
#include <vector>

#include "runtime/Ref.h"
#include "scene/graph/AABB.h"

namespace talvik2d {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;

// One part (sub-mesh) of a mesh: its 16-bit index buffer, id, model-space box and primitive type, over
// the vertex data it belongs to. The vertex data holds its parts; a part points back without a
// reference, and the vertex data clears that pointer when it goes.
class MeshIndexData : public Ref {
public:
    static constexpr unsigned int kTriangles = 0x0004;

    // A part of the vertex data; retains the index buffer. Null without an index buffer. Autoreleased.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& aabb);
    // A standalone part over vertex data that nothing else holds: it uploads the indices and retains
    // the vertex data. Null without vertex data or indices. Autoreleased.
    static MeshIndexData* create(MeshVertexData* vertexData, const std::vector<unsigned short>& indices);

    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    // The vertex data's buffer; null once the vertex data is gone.
    VertexBuffer* getVertexBuffer() const;
    const std::string& getId() const { return _id; }
    const AABB& getAABB() const { return _aabb; }
    unsigned int getPrimitiveType() const { return _primitiveType; }
    void setPrimitiveType(unsigned int type) { _primitiveType = type; }

    MeshIndexData();
    ~MeshIndexData() override;
    MeshIndexData(const MeshIndexData&) = delete;
    MeshIndexData& operator=(const MeshIndexData&) = delete;

private:
    friend class MeshVertexData;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    bool _ownsVertexData = false;
    AABB _aabb;
    std::string _id;
    unsigned int _primitiveType = kTriangles;
};

} // namespace talvik2d
