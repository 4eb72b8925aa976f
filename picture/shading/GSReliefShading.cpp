/*
 * Lights a grey picture as a surface and writes, per pixel, a modulated colour or 8-bit highlight
 * and shadow levels. ReliefShadePicture settles the outcome, creates the results and runs the
 * progress clock, then shades 8-bit heights itself or hands float heights to ReliefShadeFloat,
 * which passes point lights on to ReliefShadePointLight. Each path finds neighbours with Around,
 * takes the two sums of Slopes as the tilt of the surface and multiplies the normal with the light
 * vector. The directional paths get a level j of 0 to 255, which Output writes; the point light
 * uses finer tables and fills its rows directly.
 */
#include "picture/shading/GSReliefShading.h"

#include "foundation/string/GSString.h"
#include "foundation/thread/GSProgressClock.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The rows (or columns) around index i of n: before and after, wrapping or repeating the edge.
struct Neighbours
{
    std::int32_t before;
    std::int32_t after;
};

// With n = 5 and i = 0, before is 4 when wrapping and 0 otherwise. Repeating the edge makes a
// pixel its own neighbour there, so the difference spans one step instead of two. With n = 1 both
// indices are 0 and the slope vanishes.
Neighbours Around(std::int32_t i, std::int32_t n, bool wrap)
{
    Neighbours r{i - 1, i + 1};
    if (r.before < 0)
        r.before = wrap ? n - 1 : 0;
    if (r.after >= n)
        r.after = wrap ? 0 : n - 1;
    return r;
}

// The slope sums of pixel (x, y): left column minus right column, lower row minus upper row.
template <class T>
void Slopes(const T* above, const T* row, const T* below, Neighbours columns, std::int32_t x,
            double& leftMinusRight, double& lowerMinusUpper)
{
    const std::int32_t l = columns.before, r = columns.after;
    // Summing in double keeps float samples from losing small differences. A ramp rising by 10 per
    // column gives 3 * -20 = -60 inside the picture, and -30 at an edge that is repeated.
    leftMinusRight = static_cast<double>(above[l]) + row[l] + below[l] -
                     (static_cast<double>(above[r]) + row[r] + below[r]);
    lowerMinusUpper = static_cast<double>(below[l]) + below[x] + below[r] -
                      (static_cast<double>(above[l]) + above[x] + above[r]);
}

// Shades the 8-bit colour pixel's samples with the shading value j around the flat level v.
void ShadeColourPixel(const std::uint8_t* in, std::uint8_t* out, std::int32_t samples, std::int32_t shaded,
                      int j, int v)
{
    // Below v the sample is scaled towards 0, above v it is moved towards 255: with v = 155 and p
    // = 100, j = 205 gives (50 * 100 + 255 * 50) / 100 = 177, and j = 255 gives 255. The divisors
    // cannot be 0 while j and v stay within 0 to 255, because j < v needs v > 0 and j > v needs v
    // < 255.
    for (std::int32_t c = 0; c < samples; ++c) {
        const int p = in[c];
        if (c >= shaded || j == v)
            out[c] = static_cast<std::uint8_t>(p);
        else if (j < v)
            out[c] = static_cast<std::uint8_t>(p * j / v);
        else
            out[c] = static_cast<std::uint8_t>(((255 - j) * p + 255 * (j - v)) / (255 - v));
    }
}

// The colour pictures mode 1 can shade: 8-bit grey, RGB, CMYK and Lab; the samples of a pixel and
// how many of them are shaded.
bool ShadeableColour(const PIC& colour, std::int32_t& samples, std::int32_t& shaded)
{
    switch (colour.GetType()) {
    case kPicTypeGrey:
        samples = shaded = 1;
        return true;
    case kPicTypeRGB:
        samples = shaded = 3;
        return true;
    case kPicTypeCMYK:
        samples = shaded = 4;
        return true;
    case kPicTypeLab:
        samples = 3;
        // Only the lightness is shaded; the two colour samples are copied.
        shaded = 1;
        return true;
    default:
        return false;
    }
}

// Writes the outcome of one pixel.
struct Output
{
    std::int32_t mode;
    PIC& result;
    PIC* second;
    const PIC* colour;
    std::int32_t samples = 0;
    std::int32_t shaded = 0;
    // The level of an untilted pixel; at this j the colour picture passes through unchanged.
    int flat = 0;
    const std::uint8_t* highlight;
    const std::uint8_t* shadow;
    std::uint8_t* row = nullptr;
    std::uint8_t* secondRow = nullptr;
    const std::uint8_t* colourRow = nullptr;

    // Must succeed for a row before Put is called on it, since Put uses the row pointers
    // unchecked. It fails when a row needed by the mode cannot be had.
    bool BeginRow(std::int32_t y)
    {
        row = result.GetWritableRow(y);
        secondRow = second ? second->GetWritableRow(y) : nullptr;
        colourRow = mode == 1 && colour ? colour->GetRow(y) : nullptr;
        return row && (!second || secondRow) && (mode != 1 || colourRow);
    }
    void Put(std::int32_t x, int j)
    {
        // j indexes tables of 256 entries and enters the divisions of ShadeColourPixel, so it has
        // to stay within a byte.
        j = std::clamp(j, 0, 255);
        switch (mode) {
        case 1:
            ShadeColourPixel(colourRow + static_cast<std::size_t>(x) * samples,
                             row + static_cast<std::size_t>(x) * samples, samples, shaded, j, flat);
            break;
        // Needs a second picture; ReliefShadePicture turns mode 6 into 2 when there is none.
        case 6:
            row[x] = highlight[j];
            secondRow[x] = shadow[j];
            break;
        case 2:
            row[x] = highlight[j];
            break;
        default:
            row[x] = shadow[j];
            break;
        }
    }
};

bool StepRow(std::int32_t flags)
{
    // With no flags the clock is not touched, so such a run cannot be cancelled. Otherwise a 0
    // from the clock stops the caller's row loop.
    return flags == 0 || StepProgressClock(1) != 0;
}

} // namespace

namespace {

// The tables around the flat byte a.
void BuildTablesAt(std::uint8_t a, std::int32_t count, std::uint8_t* highlight, std::uint8_t* shadow)
{
    // The flat level is 0 in both tables; shadows grow below it and highlights above it. For a =
    // 128, shadow[64] is 255 - 127 = 128 and highlight[192] is 255 * 64 / 127 = 128. With a = 0
    // the first branch is not entered, and a = 255 is caught before its division by 0.
    for (std::int32_t j = 0; j < count; ++j) {
        if (j < a) {
            shadow[j] = static_cast<std::uint8_t>(255 - (255 * j) / a);
            highlight[j] = 0;
        } else {
            shadow[j] = 0;
            highlight[j] = a == 255 ? 0 : static_cast<std::uint8_t>(std::min(255, 255 * (j - a) / (255 - a)));
        }
    }
}

} // namespace

void BuildReliefTables(bool half, float x, std::int32_t count, std::uint8_t* highlight, std::uint8_t* shadow)
{
    // The factor 255.9 with truncation maps 1.0 to 255 and 0.5 to 127. x is expected within 0 to
    // 1, as the result is cut to a byte.
    BuildTablesAt(static_cast<std::uint8_t>(static_cast<int>((half ? 0.5f : x) * 255.9f)), count, highlight,
                  shadow);
}

std::int32_t ReliefShadePicture(std::int32_t mode, const PIC* colour, const PIC& height, PIC& result,
                                PIC* second, double azimuth, double elevation, float distance, float depth,
                                std::int32_t flags)
{
    const bool wrap = (mode & kReliefWrap) != 0;
    mode &= ~kReliefWrap;
    std::int32_t select = mode & 7;
    // An outcome whose picture was not passed falls back to highlights alone, so the code below
    // can use colour and second without testing them again.
    if (select == 1 && !colour)
        select = 2;
    if (select == 6 && !second)
        select = 2;
    // The settled outcome goes back into the mode word because ReliefShadeFloat reads it from
    // there.
    mode = (mode & ~7) | select;
    const GSPixelPoint size = height.GetSize();
    if (select == 1) {
        if (GSStatus status = result.Create(colour->GetType(), size, 0, 0); status != 0)
            return status;
    } else {
        if (GSStatus status = result.Create(kPicTypeGrey, size, 0, 0); status != 0)
            return status;
        (void)result.FillWithLevel(0);
        if (select == 6) {
            if (GSStatus status = second->Create(kPicTypeGrey, size, 0, 0); status != 0)
                return status;
            (void)second->FillWithLevel(0);
        }
    }
    // Such narrow pictures are not shaded: the grey results stay at level 0, and outcome 1 takes
    // over the colour picture as it is. This counts as done.
    if (height.GetWidth() <= 4) {
        if (select == 1)
            (void)result.ShareFrom(*colour); // always 0
        return 0;
    }
    if (flags & 4)
        SetProgressClockText(GSString(12509));
    // Started only after the early returns above, so that every start is matched by the
    // EndProgressClock below.
    if (flags & 1)
        BeginProgressClock(height.GetHeight(), 0);
    std::int32_t status = 0;
    if (IsFloatType(height.GetType()) && ColorModelOfType(height.GetType()) == kPicTypeGrey) {
        status = ReliefShadeFloat(mode, wrap, colour, height, result, select == 6 ? second : nullptr, azimuth,
                                  elevation, distance, depth, flags);
    } else if (height.GetType() != kPicTypeGrey) {
        // Only 8-bit and float grey pictures are heights.
        status = 1;
    } else {
        // Keeps the division for t finite.
        if (std::fabs(depth) < 1e-5f)
            depth = 1.0f;
        const int ka = static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9);
        const int kb = static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9);
        const int u = static_cast<int>(std::sin(elevation) * 255.9);
        // t is the upright part of the surface normal, (I, H, t). A larger depth makes it smaller,
        // so the same slopes tilt the normal further.
        const int t = static_cast<int>(1530.0f / depth);
        std::uint8_t highlight[256], shadow[256];
        // u is brought back to a fraction because BuildReliefTables multiplies by 255.9 again. The
        // half-level flag moves only the tables here, not the shading value.
        BuildReliefTables((mode & kReliefHalfLevel) != 0, static_cast<float>(u) * 0.0039077764f, 256,
                          highlight, shadow);
        Output out{select, result, select == 6 ? second : nullptr, colour, 0, 0, u & 0xFF, highlight, shadow};
        if (select == 1 && !ShadeableColour(*colour, out.samples, out.shaded))
            status = 1;
        // Colour rows are read at the height picture's coordinates, so a smaller colour picture
        // would be read past its end. A larger one is fine; its surplus is ignored.
        if (select == 1 &&
            (colour->GetWidth() < height.GetWidth() || colour->GetHeight() < height.GetHeight()))
            status = 1;
        const std::int32_t w = height.GetWidth(), h = height.GetHeight();
        for (std::int32_t y = 0; status == 0 && y < h; ++y) {
            const Neighbours rows = Around(y, h, wrap);
            const std::uint8_t* above = height.GetRow(rows.before);
            const std::uint8_t* row = height.GetRow(y);
            const std::uint8_t* below = height.GetRow(rows.after);
            if (!above || !row || !below || !out.BeginRow(y)) {
                status = 1;
                break;
            }
            for (std::int32_t x = 0; x < w; ++x) {
                double iSum = 0.0, hSum = 0.0;
                Slopes(above, row, below, Around(x, w, wrap), x, iSum, hSum);
                const auto I = static_cast<std::int64_t>(iSum);
                const auto H = static_cast<std::int64_t>(hSum);
                int j = u;
                // An untilted pixel gets exactly u. The test also avoids 0 / 0, since t truncates
                // to 0 for depths above 1530.
                if (I != 0 || H != 0) {
                    // The light vector times the normal, divided by the normal's length. With
                    // azimuth 0, elevation pi/4 and depth 1, ka = u = 180, kb = 0 and t = 1530; I
                    // = 300 and H = 0 give 329400 / 1559.1, so j = 211, brighter than the flat
                    // 180. 64 bits are needed because a small depth makes u * t large: at 0.0001
                    // it can reach about 3.9e9.
                    const std::int64_t k = H * kb + I * ka + static_cast<std::int64_t>(u) * t;
                    j = k < 0 ? 0
                              : static_cast<int>(static_cast<double>(k) /
                                                 std::sqrt(static_cast<double>(H * H + I * I) +
                                                           static_cast<double>(t) * t));
                }
                out.Put(x, j);
            }
            if (!StepRow(flags))
                status = 1;
        }
    }
    if (flags & 1)
        EndProgressClock();
    // A failed or cancelled run must not leave a partly shaded result behind.
    if (status != 0)
        result.Release();
    return status;
}

std::int32_t ReliefShadeFloat(std::int32_t mode, bool wrap, const PIC* colour, const PIC& height, PIC& result,
                              PIC* second, double azimuth, double elevation, float distance, float depth,
                              std::int32_t flags)
{
    // The flag is removed before passing the mode on; the outcome bits stay.
    if (mode & kReliefPointLight)
        return ReliefShadePointLight(mode & ~kReliefPointLight, wrap, colour, height, result, second, azimuth,
                                     elevation, distance, depth, flags);
    if (std::fabs(depth) < 1e-5f)
        depth = 1.0f;
    const std::int32_t select = mode & 7;
    const bool half = (mode & kReliefHalfLevel) != 0;
    const auto ca = static_cast<float>(std::cos(azimuth) * std::cos(elevation));
    const auto sa = static_cast<float>(std::sin(azimuth) * std::cos(elevation));
    const auto l = static_cast<float>(std::sin(elevation));
    // z is the light's share along the upright part of the normal and zz that part squared. Depth
    // multiplies here, so a larger one weakens the slopes, while the half-level flag makes the
    // upright part three times smaller and so strengthens them.
    const float z = half ? depth * l / 18360.0f : depth * l / 6120.0f;
    const float zz = half ? depth * depth / (18360.0f * 18360.0f) : depth * depth / (6120.0f * 6120.0f);
    // The level of untilted pixels follows the elevation even with the half-level flag; only m,
    // the zero point of the tables, moves to 127.
    const int flat = static_cast<int>(l * 255.9f);
    const auto m = static_cast<std::uint8_t>(static_cast<int>((half ? 0.5f : l) * 255.9f));
    std::uint8_t highlight[256], shadow[256];
    BuildTablesAt(m, 256, highlight, shadow);
    Output out{select, result, second, colour, 0, 0, flat & 0xFF, highlight, shadow};
    // Checked again because this function can be called directly, without the checks of
    // ReliefShadePicture.
    if (select == 1 && (!colour || !ShadeableColour(*colour, out.samples, out.shaded) ||
                        colour->GetWidth() < height.GetWidth() || colour->GetHeight() < height.GetHeight()))
        return 1;
    const std::int32_t w = height.GetWidth(), h = height.GetHeight();
    for (std::int32_t y = 0; y < h; ++y) {
        const Neighbours rows = Around(y, h, wrap);
        const auto* above = reinterpret_cast<const float*>(height.GetRow(rows.before));
        const auto* row = reinterpret_cast<const float*>(height.GetRow(y));
        const auto* below = reinterpret_cast<const float*>(height.GetRow(rows.after));
        if (!above || !row || !below || !out.BeginRow(y))
            return 1;
        for (std::int32_t x = 0; x < w; ++x) {
            double aSum = 0.0, bSum = 0.0;
            Slopes(above, row, below, Around(x, w, wrap), x, aSum, bSum);
            const auto A = static_cast<float>(aSum);
            const auto B = static_cast<float>(bSum);
            int j = flat;
            if (A != 0.0f || B != 0.0f) {
                const float f = B * sa + A * ca + z;
                // Levels facing away from the light become 0, and the cap keeps a full hit at 255.
                // With the light straight above, depth 1 and no half level, A = 1/6120 and B = 0
                // give 255.9 / sqrt(2), so j = 180.
                j = f < 0.0f ? 0
                             : static_cast<int>(std::min(255.9f / std::sqrt(B * B + A * A + zz) * f, 255.0f));
            }
            out.Put(x, j);
        }
        if (!StepRow(flags))
            return 1;
    }
    return 0;
}

std::int32_t ReliefShadePointLight(std::int32_t mode, bool wrap, const PIC*, const PIC& height, PIC& result,
                                   PIC* second, double azimuth, double elevation, float distance, float depth,
                                   std::int32_t flags)
{
    const std::int32_t select = mode & 7;
    const std::int32_t w = height.GetWidth(), h = height.GetHeight();
    // o is the step of one pixel when the larger side counts as 1. The picture must be larger than
    // 1 x 1, or this divides by 0.
    const float o = 1.0f / static_cast<float>(std::max(w - 1, h - 1));
    const float g = 255.0f / static_cast<float>(std::min(w, h));
    float k = std::fabs(depth) >= 1e-5f ? 255.0f / depth : 255.0f;
    // Written as a negated comparison so that a NaN also ends up as 0. Negative depths land here
    // too; k = 0 leaves every normal upright.
    if (!(k > 0.015f))
        k = 0.0f;
    // The light is offset from the picture's centre. The vertical offset is subtracted because
    // rows count downwards.
    const auto lx = static_cast<float>(w * o / 2 + std::cos(azimuth) * std::cos(elevation) * distance);
    const auto ly = static_cast<float>(h * o / 2 - std::sin(azimuth) * std::cos(elevation) * distance);
    const auto lz = static_cast<float>(std::sin(elevation) * distance);
    std::vector<std::uint8_t> highlight(1024), shadow(1024);
    // The flat level is fixed at entry 127, whatever the half-level flag says. Shadows fall from
    // 255 at entry 0, and highlights rise to 255 at entry 1023, as 32385 is 255 * 127.
    for (int i = 0; i < 1024; ++i) {
        if (i < 127) {
            shadow[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - (255 * i) / 127);
            highlight[static_cast<std::size_t>(i)] = 0;
        } else {
            highlight[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((255 * i - 32385) / 896);
            shadow[static_cast<std::size_t>(i)] = 0;
        }
    }
    for (std::int32_t y = 0; y < h; ++y) {
        const Neighbours rows = Around(y, h, wrap);
        const auto* above = reinterpret_cast<const float*>(height.GetRow(rows.before));
        const auto* row = reinterpret_cast<const float*>(height.GetRow(y));
        const auto* below = reinterpret_cast<const float*>(height.GetRow(rows.after));
        std::uint8_t* out = result.GetWritableRow(y);
        std::uint8_t* secondOut = select == 6 && second ? second->GetWritableRow(y) : nullptr;
        if (!above || !row || !below || !out)
            return 1;
        for (std::int32_t x = 0; x < w && select != 1; ++x) {
            double aSum = 0.0, lowerMinusUpper = 0.0;
            Slopes(above, row, below, Around(x, w, wrap), x, aSum, lowerMinusUpper);
            // The vertical slope is negated to match rows counting downwards, as the light
            // position does.
            float n[3] = {static_cast<float>(aSum) * g * k, static_cast<float>(-lowerMinusUpper) * g * k,
                          4.0f * o};
            // Points from the pixel's centre on the surface to the light, so the direction changes
            // from pixel to pixel.
            float l[3] = {lx - (static_cast<float>(x) + 0.5f) * o, ly - (static_cast<float>(y) + 0.5f) * o,
                          lz - row[x] * g};
            // Both vectors are brought to length 1 so that their product is the cosine of the
            // angle between them; a zero vector is left alone rather than divided by 0.
            for (float* v : {n, l}) {
                const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (length > 0.0f)
                    for (int c = 0; c < 3; ++c)
                        v[c] /= length;
            }
            const float dot = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
            // Surfaces turned away use entry 0, full shadow and no highlight. A product of 0.5
            // gives entry 511, whose highlight is 97920 / 896 = 109.
            const int index = dot >= 0.0f ? std::min(static_cast<int>(dot * 1023.9f), 1023) : 0;
            switch (select) {
            case 6:
                out[x] = highlight[static_cast<std::size_t>(index)];
                if (secondOut)
                    secondOut[x] = shadow[static_cast<std::size_t>(index)];
                break;
            case 2:
                out[x] = highlight[static_cast<std::size_t>(index)];
                break;
            default:
                out[x] = shadow[static_cast<std::size_t>(index)];
                break;
            }
        }
        if (!StepRow(flags))
            return 1;
    }
    return 0;
}
