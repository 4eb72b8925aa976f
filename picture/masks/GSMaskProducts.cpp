// Mask products over pictures and the byte-order swap of 16-bit pictures.

#include "picture/masks/GSMaskProducts.h"

#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/value/GSColor.h"
#include "picture/core/GSMemPicData.h"
#include "picture/masks/GSMaskKernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Moves a rectangle that starts left of or above a picture of the given size inside it, shortens it
// by the same amount and moves its partner rectangle along; then cuts it at the right and bottom.
void ClipWithPartner(GSPixelRect& rect, const GSPixelPoint& size, GSPixelRect& partner)
{
    if (rect.x < 0) {
        std::int32_t d = -rect.x;
        rect.x = 0;
        rect.width -= d;
        partner.x += d;
        partner.width -= d;
    }
    if (rect.y < 0) {
        std::int32_t d = -rect.y;
        rect.y = 0;
        rect.height -= d;
        partner.y += d;
        partner.height -= d;
    }
    rect.width = std::min(rect.width, size.x - rect.x);
    rect.height = std::min(rect.height, size.y - rect.y);
}

// Grey models the multiplier rows can be turned into: grey, RGB, CMYK, HIS, HSV, Lab.
bool ConvertsToGrey(std::int32_t type)
{
    if (type < 0)
        return false;
    std::int32_t model = ColorModelOfType(type);
    return model == kPicTypeGrey || model == kPicTypeRGB || model == kPicTypeCMYK || model == kPicTypeHIS ||
           model == kPicTypeHSV || model == kPicTypeLab;
}

// Bitmap pixels from bit x of the row as grey bytes: a set bit 0, a clear bit 255.
void BitsToGrey(const std::uint8_t* row, std::int32_t x, std::int32_t n, std::uint8_t* out)
{
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t bit = x + i;
        out[i] = (row[bit >> 3] & (0x80 >> (bit & 7))) ? 0 : 255;
    }
}

// The pixels of a target row times one factor sample each, in the depth of the type: every channel
// of pixel i is scaled by factor[i] (for a grey target the plain sample product).
void MultiplyPixels(std::int32_t type, std::uint8_t* target, const void* factor, std::int32_t n)
{
    std::int32_t c = std::max(1, ChannelCountOfType(type));
    if (IsFloatType(type))
        MultiplyRowByMaskFloat(n, c, static_cast<const float*>(factor), reinterpret_cast<float*>(target));
    else if (Is16BitType(type))
        MultiplyRowByMask16(n, c, static_cast<const std::uint16_t*>(factor),
                            reinterpret_cast<std::uint16_t*>(target));
    else
        MultiplyRowByMask8(n, c, static_cast<const std::uint8_t*>(factor), target);
}

// target[i] = target[i] x factor[i] in the depth of the type, count samples.
void MultiplySamples(std::int32_t type, std::uint8_t* target, const void* factor, std::int64_t count)
{
    if (IsFloatType(type))
        MultiplyStridedFloat(reinterpret_cast<const float*>(target), static_cast<const float*>(factor),
                             reinterpret_cast<float*>(target), count, 1, 1, 1);
    else if (Is16BitType(type))
        MultiplyStrided16(reinterpret_cast<const std::uint16_t*>(target),
                          static_cast<const std::uint16_t*>(factor), reinterpret_cast<std::uint16_t*>(target),
                          count, 1, 1, 1);
    else
        MultiplyStrided8(target, static_cast<const std::uint8_t*>(factor), target, count, 1, 1, 1);
}

// Sample products exist for 8-bit, 16-bit and float samples.
bool HasSampleProduct(std::int32_t type)
{
    return !IsDoubleType(type);
}

} // namespace

GSStatus MultiplyByPicture(const PIC& multiplier, const GSPixelRect* multiplierRect, PIC& target,
                           const GSPixelRect* targetRect)
{
    if (multiplier.IsEmpty() || target.IsEmpty())
        return 1;
    std::int32_t mType = multiplier.GetType();
    std::int32_t tType = target.GetType();
    // Both pictures' samples are multiplied in the target's depth: a multiplier of another depth
    // would be read past its rows. A bitmap target has no samples to scale.
    bool mBitmap = mType == kPicTypeBitmap;
    if (tType == kPicTypeBitmap || !HasSampleProduct(tType))
        return 1;
    if (mBitmap ? BitDepthFlagsOfType(tType) != 0 : BitDepthFlagsOfType(mType) != BitDepthFlagsOfType(tType))
        return 1;
    bool mGrey = mType >= 0 && ColorModelOfType(mType) == kPicTypeGrey;
    if (!mGrey && !mBitmap && !ConvertsToGrey(mType))
        return 1;

    GSPixelRect m = multiplierRect ? *multiplierRect : multiplier.GetBounds();
    GSPixelRect t = targetRect ? *targetRect : target.GetBounds();
    ClipWithPartner(m, multiplier.GetSize(), t);
    ClipWithPartner(t, target.GetSize(), m);
    // The product covers what lies inside both rectangles.
    std::int32_t width = std::min(m.width, t.width);
    std::int32_t height = std::min(m.height, t.height);
    if (width <= 0 || height <= 0)
        return 0;

    PICReader mRows(&multiplier);
    if (!mRows.HasStore())
        return 1;
    PIC multiplierHold(multiplier);
    std::int32_t bytesPerSample = BytesPerChannelOfType(tType);
    std::unique_ptr<std::uint8_t[]> scratch;
    if (!mGrey) {
        scratch.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytesPerSample) *
                                                      std::max(1, ChannelCountOfType(tType)) * width]);
        if (!scratch)
            return 1;
    }
    PICWriter tRows(&target);
    if (!tRows.HasStore())
        return 1;
    std::int32_t mBytesPerPixel = StoredBytesPerPixelOfType(mType);
    std::int32_t tBytesPerPixel = StoredBytesPerPixelOfType(tType);
    for (std::int32_t i = 0; i < height; ++i) {
        const std::uint8_t* mRow = mRows.GetRow(m.y + i);
        std::uint8_t* tRow = tRows.GetRow(t.y + i) + static_cast<std::int64_t>(t.x) * tBytesPerPixel;
        const void* factor;
        if (mBitmap) {
            BitsToGrey(mRow, m.x, width, scratch.get());
            factor = scratch.get();
        } else if (!mGrey) {
            ConvertRowToGrey(mType, mRow + static_cast<std::int64_t>(m.x) * mBytesPerPixel, scratch.get(),
                             width);
            factor = scratch.get();
        } else {
            factor = mRow + static_cast<std::int64_t>(m.x) * mBytesPerPixel;
        }
        MultiplyPixels(tType, tRow, factor, width);
    }
    return 0;
}

void MultiplyByColorPixels(const GSColor& colour, const GSPixelPoint* origin, PIC& target,
                           const GSPixelRect* rect)
{
    if (target.IsEmpty())
        return;
    std::int32_t type = target.GetType();
    if (type == kPicTypeBitmap || !HasSampleProduct(type))
        return;
    GSPixelRect r = rect ? *rect : target.GetBounds();
    GSPixelRect o{0, 0, 0, 0};
    if (origin) {
        o.x = origin->x;
        o.y = origin->y;
    } else {
        o.x = r.x;
        o.y = r.y;
    }
    ClipWithPartner(r, target.GetSize(), o);
    if (r.width <= 0 || r.height <= 0)
        return;
    std::int32_t bytesPerPixel = StoredBytesPerPixelOfType(type);
    std::int64_t samples = static_cast<std::int64_t>(r.width) * ChannelCountOfType(type);
    std::unique_ptr<std::uint8_t[]> scratch(
        new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytesPerPixel) * r.width]);
    if (!scratch)
        return;
    PICWriter rows(&target);
    if (!rows.HasStore())
        return;
    for (std::int32_t i = 0; i < r.height; ++i) {
        std::int32_t position[2] = {o.x, o.y + i};
        colour.FillPixels(type, nullptr, false, scratch.get(), r.width, position);
        std::uint8_t* row = rows.GetRow(r.y + i) + static_cast<std::int64_t>(r.x) * bytesPerPixel;
        MultiplySamples(type, row, scratch.get(), samples);
    }
}

void PIC::SwapByteOrder16(std::int32_t fromOrder, std::int32_t toOrder)
{
    if (fromOrder == toOrder || !Is16BitType(m_type) || IsEmpty())
        return;
    PICWriter rows(this);
    if (!rows.HasStore())
        return;
    std::int64_t samples = static_cast<std::int64_t>(m_size.x) * ChannelCountOfType(m_type);
    for (std::int32_t y = m_size.y - 1; y >= 0; --y) {
        auto* p = reinterpret_cast<std::uint16_t*>(rows.GetRow(y));
        for (std::int64_t i = 0; i < samples; ++i)
            p[i] = static_cast<std::uint16_t>((p[i] >> 8) | (p[i] << 8));
    }
}
