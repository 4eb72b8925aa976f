#pragma once
// The processor's instruction-set extensions that the pixel kernels choose their variants by,
// detected once for the process. Every kernel family reads this one record.

namespace platform {

struct CpuFeatures
{
    bool avx2 = false;
    bool fma = false;

    // The AVX2 kernel variants need AVX2 and FMA together.
    bool HasAVX2Kernels() const { return avx2 && fma; }
};

// The features of this processor, detected on the first call (thread-safe).
const CpuFeatures& GetCpuFeatures();

} // namespace platform
