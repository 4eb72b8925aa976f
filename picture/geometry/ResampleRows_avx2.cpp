// The AVX2 build of the unmasked resampling passes; only called on processors that have AVX2 and
// FMA.

#include "picture/geometry/ResampleRowBodies_p.h"

const ResampleRowKernelTable& gs::resample::detail::AVX2Table()
{
    static const ResampleRowKernelTable table = MakeResampleRowKernelTable("avx2");
    return table;
}
