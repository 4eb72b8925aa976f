/*
 * Turns 16-bit and float samples into bytes by rounding each up or down against a threshold from
 * an 8 x 8 matrix, with or without added noise. BeginSource fixes how source rows are read,
 * SetPosition finds the matrix cell of a row's first pixel, and the row routines then step
 * matrixPosition once per pixel through Advance. matrixRow and firstColumnsLeft remember where the
 * run started, so that NextRow can return to that column one row lower. The row routines do
 * nothing until both a position and a source type are set.
 */
#include "picture/dither/GSDitherState.h"

#include "foundation/services/GSMathHelpers.h"
#include "pixel/types/GSPictureTypes.h"

#include <cmath>
#include <cstring>

// Thresholds 1..252 of the nine ordered dithers, 8 rows of 8, row by row.
const std::uint16_t DitherMatrixTable[9][64] = {
    {204, 64, 128, 196, 248, 72, 136, 208, 180, 1,   16,  80,  188, 8,   24,  88,
     112, 48, 32,  144, 120, 56, 40,  156, 228, 164, 96,  216, 236, 172, 104, 224,
     252, 76, 140, 212, 244, 68, 132, 200, 192, 12,  28,  92,  184, 4,   20,  84,
     124, 60, 44,  160, 116, 52, 36,  148, 240, 176, 108, 232, 168, 152, 100, 220},
    {16,  56,  208, 232, 224, 180, 80,  24,  64,  104, 152, 200, 192, 144, 112, 72,
     172, 140, 124, 36,  44,  100, 132, 164, 248, 184, 92,  4,   12,  52,  220, 240,
     228, 188, 84,  28,  20,  60,  212, 236, 196, 148, 116, 76,  68,  108, 156, 204,
     40,  96,  128, 160, 168, 136, 120, 32,  8,   48,  216, 244, 252, 176, 88,  1},
    {1,  64,  128, 192, 8,  72,  136, 196, 16, 80,  144, 208, 24, 88,  152, 216,
     32, 96,  160, 224, 40, 104, 168, 232, 48, 112, 176, 240, 56, 120, 184, 248,
     12, 76,  140, 204, 4,  68,  132, 200, 28, 92,  156, 220, 20, 84,  148, 212,
     44, 108, 172, 236, 36, 100, 164, 228, 60, 124, 188, 252, 52, 116, 180, 244},
    {200, 220, 12,  252, 204, 212, 228, 240, 140, 156, 172, 188, 136, 152, 168, 184,
     72,  92,  108, 124, 68,  88,  104, 116, 8,   28,  44,  56,  4,   24,  40,  76,
     196, 216, 232, 244, 208, 224, 236, 248, 132, 148, 164, 180, 144, 160, 176, 192,
     64,  84,  100, 120, 80,  96,  112, 128, 1,   20,  36,  52,  16,  32,  48,  60},
    {1,   32,  152, 184, 8,   40,  144, 176, 64,  96,  216, 248, 72,  104, 208, 240,
     128, 160, 16,  48,  136, 164, 24,  56,  192, 224, 80,  112, 196, 228, 88,  120,
     12,  44,  148, 180, 4,   36,  156, 188, 76,  108, 212, 244, 68,  100, 220, 252,
     140, 168, 28,  60,  132, 172, 20,  52,  200, 232, 92,  124, 204, 236, 84,  116},
    {1,  100, 32, 160, 8,  136, 40, 168, 192, 64,  224, 96,  200, 72,  232, 108,
     48, 176, 16, 144, 56, 184, 24, 152, 240, 116, 208, 80,  248, 124, 216, 88,
     12, 140, 44, 172, 4,  132, 36, 164, 204, 76,  236, 112, 196, 68,  228, 104,
     60, 188, 28, 156, 52, 180, 20, 148, 252, 128, 220, 92,  244, 120, 212, 84},
    {1,   28,  156, 184, 8,   36,  140, 176, 56,  92,  216, 248, 68,  100, 208, 240,
     124, 160, 16,  44,  132, 164, 148, 52,  192, 224, 72,  108, 196, 228, 84,  116,
     12,  40,  144, 180, 4,   32,  152, 188, 76,  104, 212, 244, 64,  96,  220, 252,
     136, 168, 24,  60,  128, 172, 20,  48,  200, 232, 88,  120, 204, 236, 80,  112},
    {192, 140, 116, 4,  56,  92,  188, 220, 132, 96,  20, 44, 88,  180, 212, 248, 108, 28, 36, 80,  172, 200,
     240, 156, 12,  52, 68,  164, 196, 232, 148, 124, 60, 76, 168, 204, 228, 128, 112, 8,  84, 176, 208, 236,
     136, 104, 24,  48, 184, 216, 244, 144, 100, 16,  32, 72, 224, 252, 152, 120, 1,   40, 64, 160},
    {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
     128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
     128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
     128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
};

const std::uint16_t* const ScreenDitherMatrix = DitherMatrixTable[5];

namespace {

// Alpha does not depend on the pixel's place in the matrix: 0.5 gives 127.5, truncated to 127.
std::uint8_t ScaleAlphaFloat(float value)
{
    float w = value * 255.0f;
    // A negated test, so that NaN ends here too; converting it to an integer would be undefined.
    if (!(w > 0.0f))
        return 0;
    return w >= 255.0f ? 255 : static_cast<std::uint8_t>(w);
}

// Thresholds 0..255 as fractions of a step (t / 255), looked up rather than divided per pixel.
struct ThresholdFractions
{
    float values[256];
    ThresholdFractions()
    {
        for (int t = 0; t < 256; ++t)
            values[t] = static_cast<float>(t) / 255.0f;
    }
};
const ThresholdFractions kThresholdFractions;

// DitherSampleFloat without the calls of floor: below 0 (and NaN) nothing, from 255 on full, and
// between them the truncation is the floor.
inline std::uint8_t DitherFloatSample(float value, float threshold)
{
    const float w = value * 255.0f;
    if (!(w > 0.0f))
        return 0;
    if (w >= 255.0f)
        return 255;
    std::int32_t i = static_cast<std::int32_t>(w);
    // Example: 0.5 gives w = 127.5 and i = 127. A threshold of 100 / 255 is below the fraction 0.5
    // and yields 128; 128 / 255 is above it and leaves 127.
    if (w - static_cast<float>(i) > threshold)
        ++i;
    return static_cast<std::uint8_t>(i > 255 ? 255 : i);
}

} // namespace

std::uint8_t DitherSample16(std::uint16_t value, std::int32_t threshold)
{
    // 257 is 65535 / 255, so q is the byte level at or below the sample and r, 0..256, how far it
    // lies towards the next. 1000 gives q = 3 and r = 229: threshold 228 yields 4, threshold 229
    // yields 3.
    std::int32_t q = value / 257;
    std::int32_t r = value % 257;
    if (r > threshold)
        ++q;
    return static_cast<std::uint8_t>(q > 255 ? 255 : q);
}

std::uint8_t DitherSampleFloat(float value, float threshold)
{
    float w = value * 255.0f;
    if (!(w == w))
        return 0;
    // Adding a whole 1 leaves the rounding to the truncation below: 127.5 becomes 128.5 and so
    // 128. A w of -0.5 becomes 0.5, which is still 0.
    if (w - std::floor(w) > threshold)
        w += 1.0f;
    if (!(w > 0.0f))
        return 0;
    return w >= 255.0f ? 255 : static_cast<std::uint8_t>(w);
}

void InitDitherState(GSDitherState& state)
{
    // Everything is reset, the matrix and target type included, so SetMatrix and SetTargetType
    // must come after this.
    state = GSDitherState();
    state.randomState = NextRandom();
}

void GSDitherState::SetTargetType(std::int32_t type)
{
    targetType = (type == kPicTypeBitmap || (type >= 0 && BitDepthFlagsOfType(type) != 0)) ? -1000 : type;
}

// The matrix and the target type must be set before this. On 0 the earlier sourceType stays in
// place, so callers go by the answer.
std::int32_t GSDitherState::BeginSource(std::int32_t type)
{
    // Only 16-bit and float rows can be read here; 64-bit samples are refused like 8-bit ones.
    if (!matrix || targetType == -1000 || type < 0 || !(Is16BitType(type) || IsFloatType(type)))
        return 0;
    sourceType = type;
    return 1;
}

void GSDitherState::SetPosition(const GSTPoint<std::int32_t>& point)
{
    if (!matrix || targetType == -1000)
        return;
    // The mask also folds negative differences into 0..7: -3 & 7 is 5. From column 5 three entries
    // remain before the wrap, so columnsLeft starts at 3.
    std::int32_t column = (point.x - originX) & 7;
    std::int32_t row = (point.y - originY) & 7;
    matrixRow = matrix + 8 * row + column;
    matrixPosition = matrixRow;
    firstColumnsLeft = columnsLeft = 8 - column;
    rowsLeft = 8 - row;
}

void GSDitherState::NextRow()
{
    if (!matrixRow)
        return;
    if (--rowsLeft == 0) {
        matrixRow -= 7 * 8;
        rowsLeft = 8;
    } else {
        matrixRow += 8;
    }
    columnsLeft = firstColumnsLeft;
    matrixPosition = matrixRow;
}

void GSDitherState::EndRows()
{
    // Without a source type the row routines return at once, so matrixPosition may keep its old
    // value; the null matrixRow stops NextRow.
    sourceType = -1;
    matrixRow = nullptr;
}

std::int32_t GSDitherState::NextNoise()
{
    // The unsigned arithmetic wraps modulo 2 to the power 32 by definition. The shift below drops
    // the lowest bit, which in such a generator merely alternates between 0 and 1.
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<std::int32_t>((randomState >> 1) & 0x7F);
}

void GSDitherState::Advance()
{
    ++matrixPosition;
    if (--columnsLeft == 0) {
        // The pointer now stands one past the row's eighth entry, so 8 back is matrix column 0,
        // not the column where the run started.
        matrixPosition -= 8;
        columnsLeft = 8;
    }
}

void GSDitherState::DitherFloatRow(std::int32_t channels, bool alpha, const float* source,
                                   std::uint8_t* destination, std::int32_t count, bool noise)
{
    const std::int32_t step = channels + (alpha ? 1 : 0);
    for (std::int32_t i = 0; i < count; ++i, source += step, destination += step) {
        // With noise the low byte of the entry moves by -64..63; without, the whole entry counts.
        std::int32_t threshold =
            noise ? (NextNoise() + (*matrixPosition & 0xFF) - 64) & 0xFF : *matrixPosition;
        // Noise keeps the threshold within 0..255, but a matrix entry used whole is 16 bits wide
        // and may lie beyond the table; the division serves that case. All channels of the pixel
        // share g.
        const float g = threshold >= 0 && threshold < 256 ? kThresholdFractions.values[threshold]
                                                          : static_cast<float>(threshold) / 255.0f;
        for (std::int32_t c = 0; c < channels; ++c)
            destination[c] = DitherFloatSample(source[c], g);
        if (alpha)
            destination[channels] = ScaleAlphaFloat(source[channels]);
        Advance();
    }
}

void GSDitherState::DitherRow(std::int32_t channels, bool alpha, const void* source,
                              std::uint8_t* destination, std::int32_t count)
{
    if (!matrixPosition || sourceType < 0)
        return;
    randomState = NextRandom();
    const std::int32_t step = channels + (alpha ? 1 : 0);
    if (IsFloatType(sourceType)) {
        DitherFloatRow(channels, alpha, static_cast<const float*>(source), destination, count, true);
        return;
    }
    if (channels != 1 && channels != 3 && channels != 4)
        return;
    const auto* s = static_cast<const std::uint16_t*>(source);
    for (std::int32_t i = 0; i < count; ++i, s += step, destination += step) {
        if (channels == 3) {
            // The three channels take their thresholds from rows r, r + 3 and r + 6 of the column.
            std::int64_t offset = matrixPosition - matrix;
            // offset is 0..63, so these are its row and column; from row 6 the channels use rows
            // 6, 1 and 4. The matrix must not be exchanged between SetPosition and here, or the
            // difference would span two tables.
            std::int64_t row = offset >> 3, column = offset & 7;
            for (std::int32_t c = 0; c < 3; ++c) {
                // Each channel draws its own noise. The sum wraps in the low byte: entry 252 with
                // noise 127 gives 315 and so 59.
                std::int32_t entry = matrix[((row + 3 * c) & 7) * 8 + column] & 0xFF;
                destination[c] = DitherSample16(s[c], (NextNoise() + entry - 64) & 0xFF);
            }
        } else {
            std::int32_t entry = *matrixPosition & 0xFF;
            for (std::int32_t c = 0; c < channels; ++c)
                destination[c] = DitherSample16(s[c], (NextNoise() + entry - 64) & 0xFF);
        }
        if (alpha)
            destination[channels] = static_cast<std::uint8_t>(s[channels] >> 8);
        Advance();
    }
}

// No random number is drawn, so the same row at the same matrix position gives the same bytes
// again, and equal channels of a pixel stay equal.
void GSDitherState::DitherRowWithoutNoise(std::int32_t channels, bool alpha, const void* source,
                                          std::uint8_t* destination, std::int32_t count)
{
    if (!matrixPosition || sourceType < 0)
        return;
    if (IsFloatType(sourceType)) {
        DitherFloatRow(channels, alpha, static_cast<const float*>(source), destination, count, false);
        return;
    }
    const std::int32_t step = channels + (alpha ? 1 : 0);
    const auto* s = static_cast<const std::uint16_t*>(source);
    for (std::int32_t i = 0; i < count; ++i, s += step, destination += step) {
        std::int32_t threshold = *matrixPosition;
        for (std::int32_t c = 0; c < channels; ++c)
            destination[c] = DitherSample16(s[c], threshold);
        if (alpha)
            destination[channels] = static_cast<std::uint8_t>(s[channels] >> 8);
        Advance();
    }
}
