// The AVX2 build of the mask product kernels; only called on processors that have AVX2 and FMA.

#define QM_KERNEL_SET avx2
#include "picture/masks/MaskKernelBodies_p.h"

const MaskKernelTable& gs::kernels::avx2::MaskTable()
{
    static const MaskKernelTable table = gs::kernels::avx2::MakeMaskKernelTable("avx2");
    return table;
}
