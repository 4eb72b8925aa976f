// The picture drawing: state, hook overrides, the output's mode word, band contexts and the
// parallel bands.

#include "drawing/picture/GSPictureDrawing.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/blend/GSRasterOperation.h"

#include <algorithm>
#include <atomic>
#include <new>

// ==== band contexts ===============================================================================

GSPDBandContext::GSPDBandContext() = default;

GSPDBandContext::~GSPDBandContext()
{
    SetOutput(nullptr);
}

void GSPDBandContext::SetOutput(GSPictureOutput* newOutput)
{
    if (newOutput)
        newOutput->Retain();
    if (output)
        output->Release();
    output = newOutput;
}

namespace {

// One band of a painting operation on a worker: the body with its context and rectangle.
class GSPDBandWorker : public GSThreadActionObject
{
public:
    GSPDBandWorker(const GSPictureDrawing::BandBody& body, GSPDBandContext& context, const GSIntRect& rect)
        : m_body(body), m_context(context), m_rect(rect)
    {
    }
    void Execute() override
    {
        if (!m_context.claimed.exchange(true, std::memory_order_acq_rel))
            m_body(m_context, m_rect);
    }

private:
    const GSPictureDrawing::BandBody& m_body;
    GSPDBandContext& m_context;
    GSIntRect m_rect;
};

// Waits for the pool when the band on the calling thread is done, also when it throws.
struct WaitForPool
{
    GSGenericThreadActionObject* pool;
    ~WaitForPool()
    {
        if (pool)
            pool->WaitUntilIdle();
    }
};

} // namespace

// ==== construction and targets ===================================================================

GSPictureDrawing::GSPictureDrawing()
{
    m_band0.antialiasDelegate.SetDrawing(this);
    m_band0.plainDelegate.SetDrawing(this);
}

GSPictureDrawing::~GSPictureDrawing()
{
    m_extraBands.clear();
    if (m_profile)
        m_profile->Release();
}

void GSPictureDrawing::SetTarget(PIC* colour, PIC* mask, GSObject* profile)
{
    m_colorPicture = colour && colour->HasStore() ? colour : nullptr;
    m_maskPicture = mask && mask->HasStore() ? mask : nullptr;
    if (profile)
        profile->Retain();
    if (m_profile)
        m_profile->Release();
    m_profile = profile;
}

void GSPictureDrawing::SetOutput(GSPictureOutput* output)
{
    m_band0.SetOutput(output);
    UpdateOutputMode(output);
}

void GSPictureDrawing::UpdateOutputMode(GSPictureOutput* output)
{
    if (!output)
        return;
    std::uint32_t word = 0;
    if (m_separationPlate)
        word = !m_plateName.HasText() ? 0 : ROPFlagMirror;
    if (m_colorPicture) {
        const std::int32_t type = m_colorPicture->GetType();
        const std::int32_t model = ColorModelOfType(type);
        if (model == kPicTypeCMYK)
            word = ROPFlagMirror;
        else if (model == kPicTypeLab)
            word |= ROPFlagLab;
        else if (output->HasReversedChannels())
            word |= ROPFlagBGR;
        if (!m_plateName.HasText()) {
            const std::int32_t channels = std::clamp(ChannelCountOfType(type), 0, 6);
            m_channelMask &= (1u << channels) - 1u;
            word |= m_channelMask << 16;
        }
    }
    output->SetBlendFlags(word);
}

// ==== bands =======================================================================================

GSPDBandContext& GSPictureDrawing::BandContext(std::int32_t index)
{
    return index == 0 ? m_band0 : *m_extraBands[static_cast<std::size_t>(index - 1)];
}

std::int32_t GSPictureDrawing::PrepareBands(const GSIntRect& rect, std::int64_t minimum,
                                            std::vector<GSIntRect>* out)
{
    GSBandStarts starts;
    std::int32_t n = 1;
    if (m_threadPool && rect.width > 0 && rect.height > 0)
        n = std::max(1, m_threadPool->SplitRows({rect.width, rect.height}, minimum, &starts));
    if (n > 1 && static_cast<std::int32_t>(m_extraBands.size()) < n - 1) {
        // Contexts grow only; one that cannot be made (or whose output cannot) leaves one band.
        try {
            while (static_cast<std::int32_t>(m_extraBands.size()) < n - 1) {
                auto context = std::make_unique<GSPDBandContext>();
                GSPictureOutput* output = CreatePictureOutputForPicture(m_colorPicture);
                if (!output) {
                    n = 1;
                    break;
                }
                context->SetOutput(output);
                m_extraBands.push_back(std::move(context));
            }
        } catch (const std::bad_alloc&) {
            n = 1;
        }
    }
    const GSPictureOutput* main = m_band0.output;
    for (std::int32_t k = n - 1; k >= 1; --k) {
        GSPDBandContext& context = *m_extraBands[static_cast<std::size_t>(k - 1)];
        context.antialiasDelegate.SetDrawing(this);
        context.antialiasDelegate.SetConversion(&context);
        context.plainDelegate.SetDrawing(this);
        context.plainDelegate.SetConversion(&context);
        GSPictureOutput* output = context.output;
        output->SetPictures(m_colorPicture, m_maskPicture);
        output->SetDitherOrigin(m_ditherOrigin);
        output->SetDitherMatrix(m_ditherMatrix);
        output->SetQuality(m_quality);
        output->SetBlendFlags(main ? main->GetBlendFlags() : 0);
        output->SetBlendMode(m_ropMode);
    }
    if (out) {
        if (n == 1) {
            out->push_back(rect);
        } else {
            for (std::int32_t i = 0; i < n; ++i)
                out->push_back({rect.x, rect.y + starts[i], rect.width, starts[i + 1] - starts[i]});
        }
    }
    return n;
}

void GSPictureDrawing::RunBands(const GSIntRect& rect, std::int64_t minimum, const BandBody& body)
{
    if (rect.width <= 0 || rect.height <= 0 || !m_band0.output)
        return;
    // The band list is kept between passes so that its buffer is reused.
    std::vector<GSIntRect>& bands = m_bandRects;
    bands.clear();
    std::int32_t n = 1;
    try {
        n = PrepareBands(rect, minimum, &bands);
    } catch (const std::bad_alloc&) {
        n = 1;
        bands.assign(1, rect);
    }
    if (n == 1) {
        body(m_band0, rect);
        return;
    }
    GSGenericThreadActionObject* pool = m_threadPool;
    WaitForPool wait{pool};
    for (std::int32_t k = n - 1; k >= 1; --k) {
        GSPDBandContext& context = *m_extraBands[static_cast<std::size_t>(k - 1)];
        context.claimed.store(false, std::memory_order_relaxed);
        auto* worker = new (std::nothrow) GSPDBandWorker(body, context, bands[static_cast<std::size_t>(k)]);
        if (worker) {
            pool->EnqueueOnThread(k - 1, worker);
        } else {
            context.claimed.store(true, std::memory_order_relaxed);
            body(context, bands[static_cast<std::size_t>(k)]);
        }
    }
    body(m_band0, bands[0]);
    // A thread that wakes late would hold the whole pass up: the bands their threads have not
    // started yet are drawn here, the last enqueued (the likeliest to be late) first.
    for (std::int32_t k = 1; k < n; ++k) {
        GSPDBandContext& context = *m_extraBands[static_cast<std::size_t>(k - 1)];
        if (!context.claimed.exchange(true, std::memory_order_acq_rel))
            body(context, bands[static_cast<std::size_t>(k)]);
    }
}

namespace {

std::atomic<double> g_leastBandedFillWork{GSPictureDrawing::kLeastBandedFillWork};

} // namespace

void GSPictureDrawing::SetLeastBandedFillWork(double nanoseconds)
{
    g_leastBandedFillWork.store(nanoseconds, std::memory_order_relaxed);
}

double GSPictureDrawing::GetLeastBandedFillWork()
{
    return g_leastBandedFillWork.load(std::memory_order_relaxed);
}

double GSPictureDrawing::EstimatedFillWork(std::int64_t pixels, std::int64_t rows, std::int64_t points)
{
    // The cheapest costs measured on large fills: about 0.1 ns a pixel of the bounds (whole rows
    // summed at once) and 0.1 ns for a point on an oversampled row (many small outlines, whose
    // edges each cross a few rows; a tangle of long edges costs sixty times that).
    constexpr double kPixel = 0.1;
    constexpr double kPointRow = 0.1;
    return static_cast<double>(pixels) * kPixel +
           static_cast<double>(points) * static_cast<double>(rows) * kPointRow;
}

std::int32_t GSPictureDrawing::DoGetFillBandCount(const GSIntRect& rect, std::int64_t pointCount,
                                                  GSGenericThreadActionObject** pool)
{
    if (pool)
        *pool = nullptr;
    if (!m_threadPool || !m_band0.output)
        return 1;
    const bool antialiased = m_quality == -1 || m_quality == 1;
    const bool paintsPixels = m_fillColor.HasIndependentComponents();
    std::int64_t minimum = paintsPixels ? (antialiased ? 160000 : 20000) : (antialiased ? 1280000 : 160000);
    // The polygon filler scans oversampled rows; the bands are counted in device pixels.
    const std::int32_t fx = GetQualityOversamplingX(m_quality), fy = GetQualityOversamplingY(m_quality);
    const GSIntRect device{rect.x / fx, rect.y / fy, std::max(1, rect.width / fx),
                           std::max(1, rect.height / fy)};
    if (EstimatedFillWork(static_cast<std::int64_t>(device.width) * device.height, std::max(1, rect.height),
                          pointCount) < GetLeastBandedFillWork())
        return 1;
    // More points than rows mean many edges to step on every row: more work per pixel, so that
    // smaller bands pay. An outline with fewer points than rows (a circle, a star) has about two
    // edges to a row, costs what its area does, and bands shorter than waking their threads would
    // only make it slower.
    if (pointCount > device.height && pointCount / 128 > 1)
        minimum /= pointCount / 128;
    const std::int32_t n = PrepareBands(device, minimum, nullptr);
    if (pool && n > 1)
        *pool = m_threadPool;
    return n;
}

GSFillPolygonDrawDelegate* GSPictureDrawing::DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate* delegate,
                                                                     std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(m_extraBands.size()) || !delegate)
        return nullptr;
    GSPDBandContext& context = *m_extraBands[static_cast<std::size_t>(index)];
    auto* band0 = static_cast<GSCommonDrawingFillDelegate*>(delegate);
    if (!dynamic_cast<GSAntialiasFillDelegate*>(delegate)) {
        context.plainDelegate.SetColor(band0->GetColor());
        return &context.plainDelegate;
    }
    context.antialiasDelegate.Reset(GetQualityOversamplingX(m_quality), GetQualityOversamplingY(m_quality));
    context.antialiasDelegate.SetColor(band0->GetColor());
    if (static_cast<GSAntialiasFillDelegate*>(delegate)->HasGreyRowTarget())
        context.antialiasDelegate.SetGreyRowTarget(GreyRowTargetOf(context));
    return &context.antialiasDelegate;
}

// ==== state hooks =================================================================================

GSStatus GSPictureDrawing::DoBegin()
{
    m_ditherMatrix = nullptr;
    m_channelMask = 0;
    GSStatus status = GSCommonDrawing::DoBegin();
    if (GSPictureOutput* output = m_band0.output) {
        output->SetDitherMatrix(nullptr);
        output->SetQuality(m_quality);
        output->SetBlendMode(m_ropMode);
        if (m_colorPicture || m_maskPicture) {
            output->SetPictures(m_colorPicture, m_maskPicture);
            UpdateOutputMode(output);
        }
    }
    return status;
}

void GSPictureDrawing::DoEnd()
{
    GSCommonDrawing::DoEnd();
}

void GSPictureDrawing::DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds)
{
    GSIntRect target{};
    if (m_colorPicture)
        target = m_colorPicture->GetBounds();
    else if (m_maskPicture)
        target = m_maskPicture->GetBounds();
    GSIntRect clipped = target;
    if (bounds.width != 0 || bounds.height != 0) {
        clipped = bounds;
        if (IntersectIntRect(clipped, target) == 0)
            clipped = {0, 0, 0, 0};
    }
    GSCommonDrawing::DoSetDeviceMatrix(matrix, clipped);
    // An empty device rectangle clips everything away.
    if (clipped.width == 0 && clipped.height == 0)
        m_deviceClip = {0, 0, 0, 0};
}

void GSPictureDrawing::DoGetColorMode(std::int32_t* mode, std::int16_t* flag)
{
    if (mode) {
        if (!m_colorPicture)
            *mode = -1;
        else
            *mode = m_colorPicture->GetType() < 0 ? kPicTypeRGB : m_colorPicture->GetType();
    }
    if (flag)
        *flag = m_maskPicture ? 1 : 0;
}

void GSPictureDrawing::DoSetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    GSCommonDrawing::DoSetDitherOrigin(origin);
    if (m_band0.output)
        m_band0.output->SetDitherOrigin(origin);
}

void GSPictureDrawing::DoSetDitherMatrix(const std::uint16_t* table)
{
    m_ditherMatrix = table;
    if (m_band0.output)
        m_band0.output->SetDitherMatrix(table);
}

void GSPictureDrawing::DoSetQuality(std::int32_t quality)
{
    if (m_band0.output)
        m_band0.output->SetQuality(quality);
    GSCommonDrawing::DoSetQuality(quality);
}

void GSPictureDrawing::DoSetROPMode(std::int32_t mode)
{
    // Copy replaces the target's alpha; without a mask picture there is none, so it is normal.
    if (mode == 0 && !m_maskPicture)
        mode = 1;
    m_ropMode = mode;
    if (m_band0.output)
        m_band0.output->SetBlendMode(mode);
}

void GSPictureDrawing::DoSetChannelMask(std::uint32_t mask)
{
    if (mask == m_channelMask)
        return;
    m_channelMask = mask;
    UpdateOutputMode(m_band0.output);
}

void GSPictureDrawing::DoSetSeparationPlate(std::int16_t on, const GSString& plateName)
{
    GSCommonDrawing::DoSetSeparationPlate(on, plateName);
    UpdateOutputMode(m_band0.output);
    for (auto& context : m_extraBands)
        UpdateOutputMode(context->output);
}

bool GSPictureDrawing::SeparationSwitchApplies() const
{
    const bool switchOn = IsStroking() ? m_lineOverprint != 0 : m_fillOverprint != 0;
    return switchOn && m_colorPicture && m_colorPicture->GetType() == kPicTypeCMYK && !m_plateName.HasText();
}

void GSPictureDrawing::DoSetPaintColorMode(std::int32_t kind)
{
    GSPictureOutput* output = m_band0.output;
    if (!output)
        return;
    std::uint32_t word = output->GetBlendFlags() & ~(ROPFlagKeepZero | ROPChannelSelect);
    if (kind >= 0 && SeparationSwitchApplies())
        word |= ROPFlagKeepZero;
    else
        word |= m_channelMask << 16;
    output->SetBlendFlags(word);
}

void GSPictureDrawing::DoSelectChannelsForColor(GSColorChannelSource* source, const GSColor& color,
                                                std::int32_t value)
{
    GSPictureOutput* output = m_band0.output;
    if (!output)
        return;
    std::uint32_t channels = m_channelMask;
    if (source && m_separationPlate && SeparationSwitchApplies())
        channels = source->GetChannelsForColor(color, value);
    const std::uint32_t word = output->GetBlendFlags() & ~(ROPFlagKeepZero | ROPChannelSelect);
    output->SetBlendFlags(word | ((channels << 16) & ROPChannelSelect));
}

// ==== the drawing handed to callers ================================================================

GSStatus GSOSPictureDrawing::DoBegin()
{
    // A nested begin only counts (and succeeds: the engine's callers take any other answer for a
    // drawing that cannot draw and would never end it).
    if (m_beginCount > 0) {
        ++m_beginCount;
        return 0;
    }
    GSStatus status = GSPictureDrawing::DoBegin();
    if (status == 0)
        ++m_beginCount;
    return status;
}

void GSOSPictureDrawing::DoEnd()
{
    if (m_beginCount <= 0)
        return;
    if (--m_beginCount == 0)
        GSPictureDrawing::DoEnd();
}

GSDrawing* CreatePictureBackEndDrawing(PIC* picture, PIC* mask, GSICCProfile* profile)
{
    PIC* target = picture && picture->HasStore() ? picture : nullptr;
    PIC* targetMask = mask && mask->HasStore() ? mask : nullptr;
    if (!target && !targetMask)
        return nullptr;
    // Pixels that cannot be made the drawing's own cannot be drawn into.
    if ((target && !target->GetWritableBits()) || (targetMask && !targetMask->GetWritableBits()))
        return nullptr;
    GSPictureOutput* output = CreatePictureOutputForPicture(target);
    if (!output)
        return nullptr;
    output->Retain();
    auto* drawing = new (std::nothrow) GSOSPictureDrawing();
    if (drawing) {
        drawing->SetTarget(target, targetMask, profile);
        drawing->SetOutput(output);
    }
    output->Release();
    return drawing;
}
