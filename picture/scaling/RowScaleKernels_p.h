#pragma once
// The interleaved-pixel row kernels of GSRowScaler: one member per (samples per pixel 1..5, sample
// format 8-bit / 16-bit / 32-bit) for point sampling, run accumulation and block reduction, chosen
// from a table once per call.

#include "picture/scaling/GSRowScaler.h"

#include <cstdint>

// The run walk of a stepper that is neither exact nor a near-integer reduction. Starting from the
// stepper's error, Next() answers how many source pixels the decision variable steps over for the
// next destination pixel (the run of that pixel when reducing, 0 or 1 when enlarging). The first
// answer comes from the plain walk; after it the error lies in [-2 dst, 0) and every further answer
// is the whole part of src / dst plus one where the carried remainder reaches 2 dst, which is the
// same walk without its inner loop.
class RowRunWalk
{
public:
    explicit RowRunWalk(const GSRowStepper& s)
        : m_error(s.error), m_twoSrc(s.twoSrc), m_twoDst(s.twoDst), m_whole(s.twoSrc / s.twoDst),
          m_rest(s.twoSrc % s.twoDst)
    {
    }

    std::int32_t Next()
    {
        if (m_plain) {
            std::int32_t run = 0;
            while (m_error >= 0) {
                m_error -= m_twoDst;
                ++run;
            }
            // From an error in [-2 dst, 0) on (every state Setup and Restart leave), the walk goes
            // on without its inner loop, the error kept as carry = error + 2 dst in [0, 2 dst).
            if (m_error >= -m_twoDst) {
                m_plain = false;
                m_carry = m_error + m_twoDst;
            } else {
                m_error += m_twoSrc;
            }
            return run;
        }
        m_carry += m_rest;
        const std::int32_t over = m_carry >= m_twoDst ? 1 : 0;
        m_carry -= over * m_twoDst;
        return m_whole + over;
    }

private:
    std::int32_t m_error;
    std::int32_t m_twoSrc;
    std::int32_t m_twoDst;
    std::int32_t m_whole; // twoSrc / twoDst
    std::int32_t m_rest;  // twoSrc % twoDst
    std::int32_t m_carry = 0;
    bool m_plain = true;
};

// The source positions of an error walk as 32.32 fixed point, for rows of count pixels where
// (count + 1) x 2 dst < 2^32:
// after the walk's first step the position advances by ceil(2^32 src / dst) a destination pixel
// from the walk's fraction (rounded up). The error of position i is below (i + 1) / 2^32, less
// than the 1 / (2 dst) that separates the exact positions, so the
// integer parts are exactly the walk's source pixels.
class RowFixedWalk
{
public:
    // Whether count destination pixels from the stepper's state can be walked this way.
    static bool Fits(const GSRowStepper& s, std::int32_t count)
    {
        return s.twoDst > 0 && s.error >= -s.twoDst &&
               (static_cast<std::uint64_t>(count) + 1) * static_cast<std::uint64_t>(s.twoDst) < (1ull << 32);
    }

    // The source pixel of the first destination pixel is 0; Start() returns the fixed position
    // of the second, from which every later one is Step() further on.
    explicit RowFixedWalk(const GSRowStepper& s)
    {
        RowRunWalk walk(s);
        const std::uint64_t first = static_cast<std::uint64_t>(walk.Next());
        const auto twoDst = static_cast<std::uint64_t>(s.twoDst);
        // The walk's carry after its first step: the fraction carry / (2 dst) of the position.
        const auto carry =
            static_cast<std::uint64_t>(s.error - static_cast<std::int64_t>(first) * s.twoDst + s.twoDst);
        m_start = (first << 32) + ((carry << 32) + twoDst - 1) / twoDst;
        m_step = ((static_cast<std::uint64_t>(s.twoSrc) << 32) + twoDst - 1) / twoDst;
    }
    std::uint64_t Start() const { return m_start; }
    std::uint64_t Step() const { return m_step; }

private:
    std::uint64_t m_start;
    std::uint64_t m_step;
};

// Destination pixels i .. count - 1 of a fixed walk (pixel i from the source pixel at position,
// each next one step further), written several at a time where the instruction set allows; answers
// the first pixel left for the caller. Three- and four-byte pixels.
using NearestWalkFn = std::int32_t (*)(const std::uint8_t* s, std::uint8_t* d, std::int32_t i,
                                       std::int32_t count, std::uint64_t position, std::uint64_t step);
namespace gs::kernels::avx2 {
std::int32_t WalkNearest3(const std::uint8_t* s, std::uint8_t* d, std::int32_t i, std::int32_t count,
                          std::uint64_t position, std::uint64_t step);
std::int32_t WalkNearest4(const std::uint8_t* s, std::uint8_t* d, std::int32_t i, std::int32_t count,
                          std::uint64_t position, std::uint64_t step);
} // namespace gs::kernels::avx2

// The instruction-set variant of the vector walks: null walks in the baseline (the plain loop does
// all the pixels).
struct RowScaleWalks
{
    const char* name;
    NearestWalkFn walk3;
    NearestWalkFn walk4;
};

// The variant SelectRowScaleKernels chose (SelectPixelKernels does that at start-up; a use before
// that chooses for this processor).
const RowScaleWalks& GetRowScaleWalks();
// The AVX2 variant; null when the processor lacks AVX2 or FMA.
const RowScaleWalks* GetAVX2RowScaleWalks();

using ScalePixelsFn = void* (*)(const GSRowScaler& s, const void* src, void* dst, std::int32_t count);
using AccumulatePixelsFn = void (*)(const GSRowScaler& s, const void* src, void* acc, std::int32_t count);
using ReducePixelsFn = void (*)(const GSRowScaler& s, const void* src, std::int32_t count, std::int32_t rows,
                                std::int64_t rowStride, void* acc, void* dst);

struct RowScaleKernelTable
{
    // [format 0 8-bit, 1 16-bit, 2 32-bit][samples per pixel - 1]
    ScalePixelsFn scale[3][5];
    AccumulatePixelsFn accumulate[3][5];
    ReducePixelsFn reduce[3][5];
};

const RowScaleKernelTable& GetRowScaleKernels();
