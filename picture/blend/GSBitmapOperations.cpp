// The raster operations of 1-bit pictures and the masked row copies of picture storage.
//
// A destination bit is decided from the weighted whiteness of the pixel: with the source weight f
// and the destination weight g = (1 - f) x destination alpha, ((destination white ? 1 : 0) g +
// (source whiteness) f) / (g + f), where the source whiteness is 1 or 0 for a source bit and the
// unit value for a grey source byte. The composed alpha (g + f) is stored rounded as every composed
// 8-bit alpha is, and only when alpha writing is asked for.

#define QM_KERNEL_SET reference
#include "picture/blend/BlendFormulas_p.h"

#include "picture/blend/BlendKernels_p.h"

#include "foundation/services/GSMathTables.h"

#include <cstring>

using namespace gs::kernels::reference;

namespace {

inline bool IsBitSet(const std::uint8_t* row, std::int32_t offset, std::int32_t i)
{
    const std::int32_t p = offset + i;
    return (row[p >> 3] & (0x80 >> (p & 7))) != 0;
}

inline void SetBit(std::uint8_t* row, std::int32_t offset, std::int32_t i, bool black)
{
    const std::int32_t p = offset + i;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (p & 7));
    if (black)
        row[p >> 3] = static_cast<std::uint8_t>(row[p >> 3] | bit);
    else
        row[p >> 3] = static_cast<std::uint8_t>(row[p >> 3] & ~bit);
}

// The source of a bit operation: bits from an offset, or grey bytes with a step (a byte of 128 or
// more is white).
struct BitSource
{
    const std::uint8_t* row;
    std::int32_t offset;
    bool White(std::int32_t i) const { return !IsBitSet(row, offset, i); }
    float Whiteness(std::int32_t i) const { return White(i) ? 1.0f : 0.0f; }
};

struct GreySource
{
    const std::uint8_t* row;
    std::int32_t step;
    std::uint8_t Level(std::int32_t i) const { return row[static_cast<std::int64_t>(i) * step]; }
    bool White(std::int32_t i) const { return Level(i) >= 128; }
    float Whiteness(std::int32_t i) const { return ByteToUnitTable[Level(i)]; }
};

// One bit operation's rows.
struct BitRows
{
    const std::uint8_t* srcAlpha;
    std::int32_t srcAlphaStep;
    std::uint8_t* dst;
    std::int32_t dstOffset;
    std::uint8_t* dstAlpha; // step 1
    bool writeAlpha;
    std::int32_t count;
    std::int32_t o; // opacity byte 0..255

    std::int32_t SourceAlpha(std::int32_t i) const
    {
        return srcAlpha ? srcAlpha[static_cast<std::int64_t>(i) * srcAlphaStep] : 255;
    }
    // Where o x a exceeds 32767, or, without a source alpha row, o is at least 128.
    bool Strong(std::int32_t i) const { return srcAlpha ? o * SourceAlpha(i) > 32767 : o >= 128; }
};

// What a weighted decision does with the bit: the darkening modes only set bits, the lightening
// ones only clear them, the inverting ones invert, the others replace.
enum class BitRule { Replace, Darken, Lighten, Invert };

// The weighted decision with a destination alpha row: f = o / 255 x source alpha (the source alpha
// alone when full is set), g = (1 - f) x destination alpha.
template <class Source> void Weighted(const Source& source, const BitRows& r, BitRule rule, bool full)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float as = ByteToUnitTable[r.SourceAlpha(i)];
        const float f = full ? as : static_cast<float>(r.o) / 255.0f * as;
        const float g = (1.0f - f) * ByteToUnitTable[r.dstAlpha[i]];
        const float t = g + f;
        if (r.writeAlpha)
            r.dstAlpha[i] = static_cast<std::uint8_t>(Depth8::Store(t));
        if (t == 0.0f)
            continue;
        const bool destinationWhite = !IsBitSet(r.dst, r.dstOffset, i);
        const bool white = ((destinationWhite ? g : 0.0f) + source.Whiteness(i) * f) / t >= 0.5f;
        switch (rule) {
        case BitRule::Replace:
            SetBit(r.dst, r.dstOffset, i, !white);
            break;
        case BitRule::Darken:
            if (!white)
                SetBit(r.dst, r.dstOffset, i, true);
            break;
        case BitRule::Lighten:
            if (white)
                SetBit(r.dst, r.dstOffset, i, false);
            break;
        case BitRule::Invert:
            if (white)
                SetBit(r.dst, r.dstOffset, i, !IsBitSet(r.dst, r.dstOffset, i));
            break;
        }
    }
}

// The plain copy at full opacity: with a source alpha row only where it is at least 128 (the
// destination alpha becoming lerp(ad, a, a)), else every bit (the destination alpha becoming 255).
template <class Source> void PlainCopy(const Source& source, const BitRows& r)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        const std::int32_t a = r.SourceAlpha(i);
        if (a >= 128)
            SetBit(r.dst, r.dstOffset, i, !source.White(i));
        if (r.dstAlpha && r.writeAlpha)
            r.dstAlpha[i] = static_cast<std::uint8_t>(r.srcAlpha ? Lerp8(r.dstAlpha[i], a, a) : 255);
    }
}

// The copy at another opacity: bits taken where o x a exceeds 32767; the destination alpha moved
// toward the source alpha by o / 255 x source alpha (toward 255 by o / 255 without one).
template <class Source> void CopyWithOpacity(const Source& source, const BitRows& r)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        if (r.Strong(i))
            SetBit(r.dst, r.dstOffset, i, !source.White(i));
        if (!r.dstAlpha || !r.writeAlpha)
            continue;
        const std::int32_t ad = r.dstAlpha[i];
        std::int32_t v;
        if (r.srcAlpha) {
            const std::int32_t a = r.SourceAlpha(i);
            v = ad + static_cast<std::int32_t>(static_cast<float>(r.o) / 255.0f * ByteToUnitTable[a] *
                                               static_cast<float>(a - ad));
        } else {
            v = ad + (255 - ad) * r.o / 255;
        }
        r.dstAlpha[i] = static_cast<std::uint8_t>(ClampInt(v, 255));
    }
}

template <class Source> void Copy(const Source& source, const BitRows& r)
{
    if (r.o == 255)
        PlainCopy(source, r);
    else
        CopyWithOpacity(source, r);
}

// Without a destination alpha row: the darkening, lightening and inverting groups act where the
// source bit is black (darken) or white (lighten, invert), and, with a source alpha row, where o x a
// exceeds 32767.
void Unweighted(const BitSource& source, const BitRows& r, BitRule rule)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        if (r.srcAlpha && !r.Strong(i))
            continue;
        const bool white = source.White(i);
        if (rule == BitRule::Darken && !white)
            SetBit(r.dst, r.dstOffset, i, true);
        else if (rule == BitRule::Lighten && white)
            SetBit(r.dst, r.dstOffset, i, false);
        else if (rule == BitRule::Invert && white)
            SetBit(r.dst, r.dstOffset, i, !IsBitSet(r.dst, r.dstOffset, i));
    }
}

std::int32_t OpacityByteOf(float opacity)
{
    if (opacity != opacity)
        opacity = 1.0f;
    return ClampInt(OpacityByte(opacity > 2.0f ? 2.0f : opacity < -1.0f ? -1.0f : opacity), 255);
}

} // namespace

void GSRasterOperationBits(const std::uint8_t* src, const std::uint8_t* srcAlpha, std::int32_t srcBitOffset,
                           std::uint8_t* dst, std::uint8_t* dstAlpha, std::int32_t dstBitOffset,
                           std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode)
{
    if (count <= 0)
        return;
    if (!src) {
        GSRasterOperation8(0, nullptr, srcAlpha, 0, 1, nullptr, dstAlpha, 0, 1, writeAlpha, count, opacity,
                           mode);
        return;
    }
    if (mode & ROPFlagIgnoreMask)
        dstAlpha = nullptr;
    const BitRows r{srcAlpha, 1, dst, dstBitOffset, dstAlpha, writeAlpha != 0, count, OpacityByteOf(opacity)};
    // One threshold for the opacity: below the byte 128 nothing is taken without a destination alpha.
    if (!dstAlpha && r.o < 128)
        return;
    const BitSource source{src, srcBitOffset};
    // Bitmaps are never subtractive: the mirror flag stays part of the number.
    const std::uint32_t number =
        mode & ~(ROPFlagIgnoreMask | ROPFlagLab | ROPFlagBGR | ROPFlagKeepZero | ROPChannelSelect);
    BitRule rule = BitRule::Replace;
    switch (number) {
    case 0:
        Copy(source, r);
        return;
    case 2:
    case 9:
    case 10:
    case 22:
    case 23:
    case 28:
        rule = BitRule::Darken;
        break;
    case 4:
    case 11:
    case 19:
    case 27:
        rule = BitRule::Lighten;
        break;
    case 12:
    case 13:
        rule = BitRule::Invert;
        break;
    case 5:
    case 6:
    case 8:
    case 20:
    case 257:
    case 260:
    case 261:
        return;
    default:
        break;
    }
    if (rule != BitRule::Replace) {
        if (dstAlpha)
            Weighted(source, r, rule, false);
        else
            Unweighted(source, r, rule);
        return;
    }
    if (dstAlpha && (r.o != 255 || srcAlpha))
        Weighted(source, r, rule, r.o == 255);
    else
        PlainCopy(source, r);
}

void GSRasterOperationGreyToBits(const std::uint8_t* grey, const std::uint8_t* srcAlpha, std::int32_t srcStep,
                                 std::int32_t srcAlphaStep, std::uint8_t* dst, std::uint8_t* dstAlpha,
                                 std::int32_t dstBitOffset, std::int16_t writeAlpha, std::int32_t count,
                                 std::int32_t opacity, std::uint32_t mode)
{
    if (count <= 0)
        return;
    const std::int32_t o = ClampInt(opacity, 255);
    if (!grey) {
        GSRasterOperation8(0, nullptr, srcAlpha, 0, srcAlphaStep, nullptr, dstAlpha, 0, 1, writeAlpha, count,
                           static_cast<float>(o) / 255.0f, mode);
        return;
    }
    if (mode & ROPFlagIgnoreMask)
        dstAlpha = nullptr;
    const BitRows r{srcAlpha, srcAlphaStep, dst, dstBitOffset, dstAlpha, writeAlpha != 0, count, o};
    const GreySource source{grey, srcStep};
    // The mode number decides, not the flags beside it: 0 is copy, every other number normal.
    if (ROPModeNumber(mode & ~ROPFlagMirror) == 0 || !dstAlpha || (o == 255 && !srcAlpha)) {
        Copy(source, r);
        return;
    }
    Weighted(source, r, BitRule::Replace, o == 255);
}

// ---- masked row copies ---------------------------------------------------------------------------------

namespace {

// The 8-bit copy kernel with the mask as source alpha: d = lerp(d, s, m), or lerp(d, s, w) with
// w = floor(o m / 255 + 0.49) and lerp(d, s, o) without a mask.
void MaskedCopy(std::int32_t channels, const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                std::int32_t count, std::int32_t opacity)
{
    if (count <= 0)
        return;
    BlendRow<std::uint8_t> row;
    row.channels = channels;
    row.src = src;
    row.srcAlpha = mask;
    row.srcStep = channels;
    row.srcAlphaStep = 1;
    row.dst = dst;
    row.dstStep = channels;
    row.count = count;
    row.opacity = opacity >= 255 ? 1.0f : static_cast<float>(ClampInt(opacity, 255)) / 255.0f;
    GetBlendKernels().copy8(row);
}

} // namespace

void GSMaskedCopyRow1(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count)
{
    MaskedCopy(1, src, dst, mask, count, 255);
}

void GSMaskedCopyRow1Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity)
{
    MaskedCopy(1, src, dst, mask, count, opacity);
}

void GSMaskedCopyRow3(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count)
{
    MaskedCopy(3, src, dst, mask, count, 255);
}

void GSMaskedCopyRow3Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity)
{
    MaskedCopy(3, src, dst, mask, count, opacity);
}

void GSMaskedCopyRow4(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count)
{
    MaskedCopy(4, src, dst, mask, count, 255);
}

void GSMaskedCopyRow4Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity)
{
    MaskedCopy(4, src, dst, mask, count, opacity);
}

void GSMaskedCopyBits(const std::uint8_t* grey, std::uint8_t* dst, std::int32_t dstBitOffset,
                      const std::uint8_t* mask, std::int32_t count)
{
    GSRasterOperationGreyToBits(grey, mask, 1, 1, dst, nullptr, dstBitOffset, 0, count, 255, 0);
}

void GSMaskedCopyBitsOpacity(const std::uint8_t* grey, std::uint8_t* dst, std::int32_t dstBitOffset,
                             const std::uint8_t* mask, std::int32_t count, std::int32_t opacity)
{
    GSRasterOperationGreyToBits(grey, mask, 1, 1, dst, nullptr, dstBitOffset, 0, count, opacity, 0);
}
