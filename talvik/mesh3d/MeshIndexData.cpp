#include "mesh3d/MeshIndexData.h"

#include <new>

#include "mesh3d/MeshVertexData.h"
#include "renderer/IndexBuffer.h"

namespace talvik2d {

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                     const AABB& aabb) {
    if (!indexBuffer) return nullptr;
    MeshIndexData* data = new (std::nothrow) MeshIndexData();
    if (!data) return nullptr;
    indexBuffer->retain();
    data->_indexBuffer = indexBuffer;
    data->_vertexData = vertexData;
    data->_id = id;
    data->_aabb = aabb;
    data->autorelease();
    return data;
}

MeshIndexData* MeshIndexData::create(MeshVertexData* vertexData, const std::vector<unsigned short>& indices) {
    if (!vertexData || indices.empty()) return nullptr;
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::Short16, static_cast<int>(indices.size()));
    if (!buffer) return nullptr;
    buffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
    MeshIndexData* data = create(std::string(), vertexData, buffer, AABB());
    if (!data) return nullptr;
    vertexData->retain();
    data->_ownsVertexData = true;
    return data;
}

MeshIndexData::MeshIndexData() = default;

MeshIndexData::~MeshIndexData() {
    safeRelease(_indexBuffer);
    if (_ownsVertexData) safeRelease(_vertexData);
}

VertexBuffer* MeshIndexData::getVertexBuffer() const { return _vertexData ? _vertexData->getVertexBuffer() : nullptr; }

} // namespace talvik2d
