// The baseline build of the mask product kernels (the compiler vectorises them for SSE2).

#define QM_KERNEL_SET baseline
#include "picture/masks/MaskKernelBodies_p.h"

const MaskKernelTable& gs::kernels::baseline::MaskTable()
{
    static const MaskKernelTable table = gs::kernels::baseline::MakeMaskKernelTable("baseline");
    return table;
}
