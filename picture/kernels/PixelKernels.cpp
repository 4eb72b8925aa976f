// The start-up choice of every pixel kernel family's variant.

#include "picture/kernels/PixelKernels.h"

#include "colour/conversion/RowKernels.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/geometry/PICResample.h"
#include "picture/masks/GSMaskKernels.h"
#include "picture/sampling/PixelSampler.h"
#include "picture/scaling/GSRowScaler.h"

// Hands the same processor features to the selector of each kernel family in turn, keeping no
// state of its own; a family left out here would not get its choice from this call.
void SelectPixelKernels(const platform::CpuFeatures& features)
{
    SelectRowKernels(features);
    SelectMaskKernels(features);
    SelectResampleRowKernels(features);
    SelectBlendKernels(features);
    SelectSamplerKernels(features);
    SelectRowScaleKernels(features);
}
