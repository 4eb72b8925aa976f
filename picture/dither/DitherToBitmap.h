#pragma once
// Dithering a picture into a 1-bit (bitmap) picture of a given size. Methods 20, 21 and 22 are
// error diffusion: 20 Floyd-Steinberg (7, 3, 5, 1 over 16), 21 and 22 two rows deep (weights over
// 64). Output rows are packed bitmap rows, the leftmost pixel in the most significant bit, a set
// bit dark; the bits after a row's last pixel in its last byte are cleared.
//
// Methods 0 to 8 are ordered dithers through the threshold matrices of DitherMatrixTable, at the
// target pixel's position in the 8 x 8 matrix; other methods threshold at the middle.

#include "picture/core/PIC.h"

#include <cstdint>

// Draws the source area (clipped to the source) into the target's rectangle (0, 0, targetSize),
// scaled to that size when the sizes differ (nearest source row and column). A bitmap source is
// copied unchanged, whatever the method. Nothing happens (0) when the target has no pixels. 0 on
// success; 1 when the working rows cannot be had or the area is empty.
[[nodiscard]] GSStatus DitherToBitmap(const PIC& source, const GSPixelRect& sourceArea, PIC& target,
                                      const GSPixelPoint& targetSize, std::int32_t method);

// One error-diffusion method: its weights and working rows.
class DiffusionKernel
{
public:
    // Method 20, 21 or 22.
    explicit DiffusionKernel(std::int32_t method);
    DiffusionKernel(const DiffusionKernel&) = delete;
    DiffusionKernel& operator=(const DiffusionKernel&) = delete;
    ~DiffusionKernel();

    // The error rows for rows of `width` pixels, zeroed. 1 when they cannot be had.
    [[nodiscard]] GSStatus AllocBuffers(std::int32_t width);
    void FreeBuffers();
    // Diffuses one grey row (width pixels) into the packed output row; parity is the output row
    // number modulo 2.
    void DiffuseRow(const std::uint8_t* grey, std::int32_t width, std::int32_t parity, std::uint8_t* output);

private:
    std::int32_t m_method;
    std::int32_t m_rows;                     // rows below the current one that receive error
    std::int32_t m_shift;                    // weights are divided by 2 to this power
    const std::int16_t* m_weights = nullptr; // (2 r + 1) per row for rows 0 .. r
    std::int32_t m_width = 0;
    std::int32_t* m_errors[3] = {nullptr, nullptr, nullptr};
};
