#include "mesh3d/MeshVertexData.h"

#include <new>

#include "mesh3d/Bundle3D.h"
#include "mesh3d/MeshIndexData.h"
#include "renderer/IndexBuffer.h"
#include "renderer/MeshVertexAttribute.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"

namespace talvik2d {

MeshVertexData* MeshVertexData::create(const MeshData& meshData) {
    MeshVertexData* data = new (std::nothrow) MeshVertexData();
    if (!data) return nullptr;
    data->initVertices(meshData.vertices, meshData.attributes);
    const int stride = data->getSizePerVertex();
    const bool storedBoxes = meshData.partAABBs.size() == meshData.partIndices.size();
    for (size_t i = 0; i < meshData.partIndices.size(); ++i) {
        const MeshData::IndexArray& indices = meshData.partIndices[i];
        if (indices.empty()) continue;
        IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::Short16, static_cast<int>(indices.size()));
        if (!buffer) continue;
        buffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        const std::string id = i < meshData.partIds.size() ? meshData.partIds[i] : std::string();
        const AABB box =
            storedBoxes ? meshData.partAABBs[i] : Bundle3D::calculateAABB(meshData.vertices, stride, indices);
        if (MeshIndexData* part = MeshIndexData::create(id, data, buffer, box)) data->_indices.pushBack(part);
    }
    data->autorelease();
    return data;
}

MeshVertexData* MeshVertexData::create(const std::vector<float>& vertices,
                                       const std::vector<MeshVertexAttrib>& attribs) {
    int stride = 0;
    for (const MeshVertexAttrib& attrib : attribs) stride += attrib.attribSizeBytes;
    const size_t bytes = vertices.size() * sizeof(float);
    if (stride <= 0 || bytes == 0 || bytes % static_cast<size_t>(stride) != 0) return nullptr;
    MeshVertexData* data = new (std::nothrow) MeshVertexData();
    if (!data) return nullptr;
    if (!data->initVertices(vertices, attribs)) {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

MeshVertexData::MeshVertexData() = default;

MeshVertexData::~MeshVertexData() {
    // Parts that outlive us (held by meshes or bindings) must not reach back.
    for (MeshIndexData* part : _indices)
        if (!part->_ownsVertexData) part->_vertexData = nullptr;
    _indices.clear();
    safeRelease(_vertexData);
    safeRelease(_vertexBuffer);
}

int MeshVertexData::getSizePerVertex() const {
    int size = 0;
    for (const MeshVertexAttrib& attrib : _attribs) size += attrib.attribSizeBytes;
    return size;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const MeshVertexAttrib& a : _attribs)
        if (a.vertexAttrib == attrib) return true;
    return false;
}

MeshIndexData* MeshVertexData::findMeshIndexData(const std::string& id) const {
    for (MeshIndexData* part : _indices)
        if (part->getId() == id) return part;
    return nullptr;
}

bool MeshVertexData::initVertices(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs) {
    _attribs = attribs;
    const int sizePerVertex = getSizePerVertex();
    const int floatsPerVertex = sizePerVertex / 4;
    const int vertexCount = floatsPerVertex > 0 ? static_cast<int>(vertices.size() / floatsPerVertex) : 0;
    _vertexData = VertexData::create();
    if (_vertexData) _vertexData->retain();
    if (sizePerVertex <= 0 || vertexCount <= 0) return false;
    _vertexBuffer = VertexBuffer::create(sizePerVertex, vertexCount);
    if (!_vertexBuffer) return false;
    _vertexBuffer->retain();

    int offset = 0;
    for (const MeshVertexAttrib& attrib : _attribs) {
        MeshVertexAttribute stream;
        stream.size = attrib.size;
        stream.type = attrib.type;
        stream.semantic = attrib.vertexAttrib;
        stream.offset = offset;
        if (_vertexData) _vertexData->setStream(_vertexBuffer, stream);
        offset += attrib.attribSizeBytes;
    }
    const int whole = static_cast<int>(vertices.size() * 4 / static_cast<size_t>(sizePerVertex));
    _vertexBuffer->updateVertices(vertices.data(), whole < vertexCount ? whole : vertexCount, 0);
    return true;
}

} // namespace talvik2d
