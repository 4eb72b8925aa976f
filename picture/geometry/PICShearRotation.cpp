/*
 * Turns a picture by sliding its rows, then its columns, then its rows again, each by its own
 * fractional distance. PlanShift works out for one line which outputs repeat a margin and which
 * tap weights serve the rest, and the row and column loops carry the plan out. RotateByShears sets
 * up a shared job, float intermediates and scratch rows per band, then sends the colour channels
 * one by one through the three passes. A pass may start only when the one before is finished in
 * all bands and the margins it reads are filled.
 */
#include "picture/geometry/PICShearRotation.h"

#include "colour/value/GSColor.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/services/GSMathTables.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSProgressClock.h"
#include "foundation/thread/GSThreadSupport.h"
#include "picture/geometry/ResampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// ==== resampling one row or column =====================================================================

void ComputeShiftWeights(float x, ResampleKernel kernel, std::int32_t count, float* weights)
{
    // With two taps x lies between -1 and 0 and the weights already add up to 1, so there is
    // nothing to normalise. For x = -0.75 they are 0.25 and 0.75.
    if (count == 2) {
        weights[0] = x + 1.0f;
        weights[1] = -x;
        return;
    }
    // The weights are scaled to a sum of 1, as a flat area would otherwise change brightness with
    // the fraction of the shift.
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        weights[i] = static_cast<float>(kernel(static_cast<double>(x) + i));
        sum += weights[i];
    }
    // Kernel values that add up to 0 stay as they are, since dividing would give infinities or
    // NaN.
    if (sum != 0.0f)
        for (std::int32_t i = 0; i < count; ++i)
            weights[i] /= sum;
}

namespace {

// Bounds the weights a plan holds inline, so planning a line needs no allocation.
constexpr std::int32_t kMaxTaps = 64;

// Where the outputs of one shifted line come from: outputs below g repeat the left margin,
// outputs from e on the right margin, the others are input m - k (resample off) or the weighted
// sum of the taps from input m - k + first on.
struct ShiftPlan
{
    std::int32_t k = 0;
    std::int32_t g = 0;
    std::int32_t e = 0;
    std::int32_t first = 0;
    // Stays 0 for a whole-pixel shift, so a test for two taps also implies that resample is set.
    std::int32_t taps = 0;
    bool resample = false;
    float w[kMaxTaps] = {};
};

// Splits the shift c into a whole part and a fraction for a line of a inputs and b outputs. For c
// = 2.25, n = 1, a = 10 and b = 20 the whole part is 2, g is 2 and e is 13, and output m mixes
// 0.25 of input m - 3 with 0.75 of input m - 2.
ShiftPlan PlanShift(std::int32_t a, std::int32_t b, float c, ResampleKernel kernel, std::int32_t n)
{
    ShiftPlan plan;
    // The cast cuts toward zero, so the fraction keeps the sign of c: -1.25 gives -1 and -0.25.
    // This is why the two signs place their first tap differently below.
    plan.k = static_cast<std::int32_t>(c);
    // A shift to the left leaves no gap at the start, and a shift past the end of the output must
    // not push g beyond b.
    plan.g = std::min(std::max(plan.k, 0), b);
    // Added in 64 bits so that a large length and shift cannot overflow before the cut to b.
    plan.e = static_cast<std::int32_t>(std::min<std::int64_t>(b, static_cast<std::int64_t>(a) + plan.k));
    const float f = c - static_cast<float>(plan.k);
    if (f != 0.0f) {
        plan.resample = true;
        plan.taps = std::min(2 * n, kMaxTaps);
        float x = 0.0f;
        if (c > 0.0f) {
            // The taps run from input m - k - n to m - k + n - 1. At the partly covered output m =
            // a + k they end at a + n - 1, the last margin sample, so n margin samples are just
            // enough.
            plan.first = -n;
            x = f - static_cast<float>(n);
            // One more output for the pixel the shifted row covers only partly.
            if (plan.e < b)
                ++plan.e;
        } else {
            // The sample point now lies at or after input m - k, so the window starts one input
            // later. With c = -0.25 and n = 1 the weights are 0.75 for input m and 0.25 for input
            // m + 1.
            plan.first = -(n - 1);
            x = f - static_cast<float>(n - 1);
        }
        ComputeShiftWeights(x, kernel, plan.taps, plan.w);
    }
    // A shift far to the left can make a + k negative; e is then raised to g and the whole line
    // becomes right margin.
    plan.e = std::max(plan.e, plan.g);
    return plan;
}

// Output m of a planned line; in(j) reads input j, weight(j) its weight when weighted.
template <class In, class Weight>
inline float ShiftedSample(const ShiftPlan& plan, std::int32_t m, std::int32_t a, In in, Weight weight,
                           bool weighted)
{
    // Inputs -1 and a are the margin samples next to the line, so the caller must have filled at
    // least one on either side.
    if (m < plan.g)
        return in(-1);
    if (m >= plan.e)
        return in(a);
    if (!plan.resample)
        return in(m - plan.k);
    const std::int32_t base = m - plan.k + plan.first;
    float sum = 0.0f;
    // The weight accessor is not called on this path, so callers may pass one built on a null
    // pointer.
    if (!weighted) {
        for (std::int32_t i = 0; i < plan.taps; ++i)
            sum += plan.w[i] * in(base + i);
        return sum;
    }
    // Dividing by the weight actually met keeps masked-out inputs from tinting the result. With
    // taps 0.25 and 0.75, mask values 0 and 1 and inputs 0.9 and 0.4, sum is 0.3 and total 0.75,
    // so the output is 0.4.
    float total = 0.0f;
    for (std::int32_t i = 0; i < plan.taps; ++i) {
        const float ww = plan.w[i] * weight(base + i);
        sum += ww * in(base + i);
        total += ww;
    }
    // Where the mask is 0 under all taps the sum is 0 as well and is returned without a division.
    return total != 0.0f ? sum / total : sum;
}

} // namespace

void ShiftRowResampled(const float* input, const float* weights, std::int32_t a, std::int32_t b, float c,
                       float* output, ResampleKernel kernel, std::int32_t n)
{
    // One index m walks through three stretches: left margin, shifted samples, right margin. The
    // loops for the middle stretch follow the same rules as ShiftedSample, with the two-tap cases
    // written out.
    const ShiftPlan plan = PlanShift(a, b, c, kernel, n);
    auto in = [input](std::int32_t j) { return input[j]; };
    auto weight = [weights](std::int32_t j) { return weights[j]; };
    const float left = input[-1];
    const float right = input[a];
    std::int32_t m = 0;
    for (; m < plan.g; ++m)
        output[m] = left;
    if (!plan.resample) {
        for (; m < plan.e; ++m)
            output[m] = input[m - plan.k];
    } else if (weights && plan.taps == 2) {
        const float w0 = plan.w[0], w1 = plan.w[1];
        for (; m < plan.e; ++m) {
            const std::int32_t j = m - plan.k + plan.first;
            const float a0 = w0 * weights[j], a1 = w1 * weights[j + 1];
            const float sum = a0 * input[j] + a1 * input[j + 1];
            const float total = a0 + a1;
            output[m] = total != 0.0f ? sum / total : sum;
        }
    } else if (weights) {
        for (; m < plan.e; ++m)
            output[m] = ShiftedSample(plan, m, a, in, weight, true);
    } else if (plan.taps == 2) {
        const float w0 = plan.w[0], w1 = plan.w[1];
        for (; m < plan.e; ++m) {
            // Points at the earlier of the two inputs; for the first output of a positive
            // fractional shift that is margin sample -1.
            const float* tap = input + (m - plan.k + plan.first);
            output[m] = w0 * tap[0] + w1 * tap[1];
        }
    } else {
        for (; m < plan.e; ++m)
            output[m] = ShiftedSample(plan, m, a, in, weight, false);
    }
    for (; m < b; ++m)
        output[m] = right;
}

void ShiftColumnResampled(const float* const* inputRows, const float* const* weightRows, std::int32_t a,
                          std::int32_t b, float c, std::int32_t inputColumn, std::int32_t outputColumn,
                          float* const* outputRows, ResampleKernel kernel, std::int32_t n)
{
    // Planned like a row, with the sample index picking a row instead of a column. inputRows must
    // point at the row of sample 0, so that negative indexes reach the margin rows above it.
    const ShiftPlan plan = PlanShift(a, b, c, kernel, n);
    auto in = [=](std::int32_t j) { return inputRows[j][inputColumn]; };
    auto weight = [=](std::int32_t j) { return weightRows[j][inputColumn]; };
    for (std::int32_t m = 0; m < b; ++m)
        outputRows[m][outputColumn] = ShiftedSample(plan, m, a, in, weight, weightRows != nullptr);
}

// ==== channels and margins =============================================================================

void PIC::ReadChannelAsFloats(std::int32_t y, std::int32_t step, std::int32_t channel, std::int32_t n,
                              std::int32_t edgeMode, float value, float* output) const
{
    // The output receives n margin samples, one sample per pixel and n margin samples again, so it
    // needs room for width + 2n floats. Passing output + n on gives ShiftRowResampled the layout
    // it expects.
    const std::uint8_t* row = GetRow(y);
    const std::int32_t width = GetWidth();
    const std::int32_t bytes = BytesPerChannelOfType(m_type);
    float* out = output + n;
    for (std::int32_t x = 0; x < width; ++x) {
        const std::int64_t index = static_cast<std::int64_t>(x) * step + channel;
        // A row without storage reads as 0, and the margins repeat that 0 unless edge mode 1 sets
        // them.
        if (!row) {
            out[x] = 0.0f;
        } else if (bytes == 2) {
            std::uint16_t v;
            std::memcpy(&v, row + index * 2, 2);
            out[x] = WordToUnitTable[v];
        } else if (bytes == 4) {
            std::memcpy(&out[x], row + index * 4, 4);
        } else {
            out[x] = ByteToUnitTable[row[index]];
        }
    }
    // An empty row has no edge pixel to repeat, so it takes the given value in either mode.
    const float left = edgeMode == 1 || width == 0 ? value : out[0];
    const float right = edgeMode == 1 || width == 0 ? value : out[width - 1];
    for (std::int32_t i = 0; i < n; ++i) {
        output[i] = left;
        out[width + i] = right;
    }
}

namespace {

// Channel `channel` of one row of `width` pixels, `step` samples apart, from floats.
void WriteChannelRow(const float* input, std::uint8_t* row, std::int32_t width, std::int32_t step,
                     std::int32_t channel, std::int32_t bytes)
{
    // Floats are stored without clamping, so values below 0 or above 1, which kernels with
    // negative lobes can produce, are kept.
    if (bytes == 4) {
        auto* out = reinterpret_cast<float*>(row) + channel;
        for (std::int32_t x = 0; x < width; ++x)
            out[static_cast<std::int64_t>(x) * step] = input[x];
    } else if (bytes == 2) {
        auto* out = reinterpret_cast<std::uint16_t*>(row) + channel;
        for (std::int32_t x = 0; x < width; ++x) {
            // NaN is caught first because it would pass through min and max unchanged, and
            // converting it to an integer is undefined. With a scale of 65536 and a cap of 65535,
            // 0.5 becomes 32768 and 1.0 is cut to 65535.
            const float v = input[x];
            out[static_cast<std::int64_t>(x) * step] = static_cast<std::uint16_t>(
                std::isnan(v) ? 0.0f : std::min(std::max(v * 65536.0f, 0.0f), 65535.0f));
        }
    } else {
        std::uint8_t* out = row + channel;
        for (std::int32_t x = 0; x < width; ++x) {
            // The same for bytes: 0.5 becomes 128, 1.0 reaches 256 and is cut to 255, and the cast
            // drops fractions, so 0.3 (76.8) gives 76.
            const float v = input[x];
            out[static_cast<std::int64_t>(x) * step] = static_cast<std::uint8_t>(
                std::isnan(v) ? 0.0f : std::min(std::max(v * 256.0f, 0.0f), 255.0f));
        }
    }
}

} // namespace

void WriteChannelFromFloats(const float* input, std::int32_t y, std::int32_t step, std::int32_t channel,
                            PIC& picture)
{
    // A row that yields no writable pointer is skipped, and the caller is not told.
    if (std::uint8_t* row = picture.GetWritableRow(y))
        WriteChannelRow(input, row, picture.GetWidth(), step, channel,
                        BytesPerChannelOfType(picture.GetType()));
}

void FillMarginRows(std::int32_t n, std::int32_t edgeMode, float value, PIC& picture)
{
    const std::int32_t height = picture.GetHeight();
    const std::int32_t width = picture.GetWidth();
    for (std::int32_t i = 0; i < n && i < height; ++i) {
        for (std::int32_t pair = 0; pair < 2; ++pair) {
            const std::int32_t row = pair == 0 ? i : height - 1 - i;
            auto* out = reinterpret_cast<float*>(picture.GetWritableRow(row));
            if (edgeMode == 1) {
                std::fill(out, out + width, value);
            } else {
                // The nearest real row. With n = 2 and a height of 12, rows 0 and 1 copy row 2,
                // and rows 11 and 10 copy row 9.
                const std::int32_t from = pair == 0 ? n : height - n - 1;
                // A picture too short to have such a row keeps what it holds, and a row is not
                // copied onto itself, which memcpy does not allow.
                if (from >= 0 && from < height && from != row)
                    std::memcpy(out, picture.GetRow(from), static_cast<std::size_t>(width) * sizeof(float));
            }
        }
    }
}

void FillMarginColumns(std::int32_t n, std::int32_t edgeMode, float value, PIC& picture)
{
    const std::int32_t width = picture.GetWidth();
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        auto* row = reinterpret_cast<float*>(picture.GetWritableRow(y));
        // Both edge values are taken before the loop overwrites anything, with the indexes held
        // inside the row. With n = 2 and a width of 10 the left margin repeats column 2 and the
        // right margin column 7.
        const float left = edgeMode == 1 ? value : row[std::min(n, width - 1)];
        const float right = edgeMode == 1 ? value : row[std::max(width - n - 1, 0)];
        for (std::int32_t i = 0; i < n && i < width; ++i) {
            row[i] = left;
            row[width - 1 - i] = right;
        }
    }
}

// For w = 100, h = 50 and an angle of pi / 6 the tangent of the half angle is about 0.268, so the
// first shear needs 114 columns, and the result is 112 by 94. The terms are added with their
// signs, so the sums cover the turned picture for angles from 0 to a quarter turn.
ShearRotationSizes ComputeShearRotationSizes(std::int32_t w, std::int32_t h, double angle)
{
    ShearRotationSizes sizes{};
    const auto a = static_cast<float>(angle);
    sizes.sine = std::sin(a);
    sizes.tangent = std::tan(a * 0.5f);
    const double c = std::cos(angle);
    // The 1 added before the cast drops the fraction makes room for a partly covered pixel at the
    // end.
    sizes.firstWidth =
        static_cast<std::int32_t>(static_cast<float>(h) * sizes.tangent + static_cast<float>(w) + 1.0f);
    sizes.width =
        static_cast<std::int32_t>(static_cast<double>(static_cast<float>(h) * sizes.sine) + w * c + 1.0);
    sizes.height =
        static_cast<std::int32_t>(static_cast<double>(static_cast<float>(w) * sizes.sine) + h * c + 1.0);
    return sizes;
}

// ==== the rotation =====================================================================================

namespace {

// Float rows of an intermediate picture, from a first row on.
std::vector<float*> FloatRows(const PICRowList& list)
{
    // The pointers lead into the storage of the picture, not of the list, so they stay in use
    // after the list is gone but not after the picture is.
    std::vector<float*> rows(static_cast<std::size_t>(list.Count()));
    for (std::int32_t i = 0; i < list.Count(); ++i)
        rows[static_cast<std::size_t>(i)] = reinterpret_cast<float*>(list[i]);
    return rows;
}

} // namespace

// The share of one thread in the three passes: half-open ranges of source rows, of columns of the
// first intermediate and of result rows. The scratch rows belong to the band so that threads
// running side by side do not overwrite each other's.
struct ShearRotationBand
{
    std::int32_t firstRow1 = 0, endRow1 = 0;
    std::int32_t firstColumn2 = 0, endColumn2 = 0;
    std::int32_t firstRow3 = 0, endRow3 = 0;
    // Holds a source row with its margins in the first pass and a finished result row in the
    // third.
    GSFixArray<float, 4096> colour;
    GSFixArray<float, 4096> mask;
};

// What all bands share. The passes take it as const and write through its row pointers, each band
// to its own rows or columns, so they need no lock.
class ShearRotationJob
{
public:
    static void RunFirstShear(const PIC& source, const PIC* mask, const ShearRotationJob& job,
                              ShearRotationBand& band, std::int32_t channel,
                              const GSThreadActionObject* worker);
    static void RunSecondShear(const ShearRotationJob& job, ShearRotationBand& band, std::int32_t channel,
                               const GSThreadActionObject* worker);
    static void RunThirdShear(const ShearRotationJob& job, ShearRotationBand& band, std::int32_t channel,
                              PIC& result, PIC* resultMask, const GSThreadActionObject* worker);

    float sine = 0.0f;
    float tangent = 0.0f;
    float background[4] = {};
    ResampleKernel kernel = BoxKernel;
    // Half the number of taps and also the width of the margins; the two have to agree for the
    // taps to stay inside the margins.
    std::int32_t n = 1;
    // The first shear writes a, which has n margin rows above and below; the second writes b,
    // which has n margin columns on either side. The masks are laid out alike.
    PIC a, b, maskA, maskB;
    std::int32_t w = 0, h = 0;
    std::int32_t resultWidth = 0, resultHeight = 0;
    std::int32_t firstWidth = 0;
    std::int32_t channels = 0;
    std::int32_t edgeMode = 0;
    // Rows of the intermediates, with their margins: rowsA[j] is row j of A.
    std::vector<float*> rowsA, rowsB, rowsMaskA, rowsMaskB;
    // Rows of the result and of the result mask, made writable once for all bands.
    std::vector<std::uint8_t*> resultRows, resultMaskRows;
};

void ShearRotationJob::RunFirstShear(const PIC& source, const PIC* mask, const ShearRotationJob& job,
                                     ShearRotationBand& band, std::int32_t channel,
                                     const GSThreadActionObject* worker)
{
    // Source row y moves by y times the tangent, so row 0 stays in place. It is stored n rows
    // further down because the margin rows come first.
    const std::int32_t n = job.n;
    for (std::int32_t y = band.firstRow1; y < band.endRow1; ++y) {
        // Only pool workers stop between rows; band 0 runs with a null worker and finishes its
        // share.
        if (worker && worker->IsCancelled())
            return;
        source.ReadChannelAsFloats(y, job.channels, channel, n, job.edgeMode, job.background[channel & 3],
                                   band.colour.Data());
        // Margin weights are 0 whatever the edge mode, so that samples beyond the border add
        // nothing to the colour of border pixels.
        if (mask)
            mask->ReadChannelAsFloats(y, 1, 0, n, 1, 0.0f, band.mask.Data());
        const float shift = static_cast<float>(y) * job.tangent;
        ShiftRowResampled(band.colour.Data() + n, mask ? band.mask.Data() + n : nullptr, job.w,
                          job.firstWidth, shift, job.rowsA[static_cast<std::size_t>(n + y)], job.kernel, n);
        // The mask does not depend on the colour channel, so it is sheared once, with channel 0,
        // and later channels read the same rows again.
        if (mask && channel == 0)
            ShiftRowResampled(band.mask.Data() + n, nullptr, job.w, job.firstWidth, shift,
                              job.rowsMaskA[static_cast<std::size_t>(n + y)], job.kernel, n);
    }
}

void ShearRotationJob::RunSecondShear(const ShearRotationJob& job, ShearRotationBand& band,
                                      std::int32_t channel, const GSThreadActionObject* worker)
{
    // Columns are shifted a block at a time, output row by output row, so that the rows read for
    // one output row (neighbouring columns shift by nearly the same amount) stay in the cache.
    constexpr std::int32_t kBlock = 32;
    const std::int32_t n = job.n;
    const bool withMask = !job.rowsMaskA.empty();
    const bool shiftMask = withMask && channel == 0;
    // Moved past the margin rows, so index -1 is the margin row just above the picture. The output
    // rows have their margin in the first n columns instead.
    const float* const* inputRows = job.rowsA.data() + n;
    const float* const* weightRows = withMask ? job.rowsMaskA.data() + n : nullptr;
    float* const* outputRows = job.rowsB.data();
    float* const* maskRows = withMask ? job.rowsMaskB.data() : nullptr;
    std::vector<ShiftPlan> plans(kBlock);
    for (std::int32_t x0 = band.firstColumn2; x0 < band.endColumn2; x0 += kBlock) {
        if (worker && worker->IsCancelled())
            return;
        const std::int32_t x1 = std::min(x0 + kBlock, band.endColumn2);
        for (std::int32_t x = x0; x < x1; ++x) {
            // The last source column, w - 1, stays in place. With w = 101 and a sine of 0.5,
            // column 0 moves down by 50 rows and column 120 moves up by 10.
            const float shift = static_cast<float>(job.w - 1) * job.sine - static_cast<float>(x) * job.sine;
            plans[static_cast<std::size_t>(x - x0)] =
                PlanShift(job.h, job.resultHeight, shift, job.kernel, n);
        }
        for (std::int32_t m = 0; m < job.resultHeight; ++m) {
            float* out = outputRows[m] + n;
            float* maskOut = shiftMask ? maskRows[m] + n : nullptr;
            for (std::int32_t x = x0; x < x1; ++x) {
                const ShiftPlan& plan = plans[static_cast<std::size_t>(x - x0)];
                // Margins, whole-pixel shifts and wider kernels fall through to ShiftedSample
                // below.
                if (plan.taps == 2 && m >= plan.g && m < plan.e) {
                    // The two-tap case, written out: most rotations run without a kernel.
                    const std::int32_t j = m - plan.k + plan.first;
                    const float t0 = inputRows[j][x], t1 = inputRows[j + 1][x];
                    if (withMask) {
                        const float m0 = weightRows[j][x], m1 = weightRows[j + 1][x];
                        const float a0 = plan.w[0] * m0, a1 = plan.w[1] * m1;
                        const float total = a0 + a1;
                        const float sum = a0 * t0 + a1 * t1;
                        out[x] = total != 0.0f ? sum / total : sum;
                        if (maskOut)
                            maskOut[x] = plan.w[0] * m0 + plan.w[1] * m1;
                    } else {
                        out[x] = plan.w[0] * t0 + plan.w[1] * t1;
                    }
                    continue;
                }
                auto in = [=](std::int32_t j) { return inputRows[j][x]; };
                // Built even without a mask, but called only when there is one.
                auto weight = [=](std::int32_t j) { return weightRows[j][x]; };
                out[x] = ShiftedSample(plan, m, job.h, in, weight, withMask);
                if (maskOut)
                    maskOut[x] = ShiftedSample(plan, m, job.h, weight, weight, false);
            }
        }
    }
}

void ShearRotationJob::RunThirdShear(const ShearRotationJob& job, ShearRotationBand& band,
                                     std::int32_t channel, PIC& result, PIC* resultMask,
                                     const GSThreadActionObject* worker)
{
    const std::int32_t n = job.n;
    const bool withMask = resultMask && !job.rowsMaskB.empty();
    for (std::int32_t y = band.firstRow3; y < band.endRow3; ++y) {
        if (worker && worker->IsCancelled())
            return;
        // Takes the row offset of the second shear out again, which brings the picture back to
        // column 0. With w = 101, a sine of 0.5 and a tangent of 0.268, row 50 does not move and
        // row 0 moves left by 13.4 columns.
        const float shift = (static_cast<float>(y) - static_cast<float>(job.w - 1) * job.sine) * job.tangent;
        const float* weights = withMask ? job.rowsMaskB[static_cast<std::size_t>(y)] + n : nullptr;
        ShiftRowResampled(job.rowsB[static_cast<std::size_t>(y)] + n, weights, job.firstWidth,
                          job.resultWidth, shift, band.colour.Data(), job.kernel, n);
        // Each channel fills only its own samples, so a result row is complete after the last
        // channel.
        WriteChannelRow(band.colour.Data(), job.resultRows[static_cast<std::size_t>(y)], job.resultWidth,
                        job.channels, channel, BytesPerChannelOfType(result.GetType()));
        if (withMask && channel == 0) {
            ShiftRowResampled(weights, nullptr, job.firstWidth, job.resultWidth, shift, band.mask.Data(),
                              job.kernel, n);
            WriteChannelRow(band.mask.Data(), job.resultMaskRows[static_cast<std::size_t>(y)],
                            job.resultWidth, 1, 0, BytesPerChannelOfType(resultMask->GetType()));
        }
    }
}

namespace {

// Runs the first pass for one band. Each Execute takes the next channel, so the object must be
// queued exactly once per channel, and what it refers to must live until the pool is idle.
class _RotWorker1 : public GSThreadActionObject
{
public:
    _RotWorker1(const ShearRotationJob& job, ShearRotationBand& band, const PIC& source, const PIC* mask)
        : m_job(job), m_band(band), m_source(source), m_mask(mask)
    {
    }
    void Execute() override
    {
        ShearRotationJob::RunFirstShear(m_source, m_mask, m_job, m_band, m_channel++, this);
    }

private:
    const ShearRotationJob& m_job;
    ShearRotationBand& m_band;
    const PIC& m_source;
    const PIC* m_mask;
    std::int32_t m_channel = 0;
};

// The second pass for one band, counting its channels in the same way.
class _RotWorker2 : public GSThreadActionObject
{
public:
    _RotWorker2(const ShearRotationJob& job, ShearRotationBand& band) : m_job(job), m_band(band) {}
    void Execute() override { ShearRotationJob::RunSecondShear(m_job, m_band, m_channel++, this); }

private:
    const ShearRotationJob& m_job;
    ShearRotationBand& m_band;
    std::int32_t m_channel = 0;
};

// The third pass for one band. The result pictures are shared with the other bands, which write
// different rows.
class _RotWorker3 : public GSThreadActionObject
{
public:
    _RotWorker3(const ShearRotationJob& job, ShearRotationBand& band, PIC& result, PIC* resultMask)
        : m_job(job), m_band(band), m_result(result), m_resultMask(resultMask)
    {
    }
    void Execute() override
    {
        ShearRotationJob::RunThirdShear(m_job, m_band, m_channel++, m_result, m_resultMask, this);
    }

private:
    const ShearRotationJob& m_job;
    ShearRotationBand& m_band;
    PIC& m_result;
    PIC* m_resultMask;
    std::int32_t m_channel = 0;
};

bool CreateFloatPicture(PIC& picture, std::int32_t width, std::int32_t height)
{
    return picture.Create(kPicTypeGrey | kPicDepthFloat, {width, height}, 0, 0) == 0;
}

bool MakeRows(PIC& picture, std::vector<float*>& rows)
{
    PICRowList list;
    if (PIC::GetWritableRowPointers(&picture, list, 0, picture.GetHeight() - 1) != 0)
        return false;
    rows = FloatRows(list);
    // With fewer pointers than rows the passes would index past the vector, so that counts as
    // failure.
    return static_cast<std::int32_t>(rows.size()) == picture.GetHeight();
}

// Sets the n top and bottom rows (or left and right columns) of a float picture to 0.
void ClearMaskMargins(PIC& picture, std::int32_t n, bool rows)
{
    // Edge mode 1 is used whatever mode the caller chose, because a repeated mask edge would count
    // samples outside the picture as covered.
    if (rows)
        FillMarginRows(n, 1, 0.0f, picture);
    else
        FillMarginColumns(n, 1, 0.0f, picture);
}

} // namespace

GSStatus PIC::RotateByShears(const PIC* mask, PIC& result, PIC* resultMask, double angle, std::int32_t flags,
                             const GSColor& background, std::int32_t edgeMode, double (*kernel)(double),
                             double support) const
{
    if (m_type == kPicTypeBitmap) {
        // Bitmaps turn by the nearest pixel (clockwise form: 2 pi minus the angle).
        const double clockwise = 2.0 * 3.141592653589793 - angle;
        if (RotateNearest(result, clockwise, 0, background) != 0 ||
            (mask && mask->HasStore() && resultMask &&
             PIC(*mask).RotateNearest(*resultMask, clockwise, 0, GSColor::Black) != 0)) {
            result.Release();
            return 1;
        }
        return 0;
    }
    const std::int32_t w = GetWidth();
    const std::int32_t h = GetHeight();
    // A mask takes part only if it has storage, matches the size of the picture and has a picture
    // to receive its result; otherwise the colours are turned without one.
    const PIC* sourceMask =
        mask && mask->HasStore() && resultMask && mask->GetSize() == GetSize() ? mask : nullptr;
    if (w <= 0 || h <= 0 || !HasStore()) {
        result.Release();
        return 1;
    }

    auto job = std::make_unique<ShearRotationJob>();
    job->kernel = kernel ? kernel : BoxKernel;
    // The support is rounded to whole pixels: 3 gives n = 3 and six taps, 2.5 gives 3 too, and no
    // kernel gives 1, the linear two-tap case.
    job->n = std::max(1, static_cast<std::int32_t>((kernel ? support : 0.5) + 0.5));
    // Keeps 2n within the weight array of a plan.
    job->n = std::min(job->n, kMaxTaps / 2);
    float components[5] = {};
    background.GetComponents(4, components);
    std::copy(components, components + 4, job->background);
    const ShearRotationSizes sizes = ComputeShearRotationSizes(w, h, angle);
    job->sine = sizes.sine;
    job->tangent = sizes.tangent;
    job->w = w;
    job->h = h;
    job->firstWidth = sizes.firstWidth;
    job->resultWidth = sizes.width;
    job->resultHeight = sizes.height;
    job->channels = std::max(1, ChannelCountOfType(m_type));
    job->edgeMode = edgeMode;
    const std::int32_t n = job->n;

    // Bands: only a thread outside the pool splits the work.
    GSGenericThreadActionObject* pool = IsOutsideWorkerThread() ? GetStartedThreadPool() : nullptr;
    // Without a pool the calling thread does everything as band 0.
    std::int32_t bandCount = 1;
    if (pool && pool->GetWorkerCount() > 0)
        bandCount = std::max(1, pool->SplitRows({w, h}, 16384, nullptr));
    // From here on a failure only clears ok. The later steps test it first, so they all end in the
    // one cleanup at the bottom.
    std::vector<ShearRotationBand> bands;
    bool ok = true;
    try {
        bands.resize(static_cast<std::size_t>(bandCount));
    } catch (const std::bad_alloc&) {
        ok = false;
    }

    ok = ok && result.Create(m_type, {job->resultWidth, job->resultHeight}, 0, 0) == 0;
    if (ok && sourceMask)
        ok = resultMask->Create(sourceMask->GetType(), {job->resultWidth, job->resultHeight}, 0, 0) == 0;
    auto byteRows = [](PIC& picture, std::vector<std::uint8_t*>& rows) {
        PICRowList list;
        if (PIC::GetWritableRowPointers(&picture, list, 0, picture.GetHeight() - 1) != 0 ||
            list.Count() != picture.GetHeight())
            return false;
        rows.assign(list.Rows(), list.Rows() + list.Count());
        return true;
    };
    ok = ok && byteRows(result, job->resultRows);
    if (ok && sourceMask)
        ok = byteRows(*resultMask, job->resultMaskRows);
    // Margins lie only where the next pass reads across an edge: rows above and below for the
    // column shifts, columns at the sides for the row shifts.
    ok = ok && CreateFloatPicture(job->a, job->firstWidth, h + 2 * n) && MakeRows(job->a, job->rowsA);
    ok = ok && CreateFloatPicture(job->b, job->firstWidth + 2 * n, job->resultHeight) &&
         MakeRows(job->b, job->rowsB);
    if (ok && sourceMask) {
        ok = CreateFloatPicture(job->maskA, job->firstWidth, h + 2 * n) &&
             MakeRows(job->maskA, job->rowsMaskA) &&
             CreateFloatPicture(job->maskB, job->firstWidth + 2 * n, job->resultHeight) &&
             MakeRows(job->maskB, job->rowsMaskB);
    }
    // Room for either use of a scratch row: a source row with its margins or a result row.
    const std::int64_t scratch = std::max(w, job->resultWidth) + 2 * static_cast<std::int64_t>(n);
    for (std::int32_t i = 0; ok && i < bandCount; ++i) {
        ShearRotationBand& band = bands[static_cast<std::size_t>(i)];
        const bool last = i == bandCount - 1;
        // The last band takes the remainder: 100 rows in 3 bands give 0 to 33, 33 to 66 and 66 to
        // 100. With fewer rows than bands the quotient is 0 and the last band gets them all.
        band.firstRow1 = i * (h / bandCount);
        band.endRow1 = last ? h : (i + 1) * (h / bandCount);
        band.firstColumn2 = i * (job->firstWidth / bandCount);
        band.endColumn2 = last ? job->firstWidth : (i + 1) * (job->firstWidth / bandCount);
        band.firstRow3 = i * (job->resultHeight / bandCount);
        band.endRow3 = last ? job->resultHeight : (i + 1) * (job->resultHeight / bandCount);
        ok = band.colour.SetCount(scratch) == 0 && (!sourceMask || band.mask.SetCount(scratch) == 0);
    }

    // One worker of each kind for every band but band 0; entry k serves band C - 1 - k.
    GSTFixObjectArray<8> first, second, third;
    // The workers keep references to elements of bands, so the vector must not be resized from
    // here on.
    for (std::int32_t i = bandCount - 1; ok && i >= 1; --i) {
        ShearRotationBand& band = bands[static_cast<std::size_t>(i)];
        auto* w1 = new (std::nothrow) _RotWorker1(*job, band, *this, sourceMask);
        auto* w2 = new (std::nothrow) _RotWorker2(*job, band);
        auto* w3 = new (std::nothrow) _RotWorker3(*job, band, result, sourceMask ? resultMask : nullptr);
        // All three workers are allocated by now, so the loop goes on after a failure to hand over
        // or discard each one. Retain followed by Release disposes of a worker the array did not
        // take.
        for (auto [array, worker] :
             {std::pair{&first, static_cast<GSObject*>(w1)}, std::pair{&second, static_cast<GSObject*>(w2)},
              std::pair{&third, static_cast<GSObject*>(w3)}}) {
            if (!worker || array->InsertObject(-1, worker) != 0) {
                if (worker) {
                    worker->Retain();
                    worker->Release();
                }
                ok = false;
            }
        }
    }

    // Runs one pass: the workers on their pool threads, band 0 here, then the barrier. false when
    // cancelled.
    auto runPass = [&](GSTFixObjectArray<8>& workers, auto&& bandZero) -> bool {
        for (std::int64_t k = 0; k < workers.Count(); ++k)
            pool->EnqueueOnThread(static_cast<std::int32_t>(k),
                                  static_cast<GSThreadActionObject*>(workers[k]));
        bandZero();
        bool cancelled = false;
        if (flags != 0 && StepProgressClock(1) == 0)
            cancelled = true;
        // With a single band pool may be null, so it is not touched.
        if (bandCount > 1) {
            if (cancelled)
                pool->CancelAll(true);
            // Needed after a cancellation as well, since workers may still be using the job, the
            // bands and the pictures. It also ensures that the next pass reads finished rows.
            pool->WaitUntilIdle();
        }
        return !cancelled;
    };

    // The channels reuse the same colour intermediates, each overwriting the one before, while the
    // mask intermediates keep what channel 0 left in them.
    for (std::int32_t ch = 0; ok && ch < job->channels; ++ch) {
        ShearRotationBand& band0 = bands[0];
        ok = runPass(first,
                     [&] { ShearRotationJob::RunFirstShear(*this, sourceMask, *job, band0, ch, nullptr); });
        if (!ok)
            break;
        // The first pass writes only the real rows. The margins have to wait until now because the
        // repeating edge mode copies the outermost real rows, and the column shifts read them
        // next.
        FillMarginRows(n, edgeMode, job->background[ch & 3], job->a);
        if (sourceMask)
            ClearMaskMargins(job->maskA, n, true);
        ok = runPass(second, [&] { ShearRotationJob::RunSecondShear(*job, band0, ch, nullptr); });
        if (!ok)
            break;
        // The side margins of the second intermediate likewise need its finished columns and must
        // be there before the third pass.
        FillMarginColumns(n, edgeMode, job->background[ch & 3], job->b);
        if (sourceMask)
            ClearMaskMargins(job->maskB, n, false);
        ok = runPass(third, [&] {
            ShearRotationJob::RunThirdShear(*job, band0, ch, result, sourceMask ? resultMask : nullptr,
                                            nullptr);
        });
    }
    // Also reached after a cancellation, so a half-turned picture is not handed out.
    if (!ok)
        result.Release();
    return ok ? 0 : 1;
}
