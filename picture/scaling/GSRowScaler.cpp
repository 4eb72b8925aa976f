// The row stepper's arithmetic, the bitmap row kernels and the choice of the interleaved kernels.

#include "picture/scaling/GSRowScaler.h"

#include "picture/scaling/RowScaleKernels_p.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeBitDoubling()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned w = 0;
        for (unsigned j = 0; j < 8; ++j)
            if (v & (1u << j))
                w |= 3u << (2 * j);
        t[v] = static_cast<std::uint16_t>(w);
    }
    return t;
}

} // namespace

// A constant table: complete before any kernel runs, on any thread.
constinit const std::array<std::uint16_t, 256> BitDoublingTable = MakeBitDoubling();

// ==== the stepper ========================================================================================

void GSRowStepper::Setup(std::int32_t src, std::int32_t dst)
{
    reduceFactor = 0;
    enlarging = dst > src ? 1 : 0;
    // The decision variable is not used in exact mode; it is left at 0 there.
    twoSrc = twoDst = error = initialError = 0;
    const std::int32_t q = src > 0 ? dst / src : 0;
    if (src <= 0 || q * src == dst) {
        exactFactor = firstRepeat = initialFirstRepeat = q;
        return;
    }
    if (src > dst) {
        const std::int32_t r = src / dst;
        if (src - r * dst <= (r + 1) / 2)
            reduceFactor = r;
    }
    twoSrc = 2 * src;
    twoDst = 2 * dst;
    error = initialError = twoSrc - twoDst;
    exactFactor = 0;
    firstRepeat = initialFirstRepeat = 0;
}

void GSRowStepper::AlignForRepeats()
{
    if (exactFactor == 0 && enlarging == 1) {
        error -= twoSrc;
        initialError = error;
    }
}

void GSRowStepper::SetupForRepeats(std::int32_t src, std::int32_t dst)
{
    Setup(src, dst);
    AlignForRepeats();
}

void GSRowStepper::CopyForRepeats(const GSRowStepper& other)
{
    *this = other;
    AlignForRepeats();
}

std::int32_t GSRowStepper::Restart(std::int32_t n)
{
    error = initialError;
    firstRepeat = initialFirstRepeat;
    if (n <= 0)
        return 0;
    if (exactFactor >= 1) {
        firstRepeat = exactFactor - n % exactFactor;
        return n / exactFactor;
    }
    if (twoDst <= 0)
        return 0; // a destination length of 0
    // The decision variable after n destination pixels of the walk: every destination pixel adds
    // 2 src, every source pixel stepped over takes 2 dst, and the walk steps over floor(n src / dst)
    // source pixels in n destination pixels (computed at once rather than pixel by pixel).
    const std::int64_t src = twoSrc / 2;
    const std::int64_t dst = twoDst / 2;
    const std::int64_t steps = n * src / dst;
    error = static_cast<std::int32_t>(initialError + 2 * (n * src - steps * dst));
    // A near-integer reduction takes every r-th source pixel from the start of the full length, so
    // the span of destination pixel n starts where a whole pass gets to: n r.
    if (reduceFactor >= 1)
        return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * reduceFactor);
    return static_cast<std::int32_t>(steps);
}

std::int32_t GSRowStepper::NextRepeatCount()
{
    if (exactFactor >= 1) {
        const std::int32_t c = firstRepeat;
        firstRepeat = exactFactor;
        return c;
    }
    if (twoSrc <= 0)
        return 0;
    std::int32_t c = 0;
    while (error < 0) {
        error += twoSrc;
        ++c;
    }
    error -= twoDst;
    return c;
}

std::int32_t GSRowStepper::NextRunLength()
{
    if (reduceFactor != 0)
        return reduceFactor;
    if (twoDst <= 0)
        return 0;
    std::int32_t c = 0;
    while (error >= 0) {
        error -= twoDst;
        ++c;
    }
    error += twoSrc;
    return c;
}

std::int32_t GSRowStepper::PeekRunLength(std::int32_t* nextError) const
{
    if (reduceFactor != 0)
        return reduceFactor;
    std::int32_t e = error;
    std::int32_t c = 0;
    if (twoDst > 0) {
        while (e >= 0) {
            e -= twoDst;
            ++c;
        }
        e += twoSrc;
    }
    if (nextError)
        *nextError = e;
    return c;
}

// ==== the scaler =========================================================================================

void GSRowScaler::SetupForPixels(std::int32_t src, std::int32_t dst, std::int32_t bytes)
{
    Setup(src, dst);
    bytesPerSample = bytes;
}

bool GSRowScaler::Reduces() const
{
    return exactFactor == 0 && twoDst > 0 && twoSrc > twoDst;
}

void* GSRowScaler::ScaleRow(std::int32_t samplesPerPixel, const void* src, void* dst, std::int32_t count,
                            std::int32_t bitOffset, std::int32_t* outBitOffset) const
{
    if (samplesPerPixel == 0)
        return bytesPerSample <= 1 ? ScaleBitmapRow(src, dst, count, bitOffset, outBitOffset) : nullptr;
    if (static_cast<std::uint32_t>(samplesPerPixel) > 5)
        return const_cast<void*>(src);
    return GetRowScaleKernels().scale[RowScalerFormatOf(bytesPerSample)][samplesPerPixel - 1](*this, src, dst,
                                                                                              count);
}

void GSRowScaler::AccumulateRow(std::uint32_t samplesPerPixel, const void* src, void* acc, std::int32_t count,
                                std::int32_t bitOffset) const
{
    if (!Reduces() || count <= 0)
        return;
    if (samplesPerPixel == 0) {
        if (bytesPerSample <= 1)
            AccumulateBitmapRow(src, acc, count, bitOffset);
        return;
    }
    if (samplesPerPixel > 5)
        return;
    GetRowScaleKernels().accumulate[RowScalerFormatOf(bytesPerSample)][samplesPerPixel - 1](*this, src, acc,
                                                                                            count);
}

void GSRowScaler::ReduceBlock(std::int32_t samplesPerPixel, const void* src, std::int32_t count,
                              std::int32_t rows, std::int64_t rowStride, void* acc, void* dst) const
{
    if (!Reduces() || static_cast<std::uint32_t>(samplesPerPixel - 1) >= 5u || rows < 1 || count <= 0)
        return;
    GetRowScaleKernels().reduce[RowScalerFormatOf(bytesPerSample)][samplesPerPixel - 1](
        *this, src, count, rows, rowStride, acc, dst);
}

// ==== bitmap rows ========================================================================================

namespace {

// Reads packed bits, most significant first, from a bit position onwards.
struct BitReader
{
    const std::uint8_t* s;
    std::int64_t position;
    bool Get(std::int64_t i) const
    {
        const std::int64_t p = position + i;
        return (s[p >> 3] & (0x80u >> (p & 7))) != 0;
    }
};

// Writes bits from bit 7 of the first byte on, keeping the bits of each byte that are not written.
struct BitWriter
{
    std::uint8_t* d;
    std::uint8_t mask = 0x80;
    void Put(bool set)
    {
        *d = set ? static_cast<std::uint8_t>(*d | mask) : static_cast<std::uint8_t>(*d & ~mask);
        mask >>= 1;
        if (!mask) {
            mask = 0x80;
            ++d;
        }
    }
};

// The source bit of each destination pixel of a reducing or unevenly enlarging bitmap row: every
// r-th bit on a near-integer reduction (as the pixel rows do, so that a span restarted at n r
// continues a whole pass), else the decision-variable walk. Calls f(destination index, run start,
// run length).
template <class F> void ForEachBitRun(const GSRowStepper& s, std::int32_t count, F&& f)
{
    if (const std::int32_t r = s.reduceFactor; r >= 1) {
        for (std::int32_t i = 0; i < count; ++i)
            f(i, static_cast<std::int64_t>(i) * r, r);
        return;
    }
    RowRunWalk walk(s);
    std::int64_t p = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t run = walk.Next();
        f(i, p, run);
        p += run;
    }
}

} // namespace

void* GSRowScaler::ScaleBitmapRow(const void* src, void* dst, std::int32_t count, std::int32_t bitOffset,
                                  std::int32_t* outBitOffset) const
{
    const auto* s = static_cast<const std::uint8_t*>(src);
    auto* d = static_cast<std::uint8_t*>(dst);
    std::int32_t out = 0;
    void* result = dst;
    const std::int32_t k = exactFactor;
    if (k == 1) {
        out = bitOffset;
        result = const_cast<void*>(src);
    } else if (k == 2) {
        // Whole source bytes through the doubling table, the bits before the offset included.
        const std::int64_t total = 2 * static_cast<std::int64_t>(bitOffset) + (2 - firstRepeat) + count;
        const std::int64_t bytes = total <= 0 ? 0 : (total + 15) / 16;
        for (std::int64_t j = 0; j < bytes; ++j) {
            const std::uint16_t w = BitDoublingTable[s[j]];
            d[2 * j] = static_cast<std::uint8_t>(w >> 8);
            d[2 * j + 1] = static_cast<std::uint8_t>(w);
        }
        result = d + (2 * bitOffset) / 8;
        out = (2 * bitOffset) % 8 + 2 - firstRepeat;
    } else if (k == 4) {
        // Every source bit a nibble, eight to a 32-bit word stored most significant byte first.
        const std::int64_t total = static_cast<std::int64_t>(count) + 4 - firstRepeat;
        const std::int64_t bits = total <= 0 ? 0 : (total + 3) / 4;
        const BitReader in{s, bitOffset};
        for (std::int64_t w = 0; w * 8 < bits; ++w) {
            std::uint32_t word = 0;
            for (std::int32_t n = 0; n < 8 && w * 8 + n < bits; ++n)
                if (in.Get(w * 8 + n))
                    word |= 0xFu << (28 - 4 * n);
            d[4 * w] = static_cast<std::uint8_t>(word >> 24);
            d[4 * w + 1] = static_cast<std::uint8_t>(word >> 16);
            d[4 * w + 2] = static_cast<std::uint8_t>(word >> 8);
            d[4 * w + 3] = static_cast<std::uint8_t>(word);
        }
        out = 4 - firstRepeat;
    } else if (k == 8) {
        const std::int64_t total = static_cast<std::int64_t>(count) + 8 - firstRepeat;
        const std::int64_t bytes = total <= 0 ? 0 : (total + 7) / 8;
        const BitReader in{s, bitOffset};
        for (std::int64_t j = 0; j < bytes; ++j)
            d[j] = in.Get(j) ? 0xFF : 0x00;
        out = 8 - firstRepeat;
    } else if (k >= 3) {
        const BitReader in{s, bitOffset};
        BitWriter w{d};
        std::int32_t written = 0;
        std::int64_t bit = 0;
        for (std::int32_t times = firstRepeat; written < count; times = k, ++bit) {
            const bool set = in.Get(bit);
            for (std::int32_t t = 0; t < times && written < count; ++t, ++written)
                w.Put(set);
        }
    } else if (twoDst > 0) {
        const BitReader in{s, bitOffset};
        BitWriter w{d};
        ForEachBitRun(*this, count,
                      [&](std::int32_t, std::int64_t start, std::int32_t) { w.Put(in.Get(start)); });
    }
    if (outBitOffset)
        *outBitOffset = out;
    return result;
}

void GSRowScaler::AccumulateBitmapRow(const void* src, void* accRow, std::int32_t count,
                                      std::int32_t bitOffset) const
{
    if (!Reduces())
        return;
    const BitReader in{static_cast<const std::uint8_t*>(src), bitOffset};
    auto* acc = static_cast<std::int32_t*>(accRow);
    ForEachBitRun(*this, count, [&](std::int32_t i, std::int64_t start, std::int32_t run) {
        std::int64_t sum = 0;
        for (std::int32_t t = 0; t < run; ++t)
            if (!in.Get(start + t))
                sum += 255;
        acc[i] += static_cast<std::int32_t>(sum / run);
    });
}
