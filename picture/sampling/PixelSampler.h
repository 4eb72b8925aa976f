#pragma once
// The pixel sampler: what a picture looks like at a non-integer position. It interpolates
// bilinearly (2 x 2 pixels) or bicubically (4 x 4 pixels, Catmull-Rom), handles the border by an
// edge mode (transparent, clamp, mirror, wrap), weights the interpolation by a mask (or by the
// transparency a transparent edge brings in), and either reports the resulting coverage beside
// the pixel or composites the pixel over an outside colour.
//
// A caller keeps one PixelSampler per picture and thread, asks Setup (or SetupChannel) once for
// the sample function that fits the picture's type, and calls it once per output pixel with the
// source position of the pixel's centre, in the picture's pixel coordinates (pixel (i, j) covers
// [i, i + 1) x [j, j + 1)). The sampler holds no reference on the picture or the mask: they must
// outlive it and must not change while it samples.

#include "colour/value/GSColor.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "picture/sampling/PixelNeighbourhood.h"
#include "platform/system/CpuFeatures.h"

#include <cstdint>
#include <vector>

class PixelSampler;

// Writes the pixel at the position (the picture's own layout and depth) and, when the coverage
// pointer is not null, the coverage of the same depth (255, 65535 or 1.0 opaque).
using SampleFunc = void (*)(PixelSampler* sampler, const GSTPoint<float>* position, void* pixel,
                            void* coverage);
// A run of output pixels along a line in the picture: pixel i of the run is sampled at
// (float(x + i dx), float(y + i dy)), the position taken in double, so that a long run does not
// drift.
struct SampleRun
{
    double x = 0.0;
    double y = 0.0;
    double dx = 1.0;
    double dy = 0.0;
};
// Writes count pixels one after another (and, when the coverage pointer is not null, count
// coverages); each pixel is what the sample function writes at its position.
using SpanSampleFunc = void (*)(PixelSampler* sampler, const SampleRun* run, std::int32_t count, void* pixels,
                                void* coverage);
// The single-channel form: one value of the picture's depth, no coverage.
using ChannelSampleFunc = void (*)(PixelSampler* sampler, const GSTPoint<float>* position, void* value);

// Flags of PixelSampler::Setup.
enum : std::int32_t {
    kSampleBicubic = 1,
    kSampleNoComposite = 16,
    kSampleEdgeClamp = 32,
    kSampleEdgeMirror = 64,
    kSampleEdgeWrap = 128,
};

// What bilinear runs along picture rows share from one run to the next: for the run's positions
// (start, step, count) the two source columns and the weights of every output pixel, and two
// source rows interpolated along those columns (one float plane per channel). Consecutive rows of
// an enlargement read the same source rows, which are then interpolated only once.
struct SampleRowCache
{
    double x = 0.0;
    double dx = 0.0;
    std::int32_t count = -1;
    // A run of other positions is laid out only when it comes twice in a row (an enlargement's
    // rows), not for runs that all start elsewhere (a sheared picture's).
    double pendingX = 0.0;
    double pendingDx = 0.0;
    std::int32_t pendingCount = -1;
    // Per group of eight output pixels: the first source column of the vector loads, or -1 (the
    // group is sampled pixel by pixel) or -2 (its columns are interpolated one at a time).
    std::vector<std::int32_t> groupFirst;
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> right;
    std::vector<float> fx;
    std::vector<float> gx;
    std::int32_t rowOf[2] = {-1, -1};
    std::vector<float> rows[2];

    void Reset()
    {
        count = -1;
        pendingCount = -1;
        rowOf[0] = rowOf[1] = -1;
    }
};

class PixelSampler
{
public:
    // The sample function for the picture's type and the flags (bicubic bit, no-composite bit and
    // at most one edge bit), or null for a type or flag value it cannot serve. The mask, when
    // given, is a one-channel picture of the picture's size and depth holding the pixels' alpha.
    // The outside colour is what lies beyond a transparent edge.
    SampleFunc Setup(const PIC& picture, const PIC* mask, std::int32_t flags, const GSColor& outside);
    // As Setup, answering the function that samples a run of pixels at once (null where Setup
    // answers null).
    SpanSampleFunc SetupSpan(const PIC& picture, const PIC* mask, std::int32_t flags, const GSColor& outside);
    // A bicubic sample function of one channel of the picture (fetch flags with the bicubic bit),
    // composited over the outside level (0..1, every channel); null for a depth it cannot serve.
    ChannelSampleFunc SetupChannel(const PIC& picture, std::int32_t channel, std::int32_t fetchFlags,
                                   float outsideLevel);
    // For drawing through the matrix (picture to device): between 0.5 / e source pixels from the
    // border and beyond it the fade to transparent is compressed by the device scale e, so that it
    // spans about one device pixel; inside, the edge pixels are clamped. Matrices with
    // perspective, and rotations and translations alone, leave the remap off.
    void SetEdgeScale(const GSDrawingMatrix& matrix);
    // Folds every neighbourhood origin by (origin AND mask) + offset in the wrap edge mode (a tile
    // of power-of-two period stored with a border).
    void SetWrapMask(std::int32_t mask, std::int32_t offset);

    template <class T> PixelNeighbourhood<T>& Fetcher();

    // The position remapped by the edge scale; sets the fetcher's edge mode (clamp, or
    // transparent when either coordinate was remapped).
    template <class T> void RemapEdges(float& x, float& y);

    const GSColor* outsideColor = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    std::int16_t edgeRemap = 0;
    // x lower, y lower, x upper, y upper, x scale, y scale.
    float remap[6] = {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f};
    PixelNeighbourhood8 fetch8;
    PixelNeighbourhood16 fetch16;
    PixelNeighbourhoodFloat fetchFloat;
    std::uint8_t outsideBytes[5] = {};
    std::uint16_t outsideWords[5] = {};
    float outsideFloats[5] = {};
    std::int32_t channel = 0;
    std::int16_t composite = 1;
    SampleRowCache rowCache;
};

// Chooses the sample functions' instruction-set variant for the processor's features (once at
// start-up, through SelectPixelKernels; the first set-up chooses for this processor when nothing
// did).
void SelectSamplerKernels(const platform::CpuFeatures& features);

template <> inline PixelNeighbourhood8& PixelSampler::Fetcher<std::uint8_t>()
{
    return fetch8;
}
template <> inline PixelNeighbourhood16& PixelSampler::Fetcher<std::uint16_t>()
{
    return fetch16;
}
template <> inline PixelNeighbourhoodFloat& PixelSampler::Fetcher<float>()
{
    return fetchFloat;
}
