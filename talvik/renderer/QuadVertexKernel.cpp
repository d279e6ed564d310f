#include "renderer/QuadVertexKernel.h"

#include <cstring>

#include "runtime/MatrixKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TALVIK_QUAD_KERNEL_X86 1
#endif

namespace talvik2d {

#ifdef TALVIK_QUAD_KERNEL_X86
namespace {

// Lane by lane this is fma(m4, y, m0 * x) + m12, fma(m5, y, m1 * x) + m13 and z + m14: the 2D affine sums
// of MatrixKernels. The z lane goes through the same steps as 1 * z, plus -0 * +0 (adds nothing, keeps
// the sign of a zero), plus m14; the fourth lane carries the colour bytes, put back untouched.
__attribute__((target("sse4.1,fma"))) bool writeQuadFma(const float* m, const TexturedVertex* in,
                                                        TexturedVertex* out) {
    const __m128 c0 = _mm_loadu_ps(m);
    const __m128 c1 = _mm_loadu_ps(m + 4);
    const __m128 c2 = _mm_loadu_ps(m + 8);
    const __m128 c3 = _mm_loadu_ps(m + 12);
    const __m128 zero = _mm_setzero_ps();
    // m2 m3 m6 m7 zero, the z column (0, 0, 1, 0), m15 one: MatrixKernels::is2DAffine in three compares.
    const int upperRows = _mm_movemask_ps(_mm_cmpeq_ps(_mm_movehl_ps(c1, c0), zero));
    const int zColumn = _mm_movemask_ps(_mm_cmpeq_ps(c2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)));
    const int w = _mm_movemask_ps(_mm_cmpeq_ps(c3, _mm_set1_ps(1.0f)));
    if ((upperRows & zColumn & 0xF) != 0xF || !(w & 8)) return false;

    const __m128 xFactors = _mm_blend_ps(c0, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f), 0xC);  // m0 m1 1 0
    const __m128 yFactors = _mm_blend_ps(c1, _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f), 0xC); // m4 m5 -0 0
    const __m128 yLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    for (int k = 0; k < 4; ++k) {
        const __m128 v = _mm_loadu_ps(&in[k].vertices.x); // x y z colour
        const __m128 xs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 0));
        const __m128 ys = _mm_and_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)), yLanes);
        const __m128 r = _mm_add_ps(_mm_fmadd_ps(yFactors, ys, _mm_mul_ps(xFactors, xs)), c3);
        _mm_storeu_ps(&out[k].vertices.x, _mm_blend_ps(r, v, 0x8));
        std::memcpy(&out[k].texCoords, &in[k].texCoords, sizeof(TexCoord2F));
    }
    return true;
}

bool cpuHasQuadKernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") && __builtin_cpu_supports("sse4.1");
}

} // namespace

QuadVertexKernel::Writer QuadVertexKernel::writer() {
    static const bool cpu = cpuHasQuadKernel();
    return cpu && MatrixKernels::usesHardwareFma() ? &writeQuadFma : nullptr;
}
#else
QuadVertexKernel::Writer QuadVertexKernel::writer() { return nullptr; }
#endif

} // namespace talvik2d
