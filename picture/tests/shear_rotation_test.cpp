// The filtered rotation by three shears: sizes, shift weights and single shifted rows, where the
// turned picture lands, backgrounds and masks at the borders, and the same pixels whether the
// passes run in bands on the pool or on one thread.

#include "colour/value/GSColor.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "picture/core/PIC.h"
#include "picture/geometry/PICShearRotation.h"
#include "picture/geometry/ResampleKernels.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

double Lanczos3(double x)
{
    if (x == 0.0)
        return 1.0;
    if (std::fabs(x) >= 3.0)
        return 0.0;
    const double pi = 3.141592653589793;
    return 3.0 * std::sin(pi * x) * std::sin(pi * x / 3.0) / (pi * pi * x * x);
}

// Runs the rotation on a pool worker, where it does not split into bands.
class RotateOnWorker : public GSThreadActionObject
{
public:
    RotateOnWorker(const PIC& source, const PIC* mask, PIC& result, PIC* resultMask, double angle)
        : m_source(source), m_mask(mask), m_result(result), m_resultMask(resultMask), m_angle(angle)
    {
    }
    void Execute() override
    {
        status = m_source.RotateByShears(m_mask, m_result, m_resultMask, m_angle, 0, GSColor::White, 0,
                                         nullptr, 0.0);
    }
    GSStatus status = 1;

private:
    const PIC& m_source;
    const PIC* m_mask;
    PIC& m_result;
    PIC* m_resultMask;
    double m_angle;
};

} // namespace

TEST(ShearRotation, SizesWeightsAndShiftedRows)
{
    const ShearRotationSizes sizes = ComputeShearRotationSizes(100, 50, 3.141592653589793 / 6);
    EXPECT_EQ(sizes.firstWidth, 114);
    EXPECT_EQ(sizes.width, 112);
    EXPECT_EQ(sizes.height, 94);
    const ShearRotationSizes tiny = ComputeShearRotationSizes(1, 1, 0.01);
    EXPECT_EQ(tiny.firstWidth, 2);
    EXPECT_EQ(tiny.width, 2);
    EXPECT_EQ(tiny.height, 2);

    float w[6];
    ComputeShiftWeights(-0.75f, nullptr, 2, w);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.75f);
    ComputeShiftWeights(-2.4f, Lanczos3, 6, w);
    float sum = 0.0f;
    for (float v : w)
        sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);

    // A row of 4 with margins 0 (left) and 9 (right), shifted by 1.25 with linear taps: output m
    // is the row's value at m - 1.25 (the margins included), the uncovered start repeats the left
    // margin and the uncovered end the right one.
    const float row[6] = {0, 10, 20, 30, 40, 9};
    float out[7];
    ShiftRowResampled(row + 1, nullptr, 4, 7, 1.25f, out, nullptr, 1);
    const float expected[7] = {0, 7.5f, 17.5f, 27.5f, 37.5f, 0.25f * 40 + 0.75f * 9, 9};
    for (int m = 0; m < 7; ++m)
        EXPECT_FLOAT_EQ(out[m], expected[m]) << m;
    // A whole shift copies; a shift to the left starts inside the row.
    ShiftRowResampled(row + 1, nullptr, 4, 6, 2.0f, out, nullptr, 1);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 10.0f);
    EXPECT_EQ(out[5], 40.0f);
    ShiftRowResampled(row + 1, nullptr, 4, 4, -0.5f, out, nullptr, 1);
    EXPECT_FLOAT_EQ(out[0], 15.0f);
    EXPECT_FLOAT_EQ(out[2], 35.0f);
    EXPECT_FLOAT_EQ(out[3], 0.5f * 40 + 0.5f * 9);
    // Mask weights: a tap with weight 0 does not count.
    const float weights[6] = {0, 1, 1, 0, 1, 0};
    ShiftRowResampled(row + 1, weights + 1, 4, 4, 0.5f, out, nullptr, 1);
    EXPECT_FLOAT_EQ(out[1], 15.0f);
    EXPECT_FLOAT_EQ(out[3], 40.0f);
}

TEST(ShearRotation, TurnsCounterClockwiseAboutTheResult)
{
    // A bright 6 x 6 square in a 60 x 40 picture, turned by 0.4: its centre lands where the
    // shears map it (x1 = x + y t, y2 = y - x1 s + (w - 1) s, x3 = x1 + (y2 - (w - 1) s) t).
    PIC source = picture_test::MakeLevelPicture(kPicTypeGrey, 60, 40, 0);
    for (std::int32_t y = 10; y < 16; ++y)
        std::memset(source.GetWritableRow(y) + 40, 255, 6);
    PIC result;
    ASSERT_EQ(source.RotateByShears(nullptr, result, nullptr, 0.4, 0, GSColor::Black, 1, nullptr, 0.0), 0);
    const ShearRotationSizes sizes = ComputeShearRotationSizes(60, 40, 0.4);
    EXPECT_EQ(result.GetSize(), (GSPixelPoint{sizes.width, sizes.height}));
    double sx = 0, sy = 0, total = 0;
    for (std::int32_t y = 0; y < result.GetHeight(); ++y)
        for (std::int32_t x = 0; x < result.GetWidth(); ++x) {
            const double v = result.GetRow(y)[x];
            sx += v * x;
            sy += v * y;
            total += v;
        }
    // The square keeps its brightness: 36 pixels of 255.
    EXPECT_NEAR(total / 255.0, 36.0, 1.0);
    const double s = sizes.sine, t = sizes.tangent;
    const double x = 42.5, y = 12.5;
    const double x1 = x + y * t;
    const double y2 = y - x1 * s + 59 * s;
    const double x3 = x1 + (y2 - 59 * s) * t;
    EXPECT_NEAR(sx / total, x3, 0.6);
    EXPECT_NEAR(sy / total, y2, 0.6);
}

TEST(ShearRotation, BackgroundsAndMasksAtTheBorders)
{
    // Edge mode 1, white background, RGB without mask: the corners are white, the middle keeps
    // the picture's colour, border pixels lie in between.
    PIC source = picture_test::MakeLevelPicture(kPicTypeRGB, 50, 30, 60);
    PIC result;
    ASSERT_EQ(source.RotateByShears(nullptr, result, nullptr, 0.5, 0, GSColor::RGBWhite, 1, nullptr, 0.0), 0);
    const std::uint8_t* first = result.GetRow(0);
    EXPECT_EQ(first[0], 255);
    const std::int32_t cx = result.GetWidth() / 2, cy = result.GetHeight() / 2;
    EXPECT_EQ(result.GetRow(cy)[cx * 3], 60);
    bool between = false;
    for (std::int32_t x = 0; x < result.GetWidth(); ++x) {
        const int v = result.GetRow(cy)[x * 3];
        between = between || (v > 62 && v < 253);
    }
    EXPECT_TRUE(between);

    // A mask with edge mode 0: the result mask is 0 outside, and wherever it lets colour through
    // the colour is the picture's own, not mixed with anything outside.
    PIC mask = picture_test::MakeLevelPicture(kPicTypeGrey, 50, 30, 255);
    PIC resultMask;
    ASSERT_EQ(source.RotateByShears(&mask, result, &resultMask, 0.5, 0, GSColor::RGBWhite, 0, Lanczos3, 3.0),
              0);
    EXPECT_EQ(resultMask.GetRow(0)[0], 0);
    EXPECT_GE(resultMask.GetRow(cy)[cx], 254);
    int mixed = 0;
    for (std::int32_t y = 0; y < result.GetHeight(); ++y)
        for (std::int32_t x = 0; x < result.GetWidth(); ++x)
            if (resultMask.GetRow(y)[x] > 8 && std::abs(result.GetRow(y)[x * 3] - 60) > 1)
                ++mixed;
    EXPECT_EQ(mixed, 0);
}

TEST(ShearRotation, BandsGiveTheSamePixels)
{
    EnableThreadPool();
    GSGenericThreadActionObject* pool = GetStartedThreadPool();
    if (!pool || pool->GetWorkerCount() == 0)
        GTEST_SKIP() << "no worker threads";
    PIC source;
    ASSERT_EQ(source.Create(kPicTypeRGB | kPicDepth16, {300, 280}, 0, 0), 0);
    for (std::int32_t y = 0; y < 280; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(source.GetWritableRow(y));
        for (std::int32_t x = 0; x < 300 * 3; ++x)
            row[x] = static_cast<std::uint16_t>((x * 131 + y * 977) & 0xFFFF);
    }
    PIC mask = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepth16, 300, 280, 0);
    for (std::int32_t y = 20; y < 250; ++y)
        std::memset(mask.GetWritableRow(y) + 40, 0xFF, 400);
    PIC banded, bandedMask, single, singleMask;
    ASSERT_EQ(source.RotateByShears(&mask, banded, &bandedMask, 0.7, 0, GSColor::White, 0, nullptr, 0.0), 0);
    auto* worker = new RotateOnWorker(source, &mask, single, &singleMask, 0.7);
    worker->Retain();
    pool->EnqueueOnThread(0, worker);
    pool->WaitUntilIdle();
    EXPECT_EQ(worker->status, 0);
    worker->Release();
    ASSERT_EQ(banded.GetSize(), single.GetSize());
    EXPECT_TRUE(banded == single);
    EXPECT_TRUE(bandedMask == singleMask);
}
