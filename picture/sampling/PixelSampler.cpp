// The pixel sampler: set-up, edge remap and the choice of the sample functions' variant.

#include "picture/sampling/PixelSampler_p.h"

#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Matches a picture's type and flags to a sample function from a table chosen by processor, and
// fills the state that function reads: fetcher, outside colour, size and edge limits. The set-ups
// switch the edge remap off, so SetEdgeScale has to follow them; it also reads the width and
// height they store. From then on the sample functions call RemapEdges for each position while the
// remap is on. The table pointer stays null until SelectSamplerKernels stores one, which
// GetSamplerKernels triggers on first use.
std::atomic<const SamplerKernelTable*> g_samplerKernels{nullptr};

// The layout of a picture type; false for a type the sampler does not serve.
bool LayoutOfType(std::int32_t type, SampleLayoutId& layout)
{
    // Only value type and channel count matter here, so Lab and XYZ share the RGB layout.
    switch (type) {
    case kPicTypeGrey:
        layout = kLayoutGrey8;
        return true;
    case kPicTypeRGB:
    case kPicTypeLab:
    case kPicTypeXYZ:
    case kPicTypeScreen24:
        layout = kLayoutRGB8;
        return true;
    case kPicTypeCMYK:
        layout = kLayoutCMYK8;
        return true;
    case kPicTypeScreen32:
        layout = kLayoutQuad8;
        return true;
    case kPicTypeScreen64:
        layout = kLayoutQuad16;
        return true;
    case 0x1000:
        layout = kLayoutFloat1;
        return true;
    case 0x1002:
        layout = kLayoutFloat4;
        return true;
    case 0x1001:
    case 0x100C:
    case 0x100E:
    case 0x1012:
        layout = kLayoutFloat3;
        return true;
    case 0x1011:
        layout = kLayoutFloat2;
        return true;
    case 0x2000:
        layout = kLayoutGrey16;
        return true;
    case 0x2001:
    case 0x200C:
    case 0x200E:
        layout = kLayoutRGB16;
        return true;
    case 0x2002:
        layout = kLayoutCMYK16;
        return true;
    default:
        return false;
    }
}

// The fetcher depth of a type: the depth bits, except the 64-bit screen layout, whose four
// samples are 16-bit.
std::int32_t SampleDepthOfType(std::int32_t type)
{
    return type == kPicTypeScreen64 ? kPicDepth16 : BitDepthFlagsOfType(type);
}

bool HasPixels(const PIC& picture)
{
    return picture.GetStore() != nullptr && picture.GetWidth() >= 1 && picture.GetHeight() >= 1;
}

} // namespace

// Scales the distance to the nearer border by e. With width 100 and e = 2, x = 0.25 becomes 0.5,
// the centre of the first pixel, and x = -0.25 becomes -0.5, where that pixel's bilinear weight
// reaches 0: the fade takes half a source pixel, one device pixel.
template <class T> void PixelSampler::RemapEdges(float& x, float& y)
{
    PixelNeighbourhood<T>& f = Fetcher<T>();
    // Set afresh on each call, which clears the transparent mode a previous position may have left
    // and overrides the edge mode given at set-up.
    f.edgeMode = kEdgeClamp;
    // The negated test also sends a NaN down the transparent branch.
    if (!(x >= remap[0])) {
        x = x * remap[4];
        f.edgeMode = kEdgeTransparent;
    } else if (x > remap[2]) {
        // Scaled about the far border: with width 100 and e = 2, 99.9 becomes 99.8.
        x = (x - width) * remap[4] + width;
        f.edgeMode = kEdgeTransparent;
    }
    if (!(y >= remap[1])) {
        y = y * remap[5];
        f.edgeMode = kEdgeTransparent;
    } else if (y > remap[3]) {
        y = (y - height) * remap[5] + height;
        f.edgeMode = kEdgeTransparent;
    }
}

// The template's body is visible only here, while the sample functions are compiled elsewhere, so
// each value type needs its instantiation.
template void PixelSampler::RemapEdges<std::uint8_t>(float&, float&);
template void PixelSampler::RemapEdges<std::uint16_t>(float&, float&);
template void PixelSampler::RemapEdges<float>(float&, float&);

SpanSampleFunc PixelSampler::SetupSpan(const PIC& picture, const PIC* mask, std::int32_t flags,
                                       const GSColor& outside)
{
    const SampleFunc one = Setup(picture, mask, flags, outside);
    if (!one)
        return nullptr;
    SampleLayoutId layout{};
    (void)LayoutOfType(picture.GetType(), layout); // Setup answered a function: the type has a layout
    const SamplePair& pair = GetSamplerKernels().layouts[layout];
    // The returned pointer tells bicubic from bilinear, which relies on Setup having read the same
    // table.
    return one == pair.cubic ? pair.cubicSpan : pair.linearSpan;
}

SampleFunc PixelSampler::Setup(const PIC& picture, const PIC* mask, std::int32_t flags,
                               const GSColor& outside)
{
    composite = (flags & kSampleNoComposite) ? 0 : 1;
    edgeRemap = 0;
    // The cache is keyed by positions and row numbers, not by picture; without the reset, rows of
    // the previous picture could be reused.
    rowCache.Reset();
    remap[0] = 0.5f;
    remap[1] = 0.5f;
    // Removed because the switch below compares whole values: 49 becomes 33, bicubic with clamp.
    // Two edge bits together, such as 96, match no case and give null.
    flags &= ~kSampleNoComposite;
    const std::int32_t type = picture.GetType();
    SampleLayoutId layout{};
    if (!LayoutOfType(type, layout) || !HasPixels(picture))
        return nullptr;
    const SamplePair pair = GetSamplerKernels().layouts[layout];
    SampleFunc chosen = nullptr;
    switch (flags) {
    case 0:
    case kSampleEdgeClamp:
    case kSampleEdgeMirror:
    case kSampleEdgeWrap:
        chosen = pair.linear;
        break;
    case kSampleBicubic:
    case kSampleBicubic | kSampleEdgeClamp:
    case kSampleBicubic | kSampleEdgeMirror:
    case kSampleBicubic | kSampleEdgeWrap:
        chosen = pair.cubic;
        break;
    default:
        return nullptr;
    }
    const GSColor converted = outside.ConvertedCopy(type, false);
    width = static_cast<float>(picture.GetWidth());
    height = static_cast<float>(picture.GetHeight());
    // Needed for 16-bit pictures too: a fully transparent pixel is written from these bytes times
    // 257, while compositing reads the words.
    converted.GetComponentBytes(5, outsideBytes);
    // A mask without a store counts as no mask.
    const PIC* usedMask = mask && mask->GetStore() ? mask : nullptr;
    switch (SampleDepthOfType(type)) {
    case kPicDepthFloat:
        converted.GetComponents(5, outsideFloats);
        fetchFloat.Init(&picture, usedMask, flags);
        break;
    case kPicDepth16:
        converted.GetComponentWords(5, outsideWords);
        fetch16.Init(&picture, usedMask, flags);
        break;
    default:
        fetch8.Init(&picture, usedMask, flags);
        break;
    }
    // Keeps the address of the caller's colour, not of the converted copy, so that colour must
    // outlive any use of this pointer.
    outsideColor = &outside;
    return chosen;
}

// Leaves the composite field alone, since the channel function blends over the level without
// reading it.
ChannelSampleFunc PixelSampler::SetupChannel(const PIC& picture, std::int32_t channelIndex,
                                             std::int32_t fetchFlags, float outsideLevel)
{
    const std::int32_t type = picture.GetType();
    // Five is the size of the outside arrays filled below.
    const std::int32_t n = std::min(ChannelCountOfType(type), 5);
    remap[0] = 0.5f;
    remap[1] = 0.5f;
    edgeRemap = 0;
    rowCache.Reset();
    channel = channelIndex;
    // The function reads a 4 x 4 block of one channel of the picture's values: without the bicubic
    // bit, pixels, a valid channel and a sampled layout it would read outside them.
    if (!(fetchFlags & kSampleBicubic) || !HasPixels(picture) || type == kPicTypeBitmap || channelIndex < 0 ||
        channelIndex >= std::min(n, 4))
        return nullptr;
    width = static_cast<float>(picture.GetWidth());
    height = static_cast<float>(picture.GetHeight());
    switch (SampleDepthOfType(type)) {
    case 0: {
        // 0.5 gives 128; 1.0 gives 256, limited to 255.
        const auto level = static_cast<std::uint8_t>(std::min(std::max(outsideLevel * 256.0f, 0.0f), 255.0f));
        std::fill(outsideBytes, outsideBytes + n, level);
        fetch8.Init(&picture, nullptr, fetchFlags);
        return GetSamplerKernels().channel8;
    }
    case kPicDepthFloat:
        // Float levels are stored as given, without limiting them to 0..1.
        std::fill(outsideFloats, outsideFloats + n, outsideLevel);
        fetchFloat.Init(&picture, nullptr, fetchFlags);
        return GetSamplerKernels().channelFloat;
    case kPicDepth16: {
        const auto level =
            static_cast<std::uint16_t>(std::min(std::max(outsideLevel * 65536.0f, 0.0f), 65535.0f));
        std::fill(outsideWords, outsideWords + n, level);
        fetch16.Init(&picture, nullptr, fetchFlags);
        return GetSamplerKernels().channel16;
    }
    default:
        return nullptr;
    }
}

void PixelSampler::SetEdgeScale(const GSDrawingMatrix& matrix)
{
    // Under perspective the scale varies across the picture, so no single e fits.
    if (matrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective))
        return;
    double sx = 1.0;
    double sy = 1.0;
    double shear = 0.0;
    matrix.Decompose(&sx, &sy, nullptr, &shear, nullptr, nullptr, nullptr, nullptr);
    if (std::fabs(sx - 1.0) < 1e-5 && std::fabs(sy - 1.0) < 1e-5 && std::fabs(shear) < 1e-5)
        return;
    // Shear reduces the horizontal scale: scale 2 with shear 1 gives 1. The absolute values make a
    // mirrored matrix act like its unmirrored counterpart.
    const auto ex = static_cast<float>(std::fabs(sx / (std::fabs(shear) + 1.0)));
    const auto ey = static_cast<float>(std::fabs(sy));
    edgeRemap = 1;
    remap[4] = ex;
    remap[5] = ey;
    // The small margin keeps positions right at the limit out of the remap. For e = 2 and width
    // 100 the untouched range is about 0.24999 to 99.75002.
    remap[0] = 0.5f / ex - 1e-5f;
    remap[1] = 0.5f / ey - 1e-5f;
    remap[2] = width - remap[0] + 1e-5f;
    remap[3] = height - remap[1] + 1e-5f;
}

void PixelSampler::SetWrapMask(std::int32_t mask, std::int32_t offset)
{
    // Set-up initialises just the fetcher of the picture's depth; writing all three avoids asking
    // which one is in use.
    fetch8.wrapMask = fetch16.wrapMask = fetchFloat.wrapMask = static_cast<std::uint32_t>(mask);
    fetch8.wrapOffset = fetch16.wrapOffset = fetchFloat.wrapOffset = offset;
}

void SelectSamplerKernels(const platform::CpuFeatures& features)
{
    // The release store pairs with the acquire loads below, so a thread that sees the pointer also
    // sees the filled table. The tables are function statics, so references to them stay valid.
    g_samplerKernels.store(features.HasAVX2Kernels() ? &gs::kernels::avx2::SamplerTable()
                                                     : &gs::kernels::baseline::SamplerTable(),
                           std::memory_order_release);
}

const SamplerKernelTable& GetSamplerKernels()
{
    const SamplerKernelTable* table = g_samplerKernels.load(std::memory_order_acquire);
    // Several threads may get here at once; each stores the choice for the same processor, so it
    // does not matter whose store comes last.
    if (!table) {
        SelectSamplerKernels(platform::GetCpuFeatures());
        table = g_samplerKernels.load(std::memory_order_acquire);
    }
    return *table;
}
