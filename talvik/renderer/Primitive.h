#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class IndexBuffer;
class VertexData;

// Geometry drawn on its own: vertex streams, optional indices, a range and a GL primitive type.
class Primitive : public Ref {
public:
    // Retains both (either may be null); start 0, count 0; autoreleased.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    // Nothing without vertex data; else the streams, then the indexed or plain draw of the range.
    void draw();

    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }
    void setStart(int start) { _start = start; }
    int getStart() const { return _start; }
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }

    Primitive();
    ~Primitive() override;
    Primitive(const Primitive&) = delete;
    Primitive& operator=(const Primitive&) = delete;

    bool init(VertexData* verts, IndexBuffer* indices, int type);

private:
    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    int _type = 0;
};

} // namespace talvik2d
