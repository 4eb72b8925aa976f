#pragma once
// The choice of the row conversion kernels' instruction-set variant (the kernels themselves are
// private to the row conversion: RowKernels_p.h).

#include "platform/system/CpuFeatures.h"

// Chooses the variant for the features: AVX2 when they have AVX2 and FMA, else the baseline.
void SelectRowKernels(const platform::CpuFeatures& features);
