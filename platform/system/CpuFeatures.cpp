// Detection of the processor's instruction-set extensions.

#include "platform/system/CpuFeatures.h"

namespace platform {

namespace {

CpuFeatures Detect()
{
    // On processors other than x86 both flags keep their default of false, so HasAVX2Kernels()
    // gives false there.
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    // Needed before __builtin_cpu_supports when a static initialiser calls in early.
    __builtin_cpu_init();
    features.avx2 = __builtin_cpu_supports("avx2");
    features.fma = __builtin_cpu_supports("fma");
#endif
    return features;
}

} // namespace

const CpuFeatures& GetCpuFeatures()
{
    static const CpuFeatures features = Detect();
    return features;
}

} // namespace platform
