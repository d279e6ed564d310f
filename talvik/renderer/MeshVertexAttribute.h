#pragma once

namespace talvik2d {

// One vertex stream inside a vertex buffer: where the components sit in a vertex and which program
// attribute index (semantic) they feed.
struct MeshVertexAttribute {
    bool normalize = false;
    // Bytes from the start of a vertex.
    int offset = 0;
    int semantic = 0;
    // GL type of the components.
    unsigned int type = 0;
    // Number of components.
    int size = 0;
};

} // namespace talvik2d
