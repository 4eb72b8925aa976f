// Vector outlines rendered into mask pictures: the reference masks of a plain and a turned
// rectangle, the border and offset rules, pictures that keep their size, and the caller's outline
// left as it was.

#include "drawing/core/GSDrawingPasses.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"
#include "picture/filters/PICFilterShortcuts.h"
#include "ui/tracking/GSOutlineMask.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// The softening the filter framework runs, recorded; it lowers the picture's first sample so that
// the test sees that it ran on the rendered mask.
std::vector<GSPictureFilterRequest> g_filterRuns;
GSStatus RecordFilter(const GSPictureFilterRequest& request)
{
    g_filterRuns.push_back(request);
    request.picture->GetWritableRow(request.rect.y)[request.rect.x] = 7;
    return 0;
}

class OutlineMaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetOSPictureDrawingFactory(CreatePictureBackEndDrawing);
        SetPictureFilterRunner(RecordFilter);
        g_filterRuns.clear();
    }
    void TearDown() override
    {
        SetOSPictureDrawingFactory(nullptr);
        SetPictureFilterRunner(nullptr);
    }

    // A closed four-sided outline from (x0, y0) to (x1, y1), the fifth point closing on the first.
    static GSVectorOutline Rectangle(float x0, float y0, float x1, float y1)
    {
        GSVectorOutline o;
        EXPECT_EQ(o.path.MoveTo({x0, y0}), 0);
        EXPECT_EQ(o.path.AppendLineTo({x1, y0}), 0);
        EXPECT_EQ(o.path.AppendLineTo({x1, y1}), 0);
        EXPECT_EQ(o.path.AppendLineTo({x0, y1}), 0);
        EXPECT_EQ(o.path.AppendLineTo({x0, y0}), 0);
        o.fillColor = GSColor::Black; // the mask paints in white whatever the layer's own look
        o.lineColor = GSColor::Black;
        o.lineStyle = GSLineStyle::ConstructWithWidth(4, GSLineStyle::kSolidMask);
        return o;
    }
    // The mask as rows of '#' (full), '+' (partial) and '.' (empty).
    static std::vector<std::string> Rows(PIC& picture)
    {
        std::vector<std::string> rows;
        for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
            const std::uint8_t* row = picture.GetWritableRow(y);
            std::string s;
            for (std::int32_t x = 0; x < picture.GetWidth(); ++x)
                s += row[x] == 255 ? '#' : row[x] == 0 ? '.' : '+';
            rows.push_back(s);
        }
        return rows;
    }
    static int Coverage(PIC& picture)
    {
        int sum = 0;
        for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
            const std::uint8_t* row = picture.GetWritableRow(y);
            for (std::int32_t x = 0; x < picture.GetWidth(); ++x)
                sum += row[x];
        }
        return sum;
    }
};

} // namespace

TEST_F(OutlineMaskTest, PlainRectangleCoversExactlyItsPixels)
{
    const GSVectorOutline outline = Rectangle(2, 3, 8, 7);
    ASSERT_TRUE(outline.IsPlainRectangle());
    PIC mask;
    const GSTSize<std::int32_t> size{10, 9};
    ASSERT_EQ(RenderVectorMask(outline, &size, 0, 0, 0, mask), 0);
    ASSERT_EQ(mask.GetType(), 0);
    const std::vector<std::string> reference{
        "..........", "..........", "..........", "..######..", "..######..",
        "..######..", "..######..", "..........", "..........",
    };
    EXPECT_EQ(Rows(mask), reference);
}

TEST_F(OutlineMaskTest, TurnedRectangleGetsTheOutlineOnlyAtQualityZero)
{
    GSVectorOutline turned = Rectangle(4, 4, 16, 12);
    turned.matrixToParent =
        GSDrawingMatrix::MakeRotationAroundCenter(GSTRect<float>{4, 4, 12, 8}, float(std::numbers::pi / 6));
    ASSERT_FALSE(turned.IsPlainRectangle());
    const GSTSize<std::int32_t> size{20, 16};

    // Quality 0: the white hairline adds pixels around the fill.
    PIC withOutline, fillOnly;
    ASSERT_EQ(RenderVectorMask(turned, &size, 0, 0, 0, withOutline), 0);
    GSVectorOutline filled = turned;
    filled.fillColor = GSColor::White;
    filled.lineColor = GSColor::Clear;
    ASSERT_EQ(fillOnly.Create(0, {20, 16}, 0, 0), 0);
    ASSERT_EQ(fillOnly.FillWithLevel(0), 0);
    DrawVectorIntoPicture(filled, fillOnly, 0);
    EXPECT_GT(Coverage(fillOnly), 0);
    EXPECT_GT(Coverage(withOutline), Coverage(fillOnly));
    // Every filled pixel is in the mask too.
    const std::vector<std::string> a = Rows(withOutline), b = Rows(fillOnly);
    for (std::size_t y = 0; y < b.size(); ++y) {
        for (std::size_t x = 0; x < b[y].size(); ++x) {
            if (b[y][x] == '#') {
                EXPECT_EQ(a[y][x], '#') << x << "," << y;
            }
        }
    }

    // Any other quality: the fill alone, whatever the layer's line style.
    PIC smooth, smoothFill;
    ASSERT_EQ(RenderVectorMask(turned, &size, 0, 0, 2, smooth), 0);
    ASSERT_EQ(smoothFill.Create(0, {20, 16}, 0, 0), 0);
    ASSERT_EQ(smoothFill.FillWithLevel(0), 0);
    filled.lineColor = GSColor::White; // would show if it were stroked
    DrawVectorIntoPicture(filled, smoothFill, 2);
    EXPECT_EQ(Rows(smooth), Rows(smoothFill));
}

TEST_F(OutlineMaskTest, BorderSizeAndOffset)
{
    const GSVectorOutline outline = Rectangle(12, 13, 18, 17);
    {
        // No softness: the enclosing page rectangle's size; the offset moves the shape to (0, 0).
        PIC mask;
        ASSERT_EQ(RenderVectorMask(outline, nullptr, 0, 1, 0, mask), 0);
        EXPECT_EQ(mask.GetWidth(), 6);
        EXPECT_EQ(mask.GetHeight(), 4);
        const std::vector<std::string> full(4, "######");
        EXPECT_EQ(Rows(mask), full);
    }
    {
        // Softness 2.3: a border of 3, once in each direction; the shape starts at (1, 1) and the
        // softening covers it with a pixel around, inside the picture.
        PIC mask;
        ASSERT_EQ(RenderVectorMask(outline, nullptr, 2.3f, 1, 0, mask), 0);
        EXPECT_EQ(mask.GetWidth(), 9);
        EXPECT_EQ(mask.GetHeight(), 7);
        ASSERT_EQ(g_filterRuns.size(), 1u);
        const GSPictureFilterRequest& run = g_filterRuns[0];
        EXPECT_EQ(run.filter, GSPictureFilter::Soften);
        EXPECT_FLOAT_EQ(run.size, 2.3f);
        EXPECT_EQ(run.edgeMode, 1); // the shape lies inside the picture
        const std::vector<std::string> rows = Rows(mask);
        EXPECT_EQ(rows[0], "+........"); // the softening's mark at the picture's corner
        EXPECT_EQ(rows[1], ".######..");
        EXPECT_EQ(rows[4], ".######..");
        EXPECT_EQ(rows[5], ".........");
    }
    {
        // A shape reaching beyond the picture: edge mode 0.
        PIC mask;
        g_filterRuns.clear();
        const GSTSize<std::int32_t> size{16, 16};
        ASSERT_EQ(RenderVectorMask(outline, &size, 1.0f, 0, 0, mask), 0);
        ASSERT_EQ(g_filterRuns.size(), 1u);
        EXPECT_EQ(g_filterRuns[0].edgeMode, 0);
    }
    {
        // When the softening cannot run, the call says so.
        SetPictureFilterRunner(nullptr);
        PIC mask;
        EXPECT_EQ(RenderVectorMask(outline, nullptr, 1.0f, 1, 0, mask), 1);
    }
}

TEST_F(OutlineMaskTest, PictureWithPixelsKeepsItsSizeAndFailuresLeaveItAlone)
{
    const GSVectorOutline outline = Rectangle(2, 3, 8, 7);
    PIC mask;
    ASSERT_EQ(mask.Create(0, {5, 5}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(128), 0);
    ASSERT_EQ(RenderVectorMask(outline, nullptr, 0, 0, 0, mask), 0);
    const std::vector<std::string> reference{".....", ".....", ".....", "..###", "..###"};
    EXPECT_EQ(Rows(mask), reference); // cleared, drawn at page coordinates, cut at the edge

    // Nothing to make a picture of: answer 1, the picture stays without pixels.
    PIC empty;
    const GSTSize<std::int32_t> none{0, 0};
    EXPECT_EQ(RenderVectorMask(outline, &none, 0, 0, 0, empty), 1);
    EXPECT_EQ(empty.GetWritableRow(0), nullptr);
}

TEST_F(OutlineMaskTest, CallersOutlineIsNotChanged)
{
    GSVectorOutline outline = Rectangle(12, 13, 18, 17);
    outline.matrixToParent = GSDrawingMatrix::MakeTranslation(3, 4);
    const GSVectorOutline before = outline;
    PIC mask;
    ASSERT_EQ(RenderVectorMask(outline, nullptr, 1.5f, 1, 0, mask), 0);
    EXPECT_TRUE(outline.matrixToParent.IsEqual(before.matrixToParent));
    EXPECT_TRUE(outline.fillColor.IsEqual(before.fillColor, true));
    EXPECT_TRUE(outline.lineColor.IsEqual(before.lineColor, true));
    EXPECT_FLOAT_EQ(outline.lineStyle.width, 4);
    EXPECT_EQ(outline.path.Count(), 5);
}
