#pragma once

namespace talvik2d {

// Stencil clipping for a node whose children show only inside the shape its stencil node draws.
// The owner runs onBeforeVisit, draws the stencil node, runs onAfterDrawStencil, draws the children
// and runs onAfterVisit, once per frame; nested clipping nodes nest these calls and take one stencil
// bit per level. Main thread only.
class StencilStateManager {
public:
    StencilStateManager() = default;

    // Clears this level's bit and sets GL up so the stencil node's fragments write it and no colour.
    // A level beyond the stencil buffer's bits is refused with a log line: its stencil node and
    // children then draw nothing, and the outer levels are left intact.
    void onBeforeVisit();
    // The children draw where this level's bit and every outer level's bit are set.
    void onAfterDrawStencil();
    // Puts the stencil state and depth writes back as onBeforeVisit found them.
    void onAfterVisit();

    // Draws a quad over the whole surface with identity matrices and the current stencil settings.
    void drawFullScreenQuadClearStencil();

    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // The innermost active level; -1 when no clipping is active.
    static int getCurrentStencilLayer();

private:
    void saveStencilState();
    void restoreStencilState();

    float _alphaThreshold = 1.0f;
    bool _inverted = false;

    bool _currentStencilEnabled = false;
    unsigned int _currentStencilWriteMask = ~0u;
    unsigned int _currentStencilFunc = 0x0207; // ALWAYS
    int _currentStencilRef = 0;
    unsigned int _currentStencilValueMask = ~0u;
    unsigned int _currentStencilFail = 0x1E00; // KEEP
    unsigned int _currentStencilPassDepthFail = 0x1E00;
    unsigned int _currentStencilPassDepthPass = 0x1E00;
    bool _currentDepthWriteMask = true;

    unsigned int _mask_layer_le = 0;
    // Set by a refused onBeforeVisit, so the two calls after it only restore.
    bool _refused = false;
};

} // namespace talvik2d
