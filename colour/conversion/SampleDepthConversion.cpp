// Sample depth conversion of whole rows, through the row kernel table of the processor.

#include "colour/conversion/SampleDepthConversion.h"

#include "colour/conversion/RowKernels_p.h"
#include "pixel/types/GSPictureTypes.h"

#include <cstring>

namespace {

// Converts rows of samples between depths and copies single channels between rows of different
// pixel sizes. A picture type is first reduced to one of four depths; ConvertRowDepth then turns
// pixels into samples and hands them to the kernel for that pair of depths, or moves the bytes
// when both are equal. The typed row functions go straight to the same kernel table.
// CopyChannelStrided needs only the sample size, never the values.
enum class Depth { k8, k16, kFloat, kDouble };

Depth DepthOfType(std::int32_t type)
{
    if (Is16BitType(type))
        return Depth::k16;
    if (IsFloatType(type))
        return Depth::kFloat;
    if (IsDoubleType(type))
        return Depth::kDouble;
    return Depth::k8;
}

std::size_t SampleBytes(Depth depth)
{
    switch (depth) {
    case Depth::k16:
        return 2;
    case Depth::kFloat:
        return 4;
    case Depth::kDouble:
        return 8;
    default:
        return 1;
    }
}

// Spreading runs backwards; gathering and equal steps run forwards. With 5 samples spread in place
// from step 1 to step 4, a forward run would write sample 1 to position 4 before sample 4 had been
// read. Backwards, sample 4 goes to position 16 first, and position 4 is overwritten only after it
// was read.
template <class T>
void CopyStrided(std::int32_t n, const void* source, std::int32_t sourceStep, void* destination,
                 std::int32_t destinationStep)
{
    // Samples are moved through memcpy: rows may be seen under other sample types elsewhere.
    auto s = static_cast<const unsigned char*>(source);
    auto d = static_cast<unsigned char*>(destination);
    const std::int64_t sStep = static_cast<std::int64_t>(sourceStep) * sizeof(T);
    const std::int64_t dStep = static_cast<std::int64_t>(destinationStep) * sizeof(T);
    if (sourceStep < destinationStep) {
        for (std::int64_t i = n - 1; i >= 0; --i) {
            T v;
            std::memcpy(&v, s + i * sStep, sizeof(T));
            std::memcpy(d + i * dStep, &v, sizeof(T));
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            T v;
            std::memcpy(&v, s + i * sStep, sizeof(T));
            std::memcpy(d + i * dStep, &v, sizeof(T));
        }
    }
}

} // namespace

void WidenRow8To16(const std::uint8_t* source, std::uint16_t* destination, std::int32_t n)
{
    GetRowKernels().widen8To16(source, destination, n);
}

void NarrowRow16To8(const std::uint16_t* source, std::uint8_t* destination, std::int32_t n)
{
    GetRowKernels().narrow16To8(source, destination, n);
}

void ByteRowToFloat(const std::uint8_t* source, float* destination, std::int32_t n)
{
    GetRowKernels().byteToFloat(source, destination, n);
}

void WordRowToFloat(const std::uint16_t* source, float* destination, std::int32_t n)
{
    GetRowKernels().wordToFloat(source, destination, n);
}

void FloatRowTo16(const float* source, std::uint16_t* destination, std::int32_t n)
{
    // 0.5 x 65535 is 32767.5, which the halves-up rule makes 32768.
    GetRowKernels().floatTo16(source, destination, n);
}

void FloatRowTo8(const float* source, std::uint8_t* destination, std::int32_t n)
{
    // 1.0 x 256 is 256, clamped to 255. A byte widened by ByteRowToFloat comes back unchanged: 128
    // / 255 x 256 is about 128.5, whose integer part is 128.
    GetRowKernels().floatTo8(source, destination, n);
}

void ConvertRowDepth(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                     void* destination, std::int32_t count)
{
    if (count <= 0)
        return;
    const Depth from = DepthOfType(sourceType);
    const Depth to = DepthOfType(destinationType);
    // Tested before the equal-depth case, so 64-bit to 64-bit copies nothing either.
    if (from == Depth::kDouble || to == Depth::kDouble)
        return;
    std::int64_t channels = ChannelCountOfType(sourceType);
    // Only the source type gives the channel count. The product is 64-bit: 4 channels of
    // 600,000,000 pixels are 2,400,000,000 samples, more than an int32 holds.
    std::int64_t n64 = channels * count;
    if (n64 <= 0)
        return;
    const RowKernelTable& k = GetRowKernels();
    if (from == to) {
        if (source != destination)
            std::memmove(destination, source, static_cast<std::size_t>(n64) * SampleBytes(from));
        return;
    }
    auto s8 = static_cast<const std::uint8_t*>(source);
    auto s16 = static_cast<const std::uint16_t*>(source);
    auto sf = static_cast<const float*>(source);
    // The depths differ and neither is 64-bit here, so each else below stands for exactly one
    // remaining depth.
    switch (from) {
    case Depth::k8:
        if (to == Depth::k16)
            k.widen8To16(s8, static_cast<std::uint16_t*>(destination), n64);
        else
            k.byteToFloat(s8, static_cast<float*>(destination), n64);
        break;
    case Depth::k16:
        if (to == Depth::k8)
            k.narrow16To8(s16, static_cast<std::uint8_t*>(destination), n64);
        else
            k.wordToFloat(s16, static_cast<float*>(destination), n64);
        break;
    case Depth::kFloat:
        if (to == Depth::k8)
            k.floatTo8(sf, static_cast<std::uint8_t*>(destination), n64);
        else
            k.floatTo16(sf, static_cast<std::uint16_t*>(destination), n64);
        break;
    default:
        break;
    }
}

void CopyChannelStrided(std::int32_t type, std::int32_t n, const void* source, std::int32_t sourceStep,
                        void* destination, std::int32_t destinationStep)
{
    if (n <= 0)
        return;
    const std::size_t bytes = SampleBytes(DepthOfType(type));
    if (sourceStep == 1 && destinationStep == 1) {
        std::memmove(destination, source, static_cast<std::size_t>(n) * bytes);
        return;
    }
    // Unsigned integers of the sample's size carry the bits through unchanged, so floats and
    // doubles, NaNs included, need no arithmetic type of their own.
    switch (bytes) {
    case 8:
        CopyStrided<std::uint64_t>(n, source, sourceStep, destination, destinationStep);
        break;
    case 4:
        CopyStrided<std::uint32_t>(n, source, sourceStep, destination, destinationStep);
        break;
    case 2:
        CopyStrided<std::uint16_t>(n, source, sourceStep, destination, destinationStep);
        break;
    default:
        CopyStrided<std::uint8_t>(n, source, sourceStep, destination, destinationStep);
        break;
    }
}
