// The picture filter shortcuts: the sizes, rectangles, edge modes and sources handed to the filter
// runner, the answers without one, the soften size with floor correction, and masks grown by
// distance through a stand-in distance transform.

#include "picture/core/PIC.h"
#include "picture/filters/PICFilterShortcuts.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<GSPictureFilterRequest> g_requests;

GSStatus Record(const GSPictureFilterRequest& request)
{
    g_requests.push_back(request);
    return 0;
}

// Distances along each row from the nearest covered pixel (mode 2), or inside the covered run
// from its nearest uncovered pixel (mode 3); enough for rows that hold one run.
GSStatus RowDistances(const PIC& picture, PIC& distances, std::int32_t mode)
{
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        auto* out = reinterpret_cast<float*>(distances.GetWritableRow(y));
        for (std::int32_t x = 0; x < picture.GetWidth(); ++x) {
            float best = 1e9f;
            for (std::int32_t k = 0; k < picture.GetWidth(); ++k) {
                const bool covered = picture.GetRow(y)[k] != 0;
                if (covered == (mode == 2))
                    best = std::min(best, static_cast<float>(std::abs(k - x)));
            }
            out[x] = best;
        }
    }
    return 0;
}

class FilterShortcuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_requests.clear();
        SetPictureFilterRunner(Record);
    }
    void TearDown() override
    {
        SetPictureFilterRunner(nullptr);
        SetDistanceTransform(nullptr);
    }
};

} // namespace

TEST_F(FilterShortcuts, SizesRectanglesAndEdgeModes)
{
    PIC picture = picture_test::MakeLevelPicture(kPicTypeGrey, 100, 100, 7);
    // Sizes not above 0 do nothing.
    EXPECT_EQ(GaussianBlurPicture(picture, nullptr, 0.0f, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GaussianBlurPicture(picture, nullptr, -2.0f, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(g_requests.empty());
    // Size 1 becomes 1.5.
    ASSERT_EQ(SoftenPicture(picture, nullptr, 1.0f, nullptr, 2, nullptr), 0);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].size, 1.5f);
    EXPECT_EQ(g_requests[0].edgeMode, 2);
    EXPECT_EQ(g_requests[0].rect, (GSPixelRect{0, 0, 100, 100}));

    // A rectangle is widened by what the filter reaches: size 3 and radius 2 both by 2.
    const GSPixelRect small{10, 10, 5, 5};
    g_requests.clear();
    ASSERT_EQ(MedianFilterPicture(picture, &small, 3.0f, 0, nullptr), 0);
    ASSERT_EQ(MinimumFilterPicture(picture, &small, 2.0f), 0);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].rect, (GSPixelRect{8, 8, 9, 9}));
    EXPECT_EQ(g_requests[1].rect, (GSPixelRect{8, 8, 9, 9}));
    EXPECT_EQ(g_requests[1].size, 5.0f);
    // A rectangle outside the picture: nothing.
    const GSPixelRect outside{200, 200, 5, 5};
    g_requests.clear();
    EXPECT_EQ(SoftenPicture(picture, &outside, 3.0f, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(g_requests.empty());

    // The edge modes and routes the table fixes: the minimum reads the picture itself, the
    // maximum and the round filters a handle sharing its pixels (with more than one processor).
    g_requests.clear();
    ASSERT_EQ(MinimumFilterPicture(picture, nullptr, 1.0f), 0);
    ASSERT_EQ(MaximumFilterPicture(picture, nullptr, 1.0f), 0);
    ASSERT_EQ(RoundMaximumFilterPicture(picture, nullptr, 1.0f), 0);
    ASSERT_EQ(MaximumShadeFilterPicture(picture, nullptr, 4.0f, 3), 0);
    ASSERT_EQ(g_requests.size(), 4u);
    EXPECT_EQ(g_requests[0].edgeMode, kFilterEdgeZero);
    EXPECT_EQ(g_requests[0].source, &picture);
    EXPECT_EQ(g_requests[1].edgeMode, kFilterEdgeExtend);
    EXPECT_EQ(g_requests[2].edgeMode, kFilterEdgeExtend);
    EXPECT_EQ(g_requests[3].size, 4.0f);
    EXPECT_EQ(g_requests[3].edgeMode, 3);

    // Without a runner nothing can be filtered: the answer says so.
    SetPictureFilterRunner(nullptr);
    EXPECT_EQ(SoftenPicture(picture, nullptr, 3.0f, nullptr, 0, nullptr), 1);
}

TEST_F(FilterShortcuts, SoftenSizesAndDistanceBands)
{
    PIC picture = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepthFloat, 4, 4, 0);
    // Without apply only the size: a = -50, b = 10 gives f = 5 and 3 f x 2.5.
    EXPECT_FLOAT_EQ(SoftenWithFloorCorrection(false, -50.0f, 10.0f, 1.0, picture), 37.5f);
    EXPECT_FLOAT_EQ(SoftenWithFloorCorrection(false, 4.0f, 10.0f, 1.5, picture), 6.0f);
    EXPECT_TRUE(g_requests.empty());

    // A covered run at columns 4 .. 5 of a row grown by radius 1 (R = 2), with d' = d + 0.5:
    // inside d' = 0.5 < R - 1 gives 1; next to it d' = 1.5 lies within R - 1 .. R and gives
    // R - d' = 0.5; two away d' = 2.5 > R gives 0.
    PIC mask = picture_test::MakeLevelPicture(kPicTypeGrey, 10, 1, 0);
    mask.GetWritableRow(0)[4] = 255;
    mask.GetWritableRow(0)[5] = 255;
    EXPECT_EQ(GrowMaskByDistance(1.0f, mask, nullptr), 1);
    SetDistanceTransform(RowDistances);
    PIC ramp;
    ASSERT_EQ(GrowMaskByDistance(1.0f, mask, &ramp), 0);
    const std::uint8_t* row = mask.GetRow(0);
    EXPECT_EQ(row[4], 255);
    EXPECT_EQ(row[5], 255);
    EXPECT_NEAR(row[3], 127, 1);
    EXPECT_NEAR(row[6], 127, 1);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[8], 0);
    ASSERT_EQ(ramp.GetType(), kPicTypeGrey | kPicDepthFloat);
    const auto* rampRow = reinterpret_cast<const float*>(ramp.GetRow(0));
    EXPECT_NEAR(rampRow[4], 1.5f / 255.0f, 1e-6f);
    EXPECT_EQ(rampRow[0], 0.0f);
}
