#pragma once
// GSDitherState: reduces rows of 16-bit or float samples to 8-bit samples with an ordered dither.
// Each sample is rounded up or down against an 8 x 8 threshold matrix anchored at an origin in
// picture coordinates; the common variant adds a small random noise to the threshold, the other
// uses the matrix alone. The state walks the matrix along a row and down the rows; a plain record
// used by one thread at a time.
//
// Calling order: InitDitherState, SetTargetType, SetMatrix, BeginSource (rows are dithered only
// when it answers 1), then per row SetPosition at the row's first pixel (or NextRow within a run)
// and DitherRow, and EndRows at the end.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

// Nine 8 x 8 matrices of thresholds 1..252, row by row (matrix 8: every threshold 128).
extern const std::uint16_t DitherMatrixTable[9][64];

// The thresholds of the screen and of picture row writing (entry 5 of DitherMatrixTable): the 63
// levels 4, 8, .., 252 and 1, each once, row by row.
extern const std::uint16_t* const ScreenDitherMatrix;

struct GSDitherState
{
    // The picture point at which matrix cell (0, 0) lies.
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    // 64 thresholds row by row (borrowed); null: no dithering.
    const std::uint16_t* matrix = nullptr;
    // The 8-bit picture type of the rows produced; -1000: no dithering.
    std::int32_t targetType = -1000;
    // The current matrix row at the column where the run of rows starts; null outside a run.
    const std::uint16_t* matrixRow = nullptr;
    std::int32_t firstColumnsLeft = 8;
    std::int32_t rowsLeft = 8;
    std::uint32_t randomState = 0;
    // The type of the rows being reduced; -1: none.
    std::int32_t sourceType = -1;
    // The entry of the next pixel and the entries left in its matrix row before it wraps.
    const std::uint16_t* matrixPosition = nullptr;
    std::int32_t columnsLeft = 8;

    // The type, or -1000 (no dithering) for the bitmap type and types with depth flags.
    void SetTargetType(std::int32_t type);
    void SetMatrix(const std::uint16_t* table) { matrix = table; }
    // 1 when there is a matrix and a target and the source type is 16-bit or float: the rows of
    // that type are dithered. Otherwise 0 and nothing changes (8-bit rows are never dithered).
    std::int32_t BeginSource(std::int32_t type);
    // The matrix phase of the pixel at the point: column (x - origin x) & 7, row (y - origin y) & 7.
    // Nothing without a matrix or a target.
    void SetPosition(const GSTPoint<std::int32_t>& point);
    // count pixels of channels samples (1, 3 or 4; other counts write nothing), with an alpha sample
    // after each pixel when alpha is set (scaled, never dithered), from the source type's depth to
    // bytes. Every call takes a fresh seed for the noise; the matrix position continues along the
    // row from call to call.
    void DitherRow(std::int32_t channels, bool alpha, const void* source, std::uint8_t* destination,
                   std::int32_t count);
    // The same against the matrix alone, every channel of a pixel with the same entry.
    void DitherRowWithoutNoise(std::int32_t channels, bool alpha, const void* source,
                               std::uint8_t* destination, std::int32_t count);
    // The matrix row below (wrapping after the eighth), from the run's first column.
    void NextRow();
    void EndRows();

private:
    // The next noise value 0..127 of the state's own generator.
    std::int32_t NextNoise();
    // Moves the matrix position one entry right (wrapping within its row).
    void Advance();
    // The float rows of DitherRow (with noise) and DitherRowWithoutNoise.
    void DitherFloatRow(std::int32_t channels, bool alpha, const float* source, std::uint8_t* destination,
                        std::int32_t count, bool noise);
};

// Origin (0, 0), no matrix, no target, no source, a seed from the program-wide generator.
void InitDitherState(GSDitherState& state);

// One 16-bit sample against a threshold 0..255: v div 257, plus 1 when v mod 257 is above the
// threshold, at most 255.
std::uint8_t DitherSample16(std::uint16_t value, std::int32_t threshold);
// One float sample against a threshold 0..1: v x 255, plus 1 when its fraction is above the
// threshold, limited to 0..255 and truncated.
std::uint8_t DitherSampleFloat(float value, float threshold);
