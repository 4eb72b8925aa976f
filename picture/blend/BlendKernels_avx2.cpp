// The AVX2 build of the blend kernels; only called on processors that have AVX2 and FMA.

#define QM_KERNEL_SET avx2
#include "picture/blend/BlendKernelBodies_p.h"

const BlendKernelTable& gs::kernels::avx2::BlendTable()
{
    static const BlendKernelTable table = gs::kernels::avx2::MakeBlendKernelTable("avx2");
    return table;
}
