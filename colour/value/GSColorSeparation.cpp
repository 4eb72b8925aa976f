// RGB and CMYK row conversions: through a transform when one is valid, else the fixed formulas.

#include "colour/value/GSColorSeparation.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/services/GSMathTables.h"

#include <algorithm>

namespace {

// Converts pixel rows between RGB and CMYK, keeping one transform handle per direction. A row
// method first asks its direction's handle and falls back to the arithmetic formulas if the handle
// is invalid or returns a nonzero status, so an object that was never given profiles still
// converts. Float rows take the transform path as 16-bit samples packed into the destination
// buffer. Source and destination may be the same memory, so the direction of each loop and the
// order of reads and writes matter.
constexpr std::int32_t kRGB8 = 1;
constexpr std::int32_t kCMYK8 = 2;
constexpr std::int32_t kRGB16 = 0x2001;
constexpr std::int32_t kCMYK16 = 0x2002;

// F must be the full value of T (255 or 65535). The work is done in 32-bit integers because the
// differences can go negative: with 8-bit K = 200 and C = 100, k is 55 and R would be -45, which
// is clamped to 0. With C = 10, M = 100, Y = 0, K = 50, k is 205 and the result is 195, 105, 205.
template <class T, std::int32_t F>
void CMYKToRGBFormula(const T* source, T* destination, std::int32_t count, std::int16_t alpha)
{
    const int in = alpha ? 5 : 4;
    const int out = alpha ? 4 : 3;
    // Forward: every output pixel is smaller than its input pixel.
    for (std::int32_t i = 0; i < count; ++i) {
        // The index is widened before the multiplication, since pixels times samples can exceed 32
        // bits on a very long row.
        const T* s = source + static_cast<std::int64_t>(i) * in;
        T* d = destination + static_cast<std::int64_t>(i) * out;
        std::int32_t k = F - static_cast<std::int32_t>(s[3]);
        std::int32_t r = std::max(0, k - static_cast<std::int32_t>(s[0]));
        std::int32_t g = std::max(0, k - static_cast<std::int32_t>(s[1]));
        std::int32_t b = std::max(0, k - static_cast<std::int32_t>(s[2]));
        // Without alpha, s[4] belongs to the next pixel, or lies past the end of the row for the
        // last one, so it must not be read.
        T a = alpha ? s[4] : T{};
        d[0] = static_cast<T>(r);
        d[1] = static_cast<T>(g);
        d[2] = static_cast<T>(b);
        if (alpha)
            d[3] = a;
    }
}

// No clamp is needed, because the maximum is at least as large as each channel. RGB 200, 100, 50
// gives C = 0, M = 100, Y = 150, K = 55, and CMYKToRGBFormula turns that back into exactly 200,
// 100, 50.
template <class T, std::int32_t F>
void RGBToCMYKFormula(const T* source, T* destination, std::int32_t count, std::int16_t alpha)
{
    const int in = alpha ? 4 : 3;
    const int out = alpha ? 5 : 4;
    // Backward: every output pixel is larger than its input pixel.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const T* s = source + static_cast<std::int64_t>(i) * in;
        T* d = destination + static_cast<std::int64_t>(i) * out;
        // All samples are read before any is written, because in place the two pixels can overlap:
        // without alpha, pixel 1 is read from samples 3 to 5 and written to 4 to 7, so d[0] lands
        // on s[1].
        std::int32_t r = s[0], g = s[1], b = s[2];
        T a = alpha ? s[3] : T{};
        std::int32_t mx = std::max(r, std::max(g, b));
        d[0] = static_cast<T>(mx - r);
        d[1] = static_cast<T>(mx - g);
        d[2] = static_cast<T>(mx - b);
        d[3] = static_cast<T>(F - mx);
        if (alpha)
            d[4] = a;
    }
}

// A unit float clamped to 0..1 and scaled (NaN gives 0), truncated to 16 bits.
std::uint16_t UnitToWord(float v, float scale)
{
    // The negated test also catches NaN, which "v <= 0" would let through to the cast. Converting
    // NaN or an out-of-range float to an integer is undefined, so both limits are applied before
    // the cast.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        v = 1.0f;
    return static_cast<std::uint16_t>(v * scale);
}

} // namespace

void GSColorSeparation::SetProfiles(GSICCProfile* rgbProfile, GSICCProfile* cmykProfile, bool prepare)
{
    // Both handles get the same pair in opposite order, so the two directions always change
    // together.
    m_forward.SetProfiles(rgbProfile, cmykProfile, nullptr, 2);
    m_backward.SetProfiles(cmykProfile, rgbProfile, nullptr, 2);
    if (prepare) {
        m_forward.Prepare();
        m_backward.Prepare();
    }
}

void GSColorSeparation::UseStandardProfiles()
{
    // Without both standard profiles (no CMYK profile may be installed) the formulas serve.
    GSICCProfile* rgb = nullptr;
    GSICCProfile* cmyk = nullptr;
    GSICCProfile::GetStandardProfile(kRGB8, rgb, -1);
    GSICCProfile::GetStandardProfile(kCMYK8, cmyk, -1);
    // One profile alone is not enough: if either is absent both handles are cleared, so one
    // direction never uses a profile while the other uses the formulas.
    if (rgb && cmyk)
        SetProfiles(rgb, cmyk, true);
    else
        ResetTransforms();
    ReleaseObjectField(rgb);
    ReleaseObjectField(cmyk);
}

void GSColorSeparation::ResetTransforms()
{
    m_forward.Clear();
    m_backward.Clear();
}

void GSColorSeparation::CMYK8ToRGB8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                                    std::int16_t alpha) const
{
    // A status of 0 means the row is done; any other value falls through to the formula. The count
    // is in pixels, not samples or bytes.
    if (m_backward.IsValid() &&
        m_backward.TransformPixels(count, kCMYK8, source, kRGB8, destination, alpha) == 0)
        return;
    CMYKToRGBFormula<std::uint8_t, 255>(source, destination, count, alpha);
}

void GSColorSeparation::CMYK16ToRGB16(const std::uint16_t* source, std::uint16_t* destination,
                                      std::int32_t count, std::int16_t alpha) const
{
    // The same handle serves 8-bit and 16-bit rows; only the format codes passed with the call
    // differ.
    if (m_backward.IsValid() &&
        m_backward.TransformPixels(count, kCMYK16, source, kRGB16, destination, alpha) == 0)
        return;
    CMYKToRGBFormula<std::uint16_t, 65535>(source, destination, count, alpha);
}

void GSColorSeparation::RGB8ToCMYK8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                                    std::int16_t alpha) const
{
    if (m_forward.IsValid() &&
        m_forward.TransformPixels(count, kRGB8, source, kCMYK8, destination, alpha) == 0)
        return;
    RGBToCMYKFormula<std::uint8_t, 255>(source, destination, count, alpha);
}

void GSColorSeparation::RGB16ToCMYK16(const std::uint16_t* source, std::uint16_t* destination,
                                      std::int32_t count, std::int16_t alpha) const
{
    if (m_forward.IsValid() &&
        m_forward.TransformPixels(count, kRGB16, source, kCMYK16, destination, alpha) == 0)
        return;
    RGBToCMYKFormula<std::uint16_t, 65535>(source, destination, count, alpha);
}

void GSColorSeparation::CMYKFloatToRGBFloat(const float* source, float* destination, std::int32_t count,
                                            std::int16_t alpha) const
{
    const int in = alpha ? 5 : 4;
    const int out = alpha ? 4 : 3;
    if (m_backward.IsValid()) {
        // Through 16-bit samples in the destination: narrowed forwards, converted in place, widened
        // backwards. The alpha samples are kept as floats beside the buffer's 16-bit ones.
        auto* words = reinterpret_cast<std::uint16_t*>(destination);
        // Counts samples, not pixels, so alpha is clamped and cut to 16 bits along with the
        // colours on this path.
        std::int64_t n = static_cast<std::int64_t>(count) * in;
        // In place, going forwards is required: word i ends at byte 2i + 1, while the next unread
        // float starts at byte 4i + 4.
        for (std::int64_t i = 0; i < n; ++i)
            words[i] = UnitToWord(source[i], 65535.0f);
        if (m_backward.TransformPixels(count, kCMYK16, words, kRGB16, words, alpha) == 0) {
            // Going backwards is required here: float i covers words 2i and 2i + 1, so float 2
            // overwrites words 4 and 5, which have already been widened.
            for (std::int64_t i = static_cast<std::int64_t>(count) * out - 1; i >= 0; --i)
                destination[i] = WordToUnitTable[words[i]];
            return;
        }
        // The transform failed after the source may have been overwritten (in place): the 16-bit
        // samples hold the source; convert them by the formulas below.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint16_t* s = words + static_cast<std::int64_t>(i) * in;
            // K is read first because, with alpha, the first pixel's alpha is stored in word 3,
            // where its K was.
            std::int32_t k = 65535 - s[3];
            words[static_cast<std::int64_t>(i) * out] = static_cast<std::uint16_t>(std::max(0, k - s[0]));
            words[static_cast<std::int64_t>(i) * out + 1] = static_cast<std::uint16_t>(std::max(0, k - s[1]));
            words[static_cast<std::int64_t>(i) * out + 2] = static_cast<std::uint16_t>(std::max(0, k - s[2]));
            if (alpha)
                words[static_cast<std::int64_t>(i) * out + 3] = s[4];
        }
        for (std::int64_t i = static_cast<std::int64_t>(count) * out - 1; i >= 0; --i)
            destination[i] = WordToUnitTable[words[i]];
        return;
    }
    // The formulas on the 16-bit values of each pixel, forwards (each output pixel is smaller);
    // alpha copied exactly.
    for (std::int32_t i = 0; i < count; ++i) {
        const float* s = source + static_cast<std::int64_t>(i) * in;
        float* d = destination + static_cast<std::int64_t>(i) * out;
        // With C = 0.25 and K = 0.5 the words are 16383 and 32767, so k is 32768 and R is 16385.
        // Each result stays within 0..65535 and can index the table.
        std::int32_t k = 65535 - UnitToWord(s[3], 65535.0f);
        std::int32_t r = std::max(0, k - UnitToWord(s[0], 65535.0f));
        std::int32_t g = std::max(0, k - UnitToWord(s[1], 65535.0f));
        std::int32_t b = std::max(0, k - UnitToWord(s[2], 65535.0f));
        // Alpha bypasses UnitToWord here, so a value such as 1.5 survives, whereas the transform
        // path clamps it.
        float a = alpha ? s[4] : 0.0f;
        d[0] = WordToUnitTable[r];
        d[1] = WordToUnitTable[g];
        d[2] = WordToUnitTable[b];
        if (alpha)
            d[3] = a;
    }
}

void GSColorSeparation::RGBFloatToCMYKFloat(const float* source, float* destination, std::int32_t count,
                                            std::int16_t alpha) const
{
    const int in = alpha ? 4 : 3;
    const int out = alpha ? 5 : 4;
    if (m_forward.IsValid()) {
        // The 16-bit samples are written backwards into the destination's tail half so that the
        // conversion in place never overwrites unread floats; then converted and widened.
        auto* words = reinterpret_cast<std::uint16_t*>(destination);
        std::int64_t n = static_cast<std::int64_t>(count) * in;
        // The destination must hold count x out floats, which is twice that many words. For two
        // pixels without alpha that is 16 words: the RGB samples take words 8 to 13 and the CMYK
        // result takes words 0 to 7.
        std::uint16_t* tmp = words + static_cast<std::int64_t>(count) * out; // second half of the buffer
        // The scale just under 65535.5 still truncates 1.0 to 65535, but lets values slightly
        // below it reach full too: 0.999995 gives 65535 here and 65534 with a scale of 65535.
        for (std::int64_t i = n - 1; i >= 0; --i)
            tmp[i] = UnitToWord(source[i], 65535.49f);
        if (m_forward.TransformPixels(count, kRGB16, tmp, kCMYK16, words, alpha) == 0) {
            for (std::int64_t i = static_cast<std::int64_t>(count) * out - 1; i >= 0; --i)
                destination[i] = WordToUnitTable[words[i]];
            return;
        }
        // The output row ends where tmp begins, so these writes never reach samples still to be
        // read.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint16_t* s = tmp + static_cast<std::int64_t>(i) * in;
            std::uint16_t* d = words + static_cast<std::int64_t>(i) * out;
            std::int32_t mx = std::max<std::int32_t>(s[0], std::max(s[1], s[2]));
            std::uint16_t a = alpha ? s[3] : 0;
            std::uint16_t r = s[0], g = s[1], b = s[2];
            d[0] = static_cast<std::uint16_t>(mx - r);
            d[1] = static_cast<std::uint16_t>(mx - g);
            d[2] = static_cast<std::uint16_t>(mx - b);
            d[3] = static_cast<std::uint16_t>(65535 - mx);
            if (alpha)
                d[4] = a;
        }
        for (std::int64_t i = static_cast<std::int64_t>(count) * out - 1; i >= 0; --i)
            destination[i] = WordToUnitTable[words[i]];
        return;
    }
    // The formulas on the 16-bit values of each pixel, backwards (each output pixel is larger);
    // alpha copied exactly.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const float* s = source + static_cast<std::int64_t>(i) * in;
        float* d = destination + static_cast<std::int64_t>(i) * out;
        std::int32_t r = UnitToWord(s[0], 65535.49f);
        std::int32_t g = UnitToWord(s[1], 65535.49f);
        std::int32_t b = UnitToWord(s[2], 65535.49f);
        float a = alpha ? s[3] : 0.0f;
        // R = 1, G = 0.5, B = 0 become 65535, 32767 and 0, giving C = 0, M = 32768, Y = 65535 and
        // K = 0 as table indexes.
        std::int32_t mx = std::max(r, std::max(g, b));
        d[0] = WordToUnitTable[mx - r];
        d[1] = WordToUnitTable[mx - g];
        d[2] = WordToUnitTable[mx - b];
        d[3] = WordToUnitTable[65535 - mx];
        if (alpha)
            d[4] = a;
    }
}

GSColorSeparation* GetMainSeparation()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static GSColorSeparation instance;
    return &instance;
}

GSColorSeparation* GetSecondSeparation()
{
    // A separate object, so profiles given to the main instance do not reach this one.
    static GSColorSeparation instance;
    return &instance;
}

void SetStandardCMYKToRGB(GSTransformHandle& transform)
{
    // Without a standard CMYK profile the handle stays invalid and callers use the formulas.
    GSICCProfile* rgb = nullptr;
    GSICCProfile* cmyk = nullptr;
    GSICCProfile::GetStandardProfile(kCMYK8, cmyk, -1);
    GSICCProfile::GetStandardProfile(kRGB8, rgb, -1);
    // Unlike UseStandardProfiles, this neither tests the pointers nor calls Prepare. The local
    // references are released only after the handle has been given the profiles.
    transform.SetProfiles(cmyk, rgb, nullptr, 2);
    ReleaseObjectField(rgb);
    ReleaseObjectField(cmyk);
}
