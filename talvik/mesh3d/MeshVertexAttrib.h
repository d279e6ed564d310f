#pragma once

namespace talvik2d {

// One attribute of a mesh's interleaved vertex, in vertex order.
struct MeshVertexAttrib {
    // Number of components.
    int size = 0;
    // GL type of the components.
    unsigned int type = 0;
    // The program attribute index it feeds (GLProgram::VERTEX_ATTRIB_...).
    int vertexAttrib = 0;
    int attribSizeBytes = 0;
};

} // namespace talvik2d
