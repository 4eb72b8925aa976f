// The plain build of the sample functions: the reference every other variant is tested against.

#define QM_KERNEL_SET baseline
#include "picture/sampling/PixelSamplerBodies_p.h"
