#pragma once

// The hardware kernels' column step, for code compiled for the fused multiply-add unit that inlines its
// products instead of calling through the kernel table (the same steps, so the same bits).
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define TALVIK_MATRIX_KERNELS_FMA 1

namespace talvik2d {

// m * (x, y, z, w), m in Mat4 storage order: the product, then fused multiply-adds in column order.
__attribute__((target("fma"), always_inline)) inline __m128 fmaColumnsTimes(const float* m, float x, float y, float z,
                                                                            float w) {
    __m128 acc = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x));
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y), acc);
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z), acc);
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(w), acc);
    return acc;
}

// dst = m1 * m2.
__attribute__((target("fma"), always_inline)) inline void fmaMultiply(const float* m1, const float* m2, float* dst) {
    const __m128 c0 = fmaColumnsTimes(m1, m2[0], m2[1], m2[2], m2[3]);
    const __m128 c1 = fmaColumnsTimes(m1, m2[4], m2[5], m2[6], m2[7]);
    const __m128 c2 = fmaColumnsTimes(m1, m2[8], m2[9], m2[10], m2[11]);
    const __m128 c3 = fmaColumnsTimes(m1, m2[12], m2[13], m2[14], m2[15]);
    _mm_storeu_ps(dst, c0);
    _mm_storeu_ps(dst + 4, c1);
    _mm_storeu_ps(dst + 8, c2);
    _mm_storeu_ps(dst + 12, c3);
}

} // namespace talvik2d
#endif
