#pragma once

#include <cstring>

#include "renderer/TexturedVertex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TALVIK_QUAD_KERNEL_X86 1
#endif

namespace talvik2d {

// A sprite's four vertex records written in one pass: colours and texture coordinates copied, positions
// through the model-view matrix with the same roundings as MatrixKernels::transformPoints (its hardware
// fused multiply-add path), so either writes the same bytes.
class QuadVertexKernel {
public:
    // out[0..3] = in[0..3] with positions (x, y, z, 1) through m.
    using Writer = void (*)(const float* m, const TexturedVertex* in, TexturedVertex* out);

    // The writer, or null when the CPU lacks its instructions or the matrix kernels in use are the
    // portable ones (then MatrixKernels does the work). Asked again after MatrixKernels::setHardwareFmaAllowed.
    static Writer writer();
};

#ifdef TALVIK_QUAD_KERNEL_X86
// Two vertices' x y z colour lanes stored, the colour lanes taken back from v, with their texture coordinates.
__attribute__((target("sse4.1,fma"), always_inline)) inline void
storeQuadVertexPair(__m256 r, __m256 v, const TexturedVertex* in, TexturedVertex* out) {
    r = _mm256_blend_ps(r, v, 0x88);
    _mm_storeu_ps(&out[0].vertices.x, _mm256_castps256_ps128(r));
    _mm_storeu_ps(&out[1].vertices.x, _mm256_extractf128_ps(r, 1));
    std::memcpy(&out[0].texCoords, &in[0].texCoords, sizeof(TexCoord2F));
    std::memcpy(&out[1].texCoords, &in[1].texCoords, sizeof(TexCoord2F));
}

__attribute__((target("sse4.1,fma"), always_inline)) inline __m256 loadQuadVertexPair(const TexturedVertex* in) {
    return _mm256_set_m128(_mm_loadu_ps(&in[1].vertices.x), _mm_loadu_ps(&in[0].vertices.x));
}

// The writer's body, for loops built for the same instructions (callers only where writer() is not null).
// Two vertices a register, the same lane steps in each half (the instruction set includes 256-bit
// registers wherever it has fused multiply-adds). A 2D affine m (MatrixKernels::is2DAffine) goes lane by
// lane through fma(m4, y, m0 * x) + m12, fma(m5, y, m1 * x) + m13 and z + m14: the 2D affine sums of
// MatrixKernels. The z lane goes through the same steps as 1 * z, plus -0 * +0 (adds nothing, keeps the
// sign of a zero), plus m14. Any other m (a sprite scaled in z among them) takes MatrixKernels' full sum,
// fma(m12 + k, 1, fma(m8 + k, z, fma(m4 + k, y, m[k] * x))) in lane k. The fourth lane carries the colour
// bytes, put back untouched.
__attribute__((target("sse4.1,fma"), always_inline)) inline void
writeQuadVerticesFma(const float* m, const TexturedVertex* in, TexturedVertex* out) {
    const __m128 c0 = _mm_loadu_ps(m);
    const __m128 c1 = _mm_loadu_ps(m + 4);
    const __m128 c2 = _mm_loadu_ps(m + 8);
    const __m128 c3 = _mm_loadu_ps(m + 12);
    const __m256 tPair = _mm256_set_m128(c3, c3);
    // m2 m3 m6 m7 zero, the z column (0, 0, 1, 0), m15 one: MatrixKernels::is2DAffine in three compares.
    const __m128 zColumn = _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f);
    const int upperRows = _mm_movemask_ps(_mm_cmpeq_ps(_mm_movehl_ps(c1, c0), _mm_setzero_ps()));
    const int zTerms = _mm_movemask_ps(_mm_cmpeq_ps(c2, zColumn));
    const int w = _mm_movemask_ps(_mm_cmpeq_ps(c3, _mm_set1_ps(1.0f)));
    if ((upperRows & zTerms) != 0xF || !(w & 8)) {
        const __m256 xPair = _mm256_set_m128(c0, c0);
        const __m256 yPair = _mm256_set_m128(c1, c1);
        const __m256 zPair = _mm256_set_m128(c2, c2);
        const __m256 one = _mm256_set1_ps(1.0f);
#pragma GCC unroll 2
        for (int k = 0; k < 4; k += 2) {
            const __m256 v = loadQuadVertexPair(in + k);
            __m256 r = _mm256_mul_ps(xPair, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)));
            r = _mm256_fmadd_ps(yPair, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)), r);
            r = _mm256_fmadd_ps(zPair, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)), r);
            storeQuadVertexPair(_mm256_fmadd_ps(tPair, one, r), v, in + k, out + k);
        }
        return;
    }

    const __m128 xFactors = _mm_blend_ps(c0, zColumn, 0xC);                              // m0 m1 1 0
    const __m128 yFactors = _mm_blend_ps(c1, _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f), 0xC); // m4 m5 -0 0
    const __m256 xPair = _mm256_set_m128(xFactors, xFactors);
    const __m256 yPair = _mm256_set_m128(yFactors, yFactors);
#pragma GCC unroll 2
    for (int k = 0; k < 4; k += 2) {
        const __m256 v = loadQuadVertexPair(in + k);
        const __m256 xs = _mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 0));                   // x x z colour
        const __m256 ys = _mm256_shuffle_ps(v, _mm256_setzero_ps(), _MM_SHUFFLE(0, 0, 1, 1)); // y y +0 +0
        storeQuadVertexPair(_mm256_add_ps(_mm256_fmadd_ps(yPair, ys, _mm256_mul_ps(xPair, xs)), tPair), v, in + k,
                            out + k);
    }
}
#endif

} // namespace talvik2d
