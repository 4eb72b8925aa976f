// Questions about the samples of a picture: where a level occurs, whether all samples equal a
// level or an extreme, the extreme levels, neutral colour, and the colour of pixels.
//
// The level operations are meant for one-channel pictures (masks, selections) and look at the
// first width samples of every row. Bitmap pictures are read bit by bit: a set bit is level 0, a
// clear bit level 255.

#include "colour/value/GSColor.h"
#include "foundation/services/GSMathTables.h"
#include "picture/access/PICFills_p.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <cassert>
#include <cstring>

using namespace gs::access;

namespace {

// Reads sample x of a row of the depth as a double (the level of a bitmap pixel for bitmaps).
template <class T> inline T SampleAt(const std::uint8_t* row, std::int64_t x)
{
    // The copy through memcpy reads a T from a byte row without asking for alignment. x counts
    // samples, not pixels, so a caller with several channels multiplies first.
    T v;
    std::memcpy(&v, row + x * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return v;
}

// Calls match(row, x) -> bool for the first `width` samples; the matcher per depth is built by
// the caller. Walks rows from the top.
template <class Test> bool AnyRow(const PIC& picture, Test test)
{
    // The walk stops at the first row whose test gives true. A picture without a store gives
    // false, the same answer as one where nothing was found, so callers that negate the result get
    // true for it.
    PICReader rows(&picture);
    if (!rows.HasStore())
        return false;
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        if (test(rows.GetRow(y)))
            return true;
    }
    return false;
}

// A predicate on the samples of a picture, whatever its depth: f(value as double).
template <class F> bool AnySample(const PIC& picture, std::int64_t count, F f)
{
    // count is in samples. The level tests pass the width and so see the first width samples of a
    // row, while GetMinMaxLevel passes the samples of all channels. A predicate that returns false
    // throughout turns the search into a full visit, which is how GetMinMaxLevel collects its
    // extremes.
    std::int32_t type = picture.GetType();
    return AnyRow(picture, [&](const std::uint8_t* row) {
        // Bitmaps have to be caught before the switch: DepthOf calls a type without a depth bit
        // 8-bit, and that case would read one byte a pixel where the row holds eight pixels a
        // byte.
        if (type == kPicTypeBitmap) {
            for (std::int64_t x = 0; x < count; ++x)
                if (f(double(BitLevel(row, x)), BitLevel(row, x)))
                    return true;
            return false;
        }
        switch (DepthOf(type)) {
        case SampleDepth::k8:
            for (std::int64_t x = 0; x < count; ++x)
                if (f(double(row[x]), row[x]))
                    return true;
            return false;
        case SampleDepth::k16:
            for (std::int64_t x = 0; x < count; ++x) {
                std::uint16_t v = SampleAt<std::uint16_t>(row, x);
                if (f(double(v), v))
                    return true;
            }
            return false;
        case SampleDepth::kFloat:
            for (std::int64_t x = 0; x < count; ++x) {
                float v = SampleAt<float>(row, x);
                // The second argument, the exact integer value, exists only for bitmap, 8-bit and
                // 16-bit samples. Float and double samples pass 0 there, so predicates for them
                // must use the first.
                if (f(double(v), 0))
                    return true;
            }
            return false;
        case SampleDepth::kDouble:
            for (std::int64_t x = 0; x < count; ++x) {
                double v = SampleAt<double>(row, x);
                if (f(v, 0))
                    return true;
            }
            return false;
        }
        return false;
    });
}

// The value a level has in the depth of the type.
double LevelValue(std::int32_t type, std::int32_t level)
{
    // The limit also keeps the index into the 256 unit values of ByteToUnitTable in range.
    level = ClampLevel(level);
    if (type == kPicTypeBitmap)
        return level;
    switch (DepthOf(type)) {
    case SampleDepth::k8:
        return level;
    case SampleDepth::k16:
        // 257 is 65535 / 255, so 0 stays 0, 128 becomes 32896 and 255 becomes 65535. A 16-bit
        // sample between two such multiples equals no level.
        return level * 257;
    default:
        return ByteToUnitTable[level];
    }
}

} // namespace

// Narrows the rectangle from outside: first matching row from the top, last from the bottom, then
// the columns between those rows. The result is left, top, width, height; matches at (3, 2) and
// (7, 5) give {3, 2, 5, 4}. No match, no store or an empty size gives four zeros. A nonzero
// different looks for samples unlike the level.
GSPixelRect PIC::GetBoundsOfLevel(std::int32_t level, std::int16_t different) const
{
    GSPixelRect none{0, 0, 0, 0};
    PICReader rows(this);
    if (!rows.HasStore() || m_size.x <= 0 || m_size.y <= 0)
        return none;
    double target = LevelValue(m_type, level);
    bool wantDifferent = different != 0;
    SampleDepth depth = DepthOf(m_type);
    bool bitmap = m_type == kPicTypeBitmap;
    // Exact comparison in the depth of the samples.
    auto matches = [&](const std::uint8_t* row, std::int64_t x) {
        double v;
        if (bitmap)
            v = BitLevel(row, x);
        else if (depth == SampleDepth::k8)
            v = row[x];
        else if (depth == SampleDepth::k16)
            v = SampleAt<std::uint16_t>(row, x);
        else if (depth == SampleDepth::kFloat)
            v = SampleAt<float>(row, x);
        else
            v = SampleAt<double>(row, x);
        // Float samples went through a double, so both sides return to single precision before
        // they are compared. NaN equals nothing: it is found only when different samples are
        // wanted.
        bool equal = depth == SampleDepth::kFloat ? float(v) == float(target) : v == target;
        return equal != wantDifferent;
    };
    auto rowHasMatch = [&](std::int32_t y) {
        const std::uint8_t* row = rows.GetRow(y);
        for (std::int64_t x = 0; x < m_size.x; ++x)
            if (matches(row, x))
                return true;
        return false;
    };
    std::int32_t y0 = 0;
    while (y0 < m_size.y && !rowHasMatch(y0))
        ++y0;
    if (y0 == m_size.y)
        return none;
    // Row y0 is known to match, so the upward search needs no test below y0, and y1 ends at y0
    // when only one row matches.
    std::int32_t y1 = m_size.y - 1;
    while (y1 > y0 && !rowHasMatch(y1))
        --y1;
    // Rows outside y0..y1 hold no match, so a column is tested only between them.
    auto columnHasMatch = [&](std::int64_t x) {
        for (std::int32_t y = y1; y >= y0; --y)
            if (matches(rows.GetRow(y), x))
                return true;
        return false;
    };
    // Row y0 holds a match, so some column matches and x0 ends inside the picture. The same fact
    // lets the search for x1 stop at x0.
    std::int32_t x0 = 0;
    while (x0 < m_size.x && !columnHasMatch(x0))
        ++x0;
    std::int32_t x1 = m_size.x - 1;
    while (x1 > x0 && !columnHasMatch(x1))
        --x1;
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Looks for a sample that differs and negates the answer, so the walk ends at the first one. An
// empty picture counts as not filled.
bool PIC::IsFilledWithLevel(std::int32_t level) const
{
    if (IsEmpty())
        return false;
    double target = LevelValue(m_type, level);
    bool isFloat = DepthOf(m_type) == SampleDepth::kFloat;
    // A NaN sample is not equal to the level.
    return !AnySample(*this, m_size.x, [&](double v, std::uint32_t) {
        return isFloat ? float(v) != float(target) : v != target;
    });
}

// An empty picture is binary, and so is a bitmap, whose levels can only be 0 and 255.
bool PIC::IsBinary() const
{
    if (IsEmpty() || m_type == kPicTypeBitmap)
        return true;
    SampleDepth depth = DepthOf(m_type);
    if (depth == SampleDepth::kDouble)
        return true;
    // Full scale in the units AnySample delivers: 255, 65535 or 1.0. The test is written as a
    // negated "0 or maximum", so a NaN sample counts as a violation.
    double maximum = depth == SampleDepth::k8 ? 255 : (depth == SampleDepth::k16 ? 65535 : 1.0);
    return !AnySample(*this, m_size.x, [&](double v, std::uint32_t) { return !(v == 0 || v == maximum); });
}

// The comparison is strict. With level 255 an 8-bit, 16-bit or bitmap picture gives false, since
// no sample can exceed full scale, but a float or double sample may still lie above it. NaN is
// never above.
bool PIC::HasSampleAbove(std::int32_t level) const
{
    if (IsEmpty())
        return false;
    double target = LevelValue(m_type, level);
    bool isFloat = DepthOf(m_type) == SampleDepth::kFloat;
    return AnySample(*this, m_size.x, [&](double v, std::uint32_t) {
        return isFloat ? float(v) > float(target) : v > target;
    });
}

// Sorts by type first and reads pixels only for layouts whose colour lies in the first three
// samples. False therefore means either that a tinted pixel was found or that the type is not one
// examined here; an empty picture of an examined type is neutral.
bool PIC::IsNeutral() const
{
    if (m_type == kPicTypeScreen64) {
        if (IsEmpty())
            return true;
        // Blue, green and red 16-bit samples first in each pixel.
        const bool tinted = AnyRow(*this, [&](const std::uint8_t* row) {
            // i counts samples, four to a pixel, and the fourth is not looked at. Both neighbours
            // are compared with green: 500, 500, 500 is neutral, 500, 500, 501 is not.
            for (std::int64_t i = 0; i < 4 * static_cast<std::int64_t>(m_size.x); i += 4) {
                const std::uint16_t green = SampleAt<std::uint16_t>(row, i + 1);
                if (SampleAt<std::uint16_t>(row, i) != green || SampleAt<std::uint16_t>(row, i + 2) != green)
                    return true;
            }
            return false;
        });
        return !tinted;
    }
    // The comparisons below work on bytes, so types with a depth flag leave here. This comes
    // before the model test, so a grey picture with such a flag gets false too.
    if (BitDepthFlagsOfType(m_type) != 0)
        return false;
    std::int32_t model = ColorModelOfType(m_type);
    if (model == kPicTypeGrey || model == kPicTypeBitmap || model == kPicTypeNChannel1)
        return true;
    // The stride comes from the type, which lets three-byte and four-byte pixels share one loop;
    // the fourth byte is stepped over and has no say.
    std::int32_t pixelBytes = StoredBytesPerPixelOfType(m_type);
    bool lab = model == kPicTypeLab;
    // Three colour bytes a pixel, or four with the colour in the first three (RGB with a fourth
    // sample, 32-bit screen pixels).
    bool threeBytes = model == kPicTypeRGB || model == kPicTypeHIS || model == kPicTypeHSV || lab ||
                      model == kPicTypeXYZ || m_type == kPicTypeScreen24;
    bool fourBytes = model == kPicTypeRGBX || model == kPicTypeRGBX2 || m_type == kPicTypeScreen32;
    if (!threeBytes && !fourBytes)
        return false;
    if (IsEmpty())
        return true;
    return !AnyRow(*this, [&](const std::uint8_t* row) {
        for (std::int32_t x = 0; x < m_size.x; ++x) {
            const std::uint8_t* p = row + static_cast<std::int64_t>(x) * pixelBytes;
            // In Lab the two colour bytes must both be 128, the neutral middle, while the
            // lightness byte p[0] is free: 200, 128, 128 passes and 200, 128, 129 does not. The
            // other models need three equal bytes.
            if (lab ? (p[1] != 128 || p[2] != 128) : (p[0] != p[1] || p[1] != p[2]))
                return true;
        }
        return false;
    });
}

// Scans the samples of all channels together and reports the extremes as unit values. Either
// pointer may be null. The results start from reversed seeds, so a picture from which no sample
// was taken reports a minimum larger than its maximum.
void PIC::GetMinMaxLevel(float* minLevel, float* maxLevel, std::int16_t skipHuge) const
{
    const PixelFormat f = FormatOfType(m_type);
    SampleDepth depth = f.depth;
    std::int64_t count = f.Samples(m_size.x);
    if (depth == SampleDepth::k8 || depth == SampleDepth::k16) {
        // The integer argument is used here, so the extremes are found exactly and scaled once at
        // the end. Bitmaps come this way too, with the levels 0 and 255.
        std::uint32_t lo = depth == SampleDepth::k8 ? 255 : 65535, hi = 0;
        AnySample(*this, count, [&](double, std::uint32_t v) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
            return false;
        });
        // The factors are 1/255 and 1/65535 in single precision. 8-bit extremes of 51 and 204 are
        // reported as about 0.2 and 0.8.
        float scale = depth == SampleDepth::k8 ? 0.003921569f : 1.5259022e-5f;
        if (minLevel)
            *minLevel = lo * scale;
        if (maxLevel)
            *maxLevel = hi * scale;
        return;
    }
    // If no sample is read, or all are NaN, these seeds are what the caller receives.
    double lo = 100000, hi = -100000;
    bool huge = skipHuge != 0;
    AnySample(*this, count, [&](double v, std::uint32_t) {
        if (v != v)
            return false;
        // Each side drops only its own outliers: with skipHuge a value from 1e10 up cannot raise
        // the maximum and one from -1e10 down cannot lower the minimum. Samples 0.5 and 2e10 then
        // give 0.5 for both.
        if (!(huge && v >= 1e10) && v > hi)
            hi = v;
        if (!(huge && v <= -1e10) && v < lo)
            lo = v;
        return false;
    });
    if (minLevel)
        *minLevel = static_cast<float>(lo);
    if (maxLevel)
        *maxLevel = static_cast<float>(hi);
}

// GetMinMaxLevel writes the maximum on both of its paths, so the 0 set here does not survive. A
// float picture holding only NaN gives the seed -100000.
float PIC::GetMaxLevel() const
{
    float maximum = 0;
    GetMinMaxLevel(nullptr, &maximum, 0);
    return maximum;
}

namespace {

// Unit value of sample k of pixel x (bitmaps: 0 for a set bit, 1 for a clear one).
float UnitSample(std::int32_t type, const std::uint8_t* row, std::int64_t x, std::int32_t k)
{
    if (type == kPicTypeBitmap)
        return BitIsSet(row, x) ? 0.0f : 1.0f;
    // Samples of a pixel lie side by side: channel 1 of pixel 2 in a three-channel picture is
    // sample 7. Bitmaps left above because their x names a bit.
    std::int64_t i = x * ChannelCountOfType(type) + k;
    switch (DepthOf(type)) {
    case SampleDepth::k8:
        return ByteToUnitTable[row[i]];
    case SampleDepth::k16:
        return WordToUnitTable[SampleAt<std::uint16_t>(row, i)];
    case SampleDepth::kFloat:
        return SampleAt<float>(row, i);
    case SampleDepth::kDouble:
        return static_cast<float>(SampleAt<double>(row, i));
    }
    return 0;
}

// Channels a colour of the model takes from pixels: grey and bitmap 1, RGB, Lab, XYZ 3, CMYK 4;
// 0 for the other models.
int ColourChannelsOfModel(std::int32_t model)
{
    // The largest result, 4, is the size of the fixed arrays in GetAverageColor and GetPixelColor,
    // so a model with more channels needs those enlarged as well. 0 makes both skip the pixels.
    switch (model) {
    case kPicTypeGrey:
    case kPicTypeBitmap:
        return 1;
    case kPicTypeRGB:
    case kPicTypeLab:
    case kPicTypeXYZ:
        return 3;
    case kPicTypeCMYK:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// Averages count pixels to the right of the point, in one row. Mode and zero components are set
// before anything is read, so a missing row, a count of 0 or less or an unsupported type still
// leaves a defined colour with alpha 1.
void PIC::GetAverageColor(const GSPixelPoint& point, std::int32_t count, GSColor& colour) const
{
    std::int32_t model = ColorModelOfType(m_type);
    colour.SetMode(model);
    for (int i = 0; i < 5; ++i)
        colour.SetComponent(i, 0.0f);
    // Negative types and double types yield no channels here and keep zero components;
    // GetPixelColor does read double samples.
    int channels = m_type < 0 || IsDoubleType(m_type) ? 0 : ColourChannelsOfModel(model);
    const std::uint8_t* row = count > 0 ? GetRow(point.y) : nullptr;
    if (row && channels > 0) {
        assert(point.x >= 0 && point.x + count <= m_size.x);
        double sums[4] = {0, 0, 0, 0};
        for (std::int32_t i = 0; i < count; ++i)
            for (int k = 0; k < channels; ++k)
                sums[k] += UnitSample(m_type, row, point.x + i, k);
        // The sums are kept in double and divided once. Grey bytes 0, 51 and 102 are 0, 0.2 and
        // 0.4 as unit values and average to about 0.2.
        for (int k = 0; k < channels; ++k)
            colour.SetComponent(k, static_cast<float>(count > 1 ? sums[k] / count : sums[k]));
    }
    colour.SetAlpha(1.0f);
}

// Hands the samples to the colour in their own depth, as bytes, words or floats, instead of going
// through unit values as GetAverageColor does. point.x is not checked here, so the caller must
// keep it inside the row.
void PIC::GetPixelColor(const GSPixelPoint& point, GSColor& colour) const
{
    std::int32_t model = ColorModelOfType(m_type);
    colour = GSColor();
    colour.SetMode(model);
    const std::uint8_t* row = GetRow(point.y);
    int channels = m_type < 0 ? 0 : ColourChannelsOfModel(model);
    if (row && channels > 0) {
        std::int64_t i = static_cast<std::int64_t>(point.x) * ChannelCountOfType(m_type);
        if (m_type == kPicTypeBitmap) {
            colour.SetComponentByte(0, BitLevel(row, point.x));
        } else {
            switch (DepthOf(m_type)) {
            case SampleDepth::k8:
                colour.SetComponentBytes(channels, row + i);
                break;
            case SampleDepth::k16: {
                // Four words hold the largest channel count; the copy takes only the channels of
                // the model, so further samples of the pixel stay out of the colour.
                std::uint16_t words[4];
                std::memcpy(words, row + 2 * i, 2 * static_cast<std::size_t>(channels));
                colour.SetComponentWords(channels, words);
                break;
            }
            case SampleDepth::kFloat: {
                float values[4];
                std::memcpy(values, row + 4 * i, 4 * static_cast<std::size_t>(channels));
                colour.SetComponents(channels, values);
                break;
            }
            case SampleDepth::kDouble: {
                float values[4];
                for (int k = 0; k < channels; ++k)
                    values[k] = static_cast<float>(SampleAt<double>(row, i + k));
                colour.SetComponents(channels, values);
                break;
            }
            }
        }
    }
    colour.SetAlphaByte(255);
}

// Fills exactly six bytes: the low byte of the type, then the channels as bytes, then 255 as
// alpha, with zeros behind. An 8-bit RGB pixel 10, 20, 30 gives the type byte, 10, 20, 30, 255, 0
// when its mode has three channels. Without a row the channels stay 0 and the alpha is still
// placed.
void PIC::GetPixelBytes(const GSPixelPoint& point, std::uint8_t* packed) const
{
    std::memset(packed, 0, 6);
    packed[0] = static_cast<std::uint8_t>(m_type & 0xFF);
    std::int32_t channels = m_type == kPicTypeBitmap ? 1 : ChannelCountOfType(m_type);
    // One type byte and five channels fill the six bytes; more would write past the end.
    if (channels > 5)
        channels = 5;
    const std::uint8_t* row = GetRow(point.y);
    if (row) {
        std::int64_t i = static_cast<std::int64_t>(point.x) * ChannelCountOfType(m_type);
        for (std::int32_t k = 0; k < channels; ++k) {
            std::uint8_t b = 0;
            if (m_type == kPicTypeBitmap) {
                b = BitLevel(row, point.x);
            } else {
                switch (DepthOf(m_type)) {
                case SampleDepth::k8:
                    b = row[i + k];
                    break;
                case SampleDepth::k16:
                    // Keeps the high byte, which truncates: 0x80FF becomes 0x80.
                    b = static_cast<std::uint8_t>(SampleAt<std::uint16_t>(row, i + k) >> 8);
                    break;
                case SampleDepth::kFloat:
                    b = UnitToByte(SampleAt<float>(row, i + k));
                    break;
                case SampleDepth::kDouble:
                    b = UnitToByte(SampleAt<double>(row, i + k));
                    break;
                }
            }
            packed[1 + k] = b;
        }
    }
    // The alpha byte follows the channels of the colour mode (the picture's channels for models
    // the colour does not know).
    int modeChannels = GSColor::ChannelCountOfMode(packed[0]);
    if (modeChannels <= 0)
        modeChannels = channels;
    // With five channels no byte is left for alpha. If the picture has more channels than its
    // mode, the 255 replaces the first surplus channel written above.
    if (modeChannels < 5)
        packed[1 + modeChannels] = 255;
}
