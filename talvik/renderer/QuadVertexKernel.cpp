#include "renderer/QuadVertexKernel.h"

#include "runtime/MatrixKernels.h"

namespace talvik2d {

#ifdef TALVIK_QUAD_KERNEL_X86
namespace {

__attribute__((target("sse4.1,fma"))) void writeQuadFma(const float* m, const TexturedVertex* in, TexturedVertex* out) {
    writeQuadVerticesFma(m, in, out);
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
