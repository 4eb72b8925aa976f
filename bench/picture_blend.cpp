// Blend modes on 4096 x 4096 pictures against pixman on the same pixels, with a memcpy of the same
// bytes as the floor, each on one thread and on 16 threads for every side.
//
//   normal through a mask   our normal mode (1) with an 8-bit mask row as source alpha, over a
//                           destination with alpha, against pixman's OVER of an opaque source
//                           through an a8 mask;
//   the blend modes         multiply, screen, overlay, soft light, difference, hue and luminosity
//                           against pixman's PDF separable and non-separable operators, source and
//                           destination both with alpha (pixman has no fast paths for these: its
//                           general path composes them);
//   normal                  our normal mode with the source's own alpha against pixman's OVER of a
//                           premultiplied a8r8g8b8 source without a mask (one of its fast paths).
//
// SolidThroughMask: one colour through an 8-bit mask into four-byte pixels with alpha, against
// pixman's fast path for OVER of a solid colour through an a8 mask into a8r8g8b8.
//
// The difference in representation: pixman keeps premultiplied pixels (a8r8g8b8, bytes B, G, R, A
// in memory), our raster operations colours that are not premultiplied beside their alpha. Both
// sides read the same pixels: pixman's premultiplied ones, ours the same pixels with the alpha
// divided out, in the same byte order (blue first, ROPFlagBGR for the luminance weights). Before
// timing, our result is premultiplied and compared with pixman's; the largest difference in levels
// of 255 is reported with each pair: over every pixel ("diff") and over the pixels where source
// and destination are both opaque ("diffOpaque"). RGBA16: pixman has no 16-bit format; its float
// format (PIXMAN_rgba_float, 16 bytes a pixel) is the nearest, and memcpy copies our 8 bytes a
// pixel.
//
// NormalThroughMaskAgainstMemcpy times normal through a mask and the memcpy in turn, for the
// goal of staying within twice the memcpy's time on a machine that other work shares.
//
// NormalThroughMaskIntoAlphaPlane: the same into three-byte pixels with an alpha plane (see there).
//
// Our side works in chunks of rows on the private pool of the benchmarks (15 workers and the
// calling thread) for the 16-thread runs, each thread taking the next chunk; pixman's chunks are
// the same, each composed through images over its rows. The two sides of each pair run in turn
// (bench/PairTiming.h): the time shown is ours, "peer_ms" pixman's and "peer/ours" the ratio
// (above 1 when we are faster).

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"
#include "picture/blend/GSRasterOperation.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kSize = 4096;
constexpr std::int32_t kThreads = bench::kPrivatePoolThreads;
// Rows compared before timing, and the first rows whose pixels are opaque on both sides.
constexpr std::int32_t kCheckRows = 64;
constexpr std::int32_t kOpaqueRows = 16;

struct Case
{
    const char* name;
    std::uint32_t ours;
    pixman_op_t theirs;
};

// Case 0 is normal through a mask; the others compose a source with alpha.
const Case kCases[] = {
    {"NormalThroughMask", 1, PIXMAN_OP_OVER},
    {"Multiply", 2, PIXMAN_OP_MULTIPLY},
    {"Screen", 4, PIXMAN_OP_SCREEN},
    {"Overlay", 5, PIXMAN_OP_OVERLAY},
    {"SoftLight", 6, PIXMAN_OP_SOFT_LIGHT},
    {"Difference", 12, PIXMAN_OP_DIFFERENCE},
    {"Hue", 257, PIXMAN_OP_HSL_HUE},
    {"Luminosity", 258, PIXMAN_OP_HSL_LUMINOSITY},
    {"Normal", 1, PIXMAN_OP_OVER},
};

// Runs band(first row, end row) over the picture's rows, on this thread or on the pool's 16
// threads, each taking the next chunk of rows until none is left: on a machine that other work
// shares, a thread that is held up leaves its rows to the others instead of making every thread
// wait for its fixed band.
constexpr std::int32_t kChunkRows = 16;

template <class Band> void Rows(int threads, Band& band)
{
    if (threads == 1) {
        band(0, kSize);
        return;
    }
    struct Work
    {
        Band* band;
        std::atomic<std::int32_t> next{0};
    } work{&band};
    auto callback = [](GSGenericThreadActionObject*, GSTRect<std::int32_t>*, void* data) -> std::uint16_t {
        auto* w = static_cast<Work*>(data);
        for (;;) {
            const std::int32_t first = w->next.fetch_add(kChunkRows, std::memory_order_relaxed);
            if (first >= kSize)
                return 0;
            (*w->band)(first, std::min(first + kChunkRows, kSize));
        }
    };
    (void)bench::PrivatePool().RunParallel(threads, callback, &work); // every task answers 0
}

// ---- the pixels ------------------------------------------------------------------------------------------

std::uint32_t Next(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Premultiplied B, G, R, A bytes (pixman's a8r8g8b8 in memory) and the same pixels with the alpha
// divided out (ours), plus an a8 mask; for 16 bits the same as floats (pixman) and 16-bit samples.
struct Pixels8
{
    std::vector<std::uint8_t> premultipliedSource, premultipliedDestination, source, destination, mask;
    std::vector<std::uint8_t> opaqueSource; // alpha 255: the source of normal through a mask

    Pixels8()
    {
        const std::size_t n = static_cast<std::size_t>(kSize) * kSize;
        premultipliedSource.resize(4 * n);
        premultipliedDestination.resize(4 * n);
        source.resize(4 * n);
        destination.resize(4 * n);
        opaqueSource.resize(4 * n);
        mask.resize(n);
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < n; ++i) {
            // The first rows opaque on both sides, where the two sides' formulas agree.
            const bool opaque = i < static_cast<std::size_t>(kOpaqueRows) * kSize;
            MakePixel(seed, &premultipliedSource[4 * i], &source[4 * i], opaque);
            MakePixel(seed, &premultipliedDestination[4 * i], &destination[4 * i], opaque);
            for (int k = 0; k < 3; ++k)
                opaqueSource[4 * i + k] = source[4 * i + k];
            opaqueSource[4 * i + 3] = 255;
            mask[i] = static_cast<std::uint8_t>(Next(seed));
        }
    }

    static void MakePixel(std::uint32_t& seed, std::uint8_t* premultiplied, std::uint8_t* plain, bool opaque)
    {
        const std::uint32_t a = opaque ? 255 : Next(seed) & 255;
        premultiplied[3] = plain[3] = static_cast<std::uint8_t>(a);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t c = a ? (Next(seed) % (a + 1)) : 0;
            premultiplied[k] = static_cast<std::uint8_t>(c);
            plain[k] = static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0);
        }
    }
};

Pixels8& Shared8()
{
    static Pixels8 pixels;
    return pixels;
}

struct Pixels16
{
    std::vector<float> premultipliedSource, premultipliedDestination; // R, G, B, A floats
    std::vector<std::uint16_t> source, destination, mask;
    std::vector<std::uint8_t> maskBytes;
    std::vector<float> maskFloats;

    Pixels16()
    {
        const Pixels8& p = Shared8();
        const std::size_t n = static_cast<std::size_t>(kSize) * kSize;
        premultipliedSource.resize(4 * n);
        premultipliedDestination.resize(4 * n);
        source.resize(4 * n);
        destination.resize(4 * n);
        for (std::size_t i = 0; i < 4 * n; ++i) {
            source[i] = static_cast<std::uint16_t>(p.source[i] * 257);
            destination[i] = static_cast<std::uint16_t>(p.destination[i] * 257);
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (int k = 0; k < 4; ++k) {
                const int from = k < 3 ? 2 - k : 3; // B, G, R, A to R, G, B, A
                const float a = source[4 * i + 3] / 65535.0f, b = destination[4 * i + 3] / 65535.0f;
                premultipliedSource[4 * i + k] = source[4 * i + from] / 65535.0f * (k < 3 ? a : 1.0f);
                premultipliedDestination[4 * i + k] =
                    destination[4 * i + from] / 65535.0f * (k < 3 ? b : 1.0f);
            }
        }
    }
};

Pixels16& Shared16()
{
    static Pixels16 pixels;
    return pixels;
}

// ---- our side ------------------------------------------------------------------------------------------

struct Ours8
{
    const Case* c;
    const std::uint8_t* source;
    const std::uint8_t* mask;
    std::uint8_t* destination;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        const std::uint32_t mode = c->ours | ROPFlagBGR;
        for (std::int32_t y = first; y < end; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kSize;
            const std::uint8_t* s = source + 4 * row;
            std::uint8_t* d = destination + 4 * row;
            if (mask)
                GSRasterOperation8(3, s, mask + row, 4, 1, d, d + 3, 4, 4, 1, kSize, 1.0f, mode);
            else
                GSRasterOperation8(3, s, s + 3, 4, 4, d, d + 3, 4, 4, 1, kSize, 1.0f, mode);
        }
    }
};

struct Ours16
{
    const Case* c;
    const std::uint16_t* source;
    const std::uint16_t* mask;
    std::uint16_t* destination;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        const std::uint32_t mode = c->ours | ROPFlagBGR;
        for (std::int32_t y = first; y < end; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kSize;
            const std::uint16_t* s = source + 4 * row;
            std::uint16_t* d = destination + 4 * row;
            if (mask)
                GSRasterOperation16(3, s, mask + row, 4, 1, d, d + 3, 4, 4, 1, kSize, 1.0f, mode);
            else
                GSRasterOperation16(3, s, s + 3, 4, 4, d, d + 3, 4, 4, 1, kSize, 1.0f, mode);
        }
    }
};

// ---- pixman ----------------------------------------------------------------------------------------------

struct Theirs
{
    const Case* c;
    pixman_format_code_t format;
    std::int32_t pixelBytes;
    const void* source;
    const void* mask; // a8 (rows of kSize bytes) or a float mask is not used
    void* destination;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        const std::int32_t rows = end - first;
        const int stride = kSize * pixelBytes;
        const std::size_t offset = static_cast<std::size_t>(first) * stride;
        auto* s = pixman_image_create_bits(
            mask ? (format == PIXMAN_a8r8g8b8 ? PIXMAN_x8r8g8b8 : format) : format, kSize, rows,
            reinterpret_cast<std::uint32_t*>(
                const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(source)) + offset),
            stride);
        pixman_image_t* m = nullptr;
        if (mask)
            m = pixman_image_create_bits(
                PIXMAN_a8, kSize, rows,
                reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(
                    static_cast<const std::uint8_t*>(mask) + static_cast<std::size_t>(first) * kSize)),
                kSize);
        auto* d = pixman_image_create_bits(
            format, kSize, rows,
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(destination) + offset), stride);
        pixman_image_composite32(c->theirs, s, m, d, 0, 0, 0, 0, 0, 0, kSize, rows);
        pixman_image_unref(s);
        if (m)
            pixman_image_unref(m);
        pixman_image_unref(d);
    }
};

struct Copy
{
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::size_t rowBytes;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        const std::size_t offset = rowBytes * static_cast<std::size_t>(first);
        std::memcpy(destination + offset, source + offset, rowBytes * static_cast<std::size_t>(end - first));
    }
};

// ---- agreement
// ---------------------------------------------------------------------------------------------

// The largest difference in levels of 255 between our first rows premultiplied and pixman's: over
// every pixel, and over the pixels whose source and destination are both opaque (where the
// colour-space modes of the two sides are the same formula; with partial alphas ours blend over a
// backdrop mixed with the source, pixman premultiplies the blend result).
struct Agreement
{
    double all = 0;
    double opaque = 0;
};

Agreement Difference8(const Case& c)
{
    Pixels8& p = Shared8();
    const bool masked = &c == &kCases[0];
    const std::size_t bytes = static_cast<std::size_t>(kCheckRows) * kSize * 4;
    std::vector<std::uint8_t> ours(p.destination.begin(),
                                   p.destination.begin() + static_cast<std::ptrdiff_t>(bytes));
    std::vector<std::uint8_t> theirs(p.premultipliedDestination.begin(),
                                     p.premultipliedDestination.begin() + static_cast<std::ptrdiff_t>(bytes));
    Ours8 o{&c, masked ? p.opaqueSource.data() : p.source.data(), masked ? p.mask.data() : nullptr,
            ours.data()};
    o(0, kCheckRows);
    Theirs t{&c,
             PIXMAN_a8r8g8b8,
             4,
             masked ? p.opaqueSource.data() : p.premultipliedSource.data(),
             masked ? p.mask.data() : nullptr,
             theirs.data()};
    t(0, kCheckRows);
    Agreement worst;
    const std::uint8_t* source = masked ? p.opaqueSource.data() : p.source.data();
    for (std::size_t i = 0; i < bytes; i += 4) {
        const double a = ours[i + 3];
        double d = std::fabs(a - theirs[i + 3]);
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::fabs(ours[i + k] * a / 255.0 - theirs[i + k]));
        worst.all = std::max(worst.all, d);
        const bool opaque = (masked ? p.mask[i / 4] : source[i + 3]) == 255 && p.destination[i + 3] == 255;
        if (opaque)
            worst.opaque = std::max(worst.opaque, d);
    }
    return worst;
}

Agreement Difference16(const Case& c)
{
    Pixels16& p = Shared16();
    const bool masked = &c == &kCases[0];
    if (masked)
        return {-1, -1}; // pixman's float pixels are not compared through a mask
    const std::size_t samples = static_cast<std::size_t>(kCheckRows) * kSize * 4;
    std::vector<std::uint16_t> ours(p.destination.begin(),
                                    p.destination.begin() + static_cast<std::ptrdiff_t>(samples));
    std::vector<float> theirs(p.premultipliedDestination.begin(),
                              p.premultipliedDestination.begin() + static_cast<std::ptrdiff_t>(samples));
    Ours16 o{&c, p.source.data(), nullptr, ours.data()};
    o(0, kCheckRows);
    Theirs t{&c, PIXMAN_rgba_float, 16, p.premultipliedSource.data(), nullptr, theirs.data()};
    t(0, kCheckRows);
    Agreement worst;
    for (std::size_t i = 0; i < samples; i += 4) {
        const double a = ours[i + 3] / 65535.0;
        double d = std::fabs(a - theirs[i + 3]) * 255;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::fabs(ours[i + 2 - k] / 65535.0 * a - theirs[i + k]) * 255);
        worst.all = std::max(worst.all, d);
        if (p.source[i + 3] == 65535 && p.destination[i + 3] == 65535)
            worst.opaque = std::max(worst.opaque, d);
    }
    return worst;
}

// ---- the benchmarks ----------------------------------------------------------------------------------

// range(0): the case, range(1): the threads. Ours and pixman's in turn (bench/PairTiming.h), each
// composing onto a destination of its own again and again, the buffers made once (no page is
// touched for the first time while timed). After the first passes the destination settles: its
// alpha climbs to where each pixel's mask byte leaves it (about half of the pixels end opaque,
// scattered). Both sides skip or copy runs of mask 0 or 255 without the arithmetic, and ours
// takes shorter forms for runs of eight opaque or transparent destination pixels; such runs are
// rare here (about one run of eight in a hundred).
void Blend8(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    Pixels8& p = Shared8();
    const bool masked = state.range(0) == 0;
    const int threads = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> ours = p.destination, theirs = p.premultipliedDestination;
    Ours8 ourBand{&c, masked ? p.opaqueSource.data() : p.source.data(), masked ? p.mask.data() : nullptr,
                  ours.data()};
    Theirs theirBand{&c,
                     PIXMAN_a8r8g8b8,
                     4,
                     masked ? p.opaqueSource.data() : p.premultipliedSource.data(),
                     masked ? p.mask.data() : nullptr,
                     theirs.data()};
    const std::string peer = std::string(c.name) + " vs pixman";
    bench::RunPair(
        state, peer.c_str(), [&] { Rows(threads, ourBand); }, [&] { Rows(threads, theirBand); });
    const Agreement agreement = Difference8(c);
    state.counters["diff"] = agreement.all;
    state.counters["diffOpaque"] = agreement.opaque;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ours.size()));
}

void Blend16(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    Pixels16& p = Shared16();
    const bool masked = state.range(0) == 0;
    const int threads = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> mask;
    if (masked) {
        mask.resize(static_cast<std::size_t>(kSize) * kSize);
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = static_cast<std::uint16_t>(Shared8().mask[i] * 257);
    }
    std::vector<std::uint16_t> ours = p.destination;
    std::vector<float> theirs = p.premultipliedDestination;
    Ours16 ourBand{&c, p.source.data(), masked ? mask.data() : nullptr, ours.data()};
    Theirs theirBand{&c,
                     PIXMAN_rgba_float,
                     16,
                     p.premultipliedSource.data(),
                     masked ? Shared8().mask.data() : nullptr,
                     theirs.data()};
    const std::string peer = std::string(c.name) + " vs pixman rgba_float";
    bench::RunPair(
        state, peer.c_str(), [&] { Rows(threads, ourBand); }, [&] { Rows(threads, theirBand); });
    const Agreement agreement = Difference16(c);
    state.counters["diff"] = agreement.all;
    state.counters["diffOpaque"] = agreement.opaque;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ours.size() * 2));
}

// Normal through a mask beside a memcpy of the same bytes (the source pixels onto a buffer of
// their size), in turn as the pairs above are, so that a busy machine slows both alike:
// "peer/ours" is the memcpy's time over ours (0.5 is twice the memcpy's time). range(0): the
// threads.
void NormalThroughMaskAgainstMemcpy(benchmark::State& state)
{
    Pixels8& p = Shared8();
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> ours = p.destination, copied(p.opaqueSource.size());
    Ours8 ourBand{&kCases[0], p.opaqueSource.data(), p.mask.data(), ours.data()};
    Copy copyBand{p.opaqueSource.data(), copied.data(), static_cast<std::size_t>(kSize) * 4};
    bench::RunPair(
        state, "memcpy", [&] { Rows(threads, ourBand); }, [&] { Rows(threads, copyBand); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ours.size()));
}

// ---- three-byte pixels with an alpha plane -------------------------------------------------------------

// Normal through a mask into RGB pictures with an alpha plane (three-byte pixels, the alpha in a
// row of its own), the layout that painting into our pictures mostly writes: the source a run of
// opaque pixels, or one colour for the whole run (source step 0, as colour fills pass it). pixman
// has no separate alpha plane: its side is OVER into a8r8g8b8 (a destination with alpha, four
// bytes a pixel) through the same a8 mask, from x8r8g8b8 pixels or a solid fill. The memcpy copies
// the bytes of our destination (three colour bytes and one alpha byte a pixel).
struct PlanarPixels
{
    std::vector<std::uint8_t> source, colour, alpha;

    PlanarPixels()
    {
        const Pixels8& p = Shared8();
        const std::size_t n = static_cast<std::size_t>(kSize) * kSize;
        source.resize(3 * n);
        colour.resize(3 * n);
        alpha.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                source[3 * i + k] = p.opaqueSource[4 * i + k];
                colour[3 * i + k] = p.destination[4 * i + k];
            }
            alpha[i] = p.destination[4 * i + 3];
        }
    }
};

PlanarPixels& SharedPlanar()
{
    static PlanarPixels pixels;
    return pixels;
}

// The solid colour of the one-colour runs: B, G, R bytes, and pixman's opaque colour of them.
constexpr std::uint8_t kSolid[3] = {40, 170, 220};

struct OursPlanar
{
    const std::uint8_t* source; // null: kSolid for every pixel
    const std::uint8_t* mask;
    std::uint8_t* colour;
    std::uint8_t* alpha;

    void Retarget(std::uint8_t* newColour, std::uint8_t* newAlpha)
    {
        colour = newColour;
        alpha = newAlpha;
    }
    void operator()(std::int32_t first, std::int32_t end) const
    {
        for (std::int32_t y = first; y < end; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kSize;
            GSRasterOperation8(3, source ? source + 3 * row : kSolid, mask + row, source ? 3 : 0, 1,
                               colour + 3 * row, alpha + row, 3, 1, 1, kSize, 1.0f, 1 | ROPFlagBGR);
        }
    }
};

struct TheirsSolid
{
    const std::uint8_t* mask;
    std::uint8_t* destination;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        const std::int32_t rows = end - first;
        const pixman_color_t solid{static_cast<std::uint16_t>(kSolid[2] * 257),
                                   static_cast<std::uint16_t>(kSolid[1] * 257),
                                   static_cast<std::uint16_t>(kSolid[0] * 257), 0xFFFF};
        auto* s = pixman_image_create_solid_fill(&solid);
        auto* m = pixman_image_create_bits(PIXMAN_a8, kSize, rows,
                                           reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(
                                               mask + static_cast<std::size_t>(first) * kSize)),
                                           kSize);
        auto* d = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, kSize, rows,
            reinterpret_cast<std::uint32_t*>(destination + static_cast<std::size_t>(first) * kSize * 4),
            kSize * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kSize, rows);
        pixman_image_unref(s);
        pixman_image_unref(m);
        pixman_image_unref(d);
    }
};

// The largest difference in levels of 255 over the first rows between ours (colour bytes B, G, R
// at a step, alpha bytes at a step, not premultiplied) and pixman's premultiplied a8r8g8b8 pixels.
double PixelDifference(const std::uint8_t* colour, std::int32_t colourStep, const std::uint8_t* alpha,
                       std::int32_t alphaStep, const std::uint8_t* theirs)
{
    double worst = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCheckRows) * kSize; ++i) {
        const double a = alpha[i * alphaStep];
        double d = std::fabs(a - theirs[4 * i + 3]);
        for (std::size_t k = 0; k < 3; ++k)
            d = std::max(d, std::fabs(colour[i * colourStep + k] * a / 255.0 - theirs[4 * i + k]));
        worst = std::max(worst, d);
    }
    return worst;
}

// Runs our band and pixman's over the first rows of fresh copies of the destinations and compares
// them: ours in colour and alpha rows, pixman's in premultiplied a8r8g8b8 pixels.
template <class OurBand, class TheirBand>
double FirstRowsDifference(OurBand ours, std::vector<std::uint8_t> colour, std::int32_t colourStep,
                           std::vector<std::uint8_t> alpha, std::int32_t alphaStep, TheirBand theirs,
                           std::vector<std::uint8_t> theirPixels)
{
    ours.Retarget(colour.data(), alpha.data());
    ours(0, kCheckRows);
    theirs.destination = theirPixels.data();
    theirs(0, kCheckRows);
    return PixelDifference(colour.data(), colourStep, alpha.data(), alphaStep, theirPixels.data());
}

// range(0): 0 for a run of source pixels, 1 for one colour; range(1): the threads. The counter
// "diff" is the largest difference from pixman's pixels, in levels of 255.
void NormalThroughMaskIntoAlphaPlane(benchmark::State& state)
{
    Pixels8& p = Shared8();
    PlanarPixels& planar = SharedPlanar();
    const bool solid = state.range(0) != 0;
    const int threads = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> colour = planar.colour, alpha = planar.alpha,
                              theirs = p.premultipliedDestination;
    OursPlanar ourBand{solid ? nullptr : planar.source.data(), p.mask.data(), colour.data(), alpha.data()};
    Theirs theirBand{&kCases[0], PIXMAN_a8r8g8b8, 4, p.opaqueSource.data(), p.mask.data(), theirs.data()};
    TheirsSolid theirSolidBand{p.mask.data(), theirs.data()};
    const double diff = solid ? FirstRowsDifference(ourBand, planar.colour, 3, planar.alpha, 1,
                                                    theirSolidBand, p.premultipliedDestination)
                              : FirstRowsDifference(ourBand, planar.colour, 3, planar.alpha, 1, theirBand,
                                                    p.premultipliedDestination);
    bench::RunPair(
        state,
        solid ? "pixman OVER solid through a8 into a8r8g8b8"
              : "pixman OVER x8r8g8b8 through a8 into a8r8g8b8",
        [&] { Rows(threads, ourBand); },
        [&] {
            if (solid)
                Rows(threads, theirSolidBand);
            else
                Rows(threads, theirBand);
        });
    state.counters["diff"] = diff;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(colour.size() + alpha.size()));
}

// One colour through an 8-bit mask into four-byte pixels B, G, R, A (ours: source step 0, the
// alpha byte of each pixel as the destination alpha) against pixman's OVER of a solid colour
// through an a8 mask into a8r8g8b8, one of its fast paths. range(0): the threads.
struct OursSolid
{
    const std::uint8_t* mask;
    std::uint8_t* destination;

    void operator()(std::int32_t first, std::int32_t end) const
    {
        for (std::int32_t y = first; y < end; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kSize;
            std::uint8_t* d = destination + 4 * row;
            GSRasterOperation8(3, kSolid, mask + row, 0, 1, d, d + 3, 4, 4, 1, kSize, 1.0f, 1 | ROPFlagBGR);
        }
    }
};

void SolidThroughMask(benchmark::State& state)
{
    Pixels8& p = Shared8();
    const int threads = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> ours = p.destination, theirs = p.premultipliedDestination;
    OursSolid ourBand{p.mask.data(), ours.data()};
    TheirsSolid theirBand{p.mask.data(), theirs.data()};
    double diff;
    {
        std::vector<std::uint8_t> ourRows = p.destination, theirRows = p.premultipliedDestination;
        OursSolid{p.mask.data(), ourRows.data()}(0, kCheckRows);
        TheirsSolid{p.mask.data(), theirRows.data()}(0, kCheckRows);
        diff = PixelDifference(ourRows.data(), 4, ourRows.data() + 3, 4, theirRows.data());
    }
    bench::RunPair(
        state, "pixman OVER solid through a8 into a8r8g8b8", [&] { Rows(threads, ourBand); },
        [&] { Rows(threads, theirBand); });
    state.counters["diff"] = diff;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ours.size()));
}

// The same beside a memcpy of our destination's bytes (four a pixel), in turn.
void NormalThroughMaskIntoAlphaPlaneAgainstMemcpy(benchmark::State& state)
{
    Pixels8& p = Shared8();
    PlanarPixels& planar = SharedPlanar();
    const bool solid = state.range(0) != 0;
    const int threads = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> colour = planar.colour, alpha = planar.alpha, copied(p.opaqueSource.size());
    OursPlanar ourBand{solid ? nullptr : planar.source.data(), p.mask.data(), colour.data(), alpha.data()};
    Copy copyBand{p.opaqueSource.data(), copied.data(), static_cast<std::size_t>(kSize) * 4};
    bench::RunPair(
        state, "memcpy", [&] { Rows(threads, ourBand); }, [&] { Rows(threads, copyBand); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(colour.size() + alpha.size()));
}

void PlanarCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"oneColour", "threads"});
    for (std::int64_t solid : {0, 1})
        for (std::int64_t threads : {1, kThreads})
            b->Args({solid, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

// range(0): bytes a pixel (4 or 8), range(1): the threads.
void Memcpy(benchmark::State& state)
{
    const std::size_t bytes =
        static_cast<std::size_t>(kSize) * kSize * static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> source(bytes, 1), destination(bytes, 2);
    Copy band{source.data(), destination.data(),
              static_cast<std::size_t>(kSize) * static_cast<std::size_t>(state.range(0))};
    for (auto _ : state) {
        Rows(static_cast<int>(state.range(1)), band);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"case", "threads"});
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(sizeof kCases / sizeof kCases[0]); ++c)
        for (std::int64_t threads : {1, kThreads})
            b->Args({c, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

} // namespace

BENCHMARK(Memcpy)
    ->ArgNames({"bytes", "threads"})
    ->Args({4, 1})
    ->Args({4, kThreads})
    ->Args({8, 1})
    ->Args({8, kThreads})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Blend8)->Apply(Cases);
BENCHMARK(NormalThroughMaskAgainstMemcpy)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(kThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(Blend16)->Apply(Cases);
BENCHMARK(NormalThroughMaskIntoAlphaPlane)->Apply(PlanarCases);
BENCHMARK(SolidThroughMask)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(kThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(NormalThroughMaskIntoAlphaPlaneAgainstMemcpy)->Apply(PlanarCases);
