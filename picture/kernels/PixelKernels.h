#pragma once
// The one place where every pixel kernel family picks its instruction-set variant: the row
// conversion kernels (colour), the mask kernels, the resampling passes, the blend kernels, the pixel
// sampler and the row scaling kernels. The application calls SelectPixelKernels once at start-up
// with the processor's features (platform::GetCpuFeatures); a family used before that (tools,
// tests) chooses for the processor's features itself, the same way.

#include "platform/system/CpuFeatures.h"

void SelectPixelKernels(const platform::CpuFeatures& features);
