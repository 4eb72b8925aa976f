#pragma once
// Integer scaling of pixel rows by nearest neighbour, run averaging and block averaging.
//
// A GSRowStepper maps a source length onto a destination length along one axis with a
// Bresenham-style decision variable on doubled lengths. Destination pixel i takes source pixel
// floor(i x src / dst); on a reducing axis it can instead average the run of source pixels from
// floor(i x src / dst) up to, not including, floor((i + 1) x src / dst). Two cases skip the decision
// variable: an exact enlargement (dst a whole multiple k of src: every source pixel is repeated k
// times) and a near-integer reduction (src = r x dst plus a remainder of at most (r + 1) / 2: every
// r-th pixel, or runs of exactly r pixels, the remainder left unused).
//
// A GSRowScaler is a stepper that also knows the bytes per sample of the rows and runs the row
// kernels. The kernels read the stepper's state as Restart left it and never change it, so one
// Restart serves every row of a drawing: the horizontal axis is a GSRowScaler, the vertical one a
// GSRowStepper advanced once per destination row (reducing) or per source row (enlarging).
//
// Row layouts: samplesPerPixel 1..5 interleaved samples of 8-bit or 16-bit unsigned or 32-bit
// (float for averaging, opaque words for point sampling); samplesPerPixel 0 a packed 1-bit row,
// most significant bit first, starting at a bit offset 0..7 of its first byte (a set bit is black).
//
// Source lengths must be at least 1 and twice every length must fit in 32 bits; a destination
// length of 0 draws nothing. Nothing is reported: pointers, counts and buffers are trusted.

#include "platform/system/CpuFeatures.h"

#include <array>
#include <cstdint>

// Chooses the instruction-set variant of the row kernels for the features: AVX2 when they have
// AVX2 and FMA, else the baseline (SelectPixelKernels does this at start-up).
void SelectRowScaleKernels(const platform::CpuFeatures& features);

// Entry v has bits 2j and 2j + 1 equal to bit j of v.
extern const std::array<std::uint16_t, 256> BitDoublingTable;

class GSRowStepper
{
public:
    // Sets the stepper up for one axis mapping src (>= 1) pixels onto dst.
    void Setup(std::int32_t src, std::int32_t dst);
    // Setup followed by AlignForRepeats: the form for axes enumerated with NextRepeatCount.
    void SetupForRepeats(std::int32_t src, std::int32_t dst);
    // On an enlarging axis outside exact mode: moves the decision variable one source pixel back,
    // so that NextRepeatCount counts the repeats of the first source pixel in full.
    void AlignForRepeats();
    // Copies other's stepper state and aligns the copy for repeats.
    void CopyForRepeats(const GSRowStepper& other);

    // Back to the start of the full length, then skips n destination pixels; returns the first
    // source pixel of the span: floor(n x src / dst), or n x r on a near-integer reduction by r
    // (the pixel a full pass reaches at destination pixel n, so that bands and partial repaints
    // sample the same source pixels as a whole row). n <= 0 restarts at 0.
    std::int32_t Restart(std::int32_t n);
    // Enlarging axis: the number of destination pixels the next source pixel covers. The first
    // call after Restart(n) counts what remains for the source pixel under destination pixel n.
    std::int32_t NextRepeatCount();
    // Reducing axis: the number of source pixels on the next destination pixel.
    std::int32_t NextRunLength();
    // NextRunLength without advancing; nextError (when not null) receives the error that
    // NextRunLength would leave (untouched on a near-integer reduction).
    std::int32_t PeekRunLength(std::int32_t* nextError) const;

    std::int32_t ExactFactor() const { return exactFactor; }
    std::int32_t ReduceFactor() const { return reduceFactor; }
    bool IsEnlarging() const { return enlarging != 0; }

    std::int32_t initialError = 0;       // decision variable at the start of the full length
    std::int32_t initialFirstRepeat = 0; // exact mode: repeats of the first source pixel at the start
    std::int32_t exactFactor = 0;        // k when dst = k x src, else 0
    std::int32_t reduceFactor = 0;       // r of a near-integer reduction, else 0
    std::int32_t firstRepeat = 0;        // exact mode: repeats left for the span's first source pixel
    std::int32_t twoSrc = 0;
    std::int32_t twoDst = 0;
    std::int32_t error = 0; // the running decision variable
    std::int16_t enlarging = 0;
};

class GSRowScaler : public GSRowStepper
{
public:
    // Setup, and the sample size of the rows: 1 (or less) 8-bit, 4 32-bit, any other 16-bit.
    void SetupForPixels(std::int32_t src, std::int32_t dst, std::int32_t bytesPerSample);
    // Copies the stepper state alone; the sample size stays.
    GSRowScaler& operator=(const GSRowStepper& other)
    {
        GSRowStepper::operator=(other);
        return *this;
    }

    // Point sampling of `count` destination pixels from a row starting at the span's first source
    // pixel. Returns the scaled row: dst, or src itself for the identity (then nothing is written).
    // Bitmap rows (samplesPerPixel 0, 8-bit scalers only) start at bitOffset of src[0]; the result
    // points at the byte holding the first output pixel and *outBitOffset receives its bit. A
    // bitmap request of a 16- or 32-bit scaler returns null; samplesPerPixel above 5 returns src.
    void* ScaleRow(std::int32_t samplesPerPixel, const void* src, void* dst, std::int32_t count,
                   std::int32_t bitOffset, std::int32_t* outBitOffset) const;
    // Reducing scalers: adds the mean of each destination pixel's run of one source row to acc
    // (count x samplesPerPixel entries: int32 for 8-bit, 16-bit and bitmap rows, float for float
    // rows). A bitmap row (samplesPerPixel 0, 8-bit scalers) adds grey levels: a set bit 0, a clear
    // one 255. Nothing happens for other sample counts or on a scaler that does not reduce.
    void AccumulateRow(std::uint32_t samplesPerPixel, const void* src, void* acc, std::int32_t count,
                       std::int32_t bitOffset) const;
    // Reducing scalers: one destination row of `count` pixels, each the mean of its run over `rows`
    // (>= 1) source rows rowStride bytes apart starting at src. acc is scratch of count x
    // samplesPerPixel entries (int32 for 8-bit rows, float otherwise) that the kernels may use.
    // Nothing happens for sample counts outside 1..5 or on a scaler that does not reduce.
    void ReduceBlock(std::int32_t samplesPerPixel, const void* src, std::int32_t count, std::int32_t rows,
                     std::int64_t rowStride, void* acc, void* dst) const;

    // The bitmap kernels on their own.
    void* ScaleBitmapRow(const void* src, void* dst, std::int32_t count, std::int32_t bitOffset,
                         std::int32_t* outBitOffset) const;
    void AccumulateBitmapRow(const void* src, void* acc, std::int32_t count, std::int32_t bitOffset) const;

    std::int32_t bytesPerSample = 1;

private:
    bool Reduces() const;
};

// The sample format of a scaler's rows: 0 8-bit, 1 16-bit, 2 32-bit.
constexpr std::int32_t RowScalerFormatOf(std::int32_t bytesPerSample)
{
    return bytesPerSample <= 1 ? 0 : bytesPerSample == 4 ? 2 : 1;
}
