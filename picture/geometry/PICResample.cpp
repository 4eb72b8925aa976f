// Picture resampling: separable filtering through a ring of horizontally resampled rows, in
// bands of destination rows on the worker pool.

#include "picture/geometry/PICResample.h"

#include "foundation/services/GSMathTables.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSProgressClock.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSMemPicData.h"
#include "picture/geometry/ResampleRows_p.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// The most colour samples a pixel that the masked passes accumulate at once (n-channel pictures
// have up to 16).
constexpr std::int32_t kMaxChannels = 16;
// Work per band: destination samples times the taps of both passes (each capped at 50).
constexpr std::int64_t kMinimumBandWork = 32768;
constexpr std::int32_t kTapCap = 50;

// ---- masked passes -------------------------------------------------------------------------------
// Colour is averaged with the mask as weight. Pixels whose weight sum is at most 1e-5 are invisible
// (their mask is 0); their colour samples are set to 0 so that no stale memory reaches the
// picture and the result never depends on how the work was split.

template <class T>
void MaskedHorizontal(std::int32_t C, const T* source, const T* sourceMask, T* ring, T* ringMask,
                      const ContributionTable* table, std::int32_t width)
{
    float acc[kMaxChannels];
    for (std::int32_t x = 0; x < width; ++x) {
        const ContributionEntry& e = table->entries[x];
        std::fill(acc, acc + C, 0.0f);
        float sum = 0.0f;
        for (std::int32_t k = 0; k < e.count; ++k) {
            const std::int64_t p = static_cast<std::int64_t>(e.first) + k;
            const float b = UnitOfSample(sourceMask[p]) * e.weights[k];
            const T* s = source + p * C;
            for (std::int32_t c = 0; c < C; ++c)
                acc[c] += b * UnitOfSample(s[c]);
            sum += b;
        }
        ResampleStoreMaskedPixel(C, acc, sum, ring + static_cast<std::int64_t>(x) * C);
        ringMask[x] = ResampleStore<T>(sum);
    }
}

template <class T>
void MaskedVertical(std::int32_t C, std::int32_t width, const ContributionEntry& e,
                    const T* const* colourRows, const T* const* maskRows, T* destination, T* destinationMask)
{
    float acc[kMaxChannels];
    for (std::int32_t x = 0; x < width; ++x) {
        std::fill(acc, acc + C, 0.0f);
        float sum = 0.0f;
        const std::int64_t at = static_cast<std::int64_t>(x) * C;
        for (std::int32_t k = 0; k < e.count; ++k) {
            const float b = UnitOfSample(maskRows[k][x]) * e.weights[k];
            const T* s = colourRows[k] + at;
            for (std::int32_t c = 0; c < C; ++c)
                acc[c] += b * UnitOfSample(s[c]);
            sum += b;
        }
        ResampleStoreMaskedPixel(C, acc, sum, destination + at);
        destinationMask[x] = ResampleStore<T>(sum);
    }
}

// ---- unmasked passes through the kernel table ----------------------------------------------------

template <class T> struct Passes;

template <> struct Passes<std::uint8_t>
{
    static void Horizontal(const ResampleRowKernelTable& k, std::int32_t C, const std::uint8_t* const* rows,
                           std::int32_t rowCount, std::int64_t sourceSamples, std::uint8_t* const* out,
                           const ContributionTable* t, std::int32_t width, float* scratch)
    {
        k.horizontal8(C, rows, rowCount, sourceSamples, out, t, width, scratch);
    }
    static void Vertical(const ResampleRowKernelTable& k, const std::uint8_t* const* rows, const float* w,
                         std::int32_t count, std::uint8_t* out, std::int64_t n)
    {
        k.vertical8(rows, w, count, out, n);
    }
    static const MaskedRowKernels<std::uint8_t>& Masked(const ResampleRowKernelTable& k) { return k.masked8; }
};

template <> struct Passes<std::uint16_t>
{
    static void Horizontal(const ResampleRowKernelTable& k, std::int32_t C, const std::uint16_t* const* rows,
                           std::int32_t rowCount, std::int64_t sourceSamples, std::uint16_t* const* out,
                           const ContributionTable* t, std::int32_t width, float* scratch)
    {
        k.horizontal16(C, rows, rowCount, sourceSamples, out, t, width, scratch);
    }
    static void Vertical(const ResampleRowKernelTable& k, const std::uint16_t* const* rows, const float* w,
                         std::int32_t count, std::uint16_t* out, std::int64_t n)
    {
        k.vertical16(rows, w, count, out, n);
    }
    static const MaskedRowKernels<std::uint16_t>& Masked(const ResampleRowKernelTable& k)
    {
        return k.masked16;
    }
};

template <> struct Passes<float>
{
    static void Horizontal(const ResampleRowKernelTable& k, std::int32_t C, const float* const* rows,
                           std::int32_t rowCount, std::int64_t sourceSamples, float* const* out,
                           const ContributionTable* t, std::int32_t width, float* scratch)
    {
        k.horizontalFloat(C, rows, rowCount, sourceSamples, out, t, width, scratch);
    }
    static void Vertical(const ResampleRowKernelTable& k, const float* const* rows, const float* w,
                         std::int32_t count, float* out, std::int64_t n)
    {
        k.verticalFloat(rows, w, count, out, n);
    }
    static const MaskedRowKernels<float>& Masked(const ResampleRowKernelTable& k) { return k.maskedFloat; }
};

// ---- the ring ------------------------------------------------------------------------------------

// A ring of rows holding horizontally resampled source rows, in the picture's own sample type (so
// that the intermediate rows are quantised exactly as the output is). Slot i holds source row
// first + i.
template <class T> class ResampleRowRing
{
public:
    ResampleRowRing() = default;
    ResampleRowRing(const ResampleRowRing&) = delete;
    ResampleRowRing& operator=(const ResampleRowRing&) = delete;

    // Room for rows x rowLength samples (zeroed); 1 when it cannot be had.
    [[nodiscard]] GSStatus Allocate(std::int32_t rows, std::int64_t rowLength)
    {
        m_buffer.reset();
        m_rowTable.reset();
        m_rows = nullptr;
        m_count = 0;
        m_first = 0;
        std::size_t total = 0;
        if (rows < 1 || rowLength < 1 ||
            __builtin_mul_overflow(static_cast<std::size_t>(rows), static_cast<std::size_t>(rowLength),
                                   &total))
            return 1;
        m_buffer.reset(new (std::nothrow) T[total]());
        if (!m_buffer)
            return 1;
        if (rows <= kInlineRows) {
            m_rows = m_inline;
        } else {
            m_rowTable.reset(new (std::nothrow) T*[static_cast<std::size_t>(rows)]);
            if (!m_rowTable) {
                m_buffer.reset();
                return 1;
            }
            m_rows = m_rowTable.get();
        }
        for (std::int32_t i = 0; i < rows; ++i)
            m_rows[i] = m_buffer.get() + static_cast<std::size_t>(i) * static_cast<std::size_t>(rowLength);
        m_count = rows;
        return 0;
    }

    // Drops the oldest row: the first row moves on and its buffer becomes the last slot.
    void DropOldest()
    {
        T* oldest = m_rows[0];
        std::memmove(m_rows, m_rows + 1, sizeof(T*) * static_cast<std::size_t>(m_count - 1));
        m_rows[m_count - 1] = oldest;
        ++m_first;
    }

    T* Slot(std::int32_t i) const { return m_rows[i]; }
    T* const* Rows() const { return m_rows; }
    std::int32_t Count() const { return m_count; }
    std::int32_t First() const { return m_first; }
    void SetFirst(std::int32_t first) { m_first = first; }

private:
    static constexpr std::int32_t kInlineRows = 32;
    T* m_inline[kInlineRows] = {};
    std::unique_ptr<T*[]> m_rowTable;
    std::unique_ptr<T[]> m_buffer;
    T** m_rows = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_first = 0;
};

// ---- the job -------------------------------------------------------------------------------------

// What every band of one job reads; built once by the thread that starts the job.
struct ResampleJob
{
    const PIC* source = nullptr;
    const PIC* sourceMask = nullptr; // set only when the masked passes run
    PIC* destination = nullptr;
    PIC* destinationMask = nullptr; // set only when the masked passes run
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
    const ContributionTable* horizontal = nullptr;
    const ContributionTable* vertical = nullptr;
    // Ring rows: enough for the widest vertical entry.
    std::int32_t ringRows = 0;
};

// The ring height of a vertical table: its tap count, or the widest entry when that is wider.
std::int32_t RingRowsOf(const ContributionTable* vertical)
{
    std::int32_t rows = vertical->tapCount;
    for (std::int32_t i = 0; i < vertical->destinationCount; ++i) {
        const ContributionEntry& e = vertical->entries[i];
        rows = std::max(rows, e.last - e.first + 1);
    }
    return rows;
}

bool IsCancelled(std::int32_t flags, const GSThreadActionObject* worker)
{
    if (worker && worker->IsCancelled())
        return true;
    return flags != 0 && StepProgressClock(1) == 0;
}

template <class T>
[[nodiscard]] GSStatus RunBand(const ResampleJob& job, std::int32_t firstRow, std::int32_t endRow,
                               std::int32_t flags, const GSThreadActionObject* worker)
{
    if (firstRow >= endRow)
        return 0;
    const ResampleRowKernelTable& kernels = GetResampleRowKernels();
    const std::int32_t C = job.channels;
    const std::int32_t W = job.width;
    const std::int32_t H = job.sourceHeight;
    const std::int32_t h = job.ringRows;
    const bool masked = job.sourceMask != nullptr;
    const ContributionTable* vertical = job.vertical;

    // Between the passes the mask rows hold each pixel's weight sum once for every colour sample.
    const std::int64_t rowLength = static_cast<std::int64_t>(W) * C;
    ResampleRowRing<T> ring;
    ResampleRowRing<T> maskRing;
    if (ring.Allocate(h, rowLength) != 0 || (masked && maskRing.Allocate(h, rowLength) != 0))
        return 1;
    // Source rows are resampled horizontally a batch at a time (the kernels take several rows in
    // one pass) into a staging area, and copied into the ring as the window reaches them.
    const std::int64_t sourceSamples = static_cast<std::int64_t>(job.sourceWidth) * C;
    const std::int64_t scratchFloats =
        masked ? ResampleMaskedScratchFloats(W, C)
               : ResampleHorizontalScratchFloats(sourceSamples, job.horizontal->tapCount, C);
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[static_cast<std::size_t>(scratchFloats)]);
    std::unique_ptr<T[]> batch(new (std::nothrow) T[static_cast<std::size_t>(rowLength * kResampleRowBatch)]);
    std::unique_ptr<T[]> maskBatch;
    if (masked)
        maskBatch.reset(new (std::nothrow) T[static_cast<std::size_t>(rowLength * kResampleRowBatch)]);
    if (!scratch || !batch || (masked && !maskBatch))
        return 1;
    std::int32_t batchFirst = 0;
    std::int32_t batchCount = 0;
    const MaskedRowKernels<T>& maskedKernels = Passes<T>::Masked(kernels);

    const bool clock = (flags & 1) != 0;
    if (clock)
        BeginProgressClock(endRow - firstRow, 1);
    struct ClockEnd
    {
        bool on;
        ~ClockEnd()
        {
            if (on)
                EndProgressClock();
        }
    } clockEnd{clock};

    auto loadRow = [&](std::int32_t sourceRow, std::int32_t slot) {
        if (sourceRow < batchFirst || sourceRow >= batchFirst + batchCount) {
            batchFirst = sourceRow;
            batchCount = std::min(kResampleRowBatch, H - sourceRow);
            const T* rows[kResampleRowBatch];
            const T* masks[kResampleRowBatch] = {};
            T* outs[kResampleRowBatch];
            T* outMasks[kResampleRowBatch] = {};
            for (std::int32_t i = 0; i < batchCount; ++i) {
                rows[i] = reinterpret_cast<const T*>(job.source->GetRow(sourceRow + i));
                outs[i] = batch.get() + i * rowLength;
                if (masked) {
                    masks[i] = reinterpret_cast<const T*>(job.sourceMask->GetRow(sourceRow + i));
                    outMasks[i] = maskBatch.get() + i * rowLength;
                }
            }
            if (masked)
                maskedKernels.horizontal(C, rows, masks, batchCount, job.sourceWidth, outs, outMasks,
                                         job.horizontal, W, scratch.get());
            else
                Passes<T>::Horizontal(kernels, C, rows, batchCount, sourceSamples, outs, job.horizontal, W,
                                      scratch.get());
        }
        const std::int64_t at = (sourceRow - batchFirst) * rowLength;
        std::memcpy(ring.Slot(slot), batch.get() + at, static_cast<std::size_t>(rowLength) * sizeof(T));
        if (masked)
            std::memcpy(maskRing.Slot(slot), maskBatch.get() + at,
                        static_cast<std::size_t>(rowLength) * sizeof(T));
    };
    auto produceRow = [&](std::int32_t r) -> bool {
        const ContributionEntry& e = vertical->entries[r];
        const std::int32_t slot = e.first - ring.First();
        assert(slot >= 0 && slot + e.count <= h);
        T* out = reinterpret_cast<T*>(job.destination->GetWritableRow(r));
        if (!out)
            return false;
        if (masked) {
            T* outMask = reinterpret_cast<T*>(job.destinationMask->GetWritableRow(r));
            if (!outMask)
                return false;
            maskedKernels.vertical(C, ring.Rows() + slot, maskRing.Rows() + slot, e.weights, e.count, out,
                                   outMask, W, scratch.get());
        } else {
            Passes<T>::Vertical(kernels, ring.Rows() + slot, e.weights, e.count, out,
                                static_cast<std::int64_t>(W) * C);
        }
        return true;
    };

    // Priming: the window starts at the first source row of the band's first entry, moved up so
    // that it ends at the last source row when it would reach beyond it.
    std::int32_t l = vertical->entries[firstRow].first;
    if (l + h > H)
        l = std::max(H - h, 0);
    const std::int32_t primed = std::min(h, H - l);
    for (std::int32_t i = 0; i < primed; ++i)
        loadRow(l + i, i);
    ring.SetFirst(l);
    if (masked)
        maskRing.SetFirst(l);
    std::int32_t next = l + primed;
    std::int32_t r = firstRow;
    bool cancelled = false;
    bool failed = false;

    while (next < H && !cancelled && !failed) {
        while (r < endRow && vertical->entries[r].last < ring.First() + h) {
            if (!produceRow(r)) {
                failed = true;
                break;
            }
            ++r;
            if (IsCancelled(flags, worker)) {
                cancelled = true;
                break;
            }
        }
        if (cancelled || failed || r >= endRow)
            break;
        ring.DropOldest();
        if (masked)
            maskRing.DropOldest();
        loadRow(next, h - 1);
        ++next;
    }
    if (!cancelled && !failed) {
        for (; r < endRow; ++r)
            if (!produceRow(r))
                return 1;
    }
    return (cancelled || failed) ? 1 : 0;
}

[[nodiscard]] GSStatus RunBandOfType(std::int32_t type, const ResampleJob& job, std::int32_t firstRow,
                                     std::int32_t endRow, std::int32_t flags,
                                     const GSThreadActionObject* worker)
{
    switch (BitDepthFlagsOfType(type)) {
    case kPicDepthFloat:
        return RunBand<float>(job, firstRow, endRow, flags, worker);
    case kPicDepth16:
        return RunBand<std::uint16_t>(job, firstRow, endRow, flags, worker);
    default:
        return RunBand<std::uint8_t>(job, firstRow, endRow, flags, worker);
    }
}

} // namespace

// ---- the workers -----------------------------------------------------------------------------------

// One band of a job on a worker thread; the job, its pictures and tables are borrowed (the job
// waits for every worker before it releases them). T selects the sample type.
template <class T> class _ZoomWorker : public GSThreadActionObject
{
public:
    _ZoomWorker(const ResampleJob& job, std::int32_t firstRow, std::int32_t endRow,
                std::atomic<int>* failures)
        : m_job(job), m_firstRow(firstRow), m_endRow(endRow), m_failures(failures)
    {
    }

    void Execute() override
    {
        // A band that could not run (no memory) is counted, so that the job reports it.
        if (RunBand<T>(m_job, m_firstRow, m_endRow, 0, this) != 0 && !IsCancelled())
            m_failures->fetch_add(1, std::memory_order_relaxed);
    }

private:
    const ResampleJob& m_job;
    std::int32_t m_firstRow;
    std::int32_t m_endRow;
    std::atomic<int>* m_failures;
};

namespace {

GSThreadActionObject* MakeWorker(std::int32_t type, const ResampleJob& job, std::int32_t firstRow,
                                 std::int32_t endRow, std::atomic<int>* failures)
{
    switch (BitDepthFlagsOfType(type)) {
    case kPicDepthFloat:
        return new (std::nothrow) _ZoomWorker<float>(job, firstRow, endRow, failures);
    case kPicDepth16:
        return new (std::nothrow) _ZoomWorker<std::uint16_t>(job, firstRow, endRow, failures);
    default:
        return new (std::nothrow) _ZoomWorker<std::uint8_t>(job, firstRow, endRow, failures);
    }
}

// Picture types whose samples the passes can address: 8-bit, 16-bit and float samples of any
// channel count, and the screen layouts of whole bytes. 64-bit samples and the packed 15 and
// 16-bit screen layouts are not resampled.
bool IsResamplableType(std::int32_t type)
{
    if (type == kPicTypeBitmap || type == kPicTypeScreen15 || type == kPicTypeScreen16 ||
        type == kPicTypeScreen64 || type == kPicTypeScreen)
        return false;
    if (IsDoubleType(type))
        return false;
    const std::int32_t channels = ChannelCountOfType(type);
    return channels >= 1 && channels <= kMaxChannels;
}

// A mask picture the masked passes can use: one sample a pixel, the colour's sample size, the
// given size.
bool IsUsableMask(const PIC& mask, std::int32_t colourType, const GSPixelPoint& size)
{
    return mask.GetSize() == size && ChannelCountOfType(mask.GetType()) == 1 &&
           IsResamplableType(mask.GetType()) &&
           BitDepthFlagsOfType(mask.GetType()) == BitDepthFlagsOfType(colourType);
}

// The destination holds pixels of the source's layout at the given size.
bool MatchesLayout(const PIC& destination, std::int32_t type, const GSPixelPoint& size)
{
    return destination.GetSize() == size &&
           StoredBytesPerPixelOfType(destination.GetType()) == StoredBytesPerPixelOfType(type) &&
           BitDepthFlagsOfType(destination.GetType()) == BitDepthFlagsOfType(type) &&
           ChannelCountOfType(destination.GetType()) == ChannelCountOfType(type);
}

const PIC* WithPixels(const PIC* picture)
{
    return (picture && picture->HasStore()) ? picture : nullptr;
}

// The bytes from the start of a picture's first row to the end of its last (views may have rows
// that run in either direction through a larger store).
struct PixelSpan
{
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
};

PixelSpan SpanOf(const PIC* picture)
{
    if (!picture || !picture->HasStore() || picture->GetHeight() < 1)
        return {};
    const auto top = reinterpret_cast<std::uintptr_t>(picture->GetRow(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(picture->GetRow(picture->GetHeight() - 1));
    if (!top || !bottom)
        return {};
    return {std::min(top, bottom),
            std::max(top, bottom) + static_cast<std::uintptr_t>(picture->GetPackedRowBytes())};
}

// True when a source's pixels share memory with a destination's: the same picture, or views of
// one store. The bands would then read rows that other bands (or the band itself) have written.
bool SharesPixelsWith(const PIC* source, const PIC* destination, const PIC* destinationMask)
{
    const PixelSpan s = SpanOf(source);
    if (s.first == s.end)
        return false;
    for (const PIC* d : {destination, destinationMask}) {
        const PixelSpan o = SpanOf(d);
        if (o.first != o.end && s.first < o.end && o.first < s.end)
            return true;
    }
    return false;
}

std::int32_t ClampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ==== entries =====================================================================================

GSStatus ResamplePIC(const PIC& source, const PIC* sourceMask, PIC* destination, PIC* destinationMask,
                     ResampleKernel kernel, double radius, std::int32_t flags)
{
    return source.Resample(sourceMask, destination, destinationMask, kernel, radius, flags,
                           GetStartedThreadPool());
}

GSStatus PIC::ResampleTo(PIC* destination, double (*kernel)(double), double radius, std::int32_t flags) const
{
    return Resample(nullptr, destination, nullptr, kernel, radius, flags, GetStartedThreadPool());
}

GSStatus PIC::Resample(const PIC* sourceMask, PIC* destination, PIC* destinationMask,
                       double (*kernel)(double), double radius, std::int32_t flags,
                       GSGenericThreadActionObject* pool) const
{
    if (!destination)
        return 1;
    if (m_type == kPicTypeBitmap) {
        // Bitmaps are scaled by conversion, not filtered; their mask is filtered.
        GSPixelRect sourceRect = GetBounds();
        GSPixelRect destinationRect = destination->GetBounds();
        if (ConvertPICRect(*this, &sourceRect, *destination, &destinationRect, 1, nullptr) != 0)
            return 1;
        const PIC* mask = WithPixels(sourceMask);
        if (mask && WithPixels(destinationMask))
            return mask->Resample(nullptr, destinationMask, nullptr, kernel, radius, flags, pool);
        return 0;
    }
    return ResamplePICCore(*this, sourceMask, GetSize(), destination, destinationMask, destination->GetSize(),
                           kernel, radius, flags, pool);
}

GSStatus PIC::ResampleToSize(const PIC& mask, const GSPixelPoint& size, PIC* out, PIC* outMask,
                             std::int32_t mode, GSGenericThreadActionObject* pool) const
{
    if (!HasStore() || !IsValidPictureSize(size))
        return 1;
    ResampleKernel kernel = nullptr;
    double radius = 0.0;
    GetInterpolationKernel(mode, &kernel, &radius);
    PIC colour;
    if (colour.Create(m_type, size, GetSystemStore() ? 1 : 0, 0) != 0)
        return 1;
    PIC newMask;
    const bool withMask = mask.HasStore() && outMask;
    if (withMask && newMask.Create(mask.GetType(), size, 0, 0) != 0)
        return 1;
    GSStatus status =
        Resample(withMask ? &mask : nullptr, &colour, withMask ? &newMask : nullptr, kernel, radius, 0, pool);
    if (status != 0)
        return status;
    if (out)
        (void)out->ShareFrom(colour); // ShareFrom always answers 0
    if (withMask)
        (void)outMask->ShareFrom(newMask);
    return 0;
}

GSStatus ResamplePICCore(const PIC& source, const PIC* sourceMask, const GSPixelPoint& sourceSize,
                         PIC* destination, PIC* destinationMask, const GSPixelPoint& destinationSize,
                         ResampleKernel kernel, double radius, std::int32_t flags,
                         GSGenericThreadActionObject* pool)
{
    if (!destination)
        return 1;
    sourceMask = WithPixels(sourceMask);
    if (destinationMask && !destinationMask->HasStore())
        destinationMask = nullptr;
    const std::int32_t type = source.GetType();

    // Colour and mask of different depths are resampled one after the other, unweighted.
    if (sourceMask && BitDepthFlagsOfType(sourceMask->GetType()) != BitDepthFlagsOfType(type)) {
        GSStatus status = ResamplePICCore(source, nullptr, sourceSize, destination, nullptr, destinationSize,
                                          kernel, radius, flags, pool);
        if (status == 0 && destinationMask)
            status = ResamplePICCore(*sourceMask, nullptr, sourceMask->GetSize(), destinationMask, nullptr,
                                     destinationMask->GetSize(), kernel, radius, flags, pool);
        return status;
    }

    if (flags & 4)
        SetProgressClockText(GSString(10102));
    if (!kernel) {
        kernel = Lanczos3Kernel;
        radius = 3.0;
    }

    // Outside data decides these: refuse what the passes cannot address safely.
    if (!IsResamplableType(type) || !source.HasStore() || source.GetSize() != sourceSize ||
        !IsValidPictureSize(sourceSize) || !IsValidPictureSize(destinationSize) ||
        !MatchesLayout(*destination, type, destinationSize))
        return 1;
    const bool masked = sourceMask && destinationMask;
    if (masked && (!IsUsableMask(*sourceMask, type, sourceSize) ||
                   !IsUsableMask(*destinationMask, type, destinationSize)))
        return 1;
    // Pixels are produced once here (a compressed source decodes) and the destinations made the
    // job's own, so that the bands only read and write rows.
    if (!source.GetBits() || (masked && !sourceMask->GetBits()))
        return 1;
    if (!destination->GetWritableBits() || (masked && !destinationMask->GetWritableBits()))
        return 1;
    // A source that shares its pixels with a destination (a picture resampled into itself) is
    // read from a private copy; apart pictures, the usual case, are read where they are.
    const bool sourceShared = SharesPixelsWith(&source, destination, destinationMask);
    const bool maskShared = masked && SharesPixelsWith(sourceMask, destination, destinationMask);
    if (sourceShared || maskShared) {
        PIC sourceCopy;
        PIC maskCopy;
        if (sourceShared ? sourceCopy.CopyFrom(source) != 0 : sourceCopy.ShareFrom(source) != 0)
            return 1;
        if (masked &&
            (maskShared ? maskCopy.CopyFrom(*sourceMask) != 0 : maskCopy.ShareFrom(*sourceMask) != 0))
            return 1;
        return ResamplePICCore(sourceCopy, masked ? &maskCopy : nullptr, sourceSize, destination,
                               destinationMask, destinationSize, kernel, radius, flags & ~4, pool);
    }
    const std::int32_t C = ChannelCountOfType(type);
    ContributionTablePtr horizontal(
        CreateContributionTable(kernel, radius, sourceSize.x, destinationSize.x, masked ? 1 : C));
    ContributionTablePtr vertical(
        CreateContributionTable(kernel, radius, sourceSize.y, destinationSize.y, 1));
    if (!horizontal || !vertical)
        return 1;

    ResampleJob job;
    job.source = &source;
    job.sourceMask = masked ? sourceMask : nullptr;
    job.destination = destination;
    job.destinationMask = masked ? destinationMask : nullptr;
    job.sourceWidth = sourceSize.x;
    job.sourceHeight = sourceSize.y;
    job.width = destinationSize.x;
    job.height = destinationSize.y;
    job.channels = C;
    job.horizontal = horizontal.get();
    job.vertical = vertical.get();
    job.ringRows = RingRowsOf(vertical.get());

    pool = SelectThreadPoolForJob(pool, false);
    GSBandStarts starts;
    std::int32_t bands = 1;
    if (pool) {
        const std::int64_t verticalTaps = std::min(
            ResampleTapCount(radius, static_cast<double>(destinationSize.y) / sourceSize.y), kTapCap);
        const std::int64_t horizontalTaps = std::min(
            ResampleTapCount(radius, static_cast<double>(destinationSize.x) / sourceSize.x), kTapCap);
        const GSTSize<std::int32_t> work{ClampToInt32(destinationSize.x * verticalTaps * horizontalTaps),
                                         destinationSize.y};
        bands = pool->SplitRows(work, kMinimumBandWork, &starts);
    }
    if (bands <= 1) {
        bands = 1;
        starts.ReleaseStorage();
        // Two starts fit the array's own room: these cannot fail.
        (void)starts.Append(0);
        (void)starts.Append(destinationSize.y);
    }

    std::atomic<int> failures{0};
    for (std::int32_t i = 1; i < bands; ++i) {
        GSThreadActionObject* worker = MakeWorker(type, job, starts[i], starts[i + 1], &failures);
        if (!worker) {
            // No worker object: the band runs here.
            if (RunBandOfType(type, job, starts[i], starts[i + 1], 0, nullptr) != 0)
                failures.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        pool->EnqueueOnThread(i - 1, worker);
    }
    GSStatus status = RunBandOfType(type, job, starts[0], starts[1], flags, nullptr);
    if (bands > 1) {
        if (status != 0)
            pool->CancelAll(true);
        pool->WaitUntilIdle();
    }
    if (status == 0 && failures.load(std::memory_order_relaxed) != 0)
        status = 1;
    return status;
}

GSStatus ResampleBand(const PIC& source, const PIC* sourceMask, const GSPixelPoint& sourceSize,
                      PIC* destination, PIC* destinationMask, const GSPixelPoint& destinationSize,
                      ResampleKernel, double, const ContributionTable* horizontal,
                      const ContributionTable* vertical, std::int32_t firstRow, std::int32_t endRow,
                      std::int32_t flags, const GSThreadActionObject* worker)
{
    const std::int32_t type = source.GetType();
    if (!destination || !horizontal || !vertical || !IsResamplableType(type) ||
        horizontal->destinationCount != destinationSize.x || vertical->destinationCount != destinationSize.y)
        return 1;
    const bool masked = WithPixels(sourceMask) && WithPixels(destinationMask);
    ResampleJob job;
    job.source = &source;
    job.sourceMask = masked ? sourceMask : nullptr;
    job.destination = destination;
    job.destinationMask = masked ? destinationMask : nullptr;
    job.sourceWidth = sourceSize.x;
    job.sourceHeight = sourceSize.y;
    job.width = destinationSize.x;
    job.height = destinationSize.y;
    job.channels = ChannelCountOfType(type);
    job.horizontal = horizontal;
    job.vertical = vertical;
    job.ringRows = RingRowsOf(vertical);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, destinationSize.y);
    return RunBandOfType(type, job, firstRow, endRow, flags, worker);
}

// ==== single rows =================================================================================

template <class T>
void ResampleRowHorizontal(std::int32_t C, const T* source, const T* sourceMask, T* ring, T* ringMask,
                           const ContributionTable* table, std::int32_t destinationWidth)
{
    if (sourceMask) {
        MaskedHorizontal<T>(C, source, sourceMask, ring, ringMask, table, destinationWidth);
        return;
    }
    // The source's extent: the last sample any entry reaches.
    std::int64_t samples = 0;
    for (std::int32_t x = 0; x < destinationWidth; ++x) {
        const ContributionEntry& e = table->entries[x];
        if (e.count > 0)
            samples = std::max<std::int64_t>(samples, e.first + static_cast<std::int64_t>(e.count) * C);
    }
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[static_cast<std::size_t>(
        ResampleHorizontalScratchFloats(samples, table->tapCount, C))]);
    if (!scratch)
        return;
    const T* rows[1] = {source};
    T* outs[1] = {ring};
    Passes<T>::Horizontal(GetResampleRowKernels(), C, rows, 1, samples, outs, table, destinationWidth,
                          scratch.get());
}

template <class T>
void ResampleRowVertical(std::int32_t C, std::int32_t destinationWidth, const ContributionEntry& entry,
                         const T* const* colourRing, const T* const* maskRing, std::int32_t ringFirst,
                         T* destination, T* destinationMask)
{
    const std::int32_t slot = entry.first - ringFirst;
    if (maskRing) {
        MaskedVertical<T>(C, destinationWidth, entry, colourRing + slot, maskRing + slot, destination,
                          destinationMask);
        return;
    }
    Passes<T>::Vertical(GetResampleRowKernels(), colourRing + slot, entry.weights, entry.count, destination,
                        static_cast<std::int64_t>(destinationWidth) * C);
}

template void ResampleRowHorizontal<std::uint8_t>(std::int32_t, const std::uint8_t*, const std::uint8_t*,
                                                  std::uint8_t*, std::uint8_t*, const ContributionTable*,
                                                  std::int32_t);
template void ResampleRowHorizontal<std::uint16_t>(std::int32_t, const std::uint16_t*, const std::uint16_t*,
                                                   std::uint16_t*, std::uint16_t*, const ContributionTable*,
                                                   std::int32_t);
template void ResampleRowHorizontal<float>(std::int32_t, const float*, const float*, float*, float*,
                                           const ContributionTable*, std::int32_t);
template void ResampleRowVertical<std::uint8_t>(std::int32_t, std::int32_t, const ContributionEntry&,
                                                const std::uint8_t* const*, const std::uint8_t* const*,
                                                std::int32_t, std::uint8_t*, std::uint8_t*);
template void ResampleRowVertical<std::uint16_t>(std::int32_t, std::int32_t, const ContributionEntry&,
                                                 const std::uint16_t* const*, const std::uint16_t* const*,
                                                 std::int32_t, std::uint16_t*, std::uint16_t*);
template void ResampleRowVertical<float>(std::int32_t, std::int32_t, const ContributionEntry&,
                                         const float* const*, const float* const*, std::int32_t, float*,
                                         float*);
