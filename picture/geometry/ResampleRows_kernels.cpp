// The baseline build (x86-64 SSE2, -O3) of the resampling passes.

#include "picture/geometry/ResampleRowBodies_p.h"

const ResampleRowKernelTable& gs::resample::detail::BaselineTable()
{
    static const ResampleRowKernelTable table = MakeResampleRowKernelTable("baseline");
    return table;
}
