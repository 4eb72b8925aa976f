// Ordered dithering of deep rows into 8-bit rows: the sample reductions, the matrix walk along and
// down the rows, the three differently placed thresholds of RGB pixels and the noise.

#include "picture/dither/GSDitherState.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

GSDitherState StateFor(std::int32_t sourceType, const std::uint16_t* matrix = ScreenDitherMatrix)
{
    GSDitherState state;
    InitDitherState(state);
    state.SetTargetType(kPicTypeRGB);
    state.SetMatrix(matrix);
    EXPECT_EQ(state.BeginSource(sourceType), 1);
    return state;
}

TEST(DitherState, SampleReductions)
{
    for (std::int32_t t : {0, 1, 128, 255}) {
        EXPECT_EQ(DitherSample16(65535, t), 255) << t;
        EXPECT_EQ(DitherSample16(0, t), 0) << t;
        EXPECT_EQ(DitherSample16(257 * 100, t), 100) << t; // remainder 0 never exceeds a threshold
    }
    EXPECT_EQ(DitherSample16(257 * 100 + 200, 199), 101);
    EXPECT_EQ(DitherSample16(257 * 100 + 200, 200), 100);
    EXPECT_EQ(DitherSampleFloat(1.0f, 0.0f), 255);
    EXPECT_EQ(DitherSampleFloat(2.0f, 0.5f), 255);
    EXPECT_EQ(DitherSampleFloat(-0.5f, 0.5f), 0);
    EXPECT_EQ(DitherSampleFloat(100.6f / 255.0f, 0.5f), 101);
    EXPECT_EQ(DitherSampleFloat(100.4f / 255.0f, 0.5f), 100);
}

TEST(DitherState, SourcesAndTargetsThatAreDithered)
{
    GSDitherState state;
    InitDitherState(state);
    EXPECT_EQ(state.BeginSource(kPicTypeRGB | kPicDepth16), 0); // no matrix, no target
    state.SetMatrix(ScreenDitherMatrix);
    state.SetTargetType(kPicTypeBitmap);
    EXPECT_EQ(state.targetType, -1000);
    state.SetTargetType(kPicTypeRGB | kPicDepth16);
    EXPECT_EQ(state.targetType, -1000);
    EXPECT_EQ(state.BeginSource(kPicTypeRGB | kPicDepth16), 0);
    state.SetTargetType(kPicTypeRGB);
    EXPECT_EQ(state.BeginSource(kPicTypeRGB), 0); // 8-bit rows are never dithered
    EXPECT_EQ(state.BeginSource(kPicTypeRGB | kPicDepthDouble), 0);
    EXPECT_EQ(state.BeginSource(kPicTypeRGB | kPicDepthFloat), 1);
    EXPECT_EQ(state.BeginSource(kPicTypeGrey | kPicDepth16), 1);
    EXPECT_EQ(state.sourceType, kPicTypeGrey | kPicDepth16);
}

// The screen matrix holds 63 levels 4 .. 252 and 1, each once: a value of 128 (remainder 128) rounds
// up at exactly the 32 cells whose entry is below 128.
TEST(DitherState, HalfOfTheScreenMatrixRoundsUpAt128)
{
    GSDitherState state = StateFor(kPicTypeGrey | kPicDepth16);
    std::int32_t ups = 0;
    std::vector<std::uint16_t> row(8, 128);
    std::uint8_t out[8];
    state.SetPosition({0, 0});
    for (int y = 0; y < 8; ++y) {
        state.DitherRowWithoutNoise(1, false, row.data(), out, 8);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(out[x], ScreenDitherMatrix[y * 8 + x] < 128 ? 1 : 0) << x << " " << y;
            ups += out[x];
        }
        state.NextRow();
    }
    EXPECT_EQ(ups, 32);
}

TEST(DitherState, MatrixWalkWrapsAlongAndDownTheRows)
{
    GSDitherState state = StateFor(kPicTypeGrey | kPicDepth16);
    state.originX = 10;
    state.originY = 20;
    // 3 left of and 1 above the origin: column 5 of row 7.
    state.SetPosition({7, 19});
    const std::uint16_t* m = ScreenDitherMatrix;
    EXPECT_EQ(state.matrixPosition, m + 7 * 8 + 5);
    std::uint16_t samples[4] = {};
    std::uint8_t out[4];
    state.DitherRowWithoutNoise(1, false, samples, out, 3);
    EXPECT_EQ(state.matrixPosition, m + 7 * 8); // back to column 0 of the same row
    state.DitherRow(1, false, samples, out, 1);
    EXPECT_EQ(state.matrixPosition, m + 7 * 8 + 1);
    state.NextRow();
    EXPECT_EQ(state.matrixPosition, m + 5); // row 0, the run's first column
    state.NextRow();
    EXPECT_EQ(state.matrixPosition, m + 8 + 5);
    state.EndRows();
    state.NextRow();
    EXPECT_EQ(state.sourceType, -1);
    EXPECT_EQ(state.matrixPosition, m + 8 + 5);
}

// With entries of 64 the threshold is the noise (0..127), with entries of 192 it is 128 + the
// noise: a remainder of 128 then rounds up and down, whatever the noise. The three channels of a
// 16-bit RGB pixel read rows r, r + 3 and r + 6 of the column.
TEST(DitherState, RGBChannelsUseRowsThreeApart)
{
    std::uint16_t matrix[64];
    for (int i = 0; i < 64; ++i)
        matrix[i] = 64;
    for (int x = 0; x < 8; ++x)
        matrix[3 * 8 + x] = 192;
    GSDitherState state = StateFor(kPicTypeRGB | kPicDepth16, matrix);
    const std::uint16_t v = 257 * 10 + 128;
    const std::uint16_t pixel[4] = {v, v, v, 0xABCD};
    std::uint8_t out[4];
    state.SetPosition({2, 0});
    state.DitherRow(3, true, pixel, out, 1);
    EXPECT_EQ(out[0], 11); // row 0
    EXPECT_EQ(out[1], 10); // row 3
    EXPECT_EQ(out[2], 11); // row 6
    EXPECT_EQ(out[3], 0xAB);
    state.SetPosition({2, 5});
    state.DitherRow(3, false, pixel, out, 1);
    EXPECT_EQ(out[0], 11); // row 5
    EXPECT_EQ(out[1], 11); // row 0
    EXPECT_EQ(out[2], 10); // row 3
    // Four channels all take the entry at the position.
    state.SetPosition({0, 3});
    const std::uint16_t cmyk[4] = {v, v, v, v};
    state.DitherRow(4, false, cmyk, out, 1);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{10, 10, 10, 10}));
}

TEST(DitherState, FloatRowsAndTheNoise)
{
    GSDitherState state = StateFor(kPicTypeRGB | kPicDepthFloat);
    std::vector<float> row;
    for (int i = 0; i < 256; ++i)
        row.insert(row.end(), {i / 255.0f + 0.4f / 255.0f, 1.0f, 0.0f, 0.5f});
    std::vector<std::uint8_t> a(256 * 4), b(256 * 4);
    state.SetPosition({0, 0});
    state.DitherRow(3, true, row.data(), a.data(), 256);
    state.SetPosition({0, 0});
    state.DitherRow(3, true, row.data(), b.data(), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(a[i * 4] == i || a[i * 4] == i + 1 || i == 255) << i;
        EXPECT_EQ(a[i * 4 + 1], 255);
        EXPECT_EQ(a[i * 4 + 2], 0);
        EXPECT_EQ(a[i * 4 + 3], 127); // alpha scaled, not dithered
    }
    // Every row takes a fresh seed: the same row dithers differently in some samples.
    EXPECT_NE(a, b);
}

} // namespace

// Float rows give what DitherSampleFloat gives for each sample and its cell's threshold, also for
// samples below 0, above 1, not a number, and just below and at the steps; thresholds above 255 never
// round up.
TEST(DitherState, FloatRowsAgreeWithTheSampleRule)
{
    const float samples[] = {-2.0f,
                             -0.001f,
                             0.0f,
                             0.5f / 255.0f,
                             1e-9f,
                             254.5f / 255.0f,
                             254.99f / 255.0f,
                             1.0f,
                             1.5f,
                             std::nanf(""),
                             100.0f / 255.0f,
                             17.25f / 255.0f,
                             0.999999f,
                             3.0f / 255.0f,
                             200.7f / 255.0f,
                             0.25f};
    std::uint16_t table[64];
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<std::uint16_t>(i == 5 ? 300 : i * 4);
    GSDitherState state;
    state.SetTargetType(kPicTypeGrey);
    state.SetMatrix(table);
    ASSERT_EQ(state.BeginSource(kPicTypeGrey | kPicDepthFloat), 1);
    state.SetPosition({0, 0});
    std::uint8_t out[16];
    state.DitherRowWithoutNoise(1, false, samples, out, 16);
    for (int i = 0; i < 16; ++i) {
        const int entry = table[i % 8];
        EXPECT_EQ(out[i], DitherSampleFloat(samples[i], static_cast<float>(entry) / 255.0f)) << i;
    }
}
