// The baseline build of the table kernels (the compiler vectorises them for SSE2).

#include "colour/conversion/RowKernelBodies_p.h"

const RowKernelTable& gs::kernels::detail::BaselineTable()
{
    static const RowKernelTable table = MakeRowKernelTable("baseline");
    return table;
}
