// The baseline build (x86-64 SSE2, -O3) of the resampling passes.

#define QM_KERNEL_SET baseline
#include "picture/geometry/ResampleRowBodies_p.h"

const ResampleRowKernelTable& gs::kernels::baseline::ResampleRowTable()
{
    static const ResampleRowKernelTable table = gs::kernels::baseline::MakeResampleRowKernelTable("baseline");
    return table;
}
