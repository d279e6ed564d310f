#include "mesh3d/MeshIndexData.h"

#include <new>

#include "mesh3d/MeshVertexData.h"
#include "renderer/IndexBuffer.h"

namespace talvik2d {

MeshIndexData* MeshIndexData::create(MeshVertexData* vertexData, const std::vector<unsigned short>& indices) {
    MeshIndexData* data = new (std::nothrow) MeshIndexData();
    if (!data) return nullptr;
    if (!data->init(vertexData, indices)) {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

MeshIndexData::MeshIndexData() = default;

MeshIndexData::~MeshIndexData() {
    safeRelease(_indexBuffer);
    safeRelease(_vertexData);
}

VertexBuffer* MeshIndexData::getVertexBuffer() const { return _vertexData ? _vertexData->getVertexBuffer() : nullptr; }

bool MeshIndexData::init(MeshVertexData* vertexData, const std::vector<unsigned short>& indices) {
    if (!vertexData || indices.empty()) return false;
    _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::Short16, static_cast<int>(indices.size()));
    if (!_indexBuffer) return false;
    _indexBuffer->retain();
    _indexBuffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
    vertexData->retain();
    _vertexData = vertexData;
    return true;
}

} // namespace talvik2d
