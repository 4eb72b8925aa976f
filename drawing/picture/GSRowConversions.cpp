// The colour row conversions of painting operations.

#include "drawing/picture/GSRowConversions.h"

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSTransformHandle.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>

void RowBGRToRGB(std::int32_t, const void* source, std::int32_t, void* destination, std::int32_t count,
                 const GSTransformHandle*)
{
    SwapRedBlueRow(source, destination, count, 0);
}

void RowCMYKToRGB(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                  void* destination, std::int32_t count, const GSTransformHandle* transform)
{
    if (transform && transform->IsValid() &&
        transform->TransformPixels(count, sourceType, source, destinationType, destination, 0) == 0)
        return;
    // Calibrated: the standard profiles convert.
    ConvertPixelRow(sourceType, source, destinationType, destination, count, 0, 0, 0, nullptr);
}

void RowTransform(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                  void* destination, std::int32_t count, const GSTransformHandle* transform)
{
    if (!transform || !transform->IsValid() || sourceType == kPicTypeBitmap || count <= 0) {
        ConvertPixelRow(sourceType, source, destinationType, destination, count, 0, -1, -1, nullptr);
        return;
    }
    const std::int32_t depth = BitDepthFlagsOfType(destinationType);
    if (BitDepthFlagsOfType(sourceType) == depth) {
        if (transform->TransformPixels(count, sourceType, source, destinationType, destination, 0) != 0)
            ConvertPixelRow(sourceType, source, destinationType, destination, count, 0, -1, -1, nullptr);
        return;
    }
    // The row at the destination's depth in the source's model: in the destination row when its
    // pixels fit there, else chunk by chunk in a buffer of its own (the destination row holds only
    // destination pixels).
    const std::int32_t between = ColorModelOfType(sourceType) | depth;
    const std::int32_t betweenBytes = BytesPerPixelOfType(between);
    const std::int32_t destinationBytes = BytesPerPixelOfType(destinationType);
    if (betweenBytes <= destinationBytes) {
        ConvertPixelRow(sourceType, source, between, destination, count, 0, -1, -1, nullptr);
        if (transform->TransformPixels(count, between, destination, destinationType, destination, 0) != 0) {
            // Refused: from the source itself, unless the row was converted in place.
            if (source != destination)
                ConvertPixelRow(sourceType, source, destinationType, destination, count, 0, -1, -1, nullptr);
            else
                ConvertPixelRow(between, destination, destinationType, destination, count, 0, -1, -1,
                                nullptr);
        }
        return;
    }
    constexpr std::int32_t kBufferBytes = 4096;
    alignas(16) std::uint8_t buffer[kBufferBytes];
    const std::int32_t chunk = std::max(1, kBufferBytes / betweenBytes);
    const std::int32_t sourceBytes = BytesPerPixelOfType(sourceType);
    // In place, growing pixels are converted from the end so that no source pixel is overwritten
    // before it is read.
    const bool inPlace = source == destination;
    const std::int32_t chunks = (count + chunk - 1) / chunk;
    for (std::int32_t c = 0; c < chunks; ++c) {
        const std::int32_t index = inPlace && destinationBytes > sourceBytes ? chunks - 1 - c : c;
        const std::int32_t done = index * chunk;
        const std::int32_t n = std::min(chunk, count - done);
        const auto* from =
            static_cast<const std::uint8_t*>(source) + static_cast<std::int64_t>(done) * sourceBytes;
        auto* to =
            static_cast<std::uint8_t*>(destination) + static_cast<std::int64_t>(done) * destinationBytes;
        ConvertPixelRow(sourceType, from, between, buffer, n, 0, -1, -1, nullptr);
        if (transform->TransformPixels(n, between, buffer, destinationType, to, 0) != 0) {
            if (inPlace)
                ConvertPixelRow(between, buffer, destinationType, to, n, 0, -1, -1, nullptr);
            else
                ConvertPixelRow(sourceType, from, destinationType, to, n, 0, -1, -1, nullptr);
        }
    }
}

void RowConvert(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
                std::int32_t count, const GSTransformHandle*)
{
    ConvertPixelRow(sourceType, source, destinationType, destination, count, 0, -1, -1, nullptr);
}
