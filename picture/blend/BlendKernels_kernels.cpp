// The baseline build of the blend kernels (the compiler vectorises them for SSE2).

#define QM_KERNEL_SET baseline
#include "picture/blend/BlendKernelBodies_p.h"

const BlendKernelTable& gs::kernels::baseline::BlendTable()
{
    static const BlendKernelTable table = gs::kernels::baseline::MakeBlendKernelTable("baseline");
    return table;
}
