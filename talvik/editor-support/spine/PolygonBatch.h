#pragma once

#include <cstdint>

#include "runtime/Ref.h"

namespace talvik2d {
class Texture2D;
}

namespace spine {

// Textured, coloured triangles of one texture gathered for one draw call.
class PolygonBatch : public talvik2d::Ref {
public:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20, "the layout GL reads");

    static PolygonBatch* createWithCapacity(int capacity);
    ~PolygonBatch() override;

    bool initWithCapacity(int capacity);
    // verticesCount counts floats (two a vertex), trianglesCount indices. Flushes first when the texture
    // changes or the triangles would not fit; false (nothing added) when they never can.
    bool add(talvik2d::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
             const int* triangles, int trianglesCount, const uint8_t color[4]);
    void flush();

    int getCapacity() const { return _capacity; }

private:
    int _capacity = 0;
    Vertex* _vertices = nullptr;
    int _verticesCount = 0;
    uint16_t* _triangles = nullptr;
    int _trianglesCount = 0;
    talvik2d::Texture2D* _texture = nullptr;
};

} // namespace spine
