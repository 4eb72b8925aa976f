// The AVX2 build of the table kernels; only called on processors that have AVX2 and FMA.

#define QM_KERNEL_SET avx2
#include "colour/conversion/RowKernelBodies_p.h"

const RowKernelTable& gs::kernels::avx2::RowTable()
{
    static const RowKernelTable table = gs::kernels::avx2::MakeRowKernelTable("avx2");
    return table;
}
