#include "runtime/MatrixKernels.h"

#include <atomic>
#include <cmath>

#include "runtime/MatrixKernelsFma.h"

#ifdef TALVIK_MATRIX_KERNELS_FMA
#define TALVIK_KERNELS_X86 1
#endif

namespace talvik2d {

struct KernelChoice {
    static void note(bool hardware) { MatrixKernels::s_hardwareChosen.store(hardware, std::memory_order_relaxed); }
};

namespace {

struct KernelTable {
    void (*multiply)(const float* m1, const float* m2, float* dst);
    void (*transform3)(const float* m, float x, float y, float z, float w, float* dst);
    void (*transform4)(const float* m, const float* v, float* dst);
    void (*transformPoints)(const float* m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
    bool hardware;
};

// Portable path: the same accumulation order, each step one correctly rounded fused multiply-add.
void multiplyPortable(const float* m1, const float* m2, float* dst) {
    float out[16];
    for (int j = 0; j < 4; ++j) {
        const float* b = m2 + 4 * j;
        for (int r = 0; r < 4; ++r) {
            float acc = m1[r] * b[0];
            acc = std::fma(m1[4 + r], b[1], acc);
            acc = std::fma(m1[8 + r], b[2], acc);
            acc = std::fma(m1[12 + r], b[3], acc);
            out[4 * j + r] = acc;
        }
    }
    for (int i = 0; i < 16; ++i) dst[i] = out[i];
}

inline void columnsTimesPortable(const float* m, float x, float y, float z, float w, float* out, int rows) {
    for (int r = 0; r < rows; ++r) {
        float acc = m[r] * x;
        acc = std::fma(m[4 + r], y, acc);
        acc = std::fma(m[8 + r], z, acc);
        acc = std::fma(m[12 + r], w, acc);
        out[r] = acc;
    }
}

void transform3Portable(const float* m, float x, float y, float z, float w, float* dst) {
    float out[3];
    columnsTimesPortable(m, x, y, z, w, out, 3);
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

void transform4Portable(const float* m, const float* v, float* dst) {
    float out[4];
    columnsTimesPortable(m, v[0], v[1], v[2], v[3], out, 4);
    for (int i = 0; i < 4; ++i) dst[i] = out[i];
}

// A 2D transform adds exact zeros for the z column and w = 1 contributes the translation once, so the
// reduced sums round like the full ones.
// Inlined into each kernel, so std::fma is the hardware instruction in the FMA kernel.
__attribute__((always_inline)) inline void transformPointsWith(const float* m, const void* in, size_t inStride,
                                                               void* out, size_t outStride, size_t count, bool affine) {
    using std::fma;
    const auto* from = static_cast<const unsigned char*>(in);
    auto* to = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, from += inStride, to += outStride) {
        const auto* p = reinterpret_cast<const float*>(from);
        const float x = p[0], y = p[1], z = p[2];
        float r[3];
        if (affine) {
            r[0] = fma(m[4], y, m[0] * x) + m[12];
            r[1] = fma(m[5], y, m[1] * x) + m[13];
            r[2] = z + m[14];
        } else {
            for (int k = 0; k < 3; ++k) r[k] = fma(m[12 + k], 1.0f, fma(m[8 + k], z, fma(m[4 + k], y, m[k] * x)));
        }
        auto* q = reinterpret_cast<float*>(to);
        q[0] = r[0];
        q[1] = r[1];
        q[2] = r[2];
    }
}

void transformPointsPortable(const float* m, const void* in, size_t inStride, void* out, size_t outStride,
                             size_t count) {
    transformPointsWith(m, in, inStride, out, outStride, count, MatrixKernels::is2DAffine(m));
}

constexpr KernelTable portableKernels = {multiplyPortable, transform3Portable, transform4Portable,
                                         transformPointsPortable, false};

#ifdef TALVIK_KERNELS_X86
__attribute__((target("fma"))) void multiplyFma(const float* m1, const float* m2, float* dst) {
    fmaMultiply(m1, m2, dst);
}

__attribute__((target("fma"))) void transform3Fma(const float* m, float x, float y, float z, float w, float* dst) {
    alignas(16) float out[4];
    _mm_store_ps(out, fmaColumnsTimes(m, x, y, z, w));
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

__attribute__((target("fma"))) void transform4Fma(const float* m, const float* v, float* dst) {
    _mm_storeu_ps(dst, fmaColumnsTimes(m, v[0], v[1], v[2], v[3]));
}

__attribute__((target("fma"))) void transformPointsFma(const float* m, const void* in, size_t inStride, void* out,
                                                       size_t outStride, size_t count) {
    transformPointsWith(m, in, inStride, out, outStride, count, MatrixKernels::is2DAffine(m));
}

constexpr KernelTable fmaKernels = {multiplyFma, transform3Fma, transform4Fma, transformPointsFma, true};

bool cpuHasFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}
#else
bool cpuHasFma() { return false; }
#endif

// Null until first use; selecting twice under a race picks the same table.
std::atomic<const KernelTable*> currentKernels{nullptr};

const KernelTable* selectKernels(bool allowHardware) {
#ifdef TALVIK_KERNELS_X86
    if (allowHardware && cpuHasFma()) return &fmaKernels;
#else
    (void)allowHardware;
#endif
    return &portableKernels;
}

// Out of line: with the first call's CPU query inlined, every call paid for a stack frame around it.
__attribute__((noinline, cold)) const KernelTable* selectFirstKernels() {
    const KernelTable* table = selectKernels(true);
    currentKernels.store(table, std::memory_order_release);
    KernelChoice::note(table->hardware);
    return table;
}

inline const KernelTable& kernels() {
    const KernelTable* table = currentKernels.load(std::memory_order_acquire);
    if (__builtin_expect(!table, 0)) table = selectFirstKernels();
    return *table;
}

// Chosen at load, so that hardwareFmaChosen tells from the start.
[[maybe_unused]] const bool kChosenAtLoad = kernels().hardware;

} // namespace

void MatrixKernels::multiplyMatrix(const float* m1, const float* m2, float* dst) { kernels().multiply(m1, m2, dst); }

void MatrixKernels::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    kernels().transform3(m, x, y, z, w, dst);
}

void MatrixKernels::transformVec4(const float* m, const float* v, float* dst) { kernels().transform4(m, v, dst); }

void MatrixKernels::transformPoints(const float* m, const void* in, size_t inStride, void* out, size_t outStride,
                                    size_t count) {
    kernels().transformPoints(m, in, inStride, out, outStride, count);
}

bool MatrixKernels::usesHardwareFma() { return kernels().hardware; }

bool MatrixKernels::setHardwareFmaAllowed(bool allowed) {
    const KernelTable* table = selectKernels(allowed);
    currentKernels.store(table, std::memory_order_release);
    KernelChoice::note(table->hardware);
    return usesHardwareFma();
}

} // namespace talvik2d
