#pragma once

namespace talvik2d {

// The GL limits and shader settings the GL layer reads. Read from GL on the first call of
// glCapabilities() made with a current context; the light counts are the shader light limits,
// one of each kind unless set otherwise.
struct GLCapabilities {
    bool gathered = false;
    int maxTextureUnits = 0;
    // GL_OES_vertex_array_object (or a sibling) reported and its entry points found.
    bool supportsShareableVAO = false;
    int maxDirLightInShader = 1;
    int maxPointLightInShader = 1;
    int maxSpotLightInShader = 1;

    // Reads the GL limits again from the current context (the light counts stay).
    void gather();
};

GLCapabilities& glCapabilities();

} // namespace talvik2d
