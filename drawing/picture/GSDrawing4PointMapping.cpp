// Four-point mapped span sampling and its three kinds: pictures, colours through masks and image
// works.

#include "drawing/picture/GSDrawing4PointMapping.h"

#include "colour/conversion/PixelRowConversion.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Maps a four-cornered area back onto a source and yields it row by row as runs of samples.
// NextRow stores the caller's position and count pointers, and the span methods write through
// them. DrawSpan takes a source point with a constant step per pixel, while MapPerspectiveSpan
// finds its points through m_inverse. Pictures write colour and alpha samples, colours sample
// their mask and then fill the colour row, and image works load the target's pixels and run the
// work over them. Row buffers must be set before a row is asked for, and smooth picture sampling
// also needs Render first.
void GSDrawing4PointMapping::Render() {}

// The rows are kept as plain pointers, not copied, so the caller's buffers have to outlive the
// scan. The third row is ignored here; image works use it for the target's mask.
void GSDrawing4PointMapping::SetRowBuffers(void* colourRow, void* alphaRow, void*)
{
    m_colourRow = colourRow;
    m_alphaRow = alphaRow;
}

// Carries over the settings and clip limits but neither the row buffers nor the inverse matrix, so
// a clone is not ready to scan after this alone.
void GSDrawing4PointMapping::CopyFlagsTo(GSDrawing4PointMapping& other) const
{
    other.m_perspective = m_perspective;
    other.m_smooth = m_smooth;
    other.m_tile = m_tile;
    other.m_clipRect = m_clipRect;
    other.m_clipLeft = m_clipLeft;
    other.m_clipRight = m_clipRight;
}

// Count and in-place flag are cleared before the scan, so a row without a span reports zero pixels
// instead of the previous row's values. position must have room for two values, x and then y.
std::int16_t GSDrawing4PointMapping::NextRow(std::int32_t* position, std::int32_t* count)
{
    m_outPosition = position;
    m_outCount = count;
    *count = 0;
    m_wroteInPlace = false;
    return ScanOneLine();
}

// Snaps the span to pixel centres, stores its position and count, and returns a length for
// SampleProjectiveSpan. x0 and x1 change in the caller, so one that still needs the true edges
// must save them first.
float GSDrawing4PointMapping::SetupSpan(float y, float& x0, float& x1)
{
    m_outPosition[1] = static_cast<std::int32_t>(y);
    // Partly covered edge pixels are kept whole here: 2.25 to 5.5 widens to 2 and 6, which become
    // the centres 2.5 and 5.5. The left and right clip limits are applied in this branch and not
    // in the other.
    if (m_alphaRow && m_smooth) {
        x0 = std::floor(x0);
        x1 = std::ceil(x1);
        if (x0 < m_clipLeft)
            x0 = m_clipLeft;
        if (x1 > m_clipRight)
            x1 = std::floor(m_clipRight) + 0.5f;
        else
            x1 -= 0.5f;
        x0 += 0.5f;
    } else {
        // As with the rounding above, a right end exactly on a pixel boundary closes the pixel to
        // its left.
        const bool onBoundary = x1 == std::floor(x1) && x1 > x0;
        x0 = std::floor(x0) + 0.5f;
        x1 = std::floor(x1) + 0.5f;
        if (onBoundary && x1 - 1.0f >= x0)
            x1 -= 1.0f;
    }
    m_outPosition[0] = static_cast<std::int32_t>(x0);
    // The centres lie whole pixels apart, so 2.5 to 5.5 gives 3.99. Adding 0.49 and rounding down
    // makes the count 4, and a loop that takes off 1 while the length is above 0 also runs 4
    // times. Changing one constant alone can put count and samples out of step.
    float length = x1 - x0 + 0.99f;
    *m_outCount = std::max(0, static_cast<std::int32_t>(std::floor(length + 0.49f)));
    return length;
}

namespace {

// Compares as double before converting, so a huge coordinate cannot overflow the integer, and the
// negated test sends NaN to 0. size must be at least 1 for the result to be a valid index, which
// is why the samplers turn away empty pictures first.
std::int32_t Clamp(double v, std::int32_t size)
{
    double f = std::floor(v);
    if (!(f >= 0.0))
        return 0;
    if (f >= size - 1)
        return size - 1;
    return static_cast<std::int32_t>(f);
}

// Copies one pixel's samples of a source type to the destination; false for types it does not
// take.
bool CopyNearest(const PIC& source, std::int32_t x, std::int32_t y, std::uint8_t* out)
{
    const std::uint8_t* row = source.GetRow(y);
    if (!row)
        return false;
    const std::int32_t type = source.GetType();
    // Bitmaps pack eight pixels into a byte, the leftmost in the highest bit, and a set bit is
    // dark. For x = 10 this tests bit 0x20 of byte 1 and writes one byte, 0 or 255.
    if (type == kPicTypeBitmap) {
        *out = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        return true;
    }
    const std::int32_t channels = ChannelCountOfType(type);
    const std::int32_t model = ColorModelOfType(type);
    if (type < 0 || (model != kPicTypeGrey && model != kPicTypeRGB && model != kPicTypeCMYK))
        return false;
    // The sample keeps the source's depth and channel order, so out needs room for channels times
    // bytes; converting is left to the caller.
    const std::int32_t bytes = BytesPerChannelOfType(type);
    std::memcpy(out, row + static_cast<std::size_t>(x) * channels * bytes,
                static_cast<std::size_t>(channels * bytes));
    return true;
}

// Writes the opaque value of a sample size: 1.0 for four bytes, 0xFFFF for two and 255 otherwise.
// memcpy is used because the byte pointer need not be aligned for the wider types.
void WriteFull(void* out, std::int32_t bytes)
{
    if (bytes == 4) {
        float one = 1.0f;
        std::memcpy(out, &one, 4);
    } else if (bytes == 2) {
        std::uint16_t full = 0xFFFF;
        std::memcpy(out, &full, 2);
    } else {
        *static_cast<std::uint8_t*>(out) = 255;
    }
}

// Weighs each pixel by how much of it the span covers, scaled by full and cut down to a whole
// number for integer types. With x0 = 2.25, x1 = 5.5, first = 2 and count = 4 the weights are
// 0.75, 1, 1 and 0.5, in 8 bits 191, 255, 255 and 127.
template <class T>
void Coverage(float x0, float x1, std::int32_t first, std::int32_t count, T* out, float full)
{
    auto store = [full](float f) {
        if constexpr (std::is_same_v<T, float>)
            return f * full;
        else
            return static_cast<T>(f * full);
    };
    if (count <= 0)
        return;
    // Both edges fall into the same pixel, so its coverage is the width of the span; the formulas
    // below each look at one edge only.
    if (count == 1) {
        out[0] = store(x1 - x0);
        return;
    }
    out[0] = store(1.0f - (x0 - std::floor(x0)));
    for (std::int32_t i = 1; i < count - 1; ++i)
        out[i] = store(1.0f);
    // An edge at or beyond the end of the last pixel covers it fully. For pixels 2 to 4 and x1 =
    // 5.0 the fraction would be 0 although pixel 4 is full.
    out[count - 1] = x1 >= static_cast<float>(first + count) ? store(1.0f) : store(x1 - std::floor(x1));
}

// A span that ends exactly on a pixel boundary does not reach into the pixel right of it: the last
// pixel is the one the boundary closes. (A quadrilateral turned by a quarter has its right edge on a
// boundary, and would otherwise gain a column outside itself.)
std::int32_t CountToRightEdge(std::int32_t first, std::int32_t count, float x1)
{
    const float last = std::floor(x1);
    // With first = 2, count = 4 and x1 = 5.0 the last pixel would be 5, so the count drops to 3
    // and the span ends with pixel 4. A count of 1 is left alone, so a narrow span does not
    // vanish.
    if (x1 == last && count > 1 && static_cast<float>(first + count - 1) >= last)
        return static_cast<std::int32_t>(last) - first;
    return count;
}

// The source point at the centre of the span's first pixel: the span hands over the point at its
// left end, which lies up to a pixel left of that centre. Sampling at the end instead would pick the
// neighbouring source pixel wherever a whole-number scale puts pixel edges onto source edges.
GSTPoint<double> AtFirstCentre(GSTPoint<double> source, float du, float dv, float x0, std::int32_t first)
{
    // The shift can also be negative: x0 = 2.25 in pixel 2 moves the source point on by 0.25 of a
    // step, x0 = 2.75 moves it back by 0.25.
    const double shift = static_cast<double>(first) + 0.5 - x0;
    return {source.x + shift * du, source.y + shift * dv};
}

} // namespace

void WriteSpanCoverage8(float x0, float x1, std::int32_t first, std::int32_t count, std::uint8_t* out)
{
    Coverage(x0, x1, first, count, out, 255.0f);
}

void WriteSpanCoverage16(float x0, float x1, std::int32_t first, std::int32_t count, std::uint16_t* out)
{
    Coverage(x0, x1, first, count, out, 65535.0f);
}

void WriteSpanCoverageFloat(float x0, float x1, std::int32_t first, std::int32_t count, float* out)
{
    Coverage(x0, x1, first, count, out, 1.0f);
}

// Nearest sampling at a constant step. strideSamples counts samples, not bytes: the channel count
// for a colour row, 1 for a mask row. Positions outside the source repeat its edge pixels.
void GSDrawing4PointMapping::SampleLinearSpan(double u0, double v0, float dx, float dy, std::int32_t count,
                                              const PIC* source, const PIC*, void* destination,
                                              std::int32_t strideSamples) const
{
    if (!source || source->IsEmpty() || !destination)
        return;
    const std::int32_t type = source->GetType();
    const std::int32_t bytes = type == kPicTypeBitmap ? 1 : BytesPerChannelOfType(type);
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t advance = static_cast<std::size_t>(strideSamples) * bytes;
    float u = static_cast<float>(u0);
    float v = static_cast<float>(v0);
    const std::int32_t w = source->GetWidth();
    const std::int32_t h = source->GetHeight();
    for (std::int32_t i = 0; i < count; ++i) {
        // A type or row that cannot be read ends the span, and the rest of the destination keeps
        // its old content.
        if (!CopyNearest(*source, Clamp(u, w), Clamp(v, h), out))
            return;
        out += advance;
        u += dx;
        v += dy;
    }
}

// Walks a row through the inverse matrix with nearest sampling. x and y must be a pixel centre,
// and length the value from SetupSpan, whose 0.99 makes the loop run once per counted pixel. A
// mask can also be passed as the source, with the alpha row as colourOut.
void GSDrawing4PointMapping::SampleProjectiveSpan(float y, float x, float length, const PIC* source,
                                                  const PIC* mask, void* colourOut, void* alphaOut) const
{
    if (!source || source->IsEmpty())
        return;
    const GSDrawingMatrix& m = m_inverse;
    // The numerators and the denominator are linear in x, so one full product at the span's start
    // is enough and each further pixel just adds a, b and p.
    float X = static_cast<float>(m.a * x + m.c * y + m.tx);
    float Y = static_cast<float>(m.b * x + m.d * y + m.ty);
    float W = m.affine ? 1.0f : static_cast<float>(m.p * x + m.q * y + m.w);
    const float stepX = static_cast<float>(m.a);
    const float stepY = static_cast<float>(m.b);
    const float stepW = m.affine ? 0.0f : static_cast<float>(m.p);
    std::int32_t boundW = source->GetWidth();
    std::int32_t boundH = source->GetHeight();
    // One index pair serves both pictures, so the bounds shrink to the smaller of the two;
    // otherwise a small mask would be read past its end.
    if (mask && !mask->IsEmpty()) {
        boundW = std::min(boundW, mask->GetWidth());
        boundH = std::min(boundH, mask->GetHeight());
    } else {
        mask = nullptr;
    }
    const std::int32_t type = source->GetType();
    const bool bitmap = type == kPicTypeBitmap;
    const std::int32_t channels = bitmap ? 1 : ChannelCountOfType(type);
    const std::int32_t bytes = bitmap ? 1 : BytesPerChannelOfType(type);
    if (!bitmap && channels != 1 && channels != 3 && channels != 4)
        return;
    std::int32_t hx = 0, hy = 0;
    // Where at least two source pixels fall on one target pixel both ways, single bitmap samples
    // would drop thin lines, so a box is averaged. A scale of 5.3 gives a half width of 2, a box
    // of 4 pixels from ix - 2 to ix + 1; the limit of 8 bounds the work per pixel.
    if (m_smooth && m.affine) {
        double sx = 1.0, sy = 1.0;
        m.GetScaleFactors(sx, sy);
        if (sx >= 2.0 && sy >= 2.0) {
            hx = std::min(static_cast<std::int32_t>(std::trunc(sx)) / 2, 8);
            hy = std::min(static_cast<std::int32_t>(std::trunc(sy)) / 2, 8);
        }
    }
    auto* colour = static_cast<std::uint8_t*>(colourOut);
    auto* alpha = static_cast<std::uint8_t*>(alphaOut);
    for (float remaining = length; remaining > 0.0f; remaining -= 1.0f) {
        float px = X, py = Y;
        // The division has to be done per pixel, since the quotient is not linear in x. A W of 0
        // is left undivided, and the absolute value keeps the signs of X and Y.
        if (W != 1.0f && W != 0.0f) {
            px = X / std::fabs(W);
            py = Y / std::fabs(W);
        }
        const std::int32_t ix = Clamp(px, boundW);
        const std::int32_t iy = Clamp(py, boundH);
        if (bitmap && hx > 0 && hy > 0) {
            std::int32_t sum = 0, n = 0;
            for (std::int32_t yy = std::max(0, iy - hy); yy < std::min(boundH, iy + hy); ++yy) {
                const std::uint8_t* row = source->GetRow(yy);
                for (std::int32_t xx = std::max(0, ix - hx); xx < std::min(boundW, ix + hx); ++xx, ++n)
                    sum += (row[xx >> 3] & (0x80 >> (xx & 7))) ? 0 : 255;
            }
            *colour = static_cast<std::uint8_t>(n > 0 ? sum / n : 255);
        } else {
            (void)CopyNearest(*source, ix, iy, colour);
        }
        colour += static_cast<std::size_t>(channels) * bytes;
        if (alpha) {
            // Mask samples are copied as they are, which works only when they have the colour's
            // sample size; a deeper or shallower mask that is not a bitmap counts as opaque.
            if (mask) {
                const std::uint8_t* row = mask->GetRow(iy);
                const std::int32_t maskBytes = BytesPerChannelOfType(mask->GetType());
                if (mask->GetType() == kPicTypeBitmap)
                    *alpha = (row[ix >> 3] & (0x80 >> (ix & 7))) ? 0 : 255;
                else if (maskBytes == bytes)
                    std::memcpy(alpha, row + static_cast<std::size_t>(ix) * maskBytes,
                                static_cast<std::size_t>(bytes));
                else
                    WriteFull(alpha, bytes);
            } else {
                WriteFull(alpha, bytes);
            }
            alpha += bytes;
        }
        X += stepX;
        Y += stepY;
        W += stepW;
    }
}

// ==== pictures =========================================================================================

GSPic4PointMapping::GSPic4PointMapping(const PIC* source, const PIC* mask)
    : m_source(source && !source->IsEmpty() ? source : nullptr),
      m_mask(mask && !mask->IsEmpty() ? mask : nullptr),
      m_channels(m_source ? static_cast<std::uint32_t>(m_source->GetType() == kPicTypeBitmap
                                                           ? 1
                                                           : ChannelCountOfType(m_source->GetType()))
                          : 0)
{
}

// The clone refers to the same pictures, so they must outlive both. The sampler is not carried
// over: without its own Render the clone samples nearest. Null when memory runs out.
GSDrawing4PointMapping* GSPic4PointMapping::Clone() const
{
    auto* clone = new (std::nothrow) GSPic4PointMapping(m_source, m_mask);
    if (clone)
        CopyFlagsTo(*clone);
    return clone;
}

// The alpha row has the picture's sample size, one byte for bitmaps, so the opaque value is chosen
// from the picture's type.
void GSPic4PointMapping::FillFullAlpha(std::int32_t count) const
{
    if (!m_alphaRow || !m_source)
        return;
    const std::int32_t bytes =
        m_source->GetType() == kPicTypeBitmap ? 1 : BytesPerChannelOfType(m_source->GetType());
    auto* out = static_cast<std::uint8_t*>(m_alphaRow);
    for (std::int32_t i = 0; i < count; ++i)
        WriteFull(out + static_cast<std::size_t>(i) * bytes, bytes);
}

void GSPic4PointMapping::DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1)
{
    m_outPosition[1] = static_cast<std::int32_t>(y);
    m_outPosition[0] = static_cast<std::int32_t>(std::floor(x0) + 0.5f);
    // Counts the pixel columns touched, first and last included: 2.25 to 5.5 gives 5 - 2 + 1 = 4.
    // An end of exactly 5.0 also gives 4 at first, and CountToRightEdge takes it back to 3.
    const std::int32_t count = CountToRightEdge(
        m_outPosition[0], static_cast<std::int32_t>(std::floor(x1) - std::floor(x0) + 1.0f), x1);
    *m_outCount = std::max(0, count);
    source = AtFirstCentre(source, du, dv, x0, m_outPosition[0]);
    if (m_sample && count > 0) {
        SampleSmoothSpan(false, source.x, source.y, du, dv, 0.0f, 0.0f, count);
        return;
    }
    // Colour and mask are sampled in separate passes from the same start and step, so they stay
    // aligned while each keeps its own sample size.
    if (m_source)
        SampleLinearSpan(source.x, source.y, du, dv, count, m_source, m_mask, m_colourRow,
                         static_cast<std::int32_t>(m_channels));
    if (m_alphaRow) {
        if (m_mask)
            SampleLinearSpan(source.x, source.y, du, dv, count, m_mask, nullptr, m_alphaRow, 1);
        else
            FillFullAlpha(count);
    }
}

void GSPic4PointMapping::MapPerspectiveSpan(float y, float x0, float x1)
{
    float length = SetupSpan(y, x0, x1);
    const float centreY = static_cast<float>(m_outPosition[1]) + 0.5f;
    // The zeros stand for the source point and steps, which SampleSmoothSpan does not read in
    // projective mode; it works from x0 and the row's centre instead.
    if (m_sample && *m_outCount > 0) {
        SampleSmoothSpan(true, 0.0, 0.0, 0.0, 0.0, x0, centreY, *m_outCount);
        return;
    }
    if (m_source)
        SampleProjectiveSpan(centreY, x0, length, m_source, m_mask, m_colourRow, m_alphaRow);
    else if (m_mask)
        SampleProjectiveSpan(centreY, x0, length, m_mask, nullptr, m_alphaRow, nullptr);
}

// Chooses the sampler for the rows to come and must run again after m_smooth changes. Clearing
// m_sample alone is enough on an early return, since the span methods reach m_sampleRun only when
// m_sample is set.
void GSPic4PointMapping::Render()
{
    m_sample = nullptr;
    if (!m_smooth || !m_source || m_source->GetType() == kPicTypeBitmap)
        return;
    // The sampler takes a mask of the picture's size and depth; another mask is read as nearest.
    const PIC* mask = m_mask;
    if (mask && (mask->GetType() != (kPicTypeGrey | BitDepthFlagsOfType(m_source->GetType())) ||
                 mask->GetSize() != m_source->GetSize()))
        return;
    m_sample = m_sampler.Setup(*m_source, mask, kSampleEdgeClamp | kSampleNoComposite, GSColor::White);
    m_sampleRun =
        m_sample ? m_sampler.SetupSpan(*m_source, mask, kSampleEdgeClamp | kSampleNoComposite, GSColor::White)
                 : nullptr;
}

// With projective false, u, v and their steps give the positions; with it true, x and y give the
// first pixel centre and m_inverse does the rest. Callers make sure that m_sample is set, which
// also means that m_source is.
void GSPic4PointMapping::SampleSmoothSpan(bool projective, double u, double v, double du, double dv, float x,
                                          float y, std::int32_t count)
{
    const std::int32_t type = m_source->GetType();
    const std::size_t pixelBytes = static_cast<std::size_t>(BytesPerPixelOfType(type));
    const std::size_t alphaBytes = static_cast<std::size_t>(BytesPerChannelOfType(type));
    auto* colour = static_cast<std::uint8_t*>(m_colourRow);
    auto* alpha = static_cast<std::uint8_t*>(m_alphaRow);
    // Without a mask or an alpha row the samples are the row's final pixels: where the back end
    // allows, they go straight into the target and the copy from the colour row falls away.
    if (m_inPlaceRow && !alpha && !m_mask && count > 0) {
        // A null target is no error: the samples then go to the colour row as usual.
        // m_wroteInPlace marks the row as already being in the target, and NextRow clears it for
        // the next one.
        if (std::uint8_t* target =
                m_inPlaceRow(m_inPlaceContext, m_outPosition[0], m_outPosition[1], count)) {
            colour = target;
            m_wroteInPlace = true;
        }
    }
    if (projective && m_inverse.affine) {
        // An affine inverse steps along the span by a constant amount: the span is a run (scaled
        // and turned pictures drawn with perspective allowed come this way).
        const GSDrawingMatrix& m = m_inverse;
        const double px = x, py = y;
        u = m.a * px + m.c * py + m.tx;
        v = m.b * px + m.d * py + m.ty;
        du = m.a;
        dv = m.b;
        projective = false;
    }
    if (!projective && m_sampleRun) {
        // The whole span in one call, at the positions the loop below would take. Without a mask
        // the coverage is not asked for; with one, a span without an alpha row still needs room
        // (without that room the pixels are sampled one by one below).
        void* coverage = alpha;
        if (!alpha && m_mask) {
            const std::size_t bytes = alphaBytes * static_cast<std::size_t>(count);
            try {
                // The buffer grows but does not shrink, so later rows of the same or a smaller
                // width need no allocation.
                if (m_unreadCoverage.size() < bytes)
                    m_unreadCoverage.resize(bytes);
                coverage = m_unreadCoverage.data();
            } catch (const std::bad_alloc&) {
                coverage = nullptr;
            }
        }
        if (coverage || !m_mask) {
            const SampleRun run{u, v, du, dv};
            m_sampleRun(&m_sampler, &run, count, colour, coverage);
            // The alpha row was passed as the coverage buffer, so without a mask its content is
            // replaced by full opacity after the sampling.
            if (alpha && !m_mask)
                FillFullAlpha(count);
            return;
        }
    }
    // Without a mask the clamped edges leave every pixel opaque: the coverage goes to a scratch value.
    alignas(8) std::uint8_t scratch[8];
    const GSDrawingMatrix& m = m_inverse;
    // Each position is computed from the index instead of by repeated adding, so rounding errors
    // do not build up along a long span.
    for (std::int32_t i = 0; i < count; ++i) {
        GSTPoint<float> at;
        if (projective) {
            const double px = x + i, py = y;
            double X = m.a * px + m.c * py + m.tx, Y = m.b * px + m.d * py + m.ty;
            if (!m.affine) {
                const double W = m.p * px + m.q * py + m.w;
                if (W != 0.0) {
                    X /= std::fabs(W);
                    Y /= std::fabs(W);
                }
            }
            at = {static_cast<float>(X), static_cast<float>(Y)};
        } else {
            at = {static_cast<float>(u + du * i), static_cast<float>(v + dv * i)};
        }
        m_sample(&m_sampler, &at, colour + pixelBytes * static_cast<std::size_t>(i),
                 alpha ? static_cast<void*>(alpha + alphaBytes * static_cast<std::size_t>(i)) : scratch);
    }
    if (alpha && !m_mask)
        FillFullAlpha(count);
}

// ==== colours =========================================================================================

GSColor4PointMapping::GSColor4PointMapping(std::int32_t rowType, const GSColor* color, const PIC* mask)
    : m_rowType(rowType), m_color(color), m_mask(mask && !mask->IsEmpty() ? mask : nullptr)
{
}

// m_rowConversion is copied here because CopyFlagsTo handles just the shared base settings. Colour
// and mask are shared, not duplicated.
GSDrawing4PointMapping* GSColor4PointMapping::Clone() const
{
    auto* clone = new (std::nothrow) GSColor4PointMapping(m_rowType, m_color, m_mask);
    if (clone) {
        CopyFlagsTo(*clone);
        clone->m_rowConversion = m_rowConversion;
    }
    return clone;
}

// Asks for an alpha row when there is a mask or the colour's transparency varies by pixel. The
// second test must stay the same as in Fill, which writes to that row on the same condition.
std::int32_t GSColor4PointMapping::GetRowKinds() const
{
    bool perPixelAlpha = m_color && m_color->HasIndependentComponents() && m_color->HasTransparency(1);
    return m_mask || perPixelAlpha ? 1 : 0;
}

std::int32_t GSColor4PointMapping::GetAlphaSampleBytes() const
{
    return m_mask ? BytesPerChannelOfType(m_mask->GetType()) : 0;
}

void GSColor4PointMapping::Fill(std::int32_t count) const
{
    if (!m_colourRow || !m_color || count <= 0)
        return;
    // Mask samples arrive in the mask's own depth and are converted in place, so the alpha row
    // needs room for the deeper of the two. A bitmap mask was already expanded to one grey byte
    // per pixel when sampled, hence the grey type.
    if (m_mask && m_alphaRow && BitDepthFlagsOfType(m_mask->GetType()) != BitDepthFlagsOfType(m_rowType)) {
        std::int32_t maskType = m_mask->GetType() == kPicTypeBitmap ? kPicTypeGrey : m_mask->GetType();
        ConvertPixelRow(maskType, m_alphaRow, ColorModelOfType(maskType) | BitDepthFlagsOfType(m_rowType),
                        m_alphaRow, count, 0, 0, 0, nullptr);
    }
    const std::int32_t position[2] = {m_outPosition[0], m_outPosition[1]};
    // With both a mask and per-pixel transparency the same alpha row goes into the call twice,
    // once for the colour's own alpha and once as the mask samples already in it.
    bool perPixelAlpha = m_color->HasIndependentComponents() && m_color->HasTransparency(1);
    (void)m_color->FillPixelsSeparateAlpha(m_rowType, nullptr, perPixelAlpha, m_colourRow,
                                           perPixelAlpha ? m_alphaRow : nullptr, count,
                                           m_mask ? m_alphaRow : nullptr, position, m_smooth != 0 ? 1 : 0);
}

void GSColor4PointMapping::DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1)
{
    m_outPosition[1] = static_cast<std::int32_t>(y);
    m_outPosition[0] = static_cast<std::int32_t>(x0);
    const std::int32_t count = CountToRightEdge(m_outPosition[0], static_cast<std::int32_t>(x1 - x0) + 1, x1);
    *m_outCount = std::max(0, count);
    source = AtFirstCentre(source, du, dv, x0, m_outPosition[0]);
    // The mask has to be in the alpha row before Fill runs, because Fill converts those samples
    // and applies them to the colour.
    if (m_mask && m_alphaRow)
        SampleLinearSpan(source.x, source.y, du, dv, count, m_mask, nullptr, m_alphaRow, 1);
    Fill(count);
}

// SetupSpan moves x0 to a pixel centre, and the mask is sampled from there as if it were a colour
// source, with the alpha row as its output.
void GSColor4PointMapping::MapPerspectiveSpan(float y, float x0, float x1)
{
    float length = SetupSpan(y, x0, x1);
    if (m_mask && m_alphaRow)
        SampleProjectiveSpan(static_cast<float>(m_outPosition[1]) + 0.5f, x0, length, m_mask, nullptr,
                             m_alphaRow, nullptr);
    Fill(*m_outCount);
}

// ==== image works =====================================================================================

GSImageWork4PointMapping::GSImageWork4PointMapping(ImageWorkInterface* work, const GSPicture& target,
                                                   const PIC* mask)
    : m_work(work), m_mask(mask && !mask->IsEmpty() ? mask : nullptr), m_target(target)
{
    // Takes a reference of its own, which the destructor gives back. The placement starts as the
    // whole target picture at the origin until SetTargetPicture moves it.
    if (m_work)
        m_work->Retain();
    if (const PIC* colour = m_target.GetColor())
        m_placement = {0, 0, colour->GetWidth(), colour->GetHeight()};
}

GSImageWork4PointMapping::~GSImageWork4PointMapping()
{
    // Row processing is ended before the reference is dropped, since the release may destroy the
    // work. m_started keeps this paired with a successful begin.
    if (m_started && m_work)
        (void)m_work->EndRowProcessing();
    if (m_work)
        m_work->Release();
}

// Has to come before the first successful SetRowBuffers, which hands the target to the work and
// derives the row area from the placement just once.
void GSImageWork4PointMapping::SetTargetPicture(const GSPicture& picture,
                                                const GSTRect<std::int32_t>& placement)
{
    m_target = picture;
    m_placement = placement;
}

// The work gets its own copy, as it holds state for the rows being processed. The clone begins row
// processing itself when its row buffers are set.
GSDrawing4PointMapping* GSImageWork4PointMapping::Clone() const
{
    ImageWorkInterface* copy = m_work ? m_work->CloneForTarget(m_target) : nullptr;
    if (m_work && !copy)
        return nullptr;
    auto* clone = new (std::nothrow) GSImageWork4PointMapping(copy, m_target, m_mask);
    if (!clone) {
        // The constructor that would have retained the copy did not run, so taking and dropping
        // one reference lets the copy go instead of leaking it.
        if (copy) {
            copy->Retain();
            copy->Release();
        }
        return nullptr;
    }
    CopyFlagsTo(*clone);
    clone->m_placement = m_placement;
    return clone;
}

// Bit 1 stands for the mask of the work, bit 2 for a mask of the target, whose pixels pass through
// the third row.
std::int32_t GSImageWork4PointMapping::GetRowKinds() const
{
    return (m_mask ? 1 : 0) | (m_target.GetMask() ? 2 : 0);
}

std::int32_t GSImageWork4PointMapping::GetRowType() const
{
    const PIC* colour = m_target.GetColor();
    if (!colour)
        return 1;
    return colour->GetType() < 0 ? 1 : colour->GetType();
}

std::int32_t GSImageWork4PointMapping::GetAlphaSampleBytes() const
{
    return m_mask ? BytesPerChannelOfType(m_mask->GetType()) : 0;
}

// Returns 0 when the work has flag 0x800; ProcessRow then hands the alpha row to the work itself
// and passes null otherwise.
std::int16_t GSImageWork4PointMapping::UsesAlphaRow() const
{
    return m_work && (m_work->GetWorkFlags() & 0x800) ? 0 : 1;
}

// Wraps the caller's rows as pictures one pixel high and begins row processing, once. Later calls
// change the base pointers but not these pictures, which go on using the first buffers. If a step
// fails, m_started stays 0 and ProcessRow does nothing.
void GSImageWork4PointMapping::SetRowBuffers(void* colourRow, void* alphaRow, void* thirdRow)
{
    GSDrawing4PointMapping::SetRowBuffers(colourRow, alphaRow, thirdRow);
    if (m_started || !m_work || !m_target.GetColor())
        return;
    // The row is as wide as the quadrilateral's bounds within the clip rectangle, so the caller's
    // buffers must hold at least that many pixels.
    GSIntRect rowRect = EnclosingIntRect(GetPointsBounds(4, m_quad));
    IntersectIntRect(rowRect, m_clipRect);
    const std::int32_t type = PlainRGBType(m_target.GetColor()->GetType());
    const std::int64_t rowBytes = PackedRowBytesOfType(type, rowRect.width);
    if (rowRect.width <= 0 ||
        m_rowColour.CreateWithBuffer(type, {rowRect.width, 1}, rowBytes, colourRow, 0) != 0)
        return;
    PIC* targetMask = m_target.GetMask();
    if (targetMask && thirdRow) {
        const std::int32_t maskType = targetMask->GetType();
        if (m_rowMask.CreateWithBuffer(maskType, {rowRect.width, 1},
                                       PackedRowBytesOfType(maskType, rowRect.width), thirdRow, 0) != 0)
            return;
    }
    m_thirdRow = thirdRow;
    (void)m_rowPicture.SetPictures(&m_rowColour, m_rowMask.IsEmpty() ? nullptr : &m_rowMask, false, false);
    m_rowPicture.SetProfile(m_target.GetProfile());
    if (m_work->BeginRowProcessing(m_target, m_rowPicture) != 0)
        return;
    m_started = 1;
    // The work counts in the target picture's pixels, so the placement's origin is taken off: a
    // row starting at 120 with the placement at 100 begins at 20. The work matrix gets the same
    // shift, or the two would disagree.
    m_work->SetRowArea({rowRect.x - m_placement.x, rowRect.y - m_placement.y, rowRect.width, rowRect.height});
    m_work->SetWorkMatrix(m_work->GetWorkMatrix() *
                          GSDrawingMatrix::MakeTranslation(-m_placement.x, -m_placement.y));
    (void)m_work->SetSourceArea({}, 0);
}

void GSImageWork4PointMapping::DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0,
                                        float x1)
{
    m_outPosition[1] = static_cast<std::int32_t>(y);
    m_outPosition[0] = static_cast<std::int32_t>(x0);
    std::int32_t count = CountToRightEdge(m_outPosition[0], static_cast<std::int32_t>(x1 - x0) + 1, x1);
    // The wrapped row holds RowWidth() pixels, and a longer span would run past its end.
    if (!m_rowColour.IsEmpty())
        count = std::min(count, RowWidth());
    *m_outCount = std::max(0, count);
    source = AtFirstCentre(source, du, dv, x0, m_outPosition[0]);
    if (m_mask && m_alphaRow)
        SampleLinearSpan(source.x, source.y, du, dv, count, m_mask, nullptr, m_alphaRow, 1);
    ProcessRow();
}

void GSImageWork4PointMapping::MapPerspectiveSpan(float y, float x0, float x1)
{
    // SetupSpan rounds the ends to pixel centres, but the edge coverage below depends on their
    // true fractions.
    const float rawX0 = x0;
    const float rawX1 = x1;
    float length = SetupSpan(y, x0, x1);
    if (!m_rowColour.IsEmpty() && *m_outCount > RowWidth()) {
        *m_outCount = RowWidth();
        // The length is cut together with the count, because the mask sampling goes by the length
        // and would otherwise write beyond the row.
        length = static_cast<float>(*m_outCount);
    }
    if (m_mask && m_alphaRow) {
        SampleProjectiveSpan(static_cast<float>(m_outPosition[1]) + 0.5f, x0, length, m_mask, nullptr,
                             m_alphaRow, nullptr);
    } else if (m_alphaRow) {
        // Without a mask the alpha row carries the soft left and right edges, written in the
        // target's depth.
        const std::int32_t depth = BitDepthFlagsOfType(GetRowType());
        if (depth == kPicDepthFloat)
            WriteSpanCoverageFloat(rawX0, rawX1, m_outPosition[0], *m_outCount,
                                   static_cast<float*>(m_alphaRow));
        else if (depth == kPicDepth16)
            WriteSpanCoverage16(rawX0, rawX1, m_outPosition[0], *m_outCount,
                                static_cast<std::uint16_t*>(m_alphaRow));
        else
            WriteSpanCoverage8(rawX0, rawX1, m_outPosition[0], *m_outCount,
                               static_cast<std::uint8_t*>(m_alphaRow));
    }
    ProcessRow();
}

// Loads the target's present pixels into the row pictures and lets the work change them there, so
// the colour row ends up with the finished pixels for this span.
void GSImageWork4PointMapping::ProcessRow()
{
    if (!m_started || !m_work || *m_outCount <= 0)
        return;
    const PIC* colour = m_target.GetColor();
    // The position is held inside the placement and made relative to it: with the placement at 100
    // and 50 wide, 120 becomes 20 and 170 becomes 49. This keeps the start of the read inside the
    // target.
    std::int32_t x =
        std::clamp(m_outPosition[0], m_placement.x, m_placement.x + m_placement.width - 1) - m_placement.x;
    std::int32_t y =
        std::clamp(m_outPosition[1], m_placement.y, m_placement.y + m_placement.height - 1) - m_placement.y;
    const std::int32_t count = std::min(*m_outCount, RowWidth());
    // The pixels are read before the work runs because the colour row still holds the previous
    // span. The row picture's type is asked for, so the read converts where the target's type
    // differs from it.
    colour->ReadPixels({x, y}, count, m_rowColour.GetWritableRow(0), m_rowColour.GetType(), nullptr);
    if (PIC* targetMask = m_target.GetMask(); targetMask && !m_rowMask.IsEmpty())
        targetMask->ReadPixels({x, y}, count, m_rowMask.GetWritableRow(0), m_rowMask.GetType(), nullptr);
    (void)m_work->ProcessRow(UsesAlphaRow() ? nullptr : m_alphaRow, {x, y}, {}, count);
}
