#include "picture/dither/GSDitherState.h"

#include "foundation/services/GSMathHelpers.h"
#include "picture/conversion/PictureConversion.h"
#include "pixel/types/GSPictureTypes.h"

#include <cmath>
#include <cstring>

const std::uint16_t* const ScreenDitherMatrix = DitherMatrixTable[5];

namespace {

std::uint8_t ScaleAlphaFloat(float value)
{
    float w = value * 255.0f;
    if (!(w > 0.0f))
        return 0;
    return w >= 255.0f ? 255 : static_cast<std::uint8_t>(w);
}

} // namespace

std::uint8_t DitherSample16(std::uint16_t value, std::int32_t threshold)
{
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
    if (w - std::floor(w) > threshold)
        w += 1.0f;
    if (!(w > 0.0f))
        return 0;
    return w >= 255.0f ? 255 : static_cast<std::uint8_t>(w);
}

void InitDitherState(GSDitherState& state)
{
    state = GSDitherState();
    state.randomState = NextRandom();
}

void GSDitherState::SetTargetType(std::int32_t type)
{
    targetType = (type == kPicTypeBitmap || (type >= 0 && BitDepthFlagsOfType(type) != 0)) ? -1000 : type;
}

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
    sourceType = -1;
    matrixRow = nullptr;
}

std::int32_t GSDitherState::NextNoise()
{
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<std::int32_t>((randomState >> 1) & 0x7F);
}

void GSDitherState::Advance()
{
    ++matrixPosition;
    if (--columnsLeft == 0) {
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
        float g = static_cast<float>(threshold) / 255.0f;
        for (std::int32_t c = 0; c < channels; ++c)
            destination[c] = DitherSampleFloat(source[c], g);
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
            std::int64_t row = offset >> 3, column = offset & 7;
            for (std::int32_t c = 0; c < 3; ++c) {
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
