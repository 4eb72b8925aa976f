// Black-ink conversion: the black-ink curve and tables of a built transform.
//
// grey material converted for a CMYK destination profile can be put on the
// black ink alone. The built transform from a grey or RGB source to a CMYK destination measures once
// what grey the destination makes from black ink alone (the black-ink curve, kept in the built
// transform, see _GSTransformHandle); lookup tables for 8-bit and 16-bit pixels derive from it.
//
// The curve maps a grey value x (0..1, as the source profile sees it) to the grey y of the black
// plate (1 = paper); the ink is 1 - y. Stretched form: x rescaled so that the darkest measured grey
// is 0 and the lightest 1; extended form: the measured curve, flat to x = 0 and x = 1.

#include "colour/icc/GSTransformHandle.h"

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/services/GSMessageLog.h"
#include "geometry/curves/GSCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr std::int32_t kCurveSamples = 32;

} // namespace

// ==== the curve and the tables of a built transform =======================================================

bool _GSTransformHandle::CanConvertToBlack() const
{
    if (!m_source || !m_destination || m_destination->GetColorSpace() != kICCColorSpaceCMYK)
        return false;
    std::int32_t model = ColorModeFromICCColorSpace(m_source->GetColorSpace());
    return model == kPicTypeGrey || model == kPicTypeRGB;
}

void _GSTransformHandle::MakeReverseHandle(GSTransformHandle& reverse) const
{
    reverse.SetProfiles(m_destination, m_source, nullptr, 2);
    // Built (and given its 16-bit engine transform) here, because the cache lock, which the curve is
    // built under, is not recursive.
    reverse.Prepare();
    if (ICCUseLCMS())
        reverse.GetEngineTransform(kPicDepth16);
}

GSStatus _GSTransformHandle::BuildBlackCurve(const GSTransformHandle& reverse)
{
    std::int32_t model = ColorModeFromICCColorSpace(m_source ? m_source->GetColorSpace() : 0);
    if (model != kPicTypeGrey && model != kPicTypeRGB)
        return 1;
    // 32 pixels of black ink alone, from full ink to none.
    std::uint16_t cmyk[kCurveSamples * 4] = {};
    float positions[kCurveSamples];
    for (std::int32_t i = 0; i < kCurveSamples; ++i) {
        double fraction = i * (1.0 / 31.0);
        cmyk[i * 4 + 3] = static_cast<std::uint16_t>(
            65535 - static_cast<std::int32_t>(std::floor(fraction * 65535 + 0.49)));
        positions[i] = static_cast<float>(i) * 0.032258064f;
    }
    std::uint16_t measured[kCurveSamples * 3] = {};
    const std::int32_t measuredType = model | kPicDepth16;
    if (reverse.TransformRows({kCurveSamples, 1}, kPicTypeCMYK | kPicDepth16, cmyk, 0, measuredType, measured,
                              0) != 0)
        return 1;
    if (model == kPicTypeRGB)
        ConvertPixelRow(measuredType, measured, kPicTypeGrey | kPicDepth16, measured, kCurveSamples, 0, -1,
                        -1, nullptr);
    if (!m_blackCurve) {
        m_blackCurve = new (std::nothrow) GSCurve(false);
        if (!m_blackCurve) {
            PostOutOfMemoryMessage(GSString());
            return 1;
        }
    }
    m_blackCurve->MakeEmpty();
    m_blackCurve->SetTypeValue(GSCurve::CurveLinear);
    for (std::int32_t i = 0; i < kCurveSamples; ++i)
        m_blackCurve->AppendPoint({static_cast<float>(measured[i]) / 65535.0f, positions[i]});
    m_hasBlackCurve.store(true, std::memory_order_release);
    return 0;
}

void _GSTransformHandle::EnsureBlackCurveLocked(const GSTransformHandle& reverse)
{
    // Without a curve (it cannot be built) the black-ink conversion is not used: the ordinary
    // transform converts instead, as documented.
    if (!m_hasBlackCurve.load(std::memory_order_acquire))
        (void)BuildBlackCurve(reverse);
}

void _GSTransformHandle::NormalizeBlackCurve(bool stretch, GSCurve& out) const
{
    out.MakeEmpty();
    if (!m_blackCurve)
        return;
    out = *m_blackCurve;
    std::int32_t n = out.CountPoints();
    if (n == 0)
        return;
    GSCurve::Point first = out.PointAt(0);
    GSCurve::Point last = out.PointAt(n - 1);
    if (stretch && first.y <= 0.0f && last.y >= 1.0f) {
        float span = last.x - first.x;
        GSCurve stretched(false);
        stretched.SetTypeValue(out.GetType());
        for (std::int32_t i = 0; i < n; ++i) {
            GSCurve::Point p = out.PointAt(i);
            float x = span > 0.0f ? (p.x - first.x) / span : 0.0f;
            stretched.AppendPoint({std::min(x, 1.0f), p.y});
        }
        out = stretched;
        return;
    }
    GSCurve extended(false);
    extended.SetTypeValue(out.GetType());
    if (first.x > 0.0f)
        extended.AppendPoint({0.0f, first.y});
    for (std::int32_t i = 0; i < n; ++i)
        extended.AppendPoint(out.PointAt(i));
    if (last.x < 1.0f)
        extended.AppendPoint({1.0f, last.y});
    out = extended;
}

GSStatus _GSTransformHandle::GetBlackCurve(bool stretch, GSCurve& out)
{
    if (!m_hasBlackCurve.load(std::memory_order_acquire) && CanConvertToBlack()) {
        GSTransformHandle reverse;
        MakeReverseHandle(reverse);
        std::lock_guard<std::mutex> guard(GetTransformCacheLock());
        EnsureBlackCurveLocked(reverse);
    }
    if (!m_hasBlackCurve.load(std::memory_order_acquire))
        return 1;
    NormalizeBlackCurve(stretch, out);
    return 0;
}

std::int32_t _GSTransformHandle::SlotOf(bool stretch, bool sixteen)
{
    if (stretch)
        return sixteen ? kStretched16 : kStretched8;
    return sixteen ? kExtended16 : kExtended8;
}

const void* _GSTransformHandle::GetBlackTableSlot(bool stretch, bool sixteen) const
{
    return m_tables[SlotOf(stretch, sixteen)].data.load(std::memory_order_acquire);
}

const void* _GSTransformHandle::GetBlackTable(bool stretch, bool sixteen)
{
    GSBlackInkTable& table = m_tables[SlotOf(stretch, sixteen)];
    if (const void* data = table.data.load(std::memory_order_acquire))
        return data;
    GSTransformHandle reverse;
    if (CanConvertToBlack())
        MakeReverseHandle(reverse);
    std::lock_guard<std::mutex> guard(GetTransformCacheLock());
    if (const void* data = table.data.load(std::memory_order_acquire))
        return data;
    if (CanConvertToBlack())
        EnsureBlackCurveLocked(reverse);
    if (!m_hasBlackCurve.load(std::memory_order_acquire))
        return nullptr;
    GSCurve curve(false);
    NormalizeBlackCurve(stretch, curve);
    const std::int64_t count = sixteen ? 65536 : 256;
    void* data = ::operator new(static_cast<std::size_t>(count) * (sixteen ? 2 : 1), std::nothrow);
    if (!data) {
        PostOutOfMemoryMessage(GSString());
        return nullptr;
    }
    if (sixteen)
        curve.FillWordTable(65536, 65535, static_cast<std::uint16_t*>(data));
    else
        curve.FillByteTable(256, 255, static_cast<std::uint8_t*>(data));
    table.owned = 1;
    table.count = count;
    table.data.store(data, std::memory_order_release);
    return data;
}

GSStatus GSTransformHandle::GetBlackCurve(std::int32_t options, GSCurve& out) const
{
    Prepare();
    _GSTransformHandle* built = GetBuilt();
    if (!built)
        return 1;
    return built->GetBlackCurve((options & kExtendedBlackCurve) == 0, out);
}
