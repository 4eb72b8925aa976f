/*
 * Runs neighbourhood filters on a picture through two registered callbacks, one for the filter
 * work and one for distances. The blur, median and maximum shortcuts go through
 * ApplyFilterWorkToPicture and the other radius filters through RunByRadius; both settle the
 * rectangle and size and end in Run, which picks the source the filter reads.
 * SoftenWithFloorCorrection adds a correction pass after a soften, and BandByDistance turns
 * distances into a soft-edged mask. The callbacks have to be registered beforehand.
 */
#include "picture/filters/PICFilterShortcuts.h"

#include "foundation/thread/GSThreadSupport.h"
#include "geometry/curves/GSCurve.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Atomic, so that registration and filter calls may come from different threads; each user loads
// the pointer once, then tests and calls that same copy.
std::atomic<GSPictureFilterRunner> g_runner{nullptr};
std::atomic<GSDistanceTransform> g_distance{nullptr};

// The rectangle widened by d on every side and cut to the picture.
GSPixelRect WidenAndCut(const GSPixelRect& rect, std::int32_t d, const PIC& picture)
{
    // The sums are made in 64 bits, so a rectangle near the 32-bit limits cannot overflow. In a
    // picture 100 wide, x = 2, width 10 and d = 3 give left 0 and right 15.
    const std::int64_t left = std::max<std::int64_t>(0, static_cast<std::int64_t>(rect.x) - d);
    const std::int64_t top = std::max<std::int64_t>(0, static_cast<std::int64_t>(rect.y) - d);
    const std::int64_t right =
        std::min<std::int64_t>(picture.GetWidth(), static_cast<std::int64_t>(rect.x) + rect.width + d);
    const std::int64_t bottom =
        std::min<std::int64_t>(picture.GetHeight(), static_cast<std::int64_t>(rect.y) + rect.height + d);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

// Runs the request; with sharing, the source is a second handle on the picture's pixels and the
// picture is made unique first, so that bands never read pixels another band has changed.
GSStatus Run(GSPictureFilterRequest request, bool sharingCopy)
{
    GSPictureFilterRunner runner = g_runner.load();
    if (!runner)
        return 1;
    PIC shared;
    request.source = request.picture;
    if (sharingCopy && GetProcessorCount() >= 2) {
        (void)shared.ShareFrom(*request.picture); // always 0
        // The share has to come first: this request then moves the picture to its own pixels while
        // the shared handle keeps the unfiltered ones. A picture without a store has nothing to
        // separate and is no failure.
        if (request.picture->HasStore() && !request.picture->GetWritableBits())
            return 1;
        request.source = &shared;
    }
    if (request.curve && request.curve->IsIdentity())
        request.curve = nullptr;
    return runner(request) == 0 ? 0 : 1;
}

GSPictureFilterRequest MakeRequest(GSPictureFilter filter, PIC& picture, const GSPixelRect& rect, float size,
                                   const GSCurve* curve, std::int16_t edgeMode, const PIC* mask)
{
    GSPictureFilterRequest request;
    request.filter = filter;
    request.picture = &picture;
    request.rect = rect;
    request.size = size;
    request.curve = curve;
    request.edgeMode = edgeMode;
    request.mask = mask;
    return request;
}

GSStatus RunByRadius(GSPictureFilter filter, PIC& picture, const GSPixelRect* rect, float radius, float size,
                     std::int16_t edgeMode, bool sharingCopy)
{
    GSPictureFilterRequest request =
        MakeRequest(filter, picture, picture.GetBounds(), size, nullptr, edgeMode, nullptr);
    if (rect) {
        request.rect = *rect;
        // Only a rectangle with an area is widened; an empty one reaches the runner as given. The
        // radius is rounded up, so 2.5 widens by 3.
        if (rect->width > 0 && rect->height > 0)
            request.rect = WidenAndCut(*rect, static_cast<std::int32_t>(std::ceil(radius)), picture);
    }
    return Run(request, sharingCopy);
}

float Diameter(float radius)
{
    return 2.0f * radius + 1.0f;
}

} // namespace

void SetPictureFilterRunner(GSPictureFilterRunner runner)
{
    g_runner.store(runner);
}

void SetDistanceTransform(GSDistanceTransform transform)
{
    g_distance.store(transform);
}

GSStatus ApplyFilterWorkToPicture(GSPictureFilter filter, PIC& picture, const GSPixelRect* rect, float size,
                                  const GSCurve* curve, std::int16_t edgeMode, const PIC* mask)
{
    // A negated test, so that NaN counts as nothing to do, like 0 and negative sizes.
    if (!(size > 0.0f))
        return 0;
    GSPixelRect area = picture.GetBounds();
    if (rect) {
        area = *rect;
        // A 0 x 0 rectangle must stay empty; widened, it would become a patch around its corner.
        if (area.width != 0 || area.height != 0) {
            // Size 5 gives (5 + 1) / 2 = 3; size 4 gives 2.5, cut to 2.
            const auto a = static_cast<std::int32_t>((std::ceil(size) + 1) / 2);
            area = WidenAndCut(area, a, picture);
        } else {
            area = {0, 0, 0, 0};
        }
        if (area.width <= 0 || area.height <= 0)
            return 0;
    }
    // The area needs no second computation: sizes 1 and 1.5 both widen by 1 pixel.
    if (std::fabs(size - 1.0f) <= 1e-5f)
        size = 1.5f;
    return Run(MakeRequest(filter, picture, area, size, curve, edgeMode, mask), true);
}

GSStatus GaussianBlurPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                             std::int16_t edgeMode, const PIC* mask)
{
    return ApplyFilterWorkToPicture(GSPictureFilter::Gaussian, picture, rect, size, curve, edgeMode, mask);
}

GSStatus SoftenPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                       std::int16_t edgeMode, const PIC* mask)
{
    return ApplyFilterWorkToPicture(GSPictureFilter::Soften, picture, rect, size, curve, edgeMode, mask);
}

GSStatus SoftenCosinusPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                              std::int16_t edgeMode, const PIC* mask)
{
    return ApplyFilterWorkToPicture(GSPictureFilter::SoftenCosinus, picture, rect, size, curve, edgeMode,
                                    mask);
}

GSStatus MedianFilterPicture(PIC& picture, const GSPixelRect* rect, float size, std::int16_t edgeMode,
                             const PIC* mask)
{
    return ApplyFilterWorkToPicture(GSPictureFilter::Median, picture, rect, size, nullptr, edgeMode, mask);
}

GSStatus MaximumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius)
{
    // On this route the widening follows the diameter: radius 3 gives size 7 and so 4 pixels,
    // where RunByRadius would take 3.
    return ApplyFilterWorkToPicture(GSPictureFilter::Maximum, picture, rect, Diameter(radius), nullptr,
                                    kFilterEdgeExtend, nullptr);
}

GSStatus MinimumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius)
{
    // Runs without the sharing copy, so the runner gets the picture itself as its source.
    return RunByRadius(GSPictureFilter::Minimum, picture, rect, radius, Diameter(radius), kFilterEdgeZero,
                       false);
}

GSStatus RoundMinimumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius)
{
    return RunByRadius(GSPictureFilter::RoundMinimum, picture, rect, radius, Diameter(radius),
                       kFilterEdgeZero, true);
}

GSStatus RoundMaximumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius)
{
    return RunByRadius(GSPictureFilter::RoundMaximum, picture, rect, radius, Diameter(radius),
                       kFilterEdgeExtend, true);
}

GSStatus MaximumShadeFilterPicture(PIC& picture, const GSPixelRect* rect, float radius, std::int16_t edgeMode)
{
    // The radius itself is the size here, not the diameter.
    return RunByRadius(GSPictureFilter::MaximumShade, picture, rect, radius, radius, edgeMode, true);
}

float SoftenWithFloorCorrection(bool apply, float a, float b, double c, PIC& picture)
{
    double size = 0.0;
    if (a >= 0.0f) {
        size = a * c;
    } else {
        const double f = b * a * -0.01;
        if (!apply) {
            // With a = -50 and b = 10, f is 5 and the size 15; the factor 2.5 for b below 20 makes
            // it 37.5. Both factors are 1 at their limits, so the size does not jump there.
            size = 3.0 * f;
            if (b < 20.0f)
                size *= (20.0 - b) * 0.15 + 1.0;
            if (b < 5.0f)
                size *= (5.0 - b) * 0.2 + 1.0;
        } else {
            // The two formulas meet at f = 5: the second is 1.75 + 0.65 f, which there is 1.75 +
            // 3.25 = 5.
            size = f >= 5.0 ? f : 1.75 - a * 0.0065 * b;
        }
    }
    const auto result = static_cast<float>(size);
    if (!apply || result < 1.2f)
        return result;
    if (SoftenPicture(picture, nullptr, result, nullptr, kFilterEdgeZero, nullptr) != 0)
        return result;
    // The soften lifts the floor of a mask by the share of the surrounding samples: the table of
    // that lift, stretched to 2048 entries, is taken off again.
    const auto g = static_cast<std::int32_t>(std::floor((result - 1.0) * 0.5 + 0.49));
    double table[256] = {};
    for (std::int32_t i = 0; i <= g && i < 256; ++i)
        table[i] = (g - i) * (g - i + 1) / 2.0 / 255.0 / (2.0 * g + 1.0);
    std::vector<float> stretched(2048);
    for (std::int32_t k = 0; k < 2048; ++k) {
        // Interpolates between the 256 levels; at k = 2047 the position is 255, where there is no
        // next entry to read.
        const double position = k * 255.0 / 2047.0;
        const auto i = static_cast<std::int32_t>(position);
        const double t = position - i;
        stretched[static_cast<std::size_t>(k)] =
            static_cast<float>(table[i] + (i < 255 ? (table[i + 1] - table[i]) * t : 0.0));
    }
    if (!IsFloatType(picture.GetType()))
        return result;
    const std::int64_t samples =
        static_cast<std::int64_t>(picture.GetWidth()) * ChannelCountOfType(picture.GetType());
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        auto* row = reinterpret_cast<float*>(picture.GetWritableRow(y));
        if (!row)
            break;
        for (std::int64_t i = 0; i < samples; ++i) {
            // The factor 2047.9 puts 1.0 on the last entry, 2047; an index outside the table
            // leaves the sample unchanged.
            const auto k = static_cast<std::int32_t>(row[i] * 2047.9f);
            if (k >= 0 && k < 2048)
                row[i] = std::max(row[i] - stretched[static_cast<std::size_t>(k)], 0.0f);
        }
    }
    return result;
}

namespace {

// Maps every distance d of a float grey picture by the function.
template <class F> void MapDistances(PIC& picture, F f)
{
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        auto* row = reinterpret_cast<float*>(picture.GetWritableRow(y));
        if (!row)
            return;
        for (std::int32_t x = 0; x < picture.GetWidth(); ++x)
            row[x] = f(row[x]);
    }
}

// The picture is both the mask measured and the place of the result. It is written by the final
// conversion, after the steps that can fail before it.
GSStatus BandByDistance(float radius, PIC& picture, PIC* ramp, std::int32_t mode)
{
    GSDistanceTransform transform = g_distance.load();
    if (!transform)
        return 1;
    PIC distances;
    if (distances.Create(kPicTypeGrey | kPicDepthFloat, picture.GetSize(), 0, 0) != 0)
        return 1;
    const float r = radius + 1.0f;
    if (transform(picture, distances, mode) != 0)
        return 1;
    // The ramp has to be taken while distances still holds the raw values, before they are mapped
    // to the band below. It counts on its writable rows being separate from those of distances.
    if (ramp) {
        (void)ramp->ShareFrom(distances); // always 0
        if (ramp->HasStore()) {
            // Radius 3 makes r = 4: the ramp is 3.5 at d = 0, 0.5 at d = 3 and 0 from d = 4 on.
            if (mode == 2)
                MapDistances(*ramp, [r](float d) { return d + 0.5f <= r ? r - (d + 0.5f) : 0.0f; });
            else
                MapDistances(*ramp, [r](float d) { return std::min(d + 0.5f, r); });
            // The factor is 1 / 255, so one pixel of distance becomes one 8-bit level.
            MapDistances(*ramp, [](float v) { return v * 0.003921569f; });
        }
    }
    // With r = 4, d = 2 is still full, d = 3 gives 0.5 and d = 4 gives 0.
    MapDistances(distances, [r](float d) {
        const float e = d + 0.5f;
        if (e < r - 1.0f)
            return 1.0f;
        return e <= r ? r - e : 0.0f;
    });
    return ConvertPICRect(distances, nullptr, picture, nullptr, 0, nullptr);
}

} // namespace

GSStatus GrowMaskByDistance(float radius, PIC& picture, PIC* ramp)
{
    return BandByDistance(radius, picture, ramp, 2);
}

GSStatus InnerBandByDistance(float radius, PIC& picture, PIC* ramp)
{
    return BandByDistance(radius, picture, ramp, 3);
}
