// The AVX2 build of the sample functions; only used on processors that have AVX2 and FMA. The
// four-channel 8-bit bilinear path computes all channels in one vector.

#define QM_KERNEL_SET avx2
#include "picture/sampling/PixelSamplerBodies_p.h"
