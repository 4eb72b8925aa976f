// Picture flips, quarter turns and rotation by any angle.
//
// Right-angle parts of an angle are done exactly by flips and quarter turns; only the remainder
// below a quarter turn is resampled, by nearest neighbour or by the filtered rotation.

#include "picture/geometry/PICRotation.h"

#include "colour/value/GSColor.h"
#include "foundation/services/GSMathHelpers.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSProgressClock.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

// ==== row reversal ================================================================================

namespace {

template <class T> void ReverseRowOf(T* row, std::int32_t count, std::int32_t n)
{
    if (count < 2 || n < 1)
        return;
    T* a = row;
    T* b = row + static_cast<std::int64_t>(count - 1) * n;
    switch (n) {
    case 1:
        for (; a < b; ++a, --b)
            std::swap(*a, *b);
        break;
    case 3:
        for (; a < b; a += 3, b -= 3) {
            std::swap(a[0], b[0]);
            std::swap(a[1], b[1]);
            std::swap(a[2], b[2]);
        }
        break;
    case 4:
        for (; a < b; a += 4, b -= 4) {
            std::swap(a[0], b[0]);
            std::swap(a[1], b[1]);
            std::swap(a[2], b[2]);
            std::swap(a[3], b[3]);
        }
        break;
    default:
        for (; a < b; a += n, b -= n)
            for (std::int32_t i = 0; i < n; ++i)
                std::swap(a[i], b[i]);
        break;
    }
}

} // namespace

void ReverseRow8(std::uint8_t* row, std::int32_t count, std::int32_t n)
{
    ReverseRowOf(row, count, n);
}

void ReverseRow16(std::uint16_t* row, std::int32_t count, std::int32_t n)
{
    ReverseRowOf(row, count, n);
}

void ReverseRow32(std::uint32_t* row, std::int32_t count, std::int32_t n)
{
    ReverseRowOf(row, count, n);
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
// pi/2 - 1e-5 and pi - 1e-5.
constexpr double kNearHalfPi = 1.5707863267948965;
constexpr double kNearPi = 3.141582653589793;
constexpr double kNearZero = 1e-5;

// Pixels from which the remainder of large rotations is kept at 45 degrees or below.
constexpr std::int64_t kLargeWithMask = 25165824;    // 24 x 2^20
constexpr std::int64_t kLargeWithoutMask = 50331648; // 48 x 2^20

struct FreeDeleter
{
    void operator()(void* p) const noexcept { std::free(p); }
};
using ScratchRow = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Bit x of a bitmap row (most significant bit first).
inline bool GetBit(const std::uint8_t* row, std::int64_t x)
{
    return (row[x >> 3] & (0x80u >> (x & 7))) != 0;
}

inline void SetBit(std::uint8_t* row, std::int64_t x, bool on)
{
    std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
    if (on)
        row[x >> 3] |= bit;
    else
        row[x >> 3] &= static_cast<std::uint8_t>(~bit);
}

// Reverses the width pixels of a bitmap row through a scratch row of one byte a pixel; bits
// after the last pixel keep their value.
void ReverseBitmapRow(std::uint8_t* row, std::int32_t width, std::uint8_t* scratch)
{
    for (std::int32_t x = 0; x < width; ++x)
        scratch[x] = GetBit(row, width - 1 - x) ? 1 : 0;
    std::int32_t whole = width >> 3;
    for (std::int32_t i = 0; i < whole; ++i) {
        const std::uint8_t* s = scratch + i * 8;
        row[i] = static_cast<std::uint8_t>((s[0] << 7) | (s[1] << 6) | (s[2] << 5) | (s[3] << 4) |
                                           (s[4] << 3) | (s[5] << 2) | (s[6] << 1) | s[7]);
    }
    for (std::int32_t x = whole * 8; x < width; ++x)
        SetBit(row, x, scratch[x] != 0);
}

// Mirrors one row of a picture type left-right (the scratch row serves bitmaps).
void ReverseRowOfType(std::uint8_t* row, std::int32_t type, std::int32_t width, std::uint8_t* scratch)
{
    if (type == kPicTypeBitmap) {
        ReverseBitmapRow(row, width, scratch);
        return;
    }
    std::int32_t channels = ChannelCountOfType(type);
    if (type >= 0 && channels > 0) {
        if (Is16BitType(type)) {
            ReverseRow16(reinterpret_cast<std::uint16_t*>(row), width, channels);
            return;
        }
        if (IsFloatType(type)) {
            ReverseRow32(reinterpret_cast<std::uint32_t*>(row), width, channels);
            return;
        }
        if (IsDoubleType(type)) {
            // A 64-bit sample moves as its two 32-bit words, in order.
            ReverseRow32(reinterpret_cast<std::uint32_t*>(row), width, 2 * channels);
            return;
        }
    }
    // 8-bit samples, and screen layouts as whole pixels of bytes.
    ReverseRow8(row, width, std::max(StoredBytesPerPixelOfType(type), 1));
}

// The progress steps of the rotation entry; false once the user cancelled.
struct RotationProgress
{
    std::int32_t flags = 0;
    bool Step(std::int64_t amount) const { return flags == 0 || StepProgressClock(amount) != 0; }
};

// Nothing when the picture has no pixels; otherwise a mask that counts.
const PIC* UsableMask(const PIC* mask)
{
    return (mask && mask->HasStore()) ? mask : nullptr;
}

} // namespace

// ==== flips =======================================================================================

GSStatus PIC::Flip(std::int32_t axis)
{
    return Mirror(axis, 1);
}

GSStatus PIC::Mirror(std::int32_t axis, std::int16_t unshare)
{
    if (!HasStore())
        return 0;
    // A picture with a store whose pixels cannot be had (no memory for the copy or the decoding)
    // is not mirrored: 1.
    if (unshare ? !GetWritableBits() : !GetBits())
        return 1;
    std::uint8_t* const* rows = GetStore()->GetRowTable();
    if (!rows)
        return 1;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    const std::int64_t packed = GetPackedRowBytes();
    const std::int64_t scratchBytes = m_type == kPicTypeBitmap ? width : packed;
    ScratchRow scratch(static_cast<std::uint8_t*>(
        std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(scratchBytes, 1)))));
    if (!scratch)
        return 1;
    if (axis == 1) {
        for (std::int32_t i = 0; i < height / 2; ++i) {
            std::uint8_t* a = rows[i];
            std::uint8_t* b = rows[height - 1 - i];
            std::memcpy(scratch.get(), a, static_cast<std::size_t>(packed));
            std::memcpy(a, b, static_cast<std::size_t>(packed));
            std::memcpy(b, scratch.get(), static_cast<std::size_t>(packed));
        }
    } else {
        for (std::int32_t y = 0; y < height; ++y)
            ReverseRowOfType(rows[y], m_type, width, scratch.get());
    }
    return 0;
}

// ==== quarter turn ================================================================================

namespace {

// result row (W - 1 - x), pixel X = source row X, pixel x, for pixels of P bytes; in tiles so that
// both pictures are walked cache by cache.
template <std::size_t P>
void QuarterTurnPixels(std::uint8_t* const* sourceRows, std::uint8_t* const* resultRows, std::int32_t width,
                       std::int32_t height, std::size_t pixelBytes)
{
    constexpr std::int32_t kTile = 64;
    for (std::int32_t y0 = 0; y0 < height; y0 += kTile) {
        std::int32_t y1 = std::min(height, y0 + kTile);
        for (std::int32_t x0 = 0; x0 < width; x0 += kTile) {
            std::int32_t x1 = std::min(width, x0 + kTile);
            for (std::int32_t x = x0; x < x1; ++x) {
                std::uint8_t* out = resultRows[width - 1 - x];
                for (std::int32_t y = y0; y < y1; ++y) {
                    const std::uint8_t* in = sourceRows[y] + static_cast<std::size_t>(x) * pixelBytes;
                    if constexpr (P != 0)
                        std::memcpy(out + static_cast<std::size_t>(y) * P, in, P);
                    else
                        std::memcpy(out + static_cast<std::size_t>(y) * pixelBytes, in, pixelBytes);
                }
            }
        }
    }
}

} // namespace

PIC PIC::QuarterTurn() const
{
    PIC result;
    PICReader reader(this);
    if (!reader.HasStore())
        return result;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    if (result.Create(m_type, GSPixelPoint{height, width}, 0, 1) != 0)
        return PIC();
    PICWriter writer(&result);
    if (!writer.HasStore())
        return PIC();
    std::uint8_t* const* sourceRows = reader.GetStore()->GetRowTable();
    std::uint8_t* const* resultRows = writer.GetStore()->GetRowTable();
    if (m_type == kPicTypeBitmap) {
        // Bit by bit: result row (width - 1 - x) takes bit x of every source row X as its bit X.
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* out = resultRows[width - 1 - x];
            for (std::int32_t X = 0; X < height; ++X)
                SetBit(out, X, GetBit(sourceRows[X], x));
        }
        return result;
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(std::max(StoredBytesPerPixelOfType(m_type), 1));
    switch (pixelBytes) {
    case 1:
        QuarterTurnPixels<1>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 2:
        QuarterTurnPixels<2>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 3:
        QuarterTurnPixels<3>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 4:
        QuarterTurnPixels<4>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 6:
        QuarterTurnPixels<6>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 8:
        QuarterTurnPixels<8>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 12:
        QuarterTurnPixels<12>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    case 16:
        QuarterTurnPixels<16>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    default:
        QuarterTurnPixels<0>(sourceRows, resultRows, width, height, pixelBytes);
        break;
    }
    return result;
}

// ==== nearest-neighbour rotation ==================================================================

namespace {

// The background as one pixel of the picture's layout: the first four components in the
// picture's sample size, further channels 0.
void MakeBackgroundPixel(const GSColor& background, std::int32_t type, std::uint8_t* pixel,
                         std::size_t pixelBytes)
{
    std::memset(pixel, 0, pixelBytes);
    std::int32_t channels = std::min(ChannelCountOfType(type), 4);
    if (type < 0 || channels <= 0) {
        std::uint8_t bytes[4] = {};
        background.GetComponentBytes(4, bytes);
        std::memcpy(pixel, bytes, std::min<std::size_t>(pixelBytes, 4));
    } else if (Is16BitType(type)) {
        std::uint16_t words[4] = {};
        background.GetComponentWords(channels, words);
        std::memcpy(pixel, words, static_cast<std::size_t>(channels) * sizeof(std::uint16_t));
    } else if (IsFloatType(type)) {
        float values[4] = {};
        background.GetComponents(channels, values);
        std::memcpy(pixel, values, static_cast<std::size_t>(channels) * sizeof(float));
    } else if (IsDoubleType(type)) {
        float values[4] = {};
        background.GetComponents(channels, values);
        for (std::int32_t i = 0; i < channels; ++i) {
            double v = values[i];
            std::memcpy(pixel + static_cast<std::size_t>(i) * sizeof(double), &v, sizeof(double));
        }
    } else {
        background.GetComponentBytes(channels, pixel);
    }
}

// The pixel-size argument of NearestRotation::Row for bitmaps.
constexpr std::size_t kBitmapPixels = ~std::size_t{0};

// One nearest-neighbour rotation: the source position of a result row's first pixel, then steps
// along the row with the position held as an integer part and a fraction (single precision).
struct NearestRotation
{
    const PICReader* source = nullptr;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t W = 0;
    std::int32_t H = 0;
    float cx = 0.0f;
    float sx = 0.0f;
    std::size_t pixelBytes = 0;
    const std::uint8_t* background = nullptr;
    bool backgroundBlack = false;

    // P: bytes a pixel known at compile time, 0 for any size, kBitmapPixels for bitmaps.
    template <std::size_t P> void Row(std::int32_t Y, std::uint8_t* out) const
    {
        const float dy = static_cast<float>(Y) - static_cast<float>(H - 1) * 0.5f;
        const float x0 = static_cast<float>(1 - W) * 0.5f * cx + dy * sx + static_cast<float>(w - 1) * 0.5f;
        const float y0 = static_cast<float>(W - 1) * 0.5f * sx + dy * cx + static_cast<float>(h - 1) * 0.5f;
        // Positions far outside any picture only ever select the background; keep them in range.
        std::int64_t ix = static_cast<std::int64_t>(std::clamp(std::trunc(x0), -4.0e9f, 4.0e9f));
        std::int64_t iy = static_cast<std::int64_t>(std::clamp(std::trunc(y0), -4.0e9f, 4.0e9f));
        float fx = x0 - std::trunc(x0);
        float fy = y0 - std::trunc(y0);
        const std::size_t bytes = (P == 0 || P == kBitmapPixels) ? pixelBytes : P;
        for (std::int32_t X = 0; X < W; ++X) {
            const bool inside = ix >= 0 && ix < w && iy >= 0 && iy < h;
            if constexpr (P == kBitmapPixels) {
                SetBit(out, X,
                       inside ? GetBit(source->GetRow(static_cast<std::int32_t>(iy)), ix) : backgroundBlack);
            } else {
                const std::uint8_t* in = inside ? source->GetRow(static_cast<std::int32_t>(iy)) +
                                                      static_cast<std::size_t>(ix) * bytes
                                                : background;
                std::memcpy(out + static_cast<std::size_t>(X) * bytes, in, bytes);
            }
            fx += cx;
            const float tx = std::trunc(fx);
            ix += static_cast<std::int64_t>(tx);
            fx -= tx;
            fy -= sx;
            const float ty = std::trunc(fy);
            iy += static_cast<std::int64_t>(ty);
            fy -= ty;
        }
    }
};

} // namespace

GSStatus PIC::RotateNearest(PIC& result, double angle, std::int32_t flags, const GSColor& background) const
{
    PIC source(*this); // keeps the pixels alive when the result is this very handle
    const std::int32_t w = source.GetWidth();
    const std::int32_t h = source.GetHeight();
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double widthD = std::floor(h * std::fabs(s) + w * std::fabs(c) + 0.49);
    const double heightD = std::floor(w * std::fabs(s) + h * std::fabs(c) + 0.49);
    const float cx = std::fabs(c) < kNearZero ? 0.0f : static_cast<float>(c);
    const float sx = std::fabs(s) < kNearZero ? 0.0f : static_cast<float>(s);

    if (flags & 4)
        SetProgressClockText(GSString(12300));
    const bool clock = (flags & 1) != 0;
    if (clock)
        BeginProgressClock(heightD > 0 ? static_cast<std::int64_t>(heightD) : 0, 1);
    auto finish = [clock](GSStatus status) {
        if (clock)
            EndProgressClock();
        return status;
    };

    // Not a number, or a size that int32 cannot hold, or an empty source: nothing to make.
    if (!(widthD >= 1.0 && widthD < 2147483647.0 && heightD >= 1.0 && heightD < 2147483647.0))
        return finish(1);
    PICReader reader(&source);
    if (!reader.HasStore())
        return finish(1);
    const std::int32_t W = static_cast<std::int32_t>(widthD);
    const std::int32_t H = static_cast<std::int32_t>(heightD);
    const std::int32_t type = source.GetType();
    if (result.Create(type, GSPixelPoint{W, H}, 1, 1) != 0)
        return finish(1);
    PICWriter writer(&result);
    if (!writer.HasStore())
        return finish(1);

    const bool bitmap = type == kPicTypeBitmap;
    const std::size_t pixelBytes =
        bitmap ? 0 : static_cast<std::size_t>(std::max(StoredBytesPerPixelOfType(type), 1));
    std::uint8_t backgroundPixel[256] = {};
    bool backgroundBlack = false;
    if (bitmap) {
        std::uint8_t first = 0;
        background.GetComponentBytes(1, &first);
        backgroundBlack = first == 0;
    } else {
        MakeBackgroundPixel(background, type, backgroundPixel,
                            std::min<std::size_t>(pixelBytes, sizeof backgroundPixel));
    }

    NearestRotation rotation;
    rotation.source = &reader;
    rotation.w = w;
    rotation.h = h;
    rotation.W = W;
    rotation.H = H;
    rotation.cx = cx;
    rotation.sx = sx;
    rotation.pixelBytes = pixelBytes;
    rotation.background = backgroundPixel;
    rotation.backgroundBlack = backgroundBlack;
    for (std::int32_t Y = 0; Y < H; ++Y) {
        std::uint8_t* out = writer.GetRow(Y);
        if (bitmap) {
            rotation.Row<kBitmapPixels>(Y, out);
        } else {
            switch (pixelBytes) {
            case 1:
                rotation.Row<1>(Y, out);
                break;
            case 2:
                rotation.Row<2>(Y, out);
                break;
            case 3:
                rotation.Row<3>(Y, out);
                break;
            case 4:
                rotation.Row<4>(Y, out);
                break;
            case 6:
                rotation.Row<6>(Y, out);
                break;
            case 8:
                rotation.Row<8>(Y, out);
                break;
            case 12:
                rotation.Row<12>(Y, out);
                break;
            case 16:
                rotation.Row<16>(Y, out);
                break;
            default:
                rotation.Row<0>(Y, out);
                break;
            }
        }
        if (flags != 0 && StepProgressClock(1) == 0)
            return finish(1);
    }
    return finish(0);
}

// ==== the rotation entry ==========================================================================

GSStatus PIC::Rotate(PIC& result, double angle, std::int16_t interpolate, std::int32_t flags,
                     const GSColor& background, std::int32_t edgeMode, double (*kernel)(double),
                     double support) const
{
    return RotateWithMask(nullptr, result, nullptr, angle, interpolate, flags, background, edgeMode, kernel,
                          support);
}

GSStatus PIC::RotateWithMask(const PIC* mask, PIC& result, PIC* resultMask, double angle,
                             std::int16_t interpolate, std::int32_t flags, const GSColor& background,
                             std::int32_t edgeMode, double (*kernel)(double), double support) const
{
    // An angle that is not a number or infinite has no rotation.
    if (!std::isfinite(angle))
        return 1;
    const GSColor bg = background.ConvertedCopy(m_type, false);
    // A mask without pixels (or without a place for its result) counts as none.
    mask = UsableMask(mask);
    if (!resultMask)
        mask = nullptr;
    if (!mask)
        resultMask = nullptr;
    // Working handles share the caller's pictures; the caller's handles are never reassigned.
    PIC source(*this);
    PIC maskSource;
    if (mask)
        maskSource = *mask;

    // Whole turns removed at once (the remainder lies in [0, 2 pi)).
    double a = std::fmod(angle, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    if (a >= kTwoPi)
        a -= kTwoPi;

    const bool nearRightAngle =
        NearlyEqual(a, kHalfPi) || NearlyEqual(a, kPi) || NearlyEqual(a, 3.0 * kHalfPi);
    if (m_type == kPicTypeBitmap || (interpolate == 0 && !nearRightAngle)) {
        if (std::fabs(a) >= kNearZero) {
            if (source.RotateNearest(result, kTwoPi - a, flags, bg) != 0)
                return 1;
            if (mask)
                return maskSource.RotateNearest(*resultMask, kTwoPi - a, flags, GSColor::Black);
            return 0;
        }
        (void)result.ShareFrom(source); // ShareFrom always answers 0
        if (mask)
            (void)resultMask->ShareFrom(maskSource);
        return 0;
    }

    // Large pictures: keep the filtered remainder at 45 degrees or below by mirroring.
    bool mirrored = false;
    bool restoreInPlace = false;
    const std::int64_t pixels = static_cast<std::int64_t>(GetWidth()) * GetHeight();
    if (pixels >= (mask ? kLargeWithMask : kLargeWithoutMask)) {
        double r = a;
        if (r >= kNearPi)
            r -= kPi;
        if (r >= kNearHalfPi)
            r -= kHalfPi;
        if (std::fabs(r) >= kNearZero && r > kQuarterPi) {
            mirrored = true;
            a = kTwoPi - a;
            if (a < kNearHalfPi) {
                // No half or quarter turn follows, so no copy would be made: mirror where it
                // lies and mirror back at the end.
                if (source.Mirror(0, 0) != 0)
                    return 1;
                if (mask && maskSource.Mirror(0, 0) != 0) {
                    (void)source.Mirror(0, 0); // best effort: the failure is reported either way
                    return 1;
                }
                restoreInPlace = true;
            } else {
                if (source.Mirror(0, 1) != 0 || (mask && maskSource.Mirror(0, 1) != 0))
                    return 1;
            }
        }
    }

    if (flags & 4)
        SetProgressClockText(GSString(12300));
    const bool clock = (flags & 1) != 0;
    if (clock)
        BeginProgressClock(static_cast<std::int64_t>(ChannelCountOfType(m_type) + 1) * 3, 1);
    RotationProgress progress{flags};

    GSStatus status = 0;
    // Half turn.
    if (a >= kNearPi) {
        a -= kPi;
        if (source.Mirror(0, 1) != 0 || (mask && maskSource.Mirror(0, 1) != 0) || !progress.Step(1) ||
            source.Mirror(1, 1) != 0 || (mask && maskSource.Mirror(1, 1) != 0) || !progress.Step(1))
            status = 1;
    } else if (!progress.Step(2)) {
        status = 1;
    }
    // Quarter turn.
    if (status == 0) {
        if (a >= kNearHalfPi) {
            a -= kHalfPi;
            source = source.QuarterTurn();
            if (source.IsEmpty())
                status = 1;
            if (status == 0 && mask) {
                maskSource = maskSource.QuarterTurn();
                if (maskSource.IsEmpty())
                    status = 1;
            }
        }
        if (status == 0 && !progress.Step(1))
            status = 1;
    }
    // The remainder.
    if (status == 0) {
        if (std::fabs(a) >= kNearZero) {
            if (source.RotateByShears(mask ? &maskSource : nullptr, result, resultMask, a, flags, bg,
                                      edgeMode, kernel, support) != 0)
                status = 1;
        } else if (restoreInPlace) {
            // The source is mirrored only for the duration of this call: the result needs its
            // own pixels.
            if (result.CopyFrom(source) != 0 || (mask && resultMask->CopyFrom(maskSource) != 0))
                status = 1;
        } else {
            (void)result.ShareFrom(source); // ShareFrom always answers 0
            if (mask)
                (void)resultMask->ShareFrom(maskSource);
        }
    }
    if (status == 0 && mirrored) {
        if (result.Mirror(0, 1) != 0 || (mask && resultMask->Mirror(0, 1) != 0))
            status = 1;
    }
    if (restoreInPlace) {
        // Both are tried; only the scratch row can fail here (the pixels were had for the first
        // mirror). A picture left mirrored is never a silent success.
        GSStatus back = source.Mirror(0, 0);
        if (mask)
            back |= maskSource.Mirror(0, 0);
        if (back != 0)
            status = 1;
    }
    if (clock)
        EndProgressClock();
    return status;
}
