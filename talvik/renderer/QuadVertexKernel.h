#pragma once

#include "renderer/TexturedVertex.h"

namespace talvik2d {

// A sprite's four vertex records written in one pass: colours and texture coordinates copied, positions
// through a 2D model-view matrix with the same roundings as MatrixKernels::transformPoints (its hardware
// fused multiply-add path), so either writes the same bytes.
class QuadVertexKernel {
public:
    // out[0..3] = in[0..3] with positions (x, y, z, 1) through m; false, with nothing written, when m is
    // not 2D affine (MatrixKernels::is2DAffine).
    using Writer = bool (*)(const float* m, const TexturedVertex* in, TexturedVertex* out);

    // The writer, or null when the CPU lacks its instructions or the matrix kernels in use are the
    // portable ones (then MatrixKernels does the work). Asked again after MatrixKernels::setHardwareFmaAllowed.
    static Writer writer();
};

} // namespace talvik2d
