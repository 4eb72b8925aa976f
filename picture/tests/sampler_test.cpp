// The neighbourhood fetchers and the pixel sampler: border handling of every edge mode, and every
// sample layout against a double-precision reference.

#include "foundation/services/GSMathTables.h"
#include "picture/sampling/NearestPixelSource.h"
#include "picture/sampling/PixelSampler.h"
#include "picture/sampling/PixelSampler_p.h"
#include "picture/tests/picture_test_support.h"
#include "pixel/types/GSPictureTypes.h"
#include "platform/system/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using picture_test::SetSample;

// A picture whose value of pixel (x, y) channel c is 10 x + y + 100 c (a one-channel 8-bit grey
// picture by default): every cell of a block tells which pixel it came from.
PIC MakeIndexPicture(std::int32_t type, std::int32_t width, std::int32_t height)
{
    // Values are stored in eight bits, so the largest 10 x + y + 100 c must stay within 255: a 6 x
    // 4 RGB picture peaks at 50 + 3 + 200 = 253. A larger picture or a fourth channel would wrap
    // and make two pixels look alike.
    PIC pic;
    // A non-fatal check, because the fatal ASSERT macros return void and cannot be used in a
    // function that returns a picture.
    EXPECT_EQ(pic.Create(type, {width, height}, 0, 0), 0);
    const std::int32_t channels = ChannelCountOfType(type);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t c = 0; c < channels; ++c)
                SetSample<std::uint8_t>(pic, y, x * channels + c,
                                        static_cast<std::uint8_t>(10 * x + y + 100 * c));
    return pic;
}

// The pixel (x, y) a block cell holds, decoded from its index value.
std::pair<int, int> CellPixel(const PixelNeighbourhood8& f, int r, int k)
{
    // Steps by valuesPerPixel, so the first channel is the one decoded, which carries no 100 c
    // term.
    int v = f.rows[r][k * f.valuesPerPixel];
    // Splits the decimal digits: 43 is pixel (4, 3). This holds only while y is below 10; a row 12
    // would spill into the tens and read as another column, so pictures decoded this way are at
    // most ten rows high.
    return {v / 10, v % 10};
}

// Checks the bounds test that decides whether a 4 x 4 block can be served by pointers into the
// picture's own rows, without a copy.
TEST(PixelNeighbourhood, DirectOnlyWhileTheBlockLiesInside)
{
    PIC pic = MakeIndexPicture(kPicTypeGrey, 10, 8);
    PixelNeighbourhood8 f;
    // Bit 1 of the flags asks for the bicubic block, which is 4 x 4; the origins below are chosen
    // for that size.
    f.Init(&pic, nullptr, 1);
    // The last origin that fits: 6 + 4 = 10 columns and 4 + 4 = 8 rows end exactly on the
    // picture's edge. The failing origins below go one pixel past it: 7 + 4 = 11 columns, 5 + 4 =
    // 9 rows, or start at column -1.
    EXPECT_TRUE(f.FetchDirect(6, 4));
    // Comparing addresses rather than values proves that nothing was copied.
    EXPECT_EQ(f.rows[0], pic.GetRow(4) + 6);
    // With no mask given and the block wholly inside, a null mask row stands for full weight in
    // all cells, so no mask array has to be read.
    EXPECT_EQ(f.maskRows[0], nullptr);
    EXPECT_FALSE(f.FetchDirect(7, 0));
    EXPECT_FALSE(f.FetchDirect(-1, 0));
    EXPECT_FALSE(f.FetchDirect(0, 5));
    // A picture smaller than the block is never served directly.
    PIC tiny = MakeIndexPicture(kPicTypeGrey, 3, 3);
    // The same fetcher is set up again for another picture; the size checked must be the new one.
    f.Init(&tiny, nullptr, 1);
    EXPECT_FALSE(f.FetchDirect(0, 0));
}

// Checks that, with no edge bit set, cells beyond the border are told apart by a mask of 0 and not
// by their pixel value.
TEST(PixelNeighbourhood, TransparentEdgeGivesMaskZeroOutside)
{
    PIC pic = MakeIndexPicture(kPicTypeGrey, 6, 6);
    PixelNeighbourhood8 f;
    f.Init(&pic, nullptr, 1);
    // Columns -2 to 1 are asked for: the first two cells lie outside, the last two are columns 0
    // and 1. Rows 0 to 3 are all inside, so each row shows the same pattern.
    f.Fetch(-2, 0);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(f.maskRows[r][0], 0);
        EXPECT_EQ(f.maskRows[r][1], 0);
        EXPECT_EQ(f.maskRows[r][2], 255);
        EXPECT_EQ(f.maskRows[r][3], 255);
        // Pixels are compared just where the mask is 255. What a cell of mask 0 holds is left
        // unchecked, so a reader of the block must look at the mask first.
        EXPECT_EQ(CellPixel(f, r, 2), std::make_pair(0, r));
        EXPECT_EQ(CellPixel(f, r, 3), std::make_pair(1, r));
    }
    // Rows -9 to -6 miss the picture entirely, so the whole block must come out transparent
    // although its columns are valid.
    f.Fetch(1, -9);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.maskRows[r][k], 0);
    // A mask's own values come along for the cells inside.
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, {6, 6}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(77), 0);
    f.Init(&pic, &mask, 1);
    // Columns and rows 4 and 5 are inside and 6 and 7 outside, so the upper left quarter carries
    // the mask's 77 and the rest 0.
    f.Fetch(4, 4);
    EXPECT_EQ(f.maskRows[0][0], 77);
    EXPECT_EQ(f.maskRows[1][1], 77);
    EXPECT_EQ(f.maskRows[2][0], 0);
    EXPECT_EQ(f.maskRows[0][2], 0);
}

// Checks the three modes that replace an outside cell by a pixel of the picture, decoding each
// cell to see which pixel was taken.
TEST(PixelNeighbourhood, ClampMirrorAndWrapReadTheRightPixels)
{
    // Ten rows use the whole range of the y digit, and five columns are few enough for a block to
    // reach past either side.
    PIC pic = MakeIndexPicture(kPicTypeGrey, 5, 10);
    PixelNeighbourhood8 f;
    f.Init(&pic, nullptr, 1 | kSampleEdgeClamp);
    f.Fetch(-10, -10);
    // A clamped block has no transparent cell, so it comes without mask rows even when it lies
    // wholly outside.
    EXPECT_EQ(f.maskRows[0], nullptr);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(CellPixel(f, r, k), std::make_pair(0, 0));
    // Columns 3, 4, 5, 6 clamp to 3, 4, 4, 4 and rows 8, 9, 10, 11 to 8, 9, 9, 9.
    f.Fetch(3, 8);
    EXPECT_EQ(CellPixel(f, 0, 0), std::make_pair(3, 8));
    EXPECT_EQ(CellPixel(f, 3, 3), std::make_pair(4, 9));
    EXPECT_EQ(CellPixel(f, 1, 2), std::make_pair(4, 9));

    // Mirror, width 5: columns -2, -1, 0, 1 read 2, 1, 0, 1; columns 4, 5, 6 read 4, 3, 2.
    f.Init(&pic, nullptr, 1 | kSampleEdgeMirror);
    f.Fetch(-2, 0);
    const int left[4] = {2, 1, 0, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(CellPixel(f, 0, k).first, left[k]);
    // A mirrored block that crosses the border comes with mask rows of 255 rather than null ones.
    // The reference below follows this by not counting such a block as opaque.
    EXPECT_EQ(f.maskRows[0][0], 255);
    f.Fetch(3, 0);
    const int right[4] = {3, 4, 3, 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(CellPixel(f, 0, k).first, right[k]);
    // With one column the reflection 2 x 1 - 2 - v is negative for v = 1 or 2, so the index needs
    // a last clamp to 0.
    PIC narrow = MakeIndexPicture(kPicTypeGrey, 1, 10);
    f.Init(&narrow, nullptr, 1 | kSampleEdgeMirror);
    f.Fetch(-2, 3);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(CellPixel(f, 0, k).first, 0);

    // Wrap: origin (-1, -1) on 10 x 10 reads 9, 0, 1, 2 both ways.
    PIC square = MakeIndexPicture(kPicTypeGrey, 10, 10);
    f.Init(&square, nullptr, 1 | kSampleEdgeWrap);
    f.Fetch(-1, -1);
    const int wrapped[4] = {9, 0, 1, 2};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(CellPixel(f, r, k), std::make_pair(wrapped[k], wrapped[r]));
    EXPECT_EQ(f.maskRows[0], nullptr);
    // Origins more than one period away must fold too: -21 becomes 9 and 37 becomes 7. Adding the
    // size once would leave -11.
    f.Fetch(-21, 37);
    EXPECT_EQ(CellPixel(f, 0, 0), std::make_pair(9, 7));
}

TEST(PixelNeighbourhood, WrapMaskFoldsEveryOriginIntoTheTile)
{
    PIC pic = MakeIndexPicture(kPicTypeGrey, 16, 16);
    PixelSampler s;
    // The flags 129 join the wrap bit 128 and the bicubic bit 1. Setup points the sampler's own
    // fetcher at the picture, so it has to run before the wrap mask is set.
    ASSERT_NE(s.Setup(pic, nullptr, 129, GSColor()), nullptr);
    // The first number is an AND mask and the second an offset, so a coordinate v folds to (v & 7)
    // + 4, a tile of 8 pixels starting at 4.
    s.SetWrapMask(7, 4);
    PixelNeighbourhood8& f = s.fetch8;
    // Worked through: -1 & 7 is 7, plus 4 gives 11; 13 & 7 is 5, plus 4 gives 9. The AND folds
    // negative coordinates correctly, which a plain remainder would not.
    std::int32_t x = -1, y = 13;
    f.FoldWrapped(x, y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 9);
    // The opposite signs of x and y run both coordinates through negative and positive values, ten
    // periods across in total.
    for (std::int32_t origin = -40; origin < 40; ++origin) {
        std::int32_t fx = origin, fy = -origin;
        f.FoldWrapped(fx, fy);
        EXPECT_GE(fx, 4);
        EXPECT_LE(fx, 11);
        EXPECT_GE(fy, 4);
        EXPECT_LE(fy, 11);
        // Fetch gets the unfolded origin, so it has to fold by itself. The folded block ends at 11
        // + 4 = 15 at most, within the 16 pixels, which is why a direct pointer is possible for
        // each origin.
        f.Fetch(origin, -origin);
        EXPECT_EQ(f.rows[0], pic.GetRow(fy) + fx); // read directly from the picture
    }
}

// ==== the sampler against a double-precision reference =========================================

struct Layout
{
    const char* name;
    std::int32_t type;
    int channels;
    int bytes; // 1, 2 or 4 (float)
    // True where an opaque bicubic sample is weighted with the integer table of 256ths. It steers
    // both the reference's weights and the tolerance, so a wrong value here shows up as small
    // differences, not as a crash.
    bool intWeights;
};

// Both the comparison with the double reference and the baseline comparison at the end run over
// this table, so a row added here is covered by both. The depth in bytes also picks the type of
// the mask.
const Layout kLayouts[] = {
    {"grey8", kPicTypeGrey, 1, 1, true}, {"rgb8", kPicTypeRGB, 3, 1, true},
    {"lab8", kPicTypeLab, 3, 1, true},   {"cmyk8", kPicTypeCMYK, 4, 1, false},
    {"screen32", -32, 4, 1, true},       {"screen24", -24, 3, 1, true},
    {"grey16", 0x2000, 1, 2, false},     {"rgb16", 0x2001, 3, 2, true},
    {"cmyk16", 0x2002, 4, 2, false},     {"screen64", -64, 4, 2, true},
    {"greyF", 0x1000, 1, 4, false},      {"rgbF", 0x1001, 3, 4, false},
    {"pairF", 0x1011, 2, 4, false},      {"cmykF", 0x1002, 4, 4, false},
};

// The index counts values, not pixels or bytes, so callers multiply by the channel count
// themselves. Copying through memcpy keeps the read valid for byte buffers of any alignment.
double ReadValue(const std::uint8_t* row, int bytes, std::int64_t index)
{
    if (bytes == 1)
        return row[index];
    if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, row + index * 2, 2);
        return v;
    }
    float v;
    std::memcpy(&v, row + index * 4, 4);
    return v;
}

// The inverse of ReadValue. The integer casts drop the fraction and are undefined for values
// beyond the type, so the caller must pass numbers already in range.
void WriteValue(std::uint8_t* row, int bytes, std::int64_t index, double v)
{
    if (bytes == 1) {
        row[index] = static_cast<std::uint8_t>(v);
    } else if (bytes == 2) {
        auto w = static_cast<std::uint16_t>(v);
        std::memcpy(row + index * 2, &w, 2);
    } else {
        auto f = static_cast<float>(v);
        std::memcpy(row + index * 4, &f, 4);
    }
}

// The value that means full intensity or full coverage in each depth; mask samples are divided by
// it to become fractions.
double FullOf(int bytes)
{
    return bytes == 1 ? 255.0 : bytes == 2 ? 65535.0 : 1.0;
}

// Random samples over the whole range of the depth, so that a wrong tap or weight shows.
void FillRandom(PIC& pic, int bytes, std::mt19937& rng)
{
    // Type -64 is given four stored values per pixel explicitly, and Interpolate repeats the same
    // choice. The two must agree, or the reference would step through the rows differently from
    // the way they were filled.
    const std::int32_t valuesPerPixel = pic.GetType() == -64 ? 4 : ChannelCountOfType(pic.GetType());
    const std::int64_t count = static_cast<std::int64_t>(pic.GetWidth()) * valuesPerPixel;
    // Draws lie in [0, 1), so the integer formula reaches both ends: for bytes, 0.999 x 256 =
    // 255.7 gives 255, and 256 is not reached. Floats stay between 0 and 1.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y)
        for (std::int64_t i = 0; i < count; ++i)
            WriteValue(pic.GetWritableRow(y), bytes, i,
                       bytes == 4 ? unit(rng) : std::floor(unit(rng) * (FullOf(bytes) + 1)));
}

// The raw sums of one interpolation. The test turns them into the expected pixel, because whether
// to divide by N, composite or copy depends on the case.
struct Reference
{
    // Set when no tap can be transparent, so the sums are the final pixel and must not be divided
    // by N.
    bool opaque = false;
    // The sum of weight times mask fraction, in other words the coverage. Bicubic weights can be
    // negative, so N may fall below 0 or rise above 1.
    double N = 0.0;
    // Channel sums already multiplied by the mask fraction: a full red of 255 under half a mask is
    // held here as about 128.
    double value[4] = {};
};

// Weights of the taps at -1, 0, 1 and 2 for a position t past tap 0. At t = 0.5 they are -0.0625,
// 0.5625, 0.5625 and -0.0625. They sum to 1 for each t, and the negative outer ones cause the
// overshoot tested further down.
double CatmullRom(int k, double t)
{
    switch (k) {
    case 0:
        return -0.5 * t * t * t + t * t - 0.5 * t;
    case 1:
        return 1.5 * t * t * t - 2.5 * t * t + 1.0;
    case 2:
        return -1.5 * t * t * t + 2.0 * t * t + 0.5 * t;
    default:
        return 0.5 * t * t * t - 0.5 * t * t;
    }
}

// Reflects about the centre of the border pixel, which is therefore not repeated: with size 5,
// column -1 reads 1 and column 5 reads 3.
int MirrorIndex(int v, int size)
{
    v = v < 0 ? -v : v;
    // One reflection at the far side, applied after the sign was dropped, so a far negative index
    // is treated like its positive twin.
    if (v > size - 1)
        v = 2 * size - 2 - v;
    // An index too far out for one reflection ends on pixel 0: 47 on a width of 7 gives 12 - 47 =
    // -35, hence 0. The far positions of the layout test depend on this.
    return v < 0 ? 0 : v;
}

// The interpolation in double precision, written from the definition: the taps around the
// position, each found by the edge mode, weighted by exact linear or Catmull-Rom weights (the
// cubic fraction taken at the centre of its 256th part, as the sampler's tables are).
Reference Interpolate(const PIC& pic, const PIC* mask, int bytes, int channels, bool cubic, bool intWeights,
                      int edge, double x, double y)
{
    const int W = pic.GetWidth(), H = pic.GetHeight();
    const int valuesPerPixel = pic.GetType() == -64 ? 4 : channels;
    // Pixel centres lie at half coordinates. For x = 4.3 this gives 3.8, so the left tap is column
    // 3 and the fraction 0.8.
    const double gx = x - 0.5, gy = y - 0.5;
    const double flx = std::floor(gx), fly = std::floor(gy);
    const double fx = gx - flx, fy = gy - fly;
    const int n = cubic ? 4 : 2;
    // The block's first tap: for x = 4.3, linear reads columns 3 and 4, and cubic starts one
    // earlier and reads 2 to 5.
    const int ox = static_cast<int>(flx) - (cubic ? 1 : 0), oy = static_cast<int>(fly) - (cubic ? 1 : 0);
    double wx[4], wy[4];
    if (cubic) {
        // A fraction of 0.8 gives 204.79, cut to 204, hence 204.5 / 256 = 0.7988. The factor
        // 255.99 keeps the index at 255 even when the float conversion rounds the fraction up to
        // 1.
        double tx = (std::trunc(static_cast<float>(fx) * 255.99f) + 0.5) / 256.0;
        double ty = (std::trunc(static_cast<float>(fy) * 255.99f) + 0.5) / 256.0;
        for (int k = 0; k < 4; ++k) {
            wx[k] = CatmullRom(k, tx);
            wy[k] = CatmullRom(k, ty);
        }
        // Opaque samples of the integer layouts use the weights in 256ths, summing to 256.
        const bool opaque =
            !mask &&
            (edge == kSampleEdgeClamp || edge == kSampleEdgeWrap ||
             (flx - 1 >= 0 && fly - 1 >= 0 && flx + 3 <= pic.GetWidth() && fly + 3 <= pic.GetHeight()));
        // The flag computed just above matches ref.opaque for four taps. It is needed earlier
        // because the choice of weights hangs on it: mirrored samples at the border and masked
        // ones keep the exact polynomial.
        if (intWeights && opaque) {
            const int kx = static_cast<int>(static_cast<float>(fx) * 255.99f);
            const int ky = static_cast<int>(static_cast<float>(fy) * 255.99f);
            for (int k = 0; k < 4; ++k) {
                wx[k] = CubicWeightTableInt[kx][k] / 256.0;
                wy[k] = CubicWeightTableInt[ky][k] / 256.0;
            }
        }
    } else {
        // Linear weights use the exact fraction, with no table and no rounding to 256ths.
        wx[0] = 1 - fx;
        wx[1] = fx;
        wy[0] = 1 - fy;
        wy[1] = fy;
    }
    const bool inside = ox >= 0 && oy >= 0 && ox + n <= W && oy + n <= H;
    Reference ref;
    // Mirror is missing from this list on purpose: across the border its block carries a mask, so
    // its samples take the path that divides by N, although N is then about 1.
    ref.opaque = !mask && (inside || edge == kSampleEdgeClamp || edge == kSampleEdgeWrap);
    double q[4] = {};
    // N gathers the weights scaled by coverage, S the bare weights.
    double N = 0.0, S = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < n; ++k) {
            int px = ox + k, py = oy + r;
            double a = 1.0;
            if (edge == kSampleEdgeClamp) {
                px = std::clamp(px, 0, W - 1);
                py = std::clamp(py, 0, H - 1);
            } else if (edge == kSampleEdgeMirror) {
                px = MirrorIndex(px, W);
                py = MirrorIndex(py, H);
            } else if (edge == kSampleEdgeWrap) {
                // The C++ remainder keeps the sign of the dividend, so -1 % 7 is -1; adding the
                // width and reducing again gives 6.
                px = ((px % W) + W) % W;
                py = ((py % H) + H) % H;
            } else if (px < 0 || py < 0 || px >= W || py >= H) {
                // Marks the tap as lying outside. Its coordinates are still out of range, so
                // neither the mask nor the picture may be read at them; both reads below are
                // skipped on 0.
                a = 0.0;
            }
            // The picture and the mask share size and depth, so the same coordinates and the same
            // full value serve both.
            if (a != 0.0 && mask)
                a = ReadValue(mask->GetRow(py), bytes, px) / FullOf(bytes);
            const double w = wx[k] * wy[r];
            N += w * a;
            S += w;
            // Must follow the sums for N and S, which a transparent tap still enters, and precede
            // the pixel read, which would be out of bounds for an outside tap.
            if (a == 0.0)
                continue;
            for (int c = 0; c < channels; ++c)
                q[c] += w * a *
                        ReadValue(pic.GetRow(py), bytes, static_cast<std::int64_t>(px) * valuesPerPixel + c);
        }
    }
    ref.N = ref.opaque ? S : N;
    for (int c = 0; c < channels; ++c)
        ref.value[c] = q[c];
    return ref;
}

// One combination of options, kept apart from the flags so that a failure message can spell it
// out.
struct SampleCase
{
    bool cubic;
    int edge;
    bool withMask;
    bool withCoverage;
    // False sets flag 16, after which a bicubic sample without coverage is divided by its coverage
    // instead of being laid over the outside colour.
    bool composite;
};

std::string CaseName(const Layout& l, const SampleCase& c)
{
    return std::string(l.name) + (c.cubic ? " cubic" : " linear") + " edge " + std::to_string(c.edge) +
           (c.withMask ? " mask" : "") + (c.withCoverage ? " coverage" : "") +
           (c.composite ? "" : " no-composite");
}

// Reads one channel of a result, and with channel 0 also a coverage, which has the depth of the
// picture.
double Got(const void* pixel, int bytes, int c)
{
    return ReadValue(static_cast<const std::uint8_t*>(pixel), bytes, c);
}

// For each combination of layout and options the expected pixel is derived from the raw sums of
// Interpolate in the same branches a caller would see: transparent, opaque, composited or divided
// by coverage.
TEST(PixelSampler, EveryLayoutMatchesTheDoubleReferenceInEveryEdgeMode)
{
    // The fixed seed repeats the same pictures and positions on each run with a given standard
    // library.
    std::mt19937 rng(1234);
    const GSColor outside(1, 51, 153, 102, 200, 0);
    for (const Layout& layout : kLayouts) {
        // On 7 x 5 pixels a bicubic block fits inside at just four columns and two rows of
        // origins, so most positions exercise the edge handling while some remain opaque.
        PIC pic;
        ASSERT_EQ(pic.Create(layout.type, {7, 5}, 0, 0), 0) << layout.name;
        FillRandom(pic, layout.bytes, rng);
        PIC mask;
        // The mask needs the depth of the picture: it is read with the same byte count here, and
        // its values are divided by the same full value.
        const std::int32_t maskType = layout.bytes == 1 ? 0 : layout.bytes == 2 ? 0x2000 : 0x1000;
        ASSERT_EQ(mask.Create(maskType, {7, 5}, 0, 0), 0);
        FillRandom(mask, layout.bytes, rng);
        const double full = FullOf(layout.bytes);
        // Integer weights truncate each row sum and the result (in units of the depth).
        const double tolerance = layout.bytes == 4 ? 2e-4 : layout.intWeights ? 2.5 : 1.01;
        for (bool cubic : {false, true})
            for (int edge : {0, 32, 64, 128})
                for (bool withMask : {false, true})
                    for (bool withCoverage : {false, true})
                        for (bool composite : {true, false}) {
                            const SampleCase sc{cubic, edge, withMask, withCoverage, composite};
                            PixelSampler s;
                            // The edge bits 32, 64 and 128 are passed one at a time, because Setup
                            // refuses two of them together.
                            const std::int32_t flags = (cubic ? 1 : 0) | edge | (composite ? 0 : 16);
                            SampleFunc fn = s.Setup(pic, withMask ? &mask : nullptr, flags, outside);
                            ASSERT_NE(fn, nullptr) << CaseName(layout, sc);
                            std::uniform_real_distribution<float> px(-3.0f, 10.0f), py(-3.0f, 8.0f);
                            for (int i = 0; i < 120; ++i) {
                                // Two numbers are drawn even when the position is replaced below,
                                // so the fixed points do not shift the random sequence.
                                GSTPoint<float> p{px(rng), py(rng)};
                                // The first eight points are exact pixel centres, where the
                                // fraction is 0. The next four lie far outside at x = 47.75 or
                                // -40.25, first beside the picture at y = 2.3 and then also above
                                // it at y = -31.6.
                                if (i < 8)
                                    p = {static_cast<float>(i % 7) + 0.5f, static_cast<float>(i % 5) + 0.5f};
                                else if (i < 12)
                                    p = {i % 2 ? -40.25f : 47.75f, i < 10 ? 2.3f : -31.6f};
                                const Reference ref =
                                    Interpolate(pic, withMask ? &mask : nullptr, layout.bytes,
                                                layout.channels, cubic, layout.intWeights, edge, p.x, p.y);
                                // Near the transparent threshold the decision is a matter of float
                                // rounding, and a tiny N magnifies it in Q / N: not compared.
                                if (!ref.opaque && std::fabs(ref.N) < 0.02 && std::fabs(ref.N) > 1e-9)
                                    continue;
                                alignas(8) std::uint8_t pixel[32];
                                alignas(8) std::uint8_t coverage[8];
                                // A known pattern, so that a pixel the sampler leaves alone can be
                                // told from one it wrote.
                                std::memset(pixel, 0xA5, sizeof pixel);
                                fn(&s, &p, pixel, withCoverage ? coverage : nullptr);
                                const std::string where = CaseName(layout, sc) + " at " +
                                                          std::to_string(p.x) + ", " + std::to_string(p.y);
                                // A bound slightly above 0 rather than an exact test, since the
                                // sums are rounded. Positions between this bound and 0.02 were
                                // skipped above.
                                const bool transparent = !ref.opaque && std::fabs(ref.N) <= 1e-9;
                                if (withCoverage) {
                                    const double cov = Got(coverage, layout.bytes, 0);
                                    // Float coverage is expected unclamped, with bicubic values
                                    // possibly below 0 or above 1, while integer coverage is
                                    // limited to the range of its type.
                                    const double expected = transparent ? 0.0
                                                            : layout.bytes == 4
                                                                ? ref.N
                                                                : std::clamp(ref.N, 0.0, 1.0) * full;
                                    EXPECT_NEAR(cov, expected, layout.bytes == 4 ? 1e-4 : 1.0) << where;
                                }
                                for (int c = 0; c < layout.channels; ++c) {
                                    double expected;
                                    // Taken from the colour the sampler itself prepared, so this
                                    // test does not judge that conversion. At 16 bits a fully
                                    // transparent sample repeats the byte in both halves, 51 x 257
                                    // = 13107, while compositing uses the prepared words.
                                    const double outsideValue =
                                        layout.bytes == 1 ? s.outsideBytes[c]
                                        : layout.bytes == 2
                                            ? (transparent ? s.outsideBytes[c] * 257.0 : s.outsideWords[c])
                                            : s.outsideFloats[c];
                                    if (transparent) {
                                        // With a coverage to report, an integer sample that is
                                        // fully transparent must leave the pixel as it was: the
                                        // fill pattern, read as 165 at 8 bits or 42405 at 16.
                                        // Float pixels take the outside colour instead.
                                        if (withCoverage && layout.bytes != 4)
                                            expected = Got(std::vector<std::uint8_t>(32, 0xA5).data(),
                                                           layout.bytes, c);
                                        else
                                            expected = outsideValue;
                                    } else if (ref.opaque) {
                                        // Used as it is: the weights of an opaque sample already
                                        // sum to 1.
                                        expected = ref.value[c];
                                    } else if (cubic && !withCoverage && composite) {
                                        // The sums are premultiplied, so just the missing share of
                                        // the outside colour is added. With a sum of 150, N = 0.75
                                        // and an outside value of 51 the result is 150 + 0.25 x 51
                                        // = 162.75.
                                        expected = ref.value[c] + (1.0 - ref.N) * outsideValue;
                                    } else {
                                        // Dividing takes the coverage back out: 150 / 0.75 = 200.
                                        // Linear samples come here even when compositing is not
                                        // switched off.
                                        expected = ref.value[c] / ref.N;
                                    }
                                    // Bicubic overshoot is cut off in the integer layouts but kept
                                    // in floats, so floats are compared without a clamp.
                                    if (layout.bytes != 4)
                                        expected = std::clamp(expected, 0.0, full);
                                    EXPECT_NEAR(Got(pixel, layout.bytes, c), expected, tolerance)
                                        << where << " channel " << c;
                                }
                            }
                        }
    }
}

// Runs the per-pixel functions of both tables on one prepared sampler and compares bytes without
// any tolerance.
TEST(PixelSampler, TheVectorVariantWritesWhatTheReferenceWrites)
{
    // The AVX2 functions must not be called on a processor without them, where they would stop on
    // an illegal instruction.
    if (!platform::GetCpuFeatures().HasAVX2Kernels())
        GTEST_SKIP() << "no AVX2 on this processor";
    const SamplerKernelTable& reference = gs::kernels::baseline::SamplerTable();
    const SamplerKernelTable& vector = gs::kernels::avx2::SamplerTable();
    struct Case
    {
        std::int32_t type;
        SampleLayoutId layout;
        int bytes;
    };
    const Case cases[] = {{0, kLayoutGrey8, 1},       {1, kLayoutRGB8, 1},        {2, kLayoutCMYK8, 1},
                          {-32, kLayoutQuad8, 1},     {-64, kLayoutQuad16, 2},    {0x1000, kLayoutFloat1, 4},
                          {0x1011, kLayoutFloat2, 4}, {0x1001, kLayoutFloat3, 4}, {0x1002, kLayoutFloat4, 4},
                          {0x2000, kLayoutGrey16, 2}, {0x2001, kLayoutRGB16, 2},  {0x2002, kLayoutCMYK16, 2}};
    std::mt19937 rng(77);
    for (const Case& c : cases) {
        PIC pic, mask;
        ASSERT_EQ(pic.Create(c.type, {9, 7}, 0, 0), 0);
        FillRandom(pic, c.bytes, rng);
        ASSERT_EQ(mask.Create(c.bytes == 1 ? 0 : c.bytes == 2 ? 0x2000 : 0x1000, {9, 7}, 0, 0), 0);
        FillRandom(mask, c.bytes, rng);
        for (bool withMask : {false, true})
            for (std::int32_t flags : {0, 1, 32, 33, 64, 65, 128, 129, 17}) {
                PixelSampler s;
                // Setup is called for the state it prepares in the sampler; the function it
                // returns is just checked for null. The layout id in the case table has to belong
                // to the type, since the functions taken from it read that state.
                ASSERT_NE(s.Setup(pic, withMask ? &mask : nullptr, flags, GSColor(1, 10, 200, 30, 255, 0)),
                          nullptr);
                const bool cubic = flags & 1;
                SampleFunc a = cubic ? reference.layouts[c.layout].cubic : reference.layouts[c.layout].linear;
                SampleFunc b = cubic ? vector.layouts[c.layout].cubic : vector.layouts[c.layout].linear;
                std::uniform_real_distribution<float> pos(-3.0f, 12.0f);
                for (int i = 0; i < 300; ++i) {
                    const GSTPoint<float> p{pos(rng), pos(rng) * 0.8f};
                    alignas(8) std::uint8_t one[32], two[32], covOne[8], covTwo[8];
                    std::memset(one, 0x5A, sizeof one);
                    std::memset(two, 0x5A, sizeof two);
                    // Odd points ask for a coverage and even ones do not, because a transparent
                    // sample treats the pixel differently in the two cases.
                    void* cov1 = i % 2 ? covOne : nullptr;
                    void* cov2 = i % 2 ? covTwo : nullptr;
                    a(&s, &p, one, cov1);
                    b(&s, &p, two, cov2);
                    // The whole 32-byte buffer is compared, so a vector store that runs past the
                    // pixel shows up as well.
                    ASSERT_EQ(std::memcmp(one, two, sizeof one), 0)
                        << c.type << " flags " << flags << " at " << p.x;
                    if (cov1) {
                        // Only the bytes of one coverage value are compared; the rest of these
                        // buffers is not initialised.
                        ASSERT_EQ(std::memcmp(covOne, covTwo, static_cast<std::size_t>(c.bytes)), 0);
                    }
                }
            }
    }
}

// A run sampled at once writes, pixel for pixel, what the per-pixel reference writes at the run's
// positions: every layout and variant, with and without a mask (one with a transparent hole) and
// coverage, every edge mode, with and without the edge scale, along runs that turn across the
// border, enlarge along a row, start outside or are not a number.
// The sample functions of every instruction set this processor runs.
std::vector<const SamplerKernelTable*> KernelVariants()
{
    // The baseline comes first and is part of the list, so its span functions are tested too, even
    // on a processor without AVX2.
    std::vector<const SamplerKernelTable*> variants{&gs::kernels::baseline::SamplerTable()};
    if (platform::GetCpuFeatures().HasAVX2Kernels())
        variants.push_back(&gs::kernels::avx2::SamplerTable());
    return variants;
}

// Span functions of each variant are held against the baseline's per-pixel function, so a
// difference may come from the span logic as well as from the vector code.
TEST(PixelSampler, ARunWritesWhatThePixelsWrite)
{
    const std::vector<const SamplerKernelTable*> variants = KernelVariants();
    const SamplerKernelTable& reference = gs::kernels::baseline::SamplerTable();
    struct Case
    {
        std::int32_t type;
        SampleLayoutId layout;
        int bytes;
        int values;
    };
    const Case cases[] = {{0, kLayoutGrey8, 1, 1},       {1, kLayoutRGB8, 1, 3},
                          {2, kLayoutCMYK8, 1, 4},       {-32, kLayoutQuad8, 1, 4},
                          {-64, kLayoutQuad16, 2, 4},    {0x1000, kLayoutFloat1, 4, 1},
                          {0x1001, kLayoutFloat3, 4, 3}, {0x2001, kLayoutRGB16, 2, 3}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SampleRun runs[] = {
        {-2.3, 5.1, 0.93, 0.37},                           // turned, entering and leaving through the border
        {0.2, 3.4, 1.0 / 1.7, 0.0},                        // enlarged along a row, from the border on
        {3.7, 28.9, 0.5, -0.71},                           // steep, crossing the top and bottom rows
        {-40.0, -9.0, 0.0, 0.0},                           // far outside
        {nan, 4.0, 1.0, 0.0},       {5.0, 5.0, 1e12, 0.0}, // beyond the int32 grid after the first pixel
    };
    // 45 is not a multiple of 4 or 8, so a loop that works in groups has a remainder to finish. It
    // is also long enough for the steep run to end above the picture, at 28.9 - 44 x 0.71 = -2.34.
    constexpr std::int32_t kCount = 45;
    std::mt19937 rng(15);
    for (const Case& c : cases) {
        PIC pic, mask;
        ASSERT_EQ(pic.Create(c.type, {40, 30}, 0, 0), 0);
        FillRandom(pic, c.bytes, rng);
        ASSERT_EQ(mask.Create(c.bytes == 1 ? 0 : c.bytes == 2 ? 0x2000 : 0x1000, {40, 30}, 0, 0), 0);
        FillRandom(mask, c.bytes, rng);
        // The hole lies in the path of the first run: its pixel 14 is at (10.72, 10.28), whose
        // linear taps, columns 10 and 11 and rows 9 and 10, all have mask 0.
        for (std::int32_t y = 8; y < 14; ++y)
            for (std::int32_t x = 10; x < 20; ++x)
                WriteValue(mask.GetWritableRow(y), c.bytes, x, 0.0);
        const std::size_t pixelBytes = static_cast<std::size_t>(c.bytes * c.values);
        for (const SamplerKernelTable* variant : variants)
            for (bool withMask : {false, true})
                for (std::int32_t flags : {0, 1, 32, 48, 64, 128, 17})
                    for (bool edgeScale : {false, true})
                        for (const SampleRun& run : runs) {
                            PixelSampler s;
                            ASSERT_NE(s.Setup(pic, withMask ? &mask : nullptr, flags,
                                              GSColor(1, 10, 200, 30, 255, 0)),
                                      nullptr);
                            // An enlargement by 3 is meant to switch the edge remap on, so the
                            // spans have to apply it to each position just as the single samples
                            // do.
                            if (edgeScale)
                                s.SetEdgeScale(GSDrawingMatrix(3, 0, 0, 3, 0, 0));
                            const bool cubic = flags & 1;
                            const SamplePair& ours = variant->layouts[c.layout];
                            const SamplePair& theirs = reference.layouts[c.layout];
                            SpanSampleFunc span = cubic ? ours.cubicSpan : ours.linearSpan;
                            SampleFunc one = cubic ? theirs.cubic : theirs.linear;
                            for (bool withCoverage : {false, true}) {
                                // Both buffers start with the same pattern, so a pixel that one
                                // side writes and the other leaves alone is found.
                                std::vector<std::uint8_t> got(kCount * pixelBytes, 0x5A), want(got);
                                std::vector<std::uint8_t> gotCov(kCount * 4, 0x5A), wantCov(gotCov);
                                span(&s, &run, kCount, got.data(), withCoverage ? gotCov.data() : nullptr);
                                for (std::int32_t i = 0; i < kCount; ++i) {
                                    // Each position is computed in double from the start of the
                                    // run and then narrowed. A span that added dx again and again
                                    // in float would drift away from these values and fail the
                                    // byte comparison.
                                    const GSTPoint<float> p{static_cast<float>(run.x + i * run.dx),
                                                            static_cast<float>(run.y + i * run.dy)};
                                    one(&s, &p, want.data() + i * pixelBytes,
                                        withCoverage ? wantCov.data() + i * c.bytes : nullptr);
                                }
                                for (std::int32_t i = 0; i < kCount; ++i) {
                                    ASSERT_EQ(std::memcmp(got.data() + i * pixelBytes,
                                                          want.data() + i * pixelBytes, pixelBytes),
                                              0)
                                        << "type " << c.type << " mask " << withMask << " flags " << flags
                                        << " edge scale " << edgeScale << " run at " << run.x << "," << run.y
                                        << " pixel " << i;
                                }
                                // Four bytes per pixel are allocated for each depth, so for 8-bit
                                // and 16-bit layouts the unused tail must still hold the pattern;
                                // a coverage written too far is caught here.
                                ASSERT_EQ(gotCov, wantCov) << "type " << c.type << " flags " << flags;
                            }
                        }
    }
}

// Runs along rows, one after another on one sampler, as an enlargement samples its rows: the rows
// share source rows (kept interpolated between runs), reach past the picture's ends, change their
// start or length between runs, and go on after a set-up for another picture of the same size;
// every pixel is the per-pixel function's.
TEST(PixelSampler, RowAfterRowRunsWriteWhatThePixelsWrite)
{
    const std::vector<const SamplerKernelTable*> variants = KernelVariants();
    const SamplerKernelTable& reference = gs::kernels::baseline::SamplerTable();
    struct Rows
    {
        const char* name;
        double x;
        double dx;
        std::int32_t count;
        double y;
        double dy; // between runs
    };
    // Eleven runs are made per scene. The last scene ends at y = 25.3 + 10 x 0.45 = 29.8, whose
    // lower tap is row 30, just past the picture; the second covers x from -5.6 to 49.9 and so
    // passes both side borders.
    const Rows scenes[] = {
        {"enlarged inside", 3.3, 1.0 / 1.7, 61, 2.2, 1.0 / 1.7},
        {"from left of the picture to right of it", -5.6, 0.75, 75, -1.4, 0.4},
        {"one to one, off the grid", 0.75, 1.0, 48, 10.25, 1.0},
        {"slight enlargement past the bottom", 1.1, 0.9, 40, 25.3, 0.45},
    };
    std::mt19937 rng(23);
    for (const auto& [type, layout, channels] :
         {std::tuple{kPicTypeRGB, kLayoutRGB8, 3}, std::tuple{kPicTypeCMYK, kLayoutCMYK8, 4},
          std::tuple{kPicTypeScreen32, kLayoutQuad8, 4}}) {
        PIC first, second;
        ASSERT_EQ(first.Create(type, {50, 30}, 0, 0), 0);
        ASSERT_EQ(second.Create(type, {50, 30}, 0, 0), 0);
        FillRandom(first, 1, rng);
        FillRandom(second, 1, rng);
        for (const SamplerKernelTable* variant : variants)
            for (std::int32_t flags : {0, 32})
                for (const Rows& scene : scenes) {
                    // One sampler serves both pictures of a scene, which is what lets rows kept
                    // from earlier runs, or from the earlier picture, reach a later result if they
                    // are not dropped in time.
                    PixelSampler s;
                    SpanSampleFunc span = variant->layouts[layout].linearSpan;
                    SampleFunc one = reference.layouts[layout].linear;
                    for (const PIC* pic : {&first, &second}) {
                        ASSERT_NE(s.Setup(*pic, nullptr, flags, GSColor()), nullptr);
                        // The second picture's rows go back up, starting where the first's ended.
                        for (std::int32_t step = 0; step < 11; ++step) {
                            // The second picture starts at row 10, the position where the first
                            // one stopped and of the same size. Rows wrongly kept across the
                            // set-up would match in position and show the first picture's pixels.
                            const std::int32_t row = pic == &second ? 10 - step : step;
                            // Every fourth run starts half a pixel later and is shorter.
                            const bool moved = row % 4 == 3;
                            const SampleRun run{scene.x + (moved ? 0.5 : 0.0), scene.y + row * scene.dy,
                                                scene.dx, 0.0};
                            // A shorter, shifted run between full ones means that a kept row may
                            // not cover the columns the next run needs.
                            const std::int32_t count = scene.count - (moved ? 9 : 0);
                            const std::size_t bytes = static_cast<std::size_t>(count * channels);
                            std::vector<std::uint8_t> got(bytes, 0x5A), want(got);
                            std::vector<std::uint8_t> gotCov(static_cast<std::size_t>(count), 0x5A),
                                wantCov(gotCov);
                            span(&s, &run, count, got.data(), gotCov.data());
                            for (std::int32_t i = 0; i < count; ++i) {
                                const GSTPoint<float> p{static_cast<float>(run.x + i * run.dx),
                                                        static_cast<float>(run.y)};
                                one(&s, &p, want.data() + i * channels, wantCov.data() + i);
                            }
                            ASSERT_EQ(got, want)
                                << scene.name << " type " << type << " flags " << flags << " row " << row
                                << (pic == &second ? " second picture" : "");
                            ASSERT_EQ(gotCov, wantCov) << scene.name << " flags " << flags << " row " << row;
                        }
                    }
                }
    }
}

// The public set-up answers the span function of the layout it chose, and nothing where the
// per-pixel set-up answers nothing.
TEST(PixelSampler, SetupSpanFollowsSetup)
{
    PIC rgb;
    ASSERT_EQ(rgb.Create(kPicTypeRGB, {12, 9}, 0, 0), 0);
    PixelSampler s;
    // The table currently selected, which is the one SetupSpan is expected to draw from.
    const SamplePair& pair = GetSamplerKernels().layouts[kLayoutRGB8];
    EXPECT_EQ(s.SetupSpan(rgb, nullptr, 0, GSColor()), pair.linearSpan);
    // The edge mode does not change the function: clamping is held in the sampler's state, and
    // just the bicubic bit moves the answer from linearSpan to cubicSpan.
    EXPECT_EQ(s.SetupSpan(rgb, nullptr, kSampleBicubic | kSampleEdgeClamp, GSColor()), pair.cubicSpan);
    EXPECT_EQ(s.SetupSpan(rgb, nullptr, kSampleEdgeClamp | kSampleEdgeWrap, GSColor()), nullptr);
    PIC empty;
    EXPECT_EQ(s.SetupSpan(empty, nullptr, 0, GSColor()), nullptr);
}

// At a centre the fraction is 0, so the first entry of the weight table must reproduce the pixel
// byte for byte, although the polynomial is taken at 0.5 / 256 rather than at 0.
TEST(PixelSampler, CubicAtAPixelCentreGivesThePixel)
{
    std::mt19937 rng(7);
    for (std::int32_t type : {kPicTypeGrey, kPicTypeRGB, 0x2001, -32}) {
        PIC pic;
        ASSERT_EQ(pic.Create(type, {9, 9}, 0, 0), 0);
        FillRandom(pic, Is16BitType(type) ? 2 : 1, rng);
        PixelSampler s;
        SampleFunc fn = s.Setup(pic, nullptr, 1, GSColor());
        ASSERT_NE(fn, nullptr);
        const std::int32_t bpp = StoredBytesPerPixelOfType(type);
        // Pixels 2 to 6 keep the taps, from one before to two after, within 1 to 8 of the nine
        // columns and rows. All samples are therefore opaque.
        for (int y = 2; y < 7; ++y)
            for (int x = 2; x < 7; ++x) {
                GSTPoint<float> p{x + 0.5f, y + 0.5f};
                std::uint8_t out[8] = {};
                fn(&s, &p, out, nullptr);
                EXPECT_EQ(std::memcmp(out, pic.GetRow(y) + x * bpp, static_cast<std::size_t>(bpp)), 0)
                    << type << " at " << x << ", " << y;
            }
    }
}

// Samples across a step, where the negative outer weights push the result beyond the range, and
// compares what the byte and the float layout do with it.
TEST(PixelSampler, CubicOvershootIsClampedForIntegersButNotForFloats)
{
    // A hard black-to-white edge between columns 3 and 4.
    PIC bytes, floats;
    ASSERT_EQ(bytes.Create(kPicTypeGrey, {8, 4}, 0, 0), 0);
    ASSERT_EQ(floats.Create(0x1000, {8, 4}, 0, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            SetSample<std::uint8_t>(bytes, y, x, x < 4 ? 0 : 255);
            SetSample<float>(floats, y, x, x < 4 ? 0.0f : 1.0f);
        }
    PixelSampler s8, sf;
    SampleFunc f8 = s8.Setup(bytes, nullptr, 1 | kSampleEdgeClamp, GSColor());
    SampleFunc ff = sf.Setup(floats, nullptr, 1 | kSampleEdgeClamp, GSColor());
    ASSERT_TRUE(f8 && ff);
    float low = 1.0f, high = 0.0f;
    // At y = 2 the taps are rows 0 to 3, which are equal, so the overshoot comes from x alone. At
    // x = 3.125 just the last tap is white, with a weight of about -0.073.
    for (float x = 2.5f; x < 6.0f; x += 0.125f) {
        GSTPoint<float> p{x, 2.0f};
        std::uint8_t b = 77;
        float v = 0.0f;
        f8(&s8, &p, &b, nullptr);
        ff(&sf, &p, &v, nullptr);
        low = std::min(low, v);
        high = std::max(high, v);
        if (v < 0.0f) {
            EXPECT_EQ(b, 0) << x;
        }
        if (v > 1.0f) {
            EXPECT_EQ(b, 255) << x;
        }
    }
    // Makes sure that the step did overshoot both ways; without this the conditional checks in the
    // loop could pass without having run.
    EXPECT_LT(low, -0.02f);
    EXPECT_GT(high, 1.02f);
}

// Checks in each depth what is left in the pixel when all taps miss the picture, with and without
// a coverage to report.
TEST(PixelSampler, FarOutsideTheTransparentEdge)
{
    const GSColor outside(1, 0x12, 0x34, 0x56, 255, 0);
    struct Case
    {
        std::int32_t type;
        int bytes;
    };
    for (Case c : {Case{kPicTypeRGB, 1}, Case{0x2001, 2}, Case{0x1001, 4}}) {
        PIC pic;
        ASSERT_EQ(pic.Create(c.type, {6, 6}, 0, 1), 0);
        for (std::int32_t flags : {0, 1}) {
            PixelSampler s;
            SampleFunc fn = s.Setup(pic, nullptr, flags, outside);
            ASSERT_NE(fn, nullptr);
            GSTPoint<float> p{-10.0f, 3.0f};
            alignas(4) std::uint8_t pixel[12];
            std::memset(pixel, 0xEE, sizeof pixel);
            fn(&s, &p, pixel, nullptr);
            if (c.bytes == 1)
                EXPECT_EQ(pixel[0], 0x12);
            else if (c.bytes == 2)
                EXPECT_EQ(Got(pixel, 2, 0), 0x1212); // the outside byte on both halves
            else
                EXPECT_NEAR(Got(pixel, 4, 2), 0x56 / 255.0, 1e-6);
            // With a coverage: coverage 0, integer pixels untouched, float pixels the outside colour.
            alignas(4) std::uint8_t coverage[4] = {1, 1, 1, 1};
            std::memset(pixel, 0xEE, sizeof pixel);
            fn(&s, &p, pixel, coverage);
            EXPECT_EQ(Got(coverage, c.bytes, 0), 0.0);
            if (c.bytes == 4)
                EXPECT_NEAR(Got(pixel, 4, 1), 0x34 / 255.0, 1e-6);
            else
                EXPECT_EQ(pixel[0], 0xEE);
            // Clamped, the same position is the opaque edge pixel (white).
            SampleFunc clamped = s.Setup(pic, nullptr, flags | kSampleEdgeClamp, outside);
            clamped(&s, &p, pixel, coverage);
            EXPECT_EQ(Got(coverage, c.bytes, 0), FullOf(c.bytes));
            EXPECT_EQ(Got(pixel, c.bytes, 0), FullOf(c.bytes));
        }
    }
}

// With a constant colour and a constant mask the position does not matter, so the three results
// show purely how each mode treats a coverage of 128 / 255.
TEST(PixelSampler, MaskedSamplesAreUnpremultipliedBilinearAndCompositedBicubic)
{
    // Red, half transparent, everywhere; the outside colour is blue.
    PIC pic, mask;
    ASSERT_EQ(pic.Create(kPicTypeRGB, {8, 8}, 0, 0), 0);
    ASSERT_EQ(mask.Create(kPicTypeGrey, {8, 8}, 0, 0), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            SetSample<std::uint8_t>(pic, y, 3 * x, 255);
            SetSample<std::uint8_t>(pic, y, 3 * x + 1, 0);
            SetSample<std::uint8_t>(pic, y, 3 * x + 2, 0);
            SetSample<std::uint8_t>(mask, y, x, 128);
        }
    const GSColor blue(1, 0, 0, 255, 255, 0);
    PixelSampler s;
    GSTPoint<float> p{4.3f, 4.7f};
    std::uint8_t out[3];
    SampleFunc linear = s.Setup(pic, &mask, 0, blue);
    linear(&s, &p, out, nullptr);
    // The linear sample is divided by its coverage, so full red comes back and no blue enters.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);
    SampleFunc cubic = s.Setup(pic, &mask, 1, blue);
    cubic(&s, &p, out, nullptr);
    // Composited: red keeps its 128 and blue fills the missing 255 - 128 = 127.
    EXPECT_NEAR(out[0], 128, 1);
    EXPECT_NEAR(out[2], 127, 1);
    // The no-composite flag makes the bicubic sample divide by its coverage, as the linear one
    // does.
    SampleFunc plain = s.Setup(pic, &mask, 1 | kSampleNoComposite, blue);
    plain(&s, &p, out, nullptr);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);
}

TEST(PixelSampler, UnsupportedTypesAndFlagsGiveNoFunction)
{
    PixelSampler s;
    PIC rgb;
    ASSERT_EQ(rgb.Create(kPicTypeRGB, {4, 4}, 0, 1), 0);
    // 96 and 33 | 64 each name two edge modes at once; 2, 8 and 256 are refused on their own, and
    // 3 shows that a refused bit is not excused by a valid one beside it.
    for (std::int32_t flags : {2, 8, 96, 3, 33 | 64, 256})
        EXPECT_EQ(s.Setup(rgb, nullptr, flags, GSColor()), nullptr) << flags;
    // Flag 16 is accepted without the bicubic bit and is recorded in the sampler as composite 0.
    EXPECT_NE(s.Setup(rgb, nullptr, 16, GSColor()), nullptr);
    EXPECT_EQ(s.composite, 0);
    for (std::int32_t type : {kPicTypeBitmap, 16, 20, 0x4001, 0x800, kPicTypeHSV, kPicTypeRGBX}) {
        PIC pic;
        // A type that cannot be created at this size is passed over, since the question here is
        // what Setup says about an existing picture.
        if (pic.Create(type, {4, 4}, 0, 1) != 0)
            continue;
        EXPECT_EQ(s.Setup(pic, nullptr, 1, GSColor()), nullptr) << type;
    }
    // A picture without pixels gives no function rather than a sampler that reads nothing.
    PIC empty;
    EXPECT_EQ(s.Setup(empty, nullptr, 0, GSColor()), nullptr);
}

// Under an enlargement the transparent fade is kept narrow: positions a little inside the border
// count as opaque, and the fade is squeezed into a band that depends on the scale.
TEST(PixelSampler, EdgeScaleClampsNearTheBorderAndFadesBeyond)
{
    PIC pic;
    ASSERT_EQ(pic.Create(kPicTypeGrey, {10, 10}, 0, 1), 0); // white
    PixelSampler s;
    SampleFunc fn = s.Setup(pic, nullptr, 1, GSColor(0, 0, 0, 0, 255, 0));
    ASSERT_NE(fn, nullptr);
    // A rotation alone keeps the remap off.
    s.SetEdgeScale(GSDrawingMatrix(0, 1, -1, 0, 5, 5));
    EXPECT_EQ(s.edgeRemap, 0);
    s.SetEdgeScale(GSDrawingMatrix(4, 0, 0, 4, 0, 0));
    ASSERT_EQ(s.edgeRemap, 1);
    // Half a pixel of the enlarged output, measured in source pixels: 0.5 / 4 = 0.125.
    EXPECT_NEAR(s.remap[0], 0.125f, 1e-4f);
    std::uint8_t v = 0, cov = 0;
    // Between the bounds but within a pixel of the border: clamped, opaque.
    GSTPoint<float> near{0.2f, 5.0f};
    // 0.2 is more than 0.125 from the border, so the sample is fully covered, although unscaled
    // bicubic taps at this place would reach outside.
    fn(&s, &near, &v, &cov);
    EXPECT_EQ(cov, 255);
    EXPECT_EQ(v, 255);
    // Closer than 0.5 / 4: faded, yet more than the unscaled fade would leave.
    GSTPoint<float> faded{0.06f, 5.0f};
    fn(&s, &faded, &v, &cov);
    EXPECT_LT(cov, 255);
    EXPECT_GT(cov, 0);
    GSTPoint<float> beyond{-0.4f, 5.0f};
    fn(&s, &beyond, &v, &cov);
    EXPECT_EQ(cov, 0);
    // Perspective leaves the remap as it was.
    PixelSampler t;
    ASSERT_NE(t.Setup(pic, nullptr, 1, GSColor()), nullptr);
    t.SetEdgeScale(GSDrawingMatrix(2, 0, 0, 2, 0, 0, 0.01, 0, 1, 0));
    EXPECT_EQ(t.edgeRemap, 0);
}

// A sampler for one channel must agree with that channel of the full sampler, and over transparent
// edges it blends toward a given level instead of a colour.
TEST(PixelSampler, ChannelSamplerMatchesTheFullSamplerAndCompositesOutside)
{
    std::mt19937 rng(99);
    // Layouts whose full sampler weighs as the channel sampler of its depth does.
    for (std::int32_t type : {kPicTypeRGB, 0x2002, 0x1001}) {
        const int bytes = Is16BitType(type) ? 2 : IsFloatType(type) ? 4 : 1;
        PIC pic;
        ASSERT_EQ(pic.Create(type, {12, 10}, 0, 0), 0);
        FillRandom(pic, bytes, rng);
        PixelSampler full, one;
        SampleFunc all = full.Setup(pic, nullptr, 1 | kSampleEdgeClamp, GSColor());
        // Channel 1 with the flags 33, which are bicubic and clamp. No tap is transparent then, so
        // the level of 0.5 plays no part in this comparison.
        ChannelSampleFunc green = one.SetupChannel(pic, 1, 33, 0.5f);
        ASSERT_TRUE(all && green) << type;
        std::uniform_real_distribution<float> pos(-2.0f, 13.0f);
        for (int i = 0; i < 200; ++i) {
            GSTPoint<float> p{pos(rng), pos(rng) * 0.8f};
            alignas(4) std::uint8_t pixel[12], value[4];
            all(&full, &p, pixel, nullptr);
            green(&one, &p, value);
            // Integer results may differ by a unit or two, as the two samplers need not round in
            // the same steps.
            EXPECT_NEAR(Got(value, bytes, 0), Got(pixel, bytes, 1),
                        bytes == 4 ? 1e-5 : (bytes == 2 ? 2.0 : 1.0))
                << type << " at " << p.x << ", " << p.y;
        }
        // Transparent edges composite over the level; far outside gives the level itself.
        ChannelSampleFunc faded = one.SetupChannel(pic, 2, 1, 0.5f);
        ASSERT_NE(faded, nullptr);
        GSTPoint<float> far{-20.0f, 4.0f};
        alignas(4) std::uint8_t value[4];
        faded(&one, &far, value);
        // The level is scaled to the depth and rounded up at the half: 0.5 x 255 = 127.5 gives
        // 128, and 0.5 x 65535 = 32767.5 gives 32768.
        EXPECT_NEAR(Got(value, bytes, 0), bytes == 1 ? 128 : bytes == 2 ? 32768 : 0.5, 1e-6);
    }
    // Without the bicubic bit, or with a channel the picture lacks, there is no function.
    PIC rgb;
    ASSERT_EQ(rgb.Create(kPicTypeRGB, {4, 4}, 0, 1), 0);
    PixelSampler s;
    // 32 sets just the edge mode; this sampler has no linear form.
    EXPECT_EQ(s.SetupChannel(rgb, 0, 32, 0.0f), nullptr);
    EXPECT_EQ(s.SetupChannel(rgb, 3, 1, 0.0f), nullptr);
}

// Converting a NaN or 1e30 to an integer is undefined in C++, so such positions have to be
// recognised before any pixel index is formed.
TEST(PixelSampler, PositionsThatAreNotNumbersStayOutside)
{
    PIC pic;
    ASSERT_EQ(pic.Create(kPicTypeGrey, {6, 6}, 0, 1), 0);
    PixelSampler s;
    SampleFunc fn = s.Setup(pic, nullptr, 1, GSColor(0, 9, 0, 0, 255, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (GSTPoint<float> p :
         {GSTPoint<float>{nan, 2.0f}, GSTPoint<float>{3.0f, nan}, GSTPoint<float>{1e30f, -1e30f}}) {
        // Coverage starts at 1, so the expected 0 proves that it was written.
        std::uint8_t v = 0, cov = 1;
        fn(&s, &p, &v, &cov);
        EXPECT_EQ(cov, 0);
    }
}

// ==== nearest pixel source and weighted interpolation ==========================================

TEST(NearestPixelSource, PixelsUnderPositionsAndTheOutside)
{
    PIC pic = MakeIndexPicture(kPicTypeRGB, 6, 4);
    NearestPixelSource source;
    source.Setup(pic, nullptr, GSColor(1, 7, 8, 9, 255, 0));
    std::uint8_t out[3] = {};
    // Here a pixel covers the range from x up to x + 1, without the half-pixel shift of the
    // interpolating samplers: 5.999 is still column 5, whose values are 50 and 150.
    source.Sample({5.999f, 0.0f}, out, nullptr);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 150);
    source.Sample({2.7f, 3.2f}, out, nullptr);
    EXPECT_EQ(out[0], 23);
    // The width itself is already outside, so the outside colour is delivered.
    source.Sample({6.0f, 0.0f}, out, nullptr);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[2], 9);

    // With a mask: its value comes along; outside, the mask value is 0 and the pixel is kept.
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, {6, 4}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(200), 0);
    source.Setup(pic, &mask, GSColor(1, 7, 8, 9, 255, 0));
    std::uint8_t m = 1;
    source.Sample({1.5f, 1.5f}, out, &m);
    EXPECT_EQ(m, 200);
    EXPECT_EQ(out[0], 11);
    m = 1;
    // -0.5 has to be floored to column -1; cutting off the fraction would give column 0 and count
    // as inside. The 11 expected below is what the previous call left in the buffer.
    source.Sample({-0.5f, 1.5f}, out, &m);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(out[0], 11);

    // Every position of an unreadable picture is outside.
    PIC bitmap;
    ASSERT_EQ(bitmap.Create(kPicTypeBitmap, {16, 2}, 0, 1), 0);
    source.Setup(bitmap, nullptr, GSColor(0, 33, 0, 0, 255, 0));
    source.Sample({1.0f, 1.0f}, out, nullptr);
    EXPECT_EQ(out[0], 33);
}

// The weighted forms take the distance to the right and to the lower neighbour as separate steps,
// and drop neighbours of weight 0 from the average.
TEST(WeightedInterpolation, StepsWeightsAndMissingNeighbours)
{
    // Two rows of three values, so the step to the right is 1 and the step down is 3.
    const std::uint8_t values[] = {10, 21, 0, 40, 61, 0};
    EXPECT_EQ(InterpolateWeighted8(0.5f, 0.0f, values, 1, 3, nullptr, 0, 0), 15);
    EXPECT_EQ(InterpolateWeighted8(0.0f, 0.5f, values, 1, 3, nullptr, 0, 0), 25);
    // The integer result is cut after each stage: the rows give 15 and 50, then 15 + 35 / 2 = 32.
    // Averaging the four values at once would give 33.
    EXPECT_EQ(InterpolateWeighted8(0.5f, 0.5f, values, 1, 3, nullptr, 0, 0), 15 + (50 - 15) / 2);
    // A position on the last column reads nothing right of it (the step would leave the row).
    EXPECT_EQ(InterpolateWeighted8(0.0f, 0.0f, values + 1, 1000000, 1000000, nullptr, 0, 0), 21);
    // The upper right neighbour has weight 0. On the upper row the answer is thus 10 for each fx;
    // at (0.5, 0.75) the other three share 0.875, giving 39.125 / 0.875 = 44.7, which rounds to
    // 45.
    const std::uint8_t weights[] = {255, 0, 0, 255, 255, 0};
    for (float fx : {0.1f, 0.5f, 0.9f})
        EXPECT_EQ(InterpolateWeighted8(fx, 0.0f, values, 1, 3, weights, 1, 3), 10);
    // The lower row enters by fy.
    EXPECT_EQ(InterpolateWeighted8(0.5f, 0.75f, values, 1, 3, weights, 1, 3),
              static_cast<int>(std::floor((0.125f * 10 + 0.375f * 40 + 0.375f * 61) / 0.875f + 0.49f)));
    const std::uint8_t none[] = {0, 0, 0, 0, 0, 0};
    // With all weights 0 there is nothing to divide by, and the result is defined as 0.
    EXPECT_EQ(InterpolateWeighted8(0.5f, 0.5f, values, 1, 3, none, 1, 3), 0);
    const std::uint16_t words[] = {1000, 3001};
    // 1000 + 0.25 x 2001 = 1500.25, cut to 1500.
    EXPECT_EQ(InterpolateWeighted16(0.25f, 0.0f, words, 1, 0, nullptr, 0, 0), 1500);
    const float floats[] = {0.25f, 0.75f};
    EXPECT_FLOAT_EQ(InterpolateWeightedFloat(0.3f, 0.0f, floats, 1, 0, nullptr, 0, 0), 0.4f);
    const float halfWeights[] = {1.0f, 0.5f};
    // Fractional weights scale the shares: 0.5 x 1 and 0.5 x 0.5 sum to 0.75, so the result is
    // 0.3125 / 0.75, about 0.417.
    EXPECT_FLOAT_EQ(InterpolateWeightedFloat(0.5f, 0.0f, floats, 1, 0, halfWeights, 1, 0),
                    (0.5f * 0.25f + 0.25f * 0.75f) / 0.75f);
}

// The AVX2 variant of the sampler writes the baseline's bytes for every layout, interpolation,
// edge mode, mask and coverage, at the same points.
TEST(PixelSampler, VariantsWriteTheBaselineBytes)
{
    // Read before the selection is changed, as it is needed later to choose the vector functions
    // and to restore the normal choice.
    const platform::CpuFeatures actual = platform::GetCpuFeatures();
    if (!actual.HasAVX2Kernels())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(99);
    const GSColor outside(1, 51, 153, 102, 200, 0);
    for (const Layout& layout : kLayouts) {
        PIC pic;
        ASSERT_EQ(pic.Create(layout.type, {9, 6}, 0, 0), 0) << layout.name;
        FillRandom(pic, layout.bytes, rng);
        PIC mask;
        const std::int32_t maskType = layout.bytes == 1 ? 0 : layout.bytes == 2 ? 0x2000 : 0x1000;
        ASSERT_EQ(mask.Create(maskType, {9, 6}, 0, 0), 0);
        FillRandom(mask, layout.bytes, rng);
        std::uniform_real_distribution<float> px(-3.0f, 12.0f), py(-3.0f, 9.0f);
        // The points are drawn once per layout, so both variants sample identical positions and
        // their outputs can be compared as two long byte strings.
        std::vector<GSTPoint<float>> points;
        for (int i = 0; i < 60; ++i)
            points.push_back({px(rng), py(rng)});
        for (bool cubic : {false, true})
            for (int edge : {0, 32, 64, 128})
                for (bool withMask : {false, true})
                    for (bool composite : {true, false}) {
                        const SampleCase sc{cubic, edge, withMask, true, composite};
                        const std::int32_t flags = (cubic ? 1 : 0) | edge | (composite ? 0 : 16);
                        std::vector<std::uint8_t> written[2];
                        for (int variant = 0; variant < 2; ++variant) {
                            // The selection has to come before Setup, which takes its function
                            // from the table selected at that moment. A default feature set stands
                            // for a processor without extensions.
                            SelectSamplerKernels(variant == 0 ? platform::CpuFeatures{} : actual);
                            PixelSampler s;
                            SampleFunc fn = s.Setup(pic, withMask ? &mask : nullptr, flags, outside);
                            ASSERT_NE(fn, nullptr) << CaseName(layout, sc);
                            for (GSTPoint<float> p : points) {
                                alignas(8) std::uint8_t pixel[32];
                                alignas(8) std::uint8_t coverage[8];
                                // Both buffers are filled first because they are appended whole:
                                // untouched bytes then agree, and a store beyond the pixel or the
                                // coverage shows.
                                std::memset(pixel, 0xA5, sizeof pixel);
                                std::memset(coverage, 0xA5, sizeof coverage);
                                fn(&s, &p, pixel, coverage);
                                written[variant].insert(written[variant].end(), pixel, pixel + sizeof pixel);
                                written[variant].insert(written[variant].end(), coverage,
                                                        coverage + sizeof coverage);
                            }
                        }
                        EXPECT_EQ(written[0], written[1]) << CaseName(layout, sc);
                    }
    }
    // The selection outlives this test, so the processor's own choice is put back for the tests
    // that run afterwards.
    SelectSamplerKernels(actual);
}

} // namespace
