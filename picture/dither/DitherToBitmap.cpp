// Error diffusion into bitmap pictures.

#include "picture/dither/DitherToBitmap.h"

#include "colour/conversion/PixelRowConversion.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/scaling/GSRowScaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Weights per row, columns -2..2 (row 0: only the positions right of the pixel carry weight).
constexpr std::int16_t kFloydSteinberg[] = {0, 0, 0, 7, 0, /**/ 0, 3, 5, 1, 0};
constexpr std::int16_t kMethod21[] = {0, 0, 0, 12, 6, /**/ 3, 6, 12, 6, 3, /**/ 2, 3, 6, 3, 2};
constexpr std::int16_t kMethod22[] = {0, 0, 0, 10, 7, /**/ 3, 7, 10, 7, 3, /**/ 2, 3, 7, 3, 2};

void SetBit(std::uint8_t* row, std::int32_t x)
{
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
}

bool IsDiffusionMethod(std::int32_t method)
{
    return method >= 20 && method <= 22;
}

// The source area clipped to the source picture.
GSPixelRect ClipToPicture(const PIC& picture, GSPixelRect area)
{
    std::int32_t x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    std::int64_t x1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(area.x) + area.width, picture.GetWidth());
    std::int64_t y1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(area.y) + area.height, picture.GetHeight());
    if (x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    return {x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

} // namespace

DiffusionKernel::DiffusionKernel(std::int32_t method) : m_method(method)
{
    if (method == 20) {
        m_rows = 1;
        m_shift = 4;
        m_weights = kFloydSteinberg;
    } else {
        m_rows = 2;
        m_shift = 6;
        m_weights = method == 21 ? kMethod21 : kMethod22;
    }
}

DiffusionKernel::~DiffusionKernel()
{
    FreeBuffers();
}

GSStatus DiffusionKernel::AllocBuffers(std::int32_t width)
{
    FreeBuffers();
    if (width <= 0)
        return 1;
    for (std::int32_t j = 0; j <= m_rows; ++j) {
        m_errors[j] =
            static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(width), sizeof(std::int32_t)));
        if (!m_errors[j]) {
            FreeBuffers();
            return 1;
        }
    }
    m_width = width;
    return 0;
}

void DiffusionKernel::FreeBuffers()
{
    for (auto& row : m_errors) {
        std::free(row);
        row = nullptr;
    }
    m_width = 0;
}

void DiffusionKernel::DiffuseRow(const std::uint8_t* grey, std::int32_t width, std::int32_t parity,
                                 std::uint8_t* output)
{
    width = std::min(width, m_width);
    std::memset(output, 0, static_cast<std::size_t>((width + 7) / 8));
    std::int32_t* current = m_errors[0];
    std::int32_t* below = m_errors[1];
    if (m_method == 20) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::int32_t value = grey[x] + current[x];
            current[x] = 0;
            const bool dark = value <= 127;
            const std::int32_t e = dark ? value : value - 255;
            if (dark)
                SetBit(output, x);
            // Shares round towards minus infinity (arithmetic shifts); one share takes the rest.
            std::int32_t right = (e * 7) >> 4;
            std::int32_t lowerLeft = (e * 3) >> 4;
            std::int32_t down = (e * 5) >> 4;
            std::int32_t lowerRight = e >> 4;
            if (x == 0) {
                lowerLeft = 0;
                lowerRight = e - right - down;
            } else if (parity & 1) {
                lowerRight = e - right - lowerLeft - down;
            } else {
                down = e - right - lowerLeft - lowerRight;
            }
            if (x + 1 < width) {
                current[x + 1] += right;
                below[x + 1] += lowerRight;
            }
            if (x > 0)
                below[x - 1] += lowerLeft;
            below[x] += down;
        }
    } else {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t value = grey[x] + current[x];
            const bool dark = value < 255;
            const std::int32_t e = dark ? value : value - 255;
            if (dark)
                SetBit(output, x);
            std::int32_t passed = 0;
            for (std::int32_t j = 0; j <= m_rows; ++j) {
                for (std::int32_t k = -2; k <= 2; ++k) {
                    const std::int16_t w = m_weights[j * 5 + k + 2];
                    if (w == 0 || (j == 2 && k == 2))
                        continue;
                    const std::int32_t position = x + k;
                    if (position < 0 || position >= width)
                        continue;
                    const std::int32_t share = (e * w) >> m_shift;
                    m_errors[j][position] += share;
                    passed += share;
                }
            }
            // Two rows below and two to the right takes what remains.
            if (x + 2 < width)
                m_errors[2][x + 2] += e - passed;
        }
    }
    // The error rows move up; the freed row is cleared and becomes the lowest.
    std::int32_t* freed = m_errors[0];
    for (std::int32_t j = 0; j < m_rows; ++j)
        m_errors[j] = m_errors[j + 1];
    m_errors[m_rows] = freed;
    std::memset(freed, 0, static_cast<std::size_t>(m_width) * sizeof(std::int32_t));
}

GSStatus DitherToBitmap(const PIC& source, const GSPixelRect& sourceArea, PIC& target,
                        const GSPixelPoint& targetSize, std::int32_t method)
{
    if (!target.HasStore())
        return 0;
    const GSPixelRect area = ClipToPicture(source, sourceArea);
    const std::int32_t tw = std::min(targetSize.x, target.GetWidth());
    const std::int32_t th = std::min(targetSize.y, target.GetHeight());
    if (area.width <= 0 || tw <= 0 || th <= 0 || !source.HasStore())
        return 1;

    // A bitmap source, the ordered dithers and the other methods are drawn: the area stretched
    // onto the target size by nearest pixels, through the method's threshold matrix (0..8), a
    // bitmap copied as bits, other methods thresholded at the middle. Uncalibrated, as the
    // diffusion below.
    if (source.GetType() == kPicTypeBitmap || !IsDiffusionMethod(method)) {
        const GSPixelRect whole{0, 0, targetSize.x, targetSize.y};
        return DrawPICRectScaled(source, area, target, whole, -1 - std::max(method, 0), nullptr, -2);
    }

    // Error diffusion of grey rows, scaled by the row scalers to the whole target size asked for:
    // nearest columns and rows, an enlarged row diffused again for each of its repeats.
    DiffusionKernel kernel(method);
    std::unique_ptr<std::uint8_t[]> grey(new (std::nothrow)
                                             std::uint8_t[static_cast<std::size_t>(area.width)]);
    std::unique_ptr<std::uint8_t[]> scaled(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(tw)]);
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow)
                                             std::uint8_t[(static_cast<std::size_t>(tw) + 7) / 8]);
    if (!grey || !scaled || !bits || kernel.AllocBuffers(tw) != 0)
        return 1;
    GSRowScaler h;
    h.SetupForPixels(area.width, targetSize.x, 1);
    (void)h.Restart(0); // the first column of the area
    GSRowStepper v;
    v.SetupForRepeats(area.height, targetSize.y);
    std::int32_t sy = v.Restart(0);
    const bool reducing = targetSize.y < area.height;
    const std::int64_t sourcePixel = StoredBytesPerPixelOfType(source.GetType());
    const std::uint8_t* row = nullptr;
    std::int32_t rowOf = -1;
    std::int32_t repeats = 0;
    for (std::int32_t y = 0; y < th; ++y) {
        if (!reducing) {
            // The next source row once the current one has been used for all its repeats.
            while (repeats == 0) {
                repeats = v.NextRepeatCount();
                if (repeats == 0)
                    ++sy;
            }
        }
        if (sy != rowOf) {
            const std::uint8_t* s = source.GetRow(area.y + sy);
            if (!s)
                return 1;
            // Types without a grey form read as white.
            std::memset(grey.get(), 255, static_cast<std::size_t>(area.width));
            ConvertPixelRow(source.GetType(), s + area.x * sourcePixel, kPicTypeGrey, grey.get(), area.width,
                            0, -1, -1, nullptr);
            row = static_cast<const std::uint8_t*>(h.ScaleRow(1, grey.get(), scaled.get(), tw, 0, nullptr));
            rowOf = sy;
        }
        std::uint8_t* out = target.GetWritableRow(y);
        if (!out)
            return 1;
        kernel.DiffuseRow(row, tw, y % 2, bits.get());
        // Only the target's own pixels change (the row's padding bits stay as they are).
        ConvertPixelRow(kPicTypeBitmap, bits.get(), kPicTypeBitmap, out, tw, 0, 0, 0, nullptr);
        if (reducing) {
            sy += v.NextRunLength();
        } else if (--repeats == 0) {
            ++sy;
        }
    }
    return 0;
}
