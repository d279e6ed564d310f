#pragma once

#include <atomic>
#include <cstddef>

namespace talvik2d {

// The four-lane kernels behind every Mat4 product, scalar product, transpose and vector transform.
// Arrays are in Mat4 storage order (column-major); a destination may be the same array as a source.
// Products accumulate with fused multiply-add in column order, on the hardware unit when the CPU has
// one and through the exact library routine otherwise, so both give the same bits.
class MatrixKernels {
public:
    // dst[i] = m[i] * scalar.
    static void multiplyMatrix(const float* m, float scalar, float* dst) {
        for (int i = 0; i < 16; ++i) dst[i] = m[i] * scalar;
    }
    // dst = m1 * m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst) {
        const float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                             m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
        for (int i = 0; i < 16; ++i) dst[i] = t[i];
    }
    // Points (x, y, z, 1) through m, count of them: each read as three floats at `in` and written as three
    // at `out`, the records `inStride` and `outStride` bytes apart (other bytes are left alone). The same
    // values as transformVec4 with w = 1; a 2D m (no z terms, no perspective) skips the terms that add zero.
    static void transformPoints(const float* m, const void* in, size_t inStride, void* out, size_t outStride,
                                size_t count);
    // Whether m only moves, turns, scales or skews in x and y (and moves in z).
    static bool is2DAffine(const float* m) {
        return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 &&
               m[15] == 1;
    }
    // Writes three floats: x, y, z of m * (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // Writes four floats: m * v.
    static void transformVec4(const float* m, const float* v, float* dst);
    // Three floats of a x b, plain products and differences.
    static void crossVec3(const float* a, const float* b, float* dst) {
        const float x = (a[1] * b[2]) - (a[2] * b[1]);
        const float y = (a[2] * b[0]) - (a[0] * b[2]);
        const float z = (a[0] * b[1]) - (a[1] * b[0]);
        dst[0] = x;
        dst[1] = y;
        dst[2] = z;
    }

    // Whether the hardware fused multiply-add path is in use.
    static bool usesHardwareFma();
    // The same without a call, for code with steps of its own in both ways (same bits either way): false until
    // the kernels are first chosen.
    static bool hardwareFmaChosen() { return s_hardwareChosen.load(std::memory_order_relaxed); }
    // Lets tests run the portable path on a CPU that has the hardware one; returns usesHardwareFma().
    static bool setHardwareFmaAllowed(bool allowed);

private:
    friend struct KernelChoice; // MatrixKernels.cpp: keeps it with the kernels chosen
    static inline std::atomic<bool> s_hardwareChosen{false};
};

} // namespace talvik2d
