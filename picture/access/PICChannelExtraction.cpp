// Moving one colour channel between pictures: reading a channel as a row or a grey picture, and
// writing a row of single-channel samples into one channel of a picture.

#include "foundation/containers/GSFixArray.h"
#include "picture/core/GSPicture.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// Writes n single-channel samples into channel k of n interleaved pixels of the type.
void FillChannelRow(std::int32_t type, std::int32_t channel, std::int32_t n, const void* samples, void* row)
{
    const std::int32_t channels = ChannelCountOfType(type);
    const std::int32_t bytes = BytesPerChannelOfType(type);
    const auto* s = static_cast<const std::uint8_t*>(samples);
    // Start at the channel's sample in the first pixel; stepping by whole pixels then leaves the
    // other channels untouched. For channel 1 of 16-bit RGB the offset is 2 bytes and the step 6,
    // so samples land at bytes 2, 8, 14.
    auto* d = static_cast<std::uint8_t*>(row) + static_cast<std::int64_t>(channel) * bytes;
    const std::int64_t step = static_cast<std::int64_t>(channels) * bytes;
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(d + i * step, s + static_cast<std::int64_t>(i) * bytes, static_cast<std::size_t>(bytes));
}

} // namespace

// Reads whole pixels into the scratch, then packs the wanted channel in place. On success with n
// above 0, the first n samples of the scratch are the result; the bytes after them are leftovers.
GSStatus PIC::ReadChannelRow(std::int32_t type, std::int32_t channel, const GSPixelPoint& point,
                             std::int32_t n, GSChannelScratch& scratch) const
{
    const std::int32_t channels = ChannelCountOfType(type);
    if (channel < 0 || channel >= channels || type == kPicTypeBitmap || type < 0)
        return 1;
    if (n <= 0)
        return 0;
    const std::int32_t bytes = BytesPerChannelOfType(type);
    // Room for all channels is needed although one is kept: 100 pixels of 16-bit RGB take 600
    // bytes, of which 200 hold the result.
    if (scratch.Reserve(static_cast<std::int64_t>(n) * channels * bytes) != 0)
        return 1;
    std::uint8_t* buffer = scratch.Data();
    ReadPixels(point, n, buffer, type, nullptr);
    // Channel k of each pixel moved to the front; the write never passes the read position.
    const std::int64_t step = static_cast<std::int64_t>(channels) * bytes;
    // The order must be ascending. For channel 1 of 8-bit RGB, bytes 1, 4, 7 go to 0, 1, 2; going
    // backwards would overwrite byte 1 before it was read. For channel 0 the first sample is
    // copied onto itself, which memmove allows and memcpy does not.
    for (std::int32_t i = 0; i < n; ++i)
        std::memmove(buffer + static_cast<std::int64_t>(i) * bytes, buffer + i * step + channel * bytes,
                     static_cast<std::size_t>(bytes));
    return 0;
}

GSStatus PIC::ExtractChannelPicture(std::int32_t type, std::int32_t channel, PIC& result) const
{
    if (channel < 0 || channel >= ChannelCountOfType(type) || type == kPicTypeBitmap || type < 0 ||
        IsDoubleType(type))
        return 1;
    // Checked before Create, so a refusal up to here leaves the result picture as it was.
    if (!HasStore())
        return 1;
    GSStatus created = result.Create(BitDepthFlagsOfType(type), GetSize(), 0, 0);
    if (created != 0)
        return created;
    // One scratch serves all rows, as each asks for the same size.
    GSChannelScratch scratch;
    GSStatus status = 0;
    const std::int64_t rowBytes = PackedRowBytesOfType(result.GetType(), GetWidth());
    for (std::int32_t y = GetHeight() - 1; y >= 0; --y) {
        status = ReadChannelRow(type, channel, {0, y}, GetWidth(), scratch);
        if (status != 0)
            continue;
        std::uint8_t* row = result.GetWritableRow(y);
        if (!row) {
            status = 1;
            continue;
        }
        std::memcpy(row, scratch.Data(), static_cast<std::size_t>(rowBytes));
    }
    return status;
}

// Writes straight into the stored pixels when the types match and the opacity is full; otherwise
// reads the pixels as the given type, replaces the channel and writes them back through WriteRow.
// The samples must be packed in the type's depth and must not lie in the scratch, which the second
// path overwrites before reading them. The direct path does not clip n, so the run must fit in the
// row.
GSStatus PIC::InsertChannelRow(const void* samples, std::int32_t type, std::int32_t channel,
                               const GSPixelPoint& point, std::int32_t n, GSChannelScratch& scratch,
                               float opacity)
{
    const std::int32_t channels = ChannelCountOfType(type);
    if (channel < 0 || channel >= channels || type == kPicTypeBitmap || type < 0 || IsDoubleType(type))
        return 1;
    if (n <= 0)
        return 0;
    if (type == m_type && std::fabs(opacity - 1.0f) < 1e-5f) {
        std::uint8_t* pixels = GetWritablePixelAddress(point);
        if (!pixels)
            return 1;
        FillChannelRow(type, channel, n, samples, pixels);
        return 0;
    }
    if (scratch.Reserve(static_cast<std::int64_t>(n) * StoredBytesPerPixelOfType(type)) != 0)
        return 1;
    std::uint8_t* buffer = scratch.Data();
    ReadPixels(point, n, buffer, type, nullptr);
    FillChannelRow(type, channel, n, samples, buffer);
    GSPicture target(this, nullptr, false);
    // The opacity becomes a level from 0 to 255: 0.5 gives floor(127.99) = 127, and 1.0 gives 255.
    // The other channels go back with the values just read.
    target.WriteRow(point, n, buffer, nullptr,
                    static_cast<std::int32_t>(std::floor(opacity * 255.0f + 0.49f)), type, 0, 0);
    return 0;
}

GSStatus PIC::InsertChannelPicture(const PIC& source, std::int32_t type, std::int32_t channel)
{
    if (channel < 0 || channel >= ChannelCountOfType(type) || type == kPicTypeBitmap || type < 0 ||
        IsDoubleType(type) || !source.HasStore())
        return 1;
    // The source rows are read as grey samples of t's depth, whatever the source's own depth.
    const std::int32_t greyType = kPicTypeGrey | BitDepthFlagsOfType(type);
    // Only the common width is written; columns to the right of the source keep their pixels.
    const std::int32_t width = std::min(GetWidth(), source.GetWidth());
    // Two buffers are needed, since InsertChannelRow may overwrite its scratch while the samples
    // are still to be used.
    GSChannelScratch samples;
    GSChannelScratch scratch;
    if (samples.Reserve(static_cast<std::int64_t>(std::max(width, 1)) * BytesPerChannelOfType(type)) != 0)
        return 1;
    GSStatus status = 0;
    for (std::int32_t y = GetHeight() - 1; y >= 0; --y) {
        if (y >= source.GetHeight()) {
            status = 1;
            continue;
        }
        source.ReadPixels({0, y}, width, samples.Data(), greyType, nullptr);
        status = InsertChannelRow(samples.Data(), type, channel, {0, y}, width, scratch, 1.0f);
    }
    return status;
}

// Builds a square picture holding each combination of level² steps of red, green and blue once.
// The level⁶ colours fill the level³ by level³ pixels exactly: level 2 gives 4 steps and 64
// colours in 8 by 8 pixels.
GSStatus MakeIdentityClutPicture(std::int32_t level, std::int32_t depth, PIC& result)
{
    // Levels beyond 16 would make pictures of billions of pixels; below 2 there are no steps.
    if (level < 2 || level > 16)
        return 1;
    const std::int32_t side = level * level * level;
    if (GSStatus status = result.Create(depth | kPicTypeRGB, {side, side}, 0, 0); status != 0)
        return status;
    const std::int32_t steps = level * level;
    // Dividing by steps - 1 makes the last step exactly full intensity; with level 2 the steps are
    // 0, 1/3, 2/3 and 1.
    const double e = 1.0 / (steps - 1);
    const std::int32_t bytes = BytesPerChannelOfType(result.GetType());
    for (std::int32_t b = 0; b < steps; ++b) {
        for (std::int32_t g = 0; g < steps; ++g) {
            for (std::int32_t r = 0; r < steps; ++r) {
                // Red runs fastest, then green, then blue, and the index wraps at the picture's
                // side. For level 2, r = 1, g = 2, b = 3 gives (3 * 4 + 2) * 4 + 1 = 57, which is
                // row 7, column 1.
                const std::int64_t i = (static_cast<std::int64_t>(b) * steps + g) * steps + r;
                std::uint8_t* row = result.GetWritableRow(static_cast<std::int32_t>(i / side));
                if (!row)
                    return 1;
                const std::int64_t x = i % side;
                const double values[3] = {r * e, g * e, b * e};
                for (int c = 0; c < 3; ++c) {
                    const std::int64_t at = (x * 3 + c) * bytes;
                    if (bytes == 1) {
                        // Scaling by 256 turns 1/3 into 85, but 1.0 into 256, which does not fit a
                        // byte; the clamp brings it to 255. The 16-bit branch does the same with
                        // 65536 and 65535.
                        row[at] =
                            static_cast<std::uint8_t>(std::min(std::max(values[c] * 256.0, 0.0), 255.0));
                    } else if (bytes == 2) {
                        const auto v =
                            static_cast<std::uint16_t>(std::min(std::max(values[c] * 65536.0, 0.0), 65535.0));
                        std::memcpy(row + at, &v, 2);
                    } else {
                        const auto v = static_cast<float>(values[c]);
                        std::memcpy(row + at, &v, 4);
                    }
                }
            }
        }
    }
    return 0;
}
