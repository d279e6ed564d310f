#include "mesh3d/MeshVertexData.h"

#include <new>

#include "renderer/MeshVertexAttribute.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"

namespace talvik2d {

MeshVertexData* MeshVertexData::create(const std::vector<float>& vertices,
                                       const std::vector<MeshVertexAttrib>& attribs) {
    MeshVertexData* data = new (std::nothrow) MeshVertexData();
    if (!data) return nullptr;
    if (!data->init(vertices, attribs)) {
        delete data;
        return nullptr;
    }
    data->autorelease();
    return data;
}

MeshVertexData::MeshVertexData() = default;

MeshVertexData::~MeshVertexData() {
    safeRelease(_vertexData);
    safeRelease(_vertexBuffer);
}

int MeshVertexData::getSizePerVertex() const {
    int size = 0;
    for (const MeshVertexAttrib& attrib : _attribs) size += attrib.attribSizeBytes;
    return size;
}

bool MeshVertexData::init(const std::vector<float>& vertices, const std::vector<MeshVertexAttrib>& attribs) {
    _attribs = attribs;
    const int sizePerVertex = getSizePerVertex();
    const size_t bytes = vertices.size() * sizeof(float);
    if (sizePerVertex <= 0 || bytes == 0 || bytes % static_cast<size_t>(sizePerVertex) != 0) return false;
    const int vertexNumber = static_cast<int>(bytes / static_cast<size_t>(sizePerVertex));

    _vertexBuffer = VertexBuffer::create(sizePerVertex, vertexNumber);
    _vertexData = VertexData::create();
    if (!_vertexBuffer || !_vertexData) return false;
    _vertexBuffer->retain();
    _vertexData->retain();
    _vertexBuffer->updateVertices(vertices.data(), vertexNumber, 0);

    int offset = 0;
    for (const MeshVertexAttrib& attrib : _attribs) {
        MeshVertexAttribute stream;
        stream.size = attrib.size;
        stream.type = attrib.type;
        stream.semantic = attrib.vertexAttrib;
        stream.offset = offset;
        _vertexData->setStream(_vertexBuffer, stream);
        offset += attrib.attribSizeBytes;
    }
    return true;
}

} // namespace talvik2d
