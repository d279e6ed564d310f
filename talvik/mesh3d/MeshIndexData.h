#pragma once

#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;

// One index set of a mesh over the mesh's vertex data; both retained.
class MeshIndexData : public Ref {
public:
    // 16-bit indices; null without vertex data or indices. Autoreleased.
    static MeshIndexData* create(MeshVertexData* vertexData, const std::vector<unsigned short>& indices);

    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    VertexBuffer* getVertexBuffer() const;

    MeshIndexData();
    ~MeshIndexData() override;
    MeshIndexData(const MeshIndexData&) = delete;
    MeshIndexData& operator=(const MeshIndexData&) = delete;

    bool init(MeshVertexData* vertexData, const std::vector<unsigned short>& indices);

private:
    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
};

} // namespace talvik2d
