// GSPicture: profile choice, queries, reading rows with their mask samples, filling and copying.

#include "colour/conversion/SampleDepthConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/value/GSColor.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSPicture.h"

#include <algorithm>
#include <cstring>

namespace {

// The full opacity of a sample depth written into every free sample slot.
void FillFreeSamples(std::int32_t depthFlags, std::uint8_t* buffer, std::int32_t first, std::int32_t step,
                     std::int32_t n)
{
    // The 16-bit flag is tested before the float flag, so it wins if both are set. The indexes
    // count samples, not bytes: with first 3 and step 4, samples 3, 7, 11 and so on are written
    // and the three colour samples before each are left alone.
    if (depthFlags & kPicDepth16) {
        auto* s = reinterpret_cast<std::uint16_t*>(buffer);
        // The index is widened to 64 bits before multiplying, so a long row with a wide step
        // cannot overflow it.
        for (std::int32_t i = 0; i < n; ++i)
            s[first + static_cast<std::int64_t>(i) * step] = 65535;
    } else if (depthFlags & kPicDepthFloat) {
        auto* s = reinterpret_cast<float*>(buffer);
        for (std::int32_t i = 0; i < n; ++i)
            s[first + static_cast<std::int64_t>(i) * step] = 1.0f;
    } else {
        for (std::int32_t i = 0; i < n; ++i)
            buffer[first + static_cast<std::int64_t>(i) * step] = 255;
    }
}

// The depth flags of a type's samples (16-bit before float, as everywhere; the 64-bit screen layout
// holds 16-bit samples, the other screen layouts bytes; 64-bit float samples count as bytes here).
std::int32_t SampleDepthFlags(std::int32_t type)
{
    switch (FormatOfType(type).depth) {
    case SampleDepth::k16:
        return kPicDepth16;
    case SampleDepth::kFloat:
        return kPicDepthFloat;
    default:
        return 0;
    }
}

// The model of the colour type a standard profile is chosen for.
std::int32_t DisplayModelOf(std::int32_t type)
{
    return ColorModelOfType(PlainRGBType(type));
}

} // namespace

// ==== profile ==============================================================================================

GSICCProfile* GSPicture::GetProfileOrStandard(GSICCProfile** out) const
{
    // The picture's own profile is tried first and replaced by the standard one if it is missing
    // or cannot serve as a destination. Without a colour picture there is no type to choose a
    // standard by, so *out keeps whatever the picture had, null included.
    AssignRetained(*out, m_profile);
    if ((!*out || !(*out)->CanBeDestination()) && m_color)
        GSICCProfile::GetStandardProfile(DisplayModelOf(m_color->GetType()), *out, -1);
    return *out;
}

GSICCProfile* GSPicture::GetProfileOrStandardUnchecked(GSICCProfile** out) const
{
    // Differs from GetProfileOrStandard in one test: an own profile is kept even when
    // CanBeDestination would refuse it, and the standard one steps in just for a null profile.
    AssignRetained(*out, m_profile);
    if (!*out && m_color)
        GSICCProfile::GetStandardProfile(DisplayModelOf(m_color->GetType()), *out, -1);
    return *out;
}

// ==== queries ==============================================================================================

std::int32_t GSPicture::GetChannelCount(bool withMask) const
{
    // A picture with a mask but no colour picture counts 1 with withMask and 0 without it.
    std::int32_t channels = m_color ? ChannelCountOfType(m_color->GetType()) : 0;
    return channels + (withMask && m_mask ? 1 : 0);
}

GSPixelPoint GSPicture::ClipRect(GSPixelRect& rect) const
{
    // The colour picture decides the bounds when there is one; the mask is asked just in its
    // absence. With neither, rect stays as it was.
    if (m_color)
        return ClipRectToPicture(*m_color, rect);
    if (m_mask)
        return ClipRectToPicture(*m_mask, rect);
    return {0, 0};
}

// Reads colour samples in their stored depth, and for a mask mode other than 0 puts one mask
// sample after each pixel. The buffer then needs count * (channels + 1) samples. Nothing is
// written without a colour picture or for a count of 0 or less.
void GSPicture::ReadRowWithMask(const GSPixelPoint& position, std::int32_t count, void* buffer,
                                std::int16_t maskMode) const
{
    if (!m_color || count <= 0)
        return;
    // Mode 2 wants the extra sample just when a mask exists. Other non-zero modes keep the slot
    // even without a mask, and it is then filled as opaque.
    if (maskMode == 2 && !m_mask)
        maskMode = 0;
    if (maskMode == 0) {
        m_color->ReadPixelsRaw(position, count, buffer, 0);
        return;
    }
    const std::int32_t type = m_color->GetType();
    // A bitmap is handled as one channel of byte samples, so its row has two bytes per pixel here:
    // the level and the mask.
    const std::int32_t channels = type == kPicTypeBitmap ? 1 : ChannelCountOfType(type);
    const std::int32_t depth = type == kPicTypeBitmap ? 0 : SampleDepthFlags(type);
    auto* out = static_cast<std::uint8_t*>(buffer);
    m_color->ReadPixelsRaw(position, count, out, 1);
    // The size comes from the bare depth flags rather than from the type, so that it agrees with
    // the depth found by SampleDepthFlags, for instance 16-bit samples for the 64-bit screen
    // layout.
    const std::int32_t bytes = BytesPerChannelOfType(depth);
    if (m_mask && m_mask->HasStore()) {
        const std::uint8_t* mask = m_mask->GetPixelAddress(position);
        const std::int32_t maskType = m_mask->GetType();
        const std::int32_t maskDepth = SampleDepthFlags(maskType);
        // The first free slot lies just behind the first pixel's colour samples: 3 channels of 2
        // bytes put it at byte 6.
        std::uint8_t* first = out + static_cast<std::int64_t>(channels) * bytes;
        // With equal depths the mask row can be copied straight from its store: one sample forward
        // in the mask, channels + 1 samples forward in the row.
        if (mask && maskDepth == depth) {
            CopyChannelStrided(depth, count, mask, 1, first, channels + 1);
            return;
        }
        if (mask && maskType == (kPicTypeGrey | maskDepth)) {
            // A mask of another depth than the colour samples (a byte mask under the 16-bit samples
            // of the 64-bit screen layout): its samples are brought to the colour's depth.
            alignas(8) std::uint8_t samples[1024 * 4];
            // The buffer has room for 1024 samples of up to 4 bytes, so a longer row goes through
            // in pieces: a count of 2500 is done as 1024, 1024 and 452.
            const std::int32_t chunk = 1024;
            const std::int64_t pixel = static_cast<std::int64_t>(channels + 1) * bytes;
            const std::int32_t maskBytes = BytesPerChannelOfType(maskType);
            for (std::int32_t done = 0; done < count; done += chunk) {
                const std::int32_t n = std::min(chunk, count - done);
                ConvertRowDepth(maskType, mask + static_cast<std::int64_t>(done) * maskBytes,
                                kPicTypeGrey | depth, samples, n);
                // The target moves on by whole pixels including the mask slot. With 3 channels of
                // 2 bytes a pixel takes 8 bytes, so the second piece starts 8192 bytes after the
                // first.
                CopyChannelStrided(depth, n, samples, 1, first + done * pixel, channels + 1);
            }
            return;
        }
    }
    // Reached when there is no mask, its store or row address is missing, or its type fits neither
    // branch above. The slots must still be written, as the raw read left them free.
    FillFreeSamples(depth, out, channels, channels + 1, count);
}

// Reads the row converted to the requested type, then makes room for the mask samples in the same
// buffer. With a mask mode in effect the buffer must hold count * (channels + 1) samples, although
// the first read fills less.
void GSPicture::ReadRowConverted(const GSPixelPoint& position, std::int32_t count, void* buffer,
                                 std::int32_t type, std::int16_t maskMode,
                                 const GSTransformHandle* transform) const
{
    if (!m_color || count <= 0)
        return;
    // The steps below work on whole samples with byte addresses, which single bits do not have, so
    // a bitmap request is answered with grey.
    if (type == kPicTypeBitmap)
        type = kPicTypeGrey;
    if (maskMode == 2 && !m_mask)
        maskMode = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    m_color->ReadPixels(position, count, out, type, transform);
    if (maskMode == 0)
        return;
    const std::int32_t channels = ChannelCountOfType(type);
    const std::int32_t depth = SampleDepthFlags(type);
    const std::int32_t bytes = BytesPerChannelOfType(type);
    const std::int64_t pixel = static_cast<std::int64_t>(channels) * bytes;
    // The loop must run backwards. For three pixels of 3 bytes, pixel 2 moves from byte 6 to 8,
    // then pixel 1 from 3 to 4; going forwards, pixel 1 would overwrite byte 6 before pixel 2 had
    // moved. Source and target can overlap, hence memmove. Pixel 0 is already in place.
    const std::int64_t spread = pixel + bytes;
    // Spread apart in place, last pixel first, leaving one free sample after each pixel.
    for (std::int32_t i = count - 1; i > 0; --i)
        std::memmove(out + i * spread, out + i * pixel, static_cast<std::size_t>(pixel));
    if (!m_mask || !m_mask->HasStore()) {
        FillFreeSamples(depth, out, channels, channels + 1, count);
        return;
    }
    const std::int32_t maskType = kPicTypeGrey | depth;
    // Each choice fills the 512-byte buffer exactly: 128 floats of 4 bytes, 256 samples of 2 bytes
    // or 512 single bytes.
    const std::int32_t chunk = depth == kPicDepthFloat ? 128 : depth == kPicDepth16 ? 256 : 512;
    alignas(16) std::uint8_t samples[512];
    for (std::int32_t done = 0; done < count; done += chunk) {
        std::int32_t n = count - done < chunk ? count - done : chunk;
        // ReadPixels brings the mask to grey samples of the requested depth, so unlike
        // ReadRowWithMask no case for differing depths is needed. The colour transform is not
        // applied to the mask.
        m_mask->ReadPixels({position.x + done, position.y}, n, samples, maskType, nullptr);
        CopyChannelStrided(maskType, n, samples, 1, out + done * spread + pixel, channels + 1);
    }
}

// Packs one pixel into six bytes: the type in byte 0, the components from byte 1 and the mask
// level behind them, which is byte 4 for three channels. The caller must provide all six bytes;
// without a colour picture they are all zero.
void GSPicture::GetPixelBytes(const GSPixelPoint& position, std::uint8_t* packed) const
{
    std::memset(packed, 0, 6);
    if (!m_color)
        return;
    m_color->GetPixelBytes(position, packed);
    std::int32_t channels = ChannelCountOfType(packed[0]);
    // Five channels already fill bytes 1 to 5, so the mask level is left out then.
    if (channels < 5)
        packed[1 + channels] = static_cast<std::uint8_t>(GetMaskLevel(position));
}

std::int32_t GSPicture::GetMaskLevel(const GSPixelPoint& position) const
{
    // A missing mask counts as full opacity.
    if (!m_mask || !m_mask->HasStore())
        return 255;
    GSColor level;
    m_mask->GetPixelColor(position, level);
    return level.GetComponentByte(0);
}

GSColor GSPicture::GetPixelColor(const GSPixelPoint& position) const
{
    GSColor colour;
    if (m_color)
        m_color->GetPixelColor(position, colour);
    // The mask's first component becomes the alpha; without a mask the alpha stays as the colour
    // picture's read left it.
    if (m_mask && m_mask->HasStore()) {
        GSColor level;
        m_mask->GetPixelColor(position, level);
        colour.SetAlpha(level.GetComponent(0));
    }
    return colour;
}

// Averages the part of the rectangle inside the colour picture, row by row, with the mask's
// average as alpha. Black is returned if there are no colour pixels or nothing of the rectangle is
// left after clipping.
GSColor GSPicture::GetAverageColor(const GSPixelRect& rect) const
{
    GSColor black = GSColor::Black;
    if (!m_color || !m_color->HasStore())
        return black;
    GSPixelRect r = rect;
    // The width shrinks by the part cut off on the left: x -3 with width 10 becomes x 0 with width
    // 7. The right and bottom edges are cut afterwards, from the corrected origin.
    if (r.x < 0) {
        r.width += r.x;
        r.x = 0;
    }
    if (r.y < 0) {
        r.height += r.y;
        r.y = 0;
    }
    if (r.x + r.width > m_color->GetWidth())
        r.width = m_color->GetWidth() - r.x;
    if (r.y + r.height > m_color->GetHeight())
        r.height = m_color->GetHeight() - r.y;
    if (r.width <= 0 || r.height <= 0)
        return black;
    // The mask takes part just when it covers the whole clipped rectangle; a smaller one is
    // ignored and the alpha becomes 1.
    const bool withMask = m_mask && m_mask->HasStore() && m_mask->GetWidth() >= r.x + r.width &&
                          m_mask->GetHeight() >= r.y + r.height;
    double sums[5] = {0, 0, 0, 0, 0};
    double maskSum = 0;
    GSColor row;
    std::int32_t mode = ColorModelOfType(m_color->GetType());
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        // All rows have the same width, so the mean of the row means is the mean of the whole
        // rectangle: rows averaging 0.2 and 0.6 give 0.4.
        m_color->GetAverageColor({r.x, y}, r.width, row);
        mode = row.GetMode();
        for (int i = 0; i < 5; ++i)
            sums[i] += row.GetComponent(i);
        if (withMask) {
            GSColor level;
            m_mask->GetAverageColor({r.x, y}, r.width, level);
            maskSum += level.GetComponent(0);
        }
    }
    GSColor result;
    float components[5];
    for (int i = 0; i < 5; ++i)
        components[i] = static_cast<float>(sums[i] / r.height);
    result.SetValues(mode, components[0], components[1], components[2], components[3], components[4]);
    result.SetAlpha(withMask ? static_cast<float>(maskSum / r.height) : 1.0f);
    return result;
}

GSColor GSPicture::GetAverageColorAround(const GSPixelPoint& centre, const GSPixelPoint& size) const
{
    // Halving rounds down, so an even size reaches one pixel further before the centre than after
    // it: centre 10 with size 4 covers 8 to 11, with size 5 it covers 8 to 12.
    return GetAverageColor({centre.x - (size.x >> 1), centre.y - (size.y >> 1), size.x, size.y});
}

GSStatus GSPicture::FillWithColor(const GSColor& colour, bool withMask)
{
    // Pattern colours (whose mask fills the mask too) come with the pattern fills; every colour
    // fills the colour picture here, and the mask takes its alpha.
    if (!m_color)
        return 1;
    GSStatus result = m_color->FillWithColor(colour);
    // The mask is filled even if the colour fill failed; a failure of either makes the result
    // non-zero.
    if (withMask && m_mask && m_mask->HasStore()) {
        std::uint8_t level = colour.GetAlphaByte();
        GSColor grey(GSColor::kGrey, level, 255, 0, 0, 0);
        if (m_mask->FillWithColor(grey) != 0)
            result = 1;
    }
    return result;
}

GSStatus GSPicture::CopyRectTo(const GSPixelRect& rect, GSPicture& target, const GSPixelPoint& point,
                               std::int32_t options, bool withMask) const
{
    if (!m_color || !target.m_color)
        return 1;
    // The destination takes the source's width and height, so pixels are copied without scaling.
    GSPixelRect destination{point.x, point.y, rect.width, rect.height};
    GSStatus result = ConvertPICRect(*m_color, &rect, *target.m_color, &destination, options, nullptr);
    // The mask is copied just when both pictures have one. Otherwise the target's mask stays as it
    // was, and the result speaks for the colour alone.
    if (withMask && m_mask && target.m_mask) {
        if (ConvertPICRect(*m_mask, &rect, *target.m_mask, &destination, options, nullptr) != 0)
            result = 1;
    }
    return result;
}

GSStatus GSPicture::PaintRectTo(const GSPixelRect& rect, GSPicture& target, const GSPixelRect& targetRect,
                                std::int32_t options, bool withMask) const
{
    if (!m_color || !target.m_color)
        return 1;
    // Without a mask this is a plain copy: just the corner of targetRect counts and its width and
    // height are ignored. The masked path below hands on the whole targetRect.
    if (!withMask || !m_mask) {
        GSPixelRect destination{targetRect.x, targetRect.y, rect.width, rect.height};
        return ConvertPICRect(*m_color, &rect, *target.m_color, &destination, options, nullptr);
    }
    // Through the mask at full opacity, drawn by the drawing engine (1 without it).
    return PaintPICRect(*m_color, rect, m_mask, *target.m_color, targetRect, 1, 1.0f);
}
