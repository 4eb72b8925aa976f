// One-pixel lines of the picture output: Bresenham's pixels or an antialiased line whose weight is
// shared between the two pixels nearest to it, every pixel through the blend kernel of the
// target's depth.

#include "drawing/output/GSPictureOutput.h"

#include "drawing/output/GSPictureOutput_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The blend kernel is told its depth by the size of the sample type alone: one byte gives 0, two
// bytes the 16-bit flag and anything else the float flag. These are the same three values DrawLine
// switches on, so a sample type added here needs a case there too.
template <class Sample> constexpr std::int32_t DepthOfSample()
{
    if constexpr (sizeof(Sample) == 1)
        return 0;
    else if constexpr (sizeof(Sample) == 2)
        return kPicDepth16;
    else
        return kPicDepthFloat;
}

template <class Sample> constexpr Sample FullSample()
{
    if constexpr (sizeof(Sample) == 1)
        return 255;
    else if constexpr (sizeof(Sample) == 2)
        return 65535;
    else
        return 1.0f;
}

// Scales an alpha sample to a fraction of full, so an 8-bit 51 gives 0.2. Float alpha passes
// through unclamped.
template <class Sample> float AlphaFactor(Sample alpha)
{
    if constexpr (sizeof(Sample) == 1)
        return alpha / 255.0f;
    else if constexpr (sizeof(Sample) == 2)
        return alpha / 65535.0f;
    else
        return alpha;
}

// The line colour's samples at the depth, its alpha after the channels.
template <class Sample> void ColourSamples(const GSColor& color, std::int32_t channels, Sample* out)
{
    // The alpha goes at index channels, so out must hold channels + 1 samples.
    if constexpr (sizeof(Sample) == 1) {
        color.GetComponentBytes(channels, out);
        out[channels] = color.GetAlphaByte();
    } else if constexpr (sizeof(Sample) == 2) {
        color.GetComponentWords(channels, out);
        out[channels] = color.GetAlphaWord();
    } else {
        color.GetComponents(channels, out);
        out[channels] = color.GetAlpha();
    }
}

} // namespace

void GSPictureOutput::DrawLine(GSTPoint<float> from, GSTPoint<float> to, std::int32_t drawMode,
                               std::int32_t antialias, std::int16_t omitEnd)
{
    // Draw mode 3 is the only mode that changes anything here; every other value draws with the
    // blend mode already set. A depth that matches no case draws nothing.
    const bool invert = drawMode == 3;
    switch (m_depthFlags) {
    case 0:
        DrawLineAtDepth<std::uint8_t>(from, to, invert, antialias > 0, omitEnd != 0);
        break;
    case kPicDepth16:
        DrawLineAtDepth<std::uint16_t>(from, to, invert, antialias > 0, omitEnd != 0);
        break;
    case kPicDepthFloat:
        DrawLineAtDepth<float>(from, to, invert, antialias > 0, omitEnd != 0);
        break;
    default:
        break;
    }
}

template <class Sample>
void GSPictureOutput::DrawLineAtDepth(GSTPoint<float> from, GSTPoint<float> to, bool invert, bool antialias,
                                      bool omitEnd)
{
    if (!m_colorPicture && !m_maskPicture)
        return;
    // Five samples: up to four channels and the alpha after them.
    Sample colour[5] = {};
    std::uint32_t mode = ModeWord();
    const std::int32_t channels = std::clamp(m_channelCount, 0, 4);
    if (invert) {
        // Inverting ignores the line colour but keeps the blend flags, and the line opacity still
        // applies. With full samples and full opacity an 8-bit 40 becomes 215, and a second pass
        // brings back 40.
        std::fill(colour, colour + 5, FullSample<Sample>());
        mode = 12u | m_blendFlags;
    } else {
        ColourSamples(m_lineColor, channels, colour);
    }
    if (antialias)
        DrawAntialiasedLine(from, to, mode, colour);
    else
        DrawAliasedLine(from, to, omitEnd, mode, colour);
}

template <class Sample>
void GSPictureOutput::BlendLinePixels(std::int32_t x, std::int32_t y, std::int32_t count,
                                      const Sample* colour, const Sample* coverage, float opacity,
                                      std::uint32_t mode)
{
    // Pixels outside the pictures are left out, so that a segment the caller failed to clip
    // cannot write beside the rows.
    if (y < 0 || x < 0 || count <= 0)
        return;
    std::uint8_t* target = nullptr;
    std::uint8_t* targetMask = nullptr;
    if (m_colorPicture) {
        // A run that crosses the right edge is dropped whole, not shortened: x 90 with count 20 in
        // a picture 100 wide writes nothing. Both pictures are tested before the blend, so a run
        // that fits only one of them changes neither.
        if (y >= m_colorPicture->GetHeight() || x + count > m_colorPicture->GetWidth())
            return;
        target = GetPixelAddress({x, y});
    }
    if (m_maskPicture) {
        if (y >= m_maskPicture->GetHeight() || x + count > m_maskPicture->GetWidth())
            return;
        targetMask = m_maskWriter.GetPixelAddress({x, y});
    }
    const std::int32_t sample = static_cast<std::int32_t>(sizeof(Sample));
    // Colour and coverage are one set of samples shared by the whole run, hence their zero steps.
    // The target step counts samples, not bytes: 6 bytes per pixel at 16 bits gives 3.
    BlendRowAtDepth(DepthOfSample<Sample>(), m_channelCount, colour, coverage, 0, 0, target, targetMask,
                    m_bytesPerPixel / sample, 1, count, opacity, mode);
}

GSAliasedWalk AliasedWalkOf(float fromX, float fromY, float toX, float toY)
{
    // Floor, not a cast alone, because a cast rounds towards zero and would put -0.5 in pixel 0
    // instead of pixel -1.
    const std::int32_t fx = static_cast<std::int32_t>(std::floor(fromX));
    const std::int32_t fy = static_cast<std::int32_t>(std::floor(fromY));
    const std::int32_t tx = static_cast<std::int32_t>(std::floor(toX));
    const std::int32_t ty = static_cast<std::int32_t>(std::floor(toY));
    GSAliasedWalk walk;
    // The walk runs left to right whichever way the line was given; toIsEnd remembers which end
    // `to` became. From (5, 2) to (1, 4) starts at (1, 4) with toIsEnd false. Equal columns also
    // give false, so a vertical line starts at `to`.
    walk.toIsEnd = fx < tx;
    walk.x0 = walk.toIsEnd ? fx : tx;
    walk.y0 = walk.toIsEnd ? fy : ty;
    walk.x1 = walk.toIsEnd ? tx : fx;
    walk.y1 = walk.toIsEnd ? ty : fy;
    return walk;
}

template <class Sample>
void GSPictureOutput::DrawAliasedLine(GSTPoint<float> from, GSTPoint<float> to, bool omitEnd,
                                      std::uint32_t mode, const Sample* colour)
{
    const GSAliasedWalk walk = AliasedWalkOf(from.x, from.y, to.x, to.y);
    const Sample* coverage = colour + std::clamp(m_channelCount, 0, 4);
    const float opacity = m_lineOpacity;

    if (walk.y0 == walk.y1) {
        std::int32_t first = walk.x0, last = walk.x1;
        // From x 2 to 6 this leaves 2 to 5, and from 6 to 2 it leaves 3 to 6. When both ends share
        // a pixel the count becomes 0 and nothing is drawn.
        if (omitEnd) {
            if (walk.toIsEnd)
                --last;
            else
                ++first;
        }
        BlendLinePixels(first, walk.y0, last - first + 1, colour, coverage, opacity, mode);
        return;
    }
    // Leaving out the pixel of `to` leaves out the walk's last pixel, or takes its first step
    // without drawing.
    const std::int32_t major = std::max(walk.x1 - walk.x0, std::abs(walk.y1 - walk.y0));
    // The index -1 matches no step, so nothing is skipped. From (4, 1) to (4, 6) the walk starts
    // at `to`, so step 0 is skipped; from (0, 0) to (2, 5) it is step 5.
    const std::int32_t skipped = !omitEnd ? -1 : walk.toIsEnd ? major : 0;
    WalkAliasedLine(walk, [&](std::int32_t i, std::int32_t x, std::int32_t y) {
        if (i != skipped)
            BlendLinePixels(x, y, 1, colour, coverage, opacity, mode);
    });
}

template <class Sample>
void GSPictureOutput::DrawAntialiasedLine(GSTPoint<float> from, GSTPoint<float> to, std::uint32_t mode,
                                          const Sample* colour)
{
    // Ordering the ends by x makes dx zero or positive, so only y needs a step direction below.
    const GSTPoint<float> start = from.x < to.x ? from : to;
    const GSTPoint<float> end = from.x < to.x ? to : from;
    std::int32_t w = 0, h = 0;
    if (m_colorPicture) {
        w = m_colorPicture->GetWidth();
        h = m_colorPicture->GetHeight();
        if (m_maskPicture) {
            w = std::min(w, m_maskPicture->GetWidth());
            h = std::min(h, m_maskPicture->GetHeight());
        }
    } else if (m_maskPicture) {
        w = m_maskPicture->GetWidth();
        h = m_maskPicture->GetHeight();
    }

    double dx = static_cast<double>(end.x) - start.x;
    double dy = static_cast<double>(end.y) - start.y;
    if (std::fabs(dx) < 1e-5)
        dx = 0.0;
    if (std::fabs(dy) < 1e-5)
        dy = 0.0;
    const double ady = std::fabs(dy);
    const std::int32_t ystep = dy >= 0.0 ? 1 : -1;
    // Alpha and opacity are folded into each pixel's weight, which is why the blend below passes
    // no coverage.
    const double scale =
        AlphaFactor(colour[std::clamp(m_channelCount, 0, 4)]) * static_cast<double>(m_lineOpacity);
    auto blend = [&](std::int32_t px, std::int32_t py, double weight) {
        if (weight > 0.0)
            BlendLinePixels<Sample>(px, py, 1, colour, nullptr, static_cast<float>(weight), mode);
    };

    // Steep lines, 45 degrees included, take one step per row and split each row's weight between
    // two neighbouring columns. As dx is at most ady, the slope stays within 0 to 1.
    if (dx <= ady) {
        // Here dx is no larger than ady, so the line is a point: it draws nothing, and the
        // division below never sees zero.
        if (ady < 1e-5)
            return;
        const double slope = dx / ady;
        std::int32_t r = static_cast<std::int32_t>(std::floor(start.y));
        // The line's x at the centre of row r, less 0.5 so that whole numbers fall on pixel
        // centres. From (2.5, 1.25) to (4.5, 5.25) xc is 2.125: column 2 gets 0.875 of the row's
        // weight and column 3 gets 0.125.
        const double xc = start.x + (r + 0.5 - start.y) * slope * ystep - 0.5;
        std::int32_t xi = static_cast<std::int32_t>(std::floor(xc));
        double f = xc - xi;
        // The first row counts only for the part the line covers, measured in its direction of
        // travel. The example above gives rows 1 to 5 the weights 0.75, 1, 1, 1 and 0.25, which
        // add up to ady. The cap at ady handles a line that stays inside one row.
        double weight = start.y - r;
        if (ystep == 1)
            weight = 1.0 - weight;
        weight = std::min(weight, ady);
        double remaining = ady;
        while (remaining > 0.0) {
            if (r >= 0 && r < h) {
                if (xi >= 0 && xi < w)
                    blend(xi, r, weight * scale * (1.0 - f));
                // Tested apart from xi, so a line half outside the left edge (xi = -1) still
                // paints column 0.
                if (xi + 1 >= 0 && xi + 1 < w)
                    blend(xi + 1, r, weight * scale * f);
            }
            // Rows outside the target must advance too, or the line would re-enter at the wrong
            // column. One carry is enough because f is below 1 and the slope is at most 1.
            f += slope;
            r += ystep;
            if (f >= 1.0) {
                ++xi;
                f -= 1.0;
            }
            remaining -= weight;
            weight = std::min(remaining, 1.0);
        }
        return;
    }

    // The slope is signed here, unlike in the steep case, so f can leave its range at either end.
    const double slope = ady / dx * ystep;
    std::int32_t c = static_cast<std::int32_t>(std::floor(start.x));
    const double yc = start.y + (c + 0.5 - start.x) * slope - 0.5;
    std::int32_t yi = static_cast<std::int32_t>(std::floor(yc));
    double f = yc - yi;
    double weight = std::min(1.0 - (start.x - c), dx);
    double remaining = dx;
    while (remaining > 0.0) {
        if (c >= 0 && c < w) {
            if (yi >= 0 && yi < h)
                blend(c, yi, weight * scale * (1.0 - f));
            if (yi + 1 >= 0 && yi + 1 < h)
                blend(c, yi + 1, weight * scale * f);
        }
        f += slope;
        ++c;
        if (f >= 1.0) {
            f -= 1.0;
            yi += ystep;
        }
        // Only a rising y can push f to 1 and only a falling y below 0, so ystep is the right move
        // in both cases. With slope -0.25, f goes from 0.125 to -0.125, then becomes 0.875 one row
        // up.
        if (f < 0.0) {
            f += 1.0;
            yi += ystep;
        }
        // The last weight equals what remains, so the subtraction reaches exactly 0 and ends the
        // loop.
        remaining -= weight;
        weight = std::min(remaining, 1.0);
    }
}
