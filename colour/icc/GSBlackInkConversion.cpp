// Black-ink conversion: the black-ink curve and tables of a built transform, and the conversion of
// grey pictures onto the black ink alone.

#include "colour/icc/GSBlackInkConversion.h"

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle_p.h"
#include "picture/dither/GSDitherState.h"
#include "geometry/curves/GSCurve.h"
#include "foundation/containers/GSFixArray.h"
#include "picture/conversion/PictureConversion.h"
#include "colour/conversion/PixelRowConversion.h"
#include "foundation/services/GSMessageLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr std::int32_t kCurveSamples = 32;
// The threshold matrices a dither index can select (DitherMatrixTable).
constexpr std::int32_t kDitherMatrices = 9;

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

// ==== pictures =============================================================================================

GSStatus ConvertPictureToBlack(const GSTransformHandle& transform, const PIC& source, const GSPixelRect* rect,
                               std::int32_t destinationType, std::int32_t options, PIC& destination,
                               const GSPixelPoint* point, std::int32_t ditherIndex, bool threaded)
{
    const bool greyPlate = (options & kBlackInkGreyPlate) != 0;
    const bool stretch = (options & kBlackInkExtendedCurve) == 0;
    auto fallback = [&]() -> GSStatus {
        GSStatus result =
            TransformPicture(transform, source, rect, destinationType, destination, point, threaded);
        if (greyPlate && result == 0 && destination.HasStore() &&
            ColorModelOfType(destination.GetType()) == kPicTypeCMYK) {
            // The K channel holds ink; the grey plate shows it as a grey picture (paper white).
            PIC plate;
            if (destination.ExtractChannelPicture(destination.GetType(), 3, plate) == 0 &&
                plate.Invert() == 0)
                destination = plate;
        }
        return result;
    };

    // The working depth: 16-bit for deep destinations (never dithered). For 8-bit destinations with
    // a dither index, 16-bit rows reduced through the index's threshold matrix when there is one,
    // else 8-bit rows without dither; without a dither index, the source's depth decides.
    const std::int32_t destinationDepth = BitDepthFlagsOfType(destinationType);
    std::int32_t workDepth;
    GSDitherState dither;
    bool dithering = false;
    if (destinationDepth == kPicDepth16 || destinationDepth == kPicDepthFloat) {
        workDepth = kPicDepth16;
    } else if (ditherIndex != kBlackInkNoDither) {
        workDepth = 0;
        if (ditherIndex >= 0 && ditherIndex < kDitherMatrices) {
            InitDitherState(dither);
            dither.SetTargetType(kPicTypeGrey | destinationDepth);
            dither.SetMatrix(DitherMatrixTable[ditherIndex]);
            dithering = dither.BeginSource(kPicTypeGrey | kPicDepth16) != 0;
            if (dithering)
                workDepth = kPicDepth16;
        }
    } else {
        workDepth = (Is16BitType(source.GetType()) || IsFloatType(source.GetType())) ? kPicDepth16 : 0;
    }
    const bool sixteen = workDepth == kPicDepth16;

    transform.Prepare();
    _GSTransformHandle* built = transform.GetBuilt();
    const void* table = nullptr;
    if (built) {
        table = built->GetBlackTableSlot(stretch, sixteen);
        if (!table && built->CanConvertToBlack())
            table = built->GetBlackTable(stretch, sixteen);
    }
    if (!table || ColorModelOfType(destinationType) != kPicTypeCMYK || !source.HasStore())
        return fallback();

    GSPixelRect r;
    GSPixelPoint p;
    const std::int32_t targetType = greyPlate ? destinationDepth : destinationType;
    if (!gs::icc::ClipPictureTransfer(source, rect, point, r, p) ||
        !gs::icc::PrepareTransferDestination(destination, targetType, r, p))
        return fallback();
    if (r.width <= 0 || r.height <= 0)
        return 0;

    const std::int32_t workType = kPicTypeGrey | workDepth;
    const std::int32_t plateType = kPicTypeGrey | destinationDepth;
    const std::int64_t pixelBytes = std::max(BytesPerPixelOfType(workType), BytesPerPixelOfType(plateType));
    GSFixArray<std::uint8_t, 2048> buffer;
    GSChannelScratch scratch;
    if (buffer.Reserve(pixelBytes * r.width) != 0)
        return fallback();
    std::uint8_t* row = buffer.Data();
    for (std::int32_t y = r.height - 1; y >= 0; --y) {
        source.ReadPixels({r.x, r.y + y}, r.width, row, workType, nullptr);
        if (sixteen) {
            auto* samples = reinterpret_cast<std::uint16_t*>(row);
            const auto* map = static_cast<const std::uint16_t*>(table);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = map[samples[x]];
        } else {
            const auto* map = static_cast<const std::uint8_t*>(table);
            for (std::int32_t x = 0; x < r.width; ++x)
                row[x] = map[row[x]];
        }
        GSPixelPoint at{p.x, p.y + y};
        std::int32_t rowType = workType;
        if (dithering) {
            // 16-bit grey to bytes in place (each byte lands on a word that was read already).
            dither.SetPosition(at);
            dither.DitherRow(1, false, row, row, r.width);
            rowType = kPicTypeGrey;
        }
        if (rowType != plateType)
            ConvertPixelRow(rowType, row, plateType, row, r.width, 0, -1, -1, nullptr);
        if (greyPlate) {
            destination.PutPixelsThroughMask(at, r.width, row, nullptr, 255);
            continue;
        }
        // The plate is grey (paper 1); the K channel takes its complement, the ink.
        if (IsFloatType(plateType)) {
            auto* samples = reinterpret_cast<float*>(row);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = 1.0f - samples[x];
        } else if (Is16BitType(plateType)) {
            auto* samples = reinterpret_cast<std::uint16_t*>(row);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = static_cast<std::uint16_t>(65535 - samples[x]);
        } else {
            for (std::int32_t x = 0; x < r.width; ++x)
                row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        if (destination.InsertChannelRow(row, destinationType, 3, at, r.width, scratch, 1.0f) != 0)
            return fallback();
    }
    return 0;
}
