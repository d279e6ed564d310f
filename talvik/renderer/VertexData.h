#pragma once

#include <cstddef>
#include <map>

#include "renderer/MeshVertexAttribute.h"
#include "runtime/Ref.h"

namespace talvik2d {

class VertexBuffer;

// Vertex streams by attribute index, each a vertex buffer (retained) and where its stream sits in it.
class VertexData : public Ref {
public:
    // Empty; autoreleased.
    static VertexData* create();

    // Replaces the stream of the same semantic; false without a buffer.
    bool setStream(VertexBuffer* buffer, const MeshVertexAttribute& stream);
    // The buffer of a semantic, or null.
    VertexBuffer* getStreamBuffer(int semantic) const;
    const MeshVertexAttribute* getStreamAttribute(int semantic) const;
    size_t getStreamCount() const { return _streams.size(); }

    // Enables the streams' attribute arrays and points each at its buffer, in semantic order.
    void use();

    VertexData();
    ~VertexData() override;
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

private:
    struct Stream {
        VertexBuffer* buffer = nullptr;
        MeshVertexAttribute attribute;
    };
    std::map<int, Stream> _streams;
};

} // namespace talvik2d
