#pragma once
// PictureAccessRecord: the long-lived description of the rows an image work writes into a
// GSPicture (GSPicture::WriteWorkRow): where the row came from, its type and mask samples, the
// selection coverage, opacity, channel mask, blend mode and dither choice, and three working
// buffers that grow to the largest row seen and are reused for every row of the run. One record
// belongs to one thread.
//
// Channel mask: bit i selects colour channel i; the bit whose number is the row's colour channel
// count selects its mask channel; 255 selects everything.

#include "picture/core/PIC.h"

#include <cstdint>

class GSPicture;

// A working buffer that only grows: growing frees the old block and allocates the new size
// without throwing; when that fails the buffer is left empty (capacity 0).
struct PictureAccessBuffer
{
    std::int16_t owned = 0;
    std::int64_t capacity = 0;
    std::uint8_t* data = nullptr;

    // At least bytes of room (contents not kept); false when the buffer is empty afterwards.
    [[nodiscard]] bool Grow(std::int64_t bytes);
    void Free();
};

struct PictureAccessRecord
{
    GSPicture* source = nullptr;
    GSPixelPoint sourcePosition{0, 0};
    std::int32_t rowType = kPicTypeRGB;
    std::int16_t rowMaskMode = 0;
    std::int32_t width = 0;
    void* row = nullptr;
    const std::uint8_t* coverage = nullptr;
    float opacity = 1.0f;
    std::int32_t channelMask = 255;
    std::int32_t blendMode = 0;
    std::int16_t colourPassWithoutRowMask = 1;
    std::int16_t dither = 0;
    PictureAccessBuffer conversionBuffer;
    PictureAccessBuffer coverageBuffer;
    PictureAccessBuffer alphaBuffer;

    PictureAccessRecord() = default;
    // Frees the buffers (as ReleasePictureAccessBuffers).
    ~PictureAccessRecord();
    // The buffers belong to one record: records are not copied.
    PictureAccessRecord(const PictureAccessRecord&) = delete;
    PictureAccessRecord& operator=(const PictureAccessRecord&) = delete;

    // Sets the row fields (opacity 0..255 divided by 255); source null and the other fields to
    // their defaults. The buffers stay.
    void Init(std::int32_t type, std::int16_t maskMode, void* rowSamples, const std::uint8_t* coverageRow,
              std::int32_t pixels, std::int32_t mode, std::int32_t opacity255, std::int32_t mask);
};

// Frees the three buffers of the record (the owner calls it when the record goes away).
void ReleasePictureAccessBuffers(PictureAccessRecord& record);

// For every channel i < n whose bit is clear in the channel bits, copies sample i of every pixel
// from the source samples to the destination samples (pixel steps in samples); sample width 4 bytes
// with the float bit, 2 with the 16-bit bit, else 1. Channels are visited from n - 1 down to 0.
void RestoreUnselectedChannels(std::int32_t depthFlags, std::uint32_t channelBits, std::int32_t n,
                               const void* source, std::int32_t sourceStep, void* destination,
                               std::int32_t destinationStep, std::int32_t count);
