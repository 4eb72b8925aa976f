// Resampling kernels, interpolation modes and contribution tables.

#include "picture/geometry/ResampleKernels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

// ==== kernels =====================================================================================

double BoxKernel(double x)
{
    // The lower end counts and the upper does not, so a point midway between two samples falls to
    // just one of them.
    return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
}

// Two cubic pieces that meet at distance 1. The value is 1 at 0 and 0 at distances 1 and 2, so a
// sample that is hit exactly keeps its value.
double Spline16Kernel(double x)
{
    if (x == 0.0)
        return 1.0;
    double a = std::fabs(x);
    if (a < 1.0)
        return ((a - 1.8) * a - 0.2) * a + 1.0;
    if (a < 2.0) {
        double u = a - 1.0;
        return ((0.8 - u * 0.3333333333333333) * u - 0.4666666666666667) * u;
    }
    return 0.0;
}

namespace {

// sin(y) / y with the value 1 at 0.
double Sinc(double y)
{
    return y == 0.0 ? 1.0 : std::sin(y) / y;
}

// A sinc multiplied by a wider sinc that reaches 0 at the bound. At x = 1.5 with bound 3 the
// factors are about -0.212 and 0.637, giving -0.135.
double LanczosKernel(double x, double bound, double inverseBound)
{
    double a = std::fabs(x);
    if (a == 0.0)
        return 1.0;
    // Written as a negation so that NaN gives 0 too.
    if (!(a < bound))
        return 0.0;
    double y = std::numbers::pi * a;
    return Sinc(y) * Sinc(y * inverseBound);
}

} // namespace

double Lanczos3Kernel(double x)
{
    return LanczosKernel(x, 3.0, 0.3333333333333333);
}

double Lanczos8Kernel(double x)
{
    return LanczosKernel(x, 8.0, 0.125);
}

// About 0.889 at 0 and 0.056 at distance 1: three neighbouring samples still add up to 1, but even
// an exact hit is smoothed a little.
double MitchellNetravaliKernel(double x)
{
    double a = std::fabs(x);
    double a2 = a * a;
    double a3 = a2 * a;
    if (a < 1.0)
        return 1.1666666666666665 * a3 - 2.0 * a2 + 0.8888888888888888;
    if (a < 2.0)
        return 2.0 * a2 - 0.3888888888888889 * a3 - 3.333333333333333 * a + 1.7777777777777777;
    return 0.0;
}

// Exact hits keep their value, as it is 0 at distances 1 and 2. In between it falls below 0, to
// -0.0625 at 1.5, which sharpens edges and can overshoot.
double CatmullRomKernel(double x)
{
    double a = std::fabs(x);
    double a2 = a * a;
    double a3 = a2 * a;
    if (a < 1.0)
        return 1.5 * a3 - 2.5 * a2 + 1.0;
    if (a < 2.0)
        return 2.5 * a2 - 0.5 * a3 - 4.0 * a + 2.0;
    return 0.0;
}

// Has no negative lobe, so it does not overshoot, but it blurs: 2/3 at 0 and 1/6 at distance 1.
double CubicSplineKernel(double x)
{
    double a = std::fabs(x);
    double a2 = a * a;
    double a3 = a2 * a;
    if (a < 1.0)
        return 0.5 * a3 - a2 + 0.6666666666666666;
    if (a < 2.0)
        return (6.0 * a2 - a3 - 12.0 * a + 8.0) * 0.16666666666666666;
    return 0.0;
}

// ==== modes =======================================================================================

void GetInterpolationKernel(std::int32_t mode, ResampleKernel* kernel, double* radius)
{
    // An unknown mode ends with a null kernel and radius 0; CreateContributionTableAt refuses a
    // null kernel.
    ResampleKernel k = nullptr;
    double r = 0.0;
    switch (mode) {
    case -1:
    case IMLanczos3:
        k = Lanczos3Kernel;
        r = 3.0;
        break;
    case IMBilinear:
        // The box becomes linear interpolation when a table enlarges with it, because radii up to
        // 1 are integrated over the footprint.
        k = BoxKernel;
        r = 0.5;
        break;
    case IMBicubic:
        k = Spline16Kernel;
        r = 2.0;
        break;
    case IMLanczos8:
        k = Lanczos8Kernel;
        r = 8.0;
        break;
    case IMMitchellNetravali:
        k = MitchellNetravaliKernel;
        r = 2.0;
        break;
    case IMCatmullRom:
        k = CatmullRomKernel;
        r = 2.0;
        break;
    case IMCubicSpline:
        k = CubicSplineKernel;
        r = 2.0;
        break;
    default:
        break;
    }
    if (kernel)
        *kernel = k;
    if (radius)
        *radius = r;
}

void GetQualityKernel(std::int32_t quality, ResampleKernel* kernel, double* radius)
{
    // Quality 0 gives a null kernel and leaves the radius untouched, so the caller must test the
    // kernel before using the radius.
    if (quality > 0) {
        *kernel = Lanczos3Kernel;
        *radius = 3.0;
    } else if (quality < 0) {
        *kernel = BoxKernel;
        *radius = 0.5;
    } else {
        *kernel = nullptr;
    }
}

// ==== tables ======================================================================================

std::int32_t ResampleTapCount(double radius, double scale)
{
    // The negated comparisons turn away NaN along with negative radii and scales that are not
    // positive.
    if (!(radius >= 0.0) || !std::isfinite(radius) || !(scale > 0.0) || !std::isfinite(scale))
        return 0;
    // Twice the radius, widened when shrinking, with one more tap for a window that starts between
    // samples. Radius 3 gives 7 taps when enlarging and 13 at scale 0.5.
    double x = 2.0 * radius;
    if (scale < 1.0)
        x = std::ceil(x / scale);
    double taps = std::floor(x + 0.49) + 1.0;
    if (!(taps < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return 0;
    return static_cast<std::int32_t>(taps);
}

namespace {

// Layout of a table block: the header, the entries, then the weights from a 32-byte boundary.
constexpr std::size_t kWeightAlignment = 32;

std::size_t EntriesOffset()
{
    return (sizeof(ContributionTable) + alignof(ContributionEntry) - 1) / alignof(ContributionEntry) *
           alignof(ContributionEntry);
}

// A double cut to a range that int32 arithmetic on it cannot overflow (NaN becomes 0).
std::int64_t ClampIndex(double v)
{
    constexpr double kLimit = 1073741824.0; // 2^30
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

// Puts header, entries and weights into one block, so that a single free releases them. Each entry
// owns as many consecutive weights as there are taps, used or not.
ContributionTable* AllocateTable(std::int32_t destinationCount, std::int32_t taps, std::int32_t stride)
{
    std::size_t entriesOffset = EntriesOffset();
    std::size_t entryBytes = static_cast<std::size_t>(destinationCount) * sizeof(ContributionEntry);
    std::size_t weightsOffset =
        (entriesOffset + entryBytes + kWeightAlignment - 1) / kWeightAlignment * kWeightAlignment;
    std::size_t slots = 0;
    std::size_t weightBytes = 0;
    // A product or sum that wrapped around would allocate a block too small for the loops below.
    if (__builtin_mul_overflow(static_cast<std::size_t>(destinationCount), static_cast<std::size_t>(taps),
                               &slots) ||
        __builtin_mul_overflow(slots, sizeof(float), &weightBytes))
        return nullptr;
    std::size_t total = 0;
    if (__builtin_add_overflow(weightsOffset, weightBytes, &total))
        return nullptr;
    // aligned_alloc expects a size that is a multiple of the alignment.
    total = (total + kWeightAlignment - 1) / kWeightAlignment * kWeightAlignment;
    void* block = std::aligned_alloc(kWeightAlignment, total);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(block);
    auto* table = static_cast<ContributionTable*>(block);
    table->destinationCount = destinationCount;
    table->tapCount = taps;
    table->stride = stride;
    table->entries = reinterpret_cast<ContributionEntry*>(bytes + entriesOffset);
    auto* weights = reinterpret_cast<float*>(bytes + weightsOffset);
    // The shrinking branch of FillContributionTable adds into its slots and relies on their
    // starting at 0.
    std::memset(weights, 0, weightBytes);
    for (std::int32_t i = 0; i < destinationCount; ++i) {
        ContributionEntry& e = table->entries[i];
        e.count = 0;
        e.first = 0;
        e.last = 0;
        e.weights = weights + static_cast<std::size_t>(i) * static_cast<std::size_t>(taps);
    }
    return table;
}

// The kernel sampled at a point of the source axis for the area integration.
struct AreaSampler
{
    ResampleKernel kernel;
    double t;
    // A factor below 1 widens the kernel and lowers it in proportion, so its area stays the same.
    double m;
    double operator()(double p) const { return m * kernel((p - t) * m); }
};

// Trapezoid integration of the kernel over the source samples that the footprint covers.
void FillAreaEntry(ContributionEntry& e, std::int32_t taps, ResampleKernel kernel, double radius, double m,
                   double t, std::int32_t sourceCount)
{
    AreaSampler sample{kernel, t, m};
    // Half the footprint in source samples: at scale 0.5 a radius of 0.5 reaches one sample to
    // either side.
    double h = radius / m;
    double start = std::max(t - h, 0.0);
    // Stopping just short of the end keeps the last point inside the half-open box kernel, which
    // would give 0 there and halve the last piece.
    double end = t + h - 1e-5;
    const double s = static_cast<double>(sourceCount);
    if (!(start < s - 1e-5) || !(end > 0.0)) {
        // A footprint wholly outside the source (only with explicit offsets): the nearest edge
        // sample stands for it.
        std::int32_t k = (end > 0.0) ? sourceCount - 1 : 0;
        e.first = e.last = k;
        e.count = 1;
        e.weights[0] = 1.0f;
        return;
    }
    std::int64_t last;
    if (end >= s) {
        last = sourceCount - 1;
        end = s - 1e-5;
    } else {
        last = static_cast<std::int64_t>(std::floor(end));
    }
    // b is the next sample boundary and length the width of the piece up to it. A start within
    // 1e-5 of a boundary counts as lying on it, so that no sliver takes up a weight.
    double b = std::ceil(start);
    double length;
    std::int64_t first;
    if (b - start < 1e-5) {
        first = static_cast<std::int64_t>(b);
        length = 1.0;
        b += 1.0;
    } else {
        first = static_cast<std::int64_t>(std::floor(start));
        length = b - start;
    }
    double u = sample(start);
    std::int32_t count = 0;
    // One trapezoid per source sample. With the box kernel, radius 0.5, scale 2 and t = 0.75 the
    // footprint runs from 0.25 to just under 1.25: sample 0 gets 0.75 here and sample 1 about 0.25
    // from the rest after the loop.
    while (b <= end && count < taps) {
        double d = sample(b);
        e.weights[count++] = static_cast<float>(length * (0.5 * d + 0.5 * u));
        b += 1.0;
        length = 1.0;
        u = d;
    }
    if (std::fabs(end - (b - 1.0)) >= 1e-5 && count < taps) {
        double edge = sample(end);
        e.weights[count++] = static_cast<float>(0.5 * (edge + u) * (end - (b - 1.0)));
    }
    e.first = static_cast<std::int32_t>(first);
    e.last = static_cast<std::int32_t>(std::max(last, first));
    e.count = count;
}

// Windows cut at the source edges and the coarse integration leave sums other than 1, which would
// change brightness. A sum of 0 or NaN cannot be scaled to 1 and is left alone.
void Normalise(ContributionEntry& e)
{
    float sum = 0.0f;
    for (std::int32_t k = 0; k < e.count; ++k)
        sum += e.weights[k];
    if (sum != 0.0f && !std::isnan(sum)) {
        float r = 1.0f / sum;
        for (std::int32_t k = 0; k < e.count; ++k)
            e.weights[k] *= r;
    }
}

} // namespace

// Entries and weights lie in the same block as the header, so nothing else needs freeing; null is
// accepted.
void FreeContributionTable(ContributionTable* table) noexcept
{
    std::free(table);
}

// Takes one of three ways: integration for radii up to 1, point samples when enlarging, folded
// point samples when shrinking. The weights must be 0 on entry because the last way adds to them.
void FillContributionTable(ContributionTable* table, ResampleKernel kernel, double radius, double scale,
                           double offset, std::int32_t sourceCount)
{
    const std::int32_t n = table->destinationCount;
    const std::int32_t taps = table->tapCount;
    const std::int32_t stride = table->stride;
    const std::int64_t lastSource = sourceCount - 1;
    const double g = 1.0 / scale;
    // Centres lie half a sample in: at scale 0.5 and offset 0, destination 0 is centred at 1.0, on
    // the boundary between source samples 0 and 1.
    const double centreOffset = offset + 0.5 * g;

    // Equal sizes give a plain copy with one tap of weight 1 each; neither the kernel nor the
    // offset is consulted.
    if (scale >= 1.0 && sourceCount == n) {
        for (std::int32_t i = 0; i < n; ++i) {
            ContributionEntry& e = table->entries[i];
            e.count = 1;
            e.first = e.last = i * stride;
            e.weights[0] = 1.0f;
        }
        return;
    }

    for (std::int32_t i = 0; i < n; ++i) {
        ContributionEntry& e = table->entries[i];
        const double t = i * g + centreOffset;
        if (radius <= 1.0) {
            FillAreaEntry(e, taps, kernel, radius, scale >= 1.0 ? 1.0 : scale, t, sourceCount);
        } else if (scale >= 1.0) {
            // Sample k has its centre at k + 0.5. For t = 10.25 and radius 3 the window is 7 to
            // 13, seven samples, which matches the tap count.
            std::int64_t lo = ClampIndex(std::floor(t - radius + 1e-5));
            std::int64_t hi = ClampIndex(std::floor(t + radius + 1e-5));
            std::int64_t first = std::max<std::int64_t>(lo, 0);
            std::int64_t last = hi < sourceCount ? hi : lastSource;
            // An entry has room for taps weights and no more.
            if (last - first > taps - 1)
                last = first + taps - 1;
            std::int32_t count = 0;
            for (std::int64_t k = first; k <= last; ++k)
                e.weights[count++] = static_cast<float>(kernel(static_cast<double>(k) + 0.5 - t));
            if (count == 0) {
                // Only with explicit offsets: the window lies wholly beyond the source.
                first = 0;
                last = -1;
            }
            e.first = static_cast<std::int32_t>(first);
            e.last = static_cast<std::int32_t>(last);
            e.count = count;
        } else {
            const double o = radius * g;
            // At scale 0.5, radius 3 and t = 1 the window is -5 to 6, and the kernel values for -5
            // to 0 all land in slot 0.
            std::int64_t lo = ClampIndex(std::floor(t - o + 0.5));
            std::int64_t hi = ClampIndex(std::floor(t + o - 0.5));
            if (hi - lo > taps - 1)
                hi = lo + taps - 1;
            // Contributions beyond the edges fold onto the edge samples; a window wholly outside
            // the source folds onto its nearest edge sample.
            std::int64_t first = std::clamp<std::int64_t>(lo, 0, lastSource);
            std::int64_t last = std::clamp<std::int64_t>(hi, first, lastSource);
            for (std::int64_t k = lo; k <= hi; ++k) {
                std::int64_t slot = std::clamp(k, first, last) - first;
                e.weights[slot] +=
                    static_cast<float>(kernel((static_cast<double>(k) + 0.5 - t) * scale) * scale);
            }
            e.first = static_cast<std::int32_t>(first);
            e.last = static_cast<std::int32_t>(last);
            e.count = static_cast<std::int32_t>(last - first + 1);
        }
        Normalise(e);
        // Turned into offsets for interleaved rows only now, since the clamping above works in
        // whole samples.
        e.first *= stride;
        e.last *= stride;
    }
}

ContributionTable* CreateContributionTableAt(ResampleKernel kernel, double radius, double scale,
                                             double offset, std::int32_t sourceCount,
                                             std::int32_t destinationCount, std::int32_t stride)
{
    if (!kernel || sourceCount < 1 || destinationCount < 1 || stride < 1 || !std::isfinite(offset))
        return nullptr;
    // Indexes times the stride must stay within 32 bits.
    if (static_cast<std::int64_t>(sourceCount) * stride > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::int64_t>(destinationCount) * stride > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    std::int32_t taps = ResampleTapCount(radius, scale);
    if (taps < 1)
        return nullptr;
    if (radius <= 1.0 && scale >= 1.0) {
        // Area integration over a footprint of 2 x radius samples touches up to ceil(2 x radius)
        // + 1 of them, which the rounded tap count misses for radii such as 0.7: room for all.
        taps = std::max(taps, static_cast<std::int32_t>(std::ceil(2.0 * radius)) + 1);
    }
    ContributionTable* table = AllocateTable(destinationCount, taps, stride);
    if (!table)
        return nullptr;
    FillContributionTable(table, kernel, radius, scale, offset, sourceCount);
    return table;
}

ContributionTable* CreateContributionTable(ResampleKernel kernel, double radius, std::int32_t sourceCount,
                                           std::int32_t destinationCount, std::int32_t stride)
{
    if (sourceCount < 1)
        return nullptr;
    // A destination count of 0 gives scale 0 and is refused by the call below.
    double scale = static_cast<double>(destinationCount) / static_cast<double>(sourceCount);
    return CreateContributionTableAt(kernel, radius, scale, 0.0, sourceCount, destinationCount, stride);
}

// ==== float rows ==================================================================================

void ResampleFloatRow(const float* values, float* out, const ContributionTable* table, std::int32_t n)
{
    assert(n <= table->destinationCount);
    for (std::int32_t i = 0; i < n; ++i) {
        const ContributionEntry& e = table->entries[i];
        // The taps read adjacent floats from here, so the table has to be built with stride 1. An
        // entry with count 0 yields 0.
        const float* v = values + e.first;
        float sum = 0.0f;
        for (std::int32_t k = 0; k < e.count; ++k)
            sum += e.weights[k] * v[k];
        out[i] = sum;
    }
}

void ResampleWeightedFloatRow(const float* values, const float* weights, float* outValues, float* outWeights,
                              const ContributionTable* table, std::int32_t n)
{
    // Without weights this is a plain resampling, and outWeights is not written.
    if (!weights) {
        ResampleFloatRow(values, outValues, table, n);
        return;
    }
    assert(n <= table->destinationCount);
    for (std::int32_t i = 0; i < n; ++i) {
        const ContributionEntry& e = table->entries[i];
        const float* v = values + e.first;
        const float* w = weights + e.first;
        float s = 0.0f;
        float sum = 0.0f;
        for (std::int32_t k = 0; k < e.count; ++k) {
            // A value counts by tap times weight. With taps 0.5 and 0.5, weights 1 and 0 and
            // values 0.8 and 0.2, s is 0.5 and sum 0.4, so the output is 0.8.
            float b = e.weights[k] * w[k];
            s += b;
            sum += v[k] * b;
        }
        outWeights[i] = s;
        // With next to no weight the quotient would mean little, so outValues[i] keeps what the
        // caller had in it.
        if (s > 1e-5f)
            outValues[i] = sum / s;
    }
}
