// The baseline build of the table kernels (the compiler vectorises them for SSE2).

#define QM_KERNEL_SET baseline
#include "colour/conversion/RowKernelBodies_p.h"

const RowKernelTable& gs::kernels::baseline::RowTable()
{
    static const RowKernelTable table = gs::kernels::baseline::MakeRowKernelTable("baseline");
    return table;
}
