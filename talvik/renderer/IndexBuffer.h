#pragma once

#include "renderer/VertexBuffer.h"
#include "runtime/Ref.h"

namespace talvik2d {

// A GL element array buffer of 16- or 32-bit indices; its storage is allocated once and then only updated.
class IndexBuffer : public Ref {
public:
    enum class IndexType { Short16 = 0, Int32 = 1 };

    // Autoreleased; null when the number is not positive.
    static IndexBuffer* create(IndexType type, int number, unsigned int usage = VertexBuffer::USAGE_STATIC_DRAW);

    bool init(IndexType type, int number, unsigned int usage = VertexBuffer::USAGE_STATIC_DRAW);
    // Writes count indices from begin on, cut at the end of the buffer; false (nothing written) without
    // data or without an index to write.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::Int32 ? 4 : 2; }
    int getIndexNumber() const { return _indexNumber; }
    unsigned int getUsage() const { return _usage; }
    unsigned int getVBO() const { return _vbo; }

    IndexBuffer();
    ~IndexBuffer() override;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

private:
    unsigned int _vbo = 0;
    IndexType _type = IndexType::Short16;
    int _indexNumber = 0;
    unsigned int _usage = VertexBuffer::USAGE_STATIC_DRAW;
};

} // namespace talvik2d
