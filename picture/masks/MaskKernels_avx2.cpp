// The AVX2 build of the mask product kernels; only called on processors that have AVX2 and FMA.

#include "picture/masks/MaskKernelBodies_p.h"

const MaskKernelTable& gs::kernels::detail::AVX2MaskTable()
{
    static const MaskKernelTable table = MakeMaskKernelTable("avx2");
    return table;
}
