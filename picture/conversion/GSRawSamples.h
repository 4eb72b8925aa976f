#pragma once
// Unpacking of file samples: rows of 1 to 64-bit unsigned, signed or floating-point samples as
// file formats store them become rows of the depths pictures use (8-bit, 16-bit, 32-bit float),
// and palette indices expand to RGB. Importers call these row by row before they convert the row
// into the picture type.

#include "foundation/object/GSObject.h"

#include <cstdint>

// Options of UnpackSampleRow.
constexpr std::int32_t kUnpackRawValues = 0x01;    // no scaling to the full range
constexpr std::int32_t kUnpackFloatSamples = 0x02; // half, float or double samples
constexpr std::int32_t kUnpackSigned32 = 0x04;     // 32-bit integer samples are signed
constexpr std::int32_t kUnpack32ToFloat = 0x08;    // 32-bit integer samples go to float
constexpr std::int32_t kUnpackOneBit = 0x10;       // unpack 1-bit samples to bytes

// A buffer that the caller owns and reuses from row to row.
struct SampleScratchBuffer
{
    std::int16_t owns = 0;
    std::int64_t capacity = 0; // bytes
    void* data = nullptr;

    SampleScratchBuffer() = default;
    ~SampleScratchBuffer();
    SampleScratchBuffer(const SampleScratchBuffer&) = delete;
    SampleScratchBuffer& operator=(const SampleScratchBuffer&) = delete;

    // Room for at least `bytes` bytes: when the capacity is smaller, the old data is released (when
    // owned) and exactly `bytes` bytes are allocated. 0, or 1 with capacity 0 and no data.
    [[nodiscard]] GSStatus Reserve(std::int64_t bytes);
};

// The value of every IEEE 754 half-precision bit pattern.
extern const float* const HalfToFloatTable;

// Unpacks count samples of bitsPerSample bits. Returns the unpacked samples (the scratch buffer,
// or the source row itself when nothing had to change) or null (a 64-bit integer row, an
// unsupported sample size, or no scratch room). depth receives 8, 16 or 32 (float) for converted
// rows, else bitsPerSample.
const void* UnpackSampleRow(std::int32_t bitsPerSample, std::int32_t options, const void* source,
                            std::int32_t count, SampleScratchBuffer& scratch, std::int32_t* depth);

// Samples of 1, 2, 4 or 6 bits (most significant bits first) to bytes; scaled to 0..255 when
// scale is set (1-bit: a set bit 0, a clear bit 255), else the values themselves. Reads no byte
// past the (count x bits + 7) / 8 that hold the samples.
void UnpackSmallSamples(std::int32_t bits, const std::uint8_t* source, std::uint8_t* destination,
                        std::int32_t count, std::int16_t scale);
// Samples of 10, 12 or 14 bits, in order, to 16-bit values; scaled to 0..65535 when scale is set.
void UnpackWideSamples(std::int32_t bits, const std::uint8_t* source, std::uint16_t* destination,
                       std::int32_t count, std::int16_t scale);

// For each index, entry min(index, entryCount - 1) of the palette: R, G, B to rgb (3 bytes a
// pixel); with an alpha destination the entries are R, G, B, A and A goes there, else entries are
// R, G, B. 0, or 1 (nothing written) for a palette without entries.
[[nodiscard]] GSStatus ExpandPaletteIndices8(std::int32_t count, const std::uint8_t* indices,
                                             std::int32_t entryCount, const std::uint8_t* palette,
                                             std::uint8_t* rgb, std::uint8_t* alpha);
[[nodiscard]] GSStatus ExpandPaletteIndices16(std::int32_t count, const std::uint16_t* indices,
                                              std::int32_t entryCount, const std::uint8_t* palette,
                                              std::uint8_t* rgb, std::uint8_t* alpha);
