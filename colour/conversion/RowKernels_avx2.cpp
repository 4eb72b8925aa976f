// The AVX2 build of the table kernels; only called on processors that have AVX2 and FMA.

#include "colour/conversion/RowKernelBodies_p.h"

const RowKernelTable& gs::kernels::detail::AVX2Table()
{
    static const RowKernelTable table = MakeRowKernelTable("avx2");
    return table;
}
