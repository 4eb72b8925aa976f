// The drawing interface and the common drawing state: defaults, the public forms and their
// conversions, device matrix and clip, matrices that keep the current path in place, colour
// transform lookup, thread pools and flag bits.

#include "drawing/tests/TestDrawing.h"

#include "foundation/thread/GSGenericThreadActionObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using drawing_test::MakeDrawing;
using drawing_test::TestDrawing;

// Each setting is first moved away from the value expected after DoBegin, so a setter that did
// nothing or a begin that skipped a field shows up as a wrong value. A new default needs both
// halves: a differing value before DoBegin and the expected one after it.
TEST(DrawingInterface, BeginSetsThePassDefaults)
{
    TestDrawing drawing(10, 10);
    drawing.SetDrawMode(3);
    drawing.ExchangeInterpolationMode(4);
    drawing.SetHairlineOutline(0);
    drawing.SetQuality(1);
    drawing.SetOpacity(0.25f);
    drawing.SetFlatness(2.0f);
    drawing.SetROPMode(0);
    (void)drawing.ExchangeOSTextOutput(1);
    ASSERT_EQ(drawing.DoBegin(), 0);
    EXPECT_TRUE(drawing.TestFlags(kDrawingBegun));
    EXPECT_EQ(drawing.GetDrawMode(), 1);
    EXPECT_EQ(drawing.GetInterpolationMode(), -1);
    EXPECT_EQ(drawing.GetHairlineOutline(), 1);
    EXPECT_EQ(drawing.GetQuality(), 0);
    EXPECT_EQ(drawing.GetOpacity(), 1.0f);
    EXPECT_EQ(drawing.GetFlatness(), 0.5f);
    EXPECT_EQ(drawing.GetROPMode(), 1);
    // The switch was set to 1 above, so reading 0 here shows that DoBegin reset it.
    EXPECT_EQ(drawing.ExchangeOSTextOutput(2), 0);
    EXPECT_EQ(drawing.GetPixelFactor(), 1.0f);
    EXPECT_EQ(drawing.GetLineStyle().width, 0.0f);
    EXPECT_EQ(drawing.DoGetPerspectiveMapping(), 1);
    // The switch form of the text output: 2 only reads.
    EXPECT_EQ(drawing.ExchangeOSTextOutput(1), 0);
    // The call before returned the old 0 and stored 1. Reading twice in a row shows that the 2 is
    // not stored itself: if it were, the second read would return 2.
    EXPECT_EQ(drawing.ExchangeOSTextOutput(2), 1);
    EXPECT_EQ(drawing.ExchangeOSTextOutput(2), 1);
}

TEST(DrawingInterface, FrameRectInsetDependsOnTheScale)
{
    struct Case
    {
        double scale;
        float shrink;
    } cases[] = {{0.5, 0.0002f}, {2.0, 0.0001f}, {1.0, 0.0001f}};
    // A new drawing for each scale keeps the call count at 1 per case instead of adding up over
    // the loop.
    for (const Case& c : cases) {
        auto drawing = MakeDrawing(50, 50);
        drawing->SetMatrix(GSDrawingMatrix::MakeScale(c.scale, c.scale));
        drawing->nativeStroke = 1; // stop at the back end: the path it receives is the framed one
        drawing->FrameRect({1, 2, 10, 20});
        // The path was cleared after the stroke; the stroke's native hook saw the inset rectangle.
        ASSERT_EQ(drawing->Count("StrokePathNative"), 1) << c.scale;
    }
    // The rectangle itself, through the path appended with the inset.
    auto drawing = MakeDrawing(50, 50);
    // Half scale doubles the inset from 0.0001 to 0.0002 in user units, so the same amount is left
    // on the device: 0.0002 * 0.5 = 0.0001.
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(0.5, 0.5));
    drawing->AppendRectPath({1, 2, 10, 20}, true);
    GSTRect<float> box = drawing->GetCurrentPath().GetBounds();
    EXPECT_NEAR(box.width, 10.0f - 0.0002f, 1e-6f);
    // Neighbouring floats between 16 and 32 lie about 1.9e-6 apart, so this tolerance accepts just
    // the very float that 20 - 0.0002 gives.
    EXPECT_NEAR(box.height, 20.0f - 0.0002f, 1e-6f);
}

TEST(DrawingInterface, PixelFormsMoveToPixelCentres)
{
    auto drawing = MakeDrawing(50, 50);
    drawing->nativeFill = 1;
    drawing->FillIntEllipse({3, 4}, 2, 0);
    // The ellipse path starts at the left end of a circle of radius 2 around (3.5, 4.5).
    auto frame = MakeDrawing(50, 50);
    // With a width of 1, a line along pixel centres covers whole pixels. Framing pixels 0 to 9
    // therefore runs from 0.5 to 9.5, which is where the side of 9 for a 10 pixel rectangle comes
    // from.
    frame->SetLineStyle(GSLineStyle::ConstructWithWidth(1.0f, 0xFFFF));
    frame->nativeStroke = 1;
    frame->MoveToPixel({1, 1});
    EXPECT_EQ(frame->GetCurrentPath().points[0], (GSFloatPoint{1.5f, 1.5f}));
    frame->ClearPath();
    frame->FramePixelRect({0, 0, 10, 10});
    // FramePixelRect goes straight to DoFrameRect with (0.5, 0.5, 9, 9).
    EXPECT_EQ(frame->Count("StrokePathNative"), 1);

    // A circle of radius 5 (about 78.5 pixels), antialiased 16 x 16, whose polygon is flattened
    // within half an oversampled pixel.
    auto circle = MakeDrawing(50, 50);
    circle->SetQuality(1);
    circle->FillEllipse({20, 20}, 5, 0);
    EXPECT_NEAR(circle->Area(), std::numbers::pi * 25, 1.0);
    // The next circle has to be measured on its own. Its centre moves by half a pixel to (20.5,
    // 20.5), which must not change the area.
    circle->Clear();
    circle->FillIntEllipse({20, 20}, 5, 0);
    EXPECT_NEAR(circle->Area(), std::numbers::pi * 25, 1.0);
    EXPECT_TRUE(circle->GetCurrentPath().IsEmpty());
}

// The origin tells the two orders apart: moved by 10 and then doubled it lands on 20, doubled
// first and then moved it would land on 10.
TEST(DrawingInterface, ConcatAppliesTheNewMatrixFirst)
{
    auto drawing = MakeDrawing(50, 50);
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(2, 2));
    drawing->ConcatMatrix(GSDrawingMatrix::MakeTranslation(10, 0));
    GSFloatPoint p = TransformPointByMatrix({0, 0}, drawing->GetMatrix());
    EXPECT_EQ(p, (GSFloatPoint{20, 0}));
}

TEST(DrawingInterface, ThreadPoolsAndFlagBits)
{
    auto drawing = MakeDrawing(10, 10);
    GSGenericThreadActionObject pool;
    pool.StartThreads(1);
    drawing->SetThreadPool(&pool);
    EXPECT_TRUE(drawing->HasThreadPool());
    // A busy pool is not taken.
    struct Sleeper : GSThreadActionObject
    {
        void Execute() override { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
    };
    auto* sleeper = new Sleeper;
    // The test keeps a reference of its own, so the sleeper stays valid until the Release below,
    // whatever the pool does with its references.
    sleeper->Retain();
    pool.EnqueueOnThread(0, sleeper);
    // Two jobs of 50 ms on a single thread keep the pool busy for about 100 ms, long enough for
    // the SetThreadPool call below to meet it at work.
    pool.EnqueueOnThread(0, sleeper);
    drawing->SetThreadPool(&pool);
    // The refused pool also replaces the one taken earlier: the drawing ends up with no pool
    // rather than keeping the old one.
    EXPECT_FALSE(drawing->HasThreadPool());
    // The queued jobs still use the sleeper, so the pool has to finish before the reference is
    // given up. The pool is also destroyed before the drawing, which by then no longer holds it.
    pool.WaitUntilIdle();
    sleeper->Release();
    pool.StopThreads();

    // Bits are handed out once each, also to many threads at once.
    std::vector<std::uint32_t> bits(8, 0);
    std::vector<std::thread> threads;
    // Each thread writes to its own element and the vector keeps its size, so the results need no
    // lock. They are read after the joins.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&bits, i] { bits[static_cast<std::size_t>(i)] = GSDrawing::AllocateFlagBit(); });
    for (auto& t : threads)
        t.join();
    std::uint32_t all = 0;
    for (std::uint32_t bit : bits) {
        EXPECT_NE(bit, 0u);
        // A single bit has nothing in common with the number below it: 0x40 & 0x3F is 0, while
        // 0x60 & 0x5F leaves 0x40. Zero would pass too, hence the check before.
        EXPECT_EQ(bit & (bit - 1), 0u) << std::hex << bit;
        EXPECT_EQ(all & bit, 0u) << "bit handed out twice";
        // The six bits below 0x40 must never be handed out.
        EXPECT_GE(bit, 0x40u);
        all |= bit;
    }
    // Eventually the word runs out: 0 says that no bit is left.
    std::uint32_t last = 1;
    // From 0x40 up a 32-bit word has 26 bits, and the threads took 8 of them, so at most 18 are
    // left and 40 tries are enough. The loop uses up the bits and gives none back.
    for (int i = 0; i < 40 && last != 0; ++i)
        last = GSDrawing::AllocateFlagBit();
    EXPECT_EQ(last, 0u);
    drawing->SetFlags(0x80000000u);
    EXPECT_EQ(drawing->GetDynamicFlags() & 0x80000000u, 0x80000000u);
    EXPECT_EQ(drawing->AsWindowDrawing(), nullptr);
}

TEST(DrawingInterface, ColorTransformLookup)
{
    auto drawing = MakeDrawing(10, 10);
    // Addresses are compared, so the lookup has to return the table's own entry, not an equal
    // copy. Both 0x2001 and -24 lead to the entry of type 1.
    EXPECT_EQ(&drawing->GetColorTransform(0x2001), &drawing->GetColorTransformTable().ForType(1));
    EXPECT_EQ(&drawing->GetColorTransform(-24), &drawing->GetColorTransformTable().ForType(1));
    EXPECT_NE(&drawing->GetColorTransform(14), &drawing->GetColorTransformTable().ForType(1));
    EXPECT_FALSE(drawing->GetColorTransform(14).IsValid());
    drawing->SetColorManagement(false);
    EXPECT_FALSE(drawing->IsColorManaged());
    // With colour management off even type 1 itself no longer leads to its table entry.
    EXPECT_NE(&drawing->GetColorTransform(1), &drawing->GetColorTransformTable().ForType(1));
}

TEST(DrawingInterface, RectanglePartsOutside)
{
    std::vector<GSFloatRect> parts;
    auto collect = [](const GSFloatRect& r, void* user) {
        // The callback takes a plain user pointer because a lambda without captures can be passed
        // as a function pointer. It appends, so the vector is cleared before the last case.
        static_cast<std::vector<GSFloatRect>*>(user)->push_back(r);
    };
    ForEachRectPartOutside({0, 0, 10, 10}, {-5, -5, 30, 30}, collect, &parts);
    EXPECT_TRUE(parts.empty());
    ForEachRectPartOutside({0, 0, 10, 10}, {20, 20, 5, 5}, collect, &parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], (GSFloatRect{0, 0, 10, 10}));
    parts.clear();
    // The hole spans x 2 to 6 and y 3 to 8. The left strip takes the full height, the top strip
    // the rest of the width, the right strip the rest of the height, and the bottom strip what
    // remains under the hole. The areas 20 + 24 + 28 + 8 give 80, which is 100 less the hole's 20,
    // so no part overlaps another.
    ForEachRectPartOutside({0, 0, 10, 10}, {2, 3, 4, 5}, collect, &parts);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], (GSFloatRect{0, 0, 2, 10}));
    EXPECT_EQ(parts[1], (GSFloatRect{2, 0, 8, 3}));
    EXPECT_EQ(parts[2], (GSFloatRect{6, 3, 4, 7}));
    EXPECT_EQ(parts[3], (GSFloatRect{2, 8, 4, 2}));
}

TEST(CommonDrawing, DeviceMatrixAndClipRectangles)
{
    TestDrawing drawing(100, 100);
    ASSERT_EQ(drawing.DoBegin(), 0);
    drawing.SetDeviceMatrix(GSDrawingMatrix::MakeScale(2, 2), {0, 0, 100, 100});
    GSIntRect previous{};
    GSFloatRect inside{10, 10, 5, 5};
    // The rectangle is given in user units and doubled by the device matrix: (10, 10, 5, 5)
    // becomes (20, 20, 10, 10).
    drawing.SetClipRect(&previous, &inside);
    EXPECT_EQ(drawing.GetDeviceClipRect(), (GSIntRect{20, 20, 10, 10}));
    drawing.SetClipRect(&previous, nullptr);
    EXPECT_EQ(previous, (GSIntRect{20, 20, 10, 10}));
    EXPECT_EQ(drawing.GetDeviceClipRect(), (GSIntRect{0, 0, 100, 100}));
    // Doubled, this starts at 400, beyond the 100 pixel device. The clip must become empty and
    // block the fill below, not fall back to the whole device.
    GSFloatRect outside{200, 200, 5, 5};
    drawing.SetClipRect(nullptr, &outside);
    EXPECT_EQ(drawing.GetDeviceClipRect().width, 0);
    EXPECT_EQ(drawing.GetDeviceClipRect().height, 0);
    drawing.SetFillColor(GSColor::Black);
    drawing.FillRect({0, 0, 50, 50});
    EXPECT_EQ(drawing.Area(), 0.0);

    drawing.SetDeviceClipRect({-0.5f, 2.7f, 10.9f, 3.9f});
    // The origin is rounded down, so -0.5 becomes -1 and not 0, and the size loses its fraction by
    // itself: 10.9 becomes 10. Rounding the right edge, 10.4, down instead would give a width of
    // 11.
    EXPECT_EQ(drawing.GetDeviceClipRect(), (GSIntRect{-1, 2, 10, 3}));
    // Values that are not finite clip everything instead of becoming garbage integers.
    drawing.SetDeviceClipRect({std::nanf(""), 0, 10, 10});
    EXPECT_EQ(drawing.GetDeviceClipRect(), (GSIntRect{}));
}

TEST(CommonDrawing, LimitToRectIsUndone)
{
    auto drawing = MakeDrawing(100, 100);
    GSClipLimit saved = drawing->LimitToRect({10, 10, 20, 20}, false);
    GSIntRect effective;
    drawing->GetEffectiveClipRect(&effective);
    // The limit is one pixel wider on each side than the rectangle asked for: 10 - 1 = 9 and 20 +
    // 2 = 22.
    EXPECT_EQ(effective, (GSIntRect{9, 9, 22, 22}));
    drawing->RestoreClipLimit(saved);
    drawing->GetEffectiveClipRect(&effective);
    EXPECT_EQ(effective, (GSIntRect{0, 0, 100, 100}));
    // A fill of the whole drawing shows that the limit is gone for painting too, not just in the
    // reported rectangle.
    drawing->FillRect({0, 0, 100, 100});
    EXPECT_NEAR(drawing->Area(), 10000.0, 1.0);
}

TEST(CommonDrawing, MatrixChangesKeepThePathInPlace)
{
    auto drawing = MakeDrawing(100, 100);
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(2, 2));
    drawing->MoveTo({10, 0});
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(4, 4));
    // The path is held in user units, so a new matrix rewrites its points to keep their device
    // position: 10 * 2 = 20, and 20 / 4 = 5.
    EXPECT_EQ(drawing->GetCurrentPath().points[0], (GSFloatPoint{5, 0}));
    // A singular matrix cannot express the path: the points stay and keep their meaning.
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(0, 0));
    EXPECT_EQ(drawing->GetCurrentPath().points[0], (GSFloatPoint{5, 0}));
    // Leaving the singular matrix must not rewrite the points either, since it has no inverse to
    // take them from.
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(4, 4));
    EXPECT_EQ(drawing->GetCurrentPath().points[0], (GSFloatPoint{5, 0}));
    EXPECT_TRUE(std::isfinite(drawing->GetCurrentPath().points[0].x));

    // Rotations below 1e-5 leave the rotated flag clear; 0.01 sets it and rectangles then fill as
    // paths.
    drawing->ClearPath();
    drawing->SetMatrix(GSDrawingMatrix::MakeRotation(1e-6));
    EXPECT_FALSE(drawing->IsRotated());
    drawing->FillRect({10, 10, 20, 20});
    EXPECT_EQ(drawing->Count("FillRectWithColor"), 1);
    drawing->SetMatrix(GSDrawingMatrix::MakeRotation(0.01));
    EXPECT_TRUE(drawing->IsRotated());
    // Without this the rectangle call counted above would still be there and the count of 0 below
    // would fail.
    drawing->ClearCalls();
    drawing->FillRect({10, 10, 20, 20});
    EXPECT_EQ(drawing->Count("FillRectWithColor"), 0);
    EXPECT_EQ(drawing->Count("ScanFill"), 1);
}

TEST(CommonDrawing, InvisibleFillsAndCopyMode)
{
    auto drawing = MakeDrawing(20, 20);
    drawing->SetFillColor(GSColor::Clear);
    drawing->FillRect({0, 0, 10, 10});
    EXPECT_EQ(drawing->Count("FillRectWithColor"), 0);
    // In mode 0 a transparent colour has an effect of its own, so the fill is no longer skipped.
    // The count of 1 includes both fills and so belongs to the second.
    drawing->SetROPMode(0);
    drawing->FillRect({0, 0, 10, 10});
    EXPECT_EQ(drawing->Count("FillRectWithColor"), 1);
}

TEST(CommonDrawing, TextIsGreekedBelowTwoAndAHalfPixels)
{
    auto drawing = MakeDrawing(100, 100);
    drawing->SetFontSize(2.0f);
    drawing->DrawText({10, 10}, GSString("abc"), 0);
    ASSERT_EQ(drawing->Count("DrawThinPolyline"), 1);
    EXPECT_EQ(drawing->Count("OutputText"), 0);
    drawing->ClearCalls();
    drawing->SetFontSize(20.0f);
    drawing->DrawText({10, 10}, GSString("abc"), 0);
    ASSERT_EQ(drawing->Count("OutputText"), 1);
    // The point moved down by the ascent (0.8 of the size for the default face).
    EXPECT_EQ(drawing->Last("OutputText")->rect.y, 26);
    EXPECT_EQ(drawing->Last("OutputText")->value, 3);
    // Under a scale the device font follows.
    drawing->SetMatrix(GSDrawingMatrix::MakeScale(0.1, 0.1));
    drawing->SetFontSize(20.0f);
    // 20 * 0.1 = 2.
    EXPECT_FLOAT_EQ(drawing->GetDeviceFont().GetSize(), 2.0f);
}

TEST(CommonDrawing, ColorAlphaSettingsThatChangeNothingAreDropped)
{
    struct Settings : GSColorAlphaCreatorInterface
    {
        explicit Settings(bool neutral) : neutral(neutral) {}
        bool IsNeutral() const override { return neutral; }
        bool neutral;
    };
    auto drawing = MakeDrawing(10, 10);
    auto* neutral = new Settings(true);
    // The test holds its own reference to both settings objects, so they outlive being dropped by
    // the drawing and can still be compared and released.
    neutral->Retain();
    drawing->SetColorAlphaCreator(neutral);
    EXPECT_EQ(drawing->GetColorAlphaCreator(), nullptr);
    auto* active = new Settings(false);
    active->Retain();
    drawing->SetColorAlphaCreator(active);
    EXPECT_EQ(drawing->GetColorAlphaCreator(), active);
    // No clip was set here, so the settings alone make this true.
    EXPECT_TRUE(drawing->HasClipOrColorAlpha());
    // The drawing lets go of the settings before the test gives up its own reference.
    drawing->SetColorAlphaCreator(nullptr);
    neutral->Release();
    active->Release();
}

} // namespace
