// The picture output of 1-bit targets: rows thresholded against an 8 x 8 matrix, lines of set or
// clear bits.

#include "drawing/output/GSPictureOutput.h"

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/output/GSPictureOutput_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Chunks of 8-bit and 16-bit rows, and of float rows (narrowed to bytes first).
constexpr std::int32_t kDeepChunk = 8192;
// Both chunk sizes are multiples of 8. Each chunk restarts its thresholds at m_thresholdRow, so a
// chunk of any other length would shift the matrix pattern at the seam.
constexpr std::int32_t kFloatChunk = 1024;

} // namespace

GSBitmapPictureOutput::GSBitmapPictureOutput()
{
    // Without a matrix every pixel is cut at half: 128 for grey samples, and 128 * 100 for RGB
    // sums, whose weights 30, 59 and 11 add up to 100.
    std::fill(std::begin(m_greyThresholds), std::end(m_greyThresholds), std::uint16_t{128});
    std::fill(std::begin(m_weightedThresholds), std::end(m_weightedThresholds), std::uint16_t{12800});
    m_thresholdRow = m_greyThresholds;
}

// The origin is read in BeginRow only, so a change takes effect with the next run of rows.
void GSBitmapPictureOutput::SetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    m_origin = origin;
}

// The 64 thresholds are copied, eight to a matrix row; null keeps the present ones. The weighted
// copy is stored in 16 bits, so entries must not exceed 655.
void GSBitmapPictureOutput::SetDitherMatrix(const std::uint16_t* table)
{
    if (!table)
        return;
    for (int i = 0; i < 64; ++i) {
        m_greyThresholds[i] = table[i];
        m_weightedThresholds[i] = static_cast<std::uint16_t>(table[i] * 100);
    }
}

// Places the run in the matrix. With the origin at (0, 0), point (13, 6) gives column 5 and row 6,
// so the first threshold is entry 53, with 3 columns left before the wrap and 2 rows left. The & 7
// also wraps points left of or above the origin: -3 becomes 5.
void GSBitmapPictureOutput::BeginRow(const PIC* source, GSTPoint<std::int32_t> point)
{
    const std::int32_t model = source ? ColorModelOfType(source->GetType()) : kPicTypeGrey;
    GSPictureOutput::BeginRow(source, point);
    const std::int32_t column = (point.x - m_origin.x) & 7;
    const std::int32_t row = (point.y - m_origin.y) & 7;
    // The table must suit the writer that follows: grey writers compare a plain sample, RGB
    // writers a sum 100 times as large. A null source counts as grey.
    const std::uint16_t* table =
        model == kPicTypeGrey || model == kPicTypeBitmap ? m_greyThresholds : m_weightedThresholds;
    m_thresholdRow = table + 8 * row + column;
    m_firstColumnsLeft = 8 - column;
    m_rowsLeft = 8 - row;
}

// Turns a row into bits chunk by chunk and lets WriteBitRow blend them, so mask, opacity and mode
// are applied there and not here.
void GSBitmapPictureOutput::WriteDeepRow(std::int32_t depth, bool rgb, const void* source, std::int32_t count,
                                         const void* mask, float opacity)
{
    const GSTPoint<std::int32_t> start = m_position;
    const std::int32_t channels = rgb ? 3 : 1;
    const std::int32_t sampleBytes = depth == kPicDepth16 ? 2 : depth == kPicDepthFloat ? 4 : 1;
    const std::int32_t chunk = depth == kPicDepthFloat ? kFloatChunk : kDeepChunk;
    const auto* src = static_cast<const std::uint8_t*>(source);
    const auto* m = static_cast<const std::uint8_t*>(mask);
    // Column 0 of the current matrix row, where the thresholds wrap after column 7. The run itself
    // may start further right.
    const std::uint16_t* rowStart = m_thresholdRow - (8 - m_firstColumnsLeft);

    std::uint8_t bits[kDeepChunk / 8];
    std::uint8_t maskBytes[kDeepChunk];
    // Float samples narrowed to bytes, one chunk at a time.
    std::uint8_t narrowed[kFloatChunk * 3];
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = std::min(chunk, count - done);
        std::memset(bits, 0, static_cast<std::size_t>((n + 7) / 8));
        const std::uint8_t* bytes = src;
        if (depth == kPicDepthFloat) {
            ConvertPixelRow(kPicDepthFloat | (rgb ? kPicTypeRGB : kPicTypeGrey), src,
                            rgb ? kPicTypeRGB : kPicTypeGrey, narrowed, n, 0, -1, -1, nullptr);
            bytes = narrowed;
        }
        // The byte of sample c of pixel i: the high byte of 16-bit samples.
        auto sampleByte = [&](std::int32_t i, std::int32_t c) -> std::uint32_t {
            if (depth == kPicDepth16) {
                std::uint16_t v;
                // Copied bytewise, so the row need not be aligned for 16-bit access.
                std::memcpy(&v, src + (static_cast<std::int64_t>(i) * channels + c) * 2, 2);
                return v >> 8;
            }
            return bytes[static_cast<std::int64_t>(i) * channels + c];
        };
        const std::uint16_t* threshold = m_thresholdRow;
        std::int32_t columnsLeft = m_firstColumnsLeft;
        for (std::int32_t i = 0; i < n; ++i) {
            // The RGB sum lies between 0 and 25500. Pixel (200, 100, 50) gives 6000 + 5900 + 550 =
            // 12450, which is below the default 12800 and sets the bit: dark pixels become set
            // bits.
            const std::uint32_t value =
                rgb ? 30 * sampleByte(i, 0) + 59 * sampleByte(i, 1) + 11 * sampleByte(i, 2)
                    : sampleByte(i, 0);
            if (value < *threshold)
                bits[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
            ++threshold;
            if (--columnsLeft == 0) {
                threshold = rowStart;
                columnsLeft = 8;
            }
        }
        // Deep mask rows are narrowed to the bytes the bit writer reads.
        const std::uint8_t* maskChunk = m;
        // Mask samples have the depth of the source row.
        if (m && depth != 0) {
            ConvertPixelRow(kPicTypeGrey | depth, m, kPicTypeGrey, maskBytes, n, 0, -1, -1, nullptr);
            maskChunk = maskBytes;
        }
        WriteBitRow(bits, 0, n, maskChunk, opacity, nullptr);
        // WriteBitRow ends by moving down one row, but the next chunk continues this one: the step
        // down is undone and x moves past the pixels written.
        --m_position.y;
        m_position.x += n;

        done += n;
        src += static_cast<std::int64_t>(n) * channels * sampleBytes;
        if (m)
            m += static_cast<std::int64_t>(n) * sampleBytes;
    }
    // Back to the first column, one row down, however many chunks the row took.
    m_position = {start.x, start.y + 1};
    // After matrix row 7 the pointer goes back seven rows of eight entries to row 0; the starting
    // column is kept.
    if (--m_rowsLeft == 0) {
        m_thresholdRow -= 7 * 8;
        m_rowsLeft = 8;
    } else {
        m_thresholdRow += 8;
    }
}

// The deep writers of this class drop the alpha row; coverage comes from the mask and the opacity
// alone.
void GSBitmapPictureOutput::WriteGreyRow8(const void* source, std::int32_t count, const void* mask,
                                          float opacity, const void*)
{
    WriteDeepRow(0, false, source, count, mask, opacity);
}

void GSBitmapPictureOutput::WriteRGBRow8(const void* source, std::int32_t count, const void* mask,
                                         float opacity, const void*)
{
    WriteDeepRow(0, true, source, count, mask, opacity);
}

void GSBitmapPictureOutput::WriteGreyRow16(const void* source, std::int32_t count, const void* mask,
                                           float opacity, const void*)
{
    WriteDeepRow(kPicDepth16, false, source, count, mask, opacity);
}

void GSBitmapPictureOutput::WriteRGBRow16(const void* source, std::int32_t count, const void* mask,
                                          float opacity, const void*)
{
    WriteDeepRow(kPicDepth16, true, source, count, mask, opacity);
}

void GSBitmapPictureOutput::WriteGreyRowFloat(const void* source, std::int32_t count, const void* mask,
                                              float opacity, const void*)
{
    WriteDeepRow(kPicDepthFloat, false, source, count, mask, opacity);
}

void GSBitmapPictureOutput::WriteRGBRowFloat(const void* source, std::int32_t count, const void* mask,
                                             float opacity, const void*)
{
    WriteDeepRow(kPicDepthFloat, true, source, count, mask, opacity);
}

// Sets or clears bits directly, past the row path. Opacity never softens the line's bits; it goes
// into the mask value only.
void GSBitmapPictureOutput::DrawLine(GSTPoint<float> from, GSTPoint<float> to, std::int32_t, std::int32_t,
                                     std::int16_t)
{
    if (!m_colorPicture)
        return;
    // SetColor has already converted the colour to the target type, so its first component decides
    // between set and clear.
    const bool ink = m_lineColor.GetComponentByte(0) < 128;
    // Opacity 0.5 gives floor(127.99) = 127; with a colour alpha of 128 the mask value is (127 *
    // 128 + 127) / 255 = 64.
    const std::int32_t m = static_cast<std::int32_t>(std::floor(m_lineOpacity * 255.0f + 0.49f));
    const std::uint8_t maskValue = static_cast<std::uint8_t>((m * m_lineColor.GetAlphaByte() + 127) / 255);

    const std::int32_t width = m_colorPicture->GetWidth(), height = m_colorPicture->GetHeight();
    WalkAliasedLine(AliasedWalkOf(from.x, from.y, to.x, to.y),
                    [&](std::int32_t, std::int32_t x, std::int32_t y) {
                        // Pixels outside the picture are left out (the caller clips; nothing is written
                        // beside it).
                        if (x < 0 || y < 0 || x >= width || y >= height)
                            return;
                        std::uint8_t* byte = GetPixelAddress({x, y});
                        // The leftmost pixel of a byte is its highest bit: x = 10 uses 0x20. The
                        // other seven pixels of the byte must survive, hence the or and the and
                        // below.
                        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
                        if (ink)
                            *byte |= bit;
                        else
                            *byte &= static_cast<std::uint8_t>(~bit);
                        // The mask may be smaller than the colour picture, so it has its own
                        // bounds test. Its value is replaced, not blended.
                        if (m_maskPicture && x < m_maskPicture->GetWidth() && y < m_maskPicture->GetHeight())
                            *m_maskWriter.GetPixelAddress({x, y}) = maskValue;
                    });
}
