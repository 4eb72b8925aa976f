#pragma once
// What the sampler's set-up and its instruction-set variants share: the sample layouts and the
// table of their sample functions that each variant fills (PixelSampler_kernels.cpp, the plain
// reference; PixelSampler_avx2.cpp, chosen at start-up on processors with AVX2 and FMA).

#include "picture/sampling/PixelSampler.h"

#include <cstdint>

// The layouts of the sample functions: value type, channels and weights.
enum SampleLayoutId : std::int32_t {
    kLayoutGrey8,
    kLayoutRGB8,
    kLayoutCMYK8,
    kLayoutQuad8,
    kLayoutQuad16,
    kLayoutFloat1,
    kLayoutFloat2,
    kLayoutFloat3,
    kLayoutFloat4,
    kLayoutGrey16,
    kLayoutRGB16,
    kLayoutCMYK16,
    kLayoutCount
};

struct SamplePair
{
    SampleFunc cubic = nullptr;
    SampleFunc linear = nullptr;
    SpanSampleFunc cubicSpan = nullptr;
    SpanSampleFunc linearSpan = nullptr;
};

struct SamplerKernelTable
{
    SamplePair layouts[kLayoutCount];
    ChannelSampleFunc channel8 = nullptr;
    ChannelSampleFunc channel16 = nullptr;
    ChannelSampleFunc channelFloat = nullptr;
};

// The table chosen by SelectSamplerKernels (on first use for this processor when nothing chose).
const SamplerKernelTable& GetSamplerKernels();

namespace gs::kernels::baseline {
const SamplerKernelTable& SamplerTable();
} // namespace gs::kernels::baseline
namespace gs::kernels::avx2 {
const SamplerKernelTable& SamplerTable();
} // namespace gs::kernels::avx2
