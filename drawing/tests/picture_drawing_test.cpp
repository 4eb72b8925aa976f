// The picture drawing: its state hooks and the output's mode word, band preparation on a pool,
// row writing through the clip stack (rows shortened at either end with their source, mask, alpha
// and bit rows shifted along), colour rectangles with partial edges, masks, inversion, and the
// same pixels from one band and from sixteen on every target type.

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/core/GSOversampling.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

std::unique_ptr<GSPictureDrawing> MakeDrawing(PIC* picture, PIC* mask)
{
    return drawing_test::MakePictureDrawing(picture, mask);
}

GSGenericThreadActionObject& TestPool()
{
    return drawing_test::BandTestPool();
}

using drawing_test::FilledPicture;
using drawing_test::SameRows;

TEST(PictureDrawing, ModeWordFromTargetChannelsAndPlate)
{
    struct Case
    {
        std::int32_t type;
        std::uint32_t channelMask;
        std::uint32_t word;
        std::uint32_t storedMask;
    } cases[] = {
        {kPicTypeRGB, 0, 0, 0},
        {kPicTypeRGB, 0xFF, 0x7u << 16, 0x7},             // cut to the target's channels
        {kPicTypeCMYK, 0x3, 0x4000u | (0x3u << 16), 0x3}, // CMYK mirrors the modes
        {kPicTypeCMYK | kPicDepth16, 0, 0x4000u, 0},
        {kPicTypeLab, 0x1, 0x800u | (0x1u << 16), 0x1},
        {kPicTypeGrey | kPicDepthFloat, 0x6, 0, 0},
    };
    for (const Case& c : cases) {
        PIC picture = FilledPicture(c.type, 4, 4, 255);
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetChannelMask(c.channelMask);
        EXPECT_EQ(drawing->GetOutput()->GetBlendFlags(), c.word) << c.type;
        EXPECT_EQ(drawing->DoGetChannelMask(), c.storedMask) << c.type;
    }
    // A named separation plate mirrors the modes and selects no channels.
    PIC rgb = FilledPicture(kPicTypeRGB, 4, 4, 255);
    auto drawing = MakeDrawing(&rgb, nullptr);
    drawing->DoSetChannelMask(0x1);
    drawing->DoSetSeparationPlate(1, GSString("Cyan"));
    EXPECT_EQ(drawing->GetOutput()->GetBlendFlags(), 0x4000u);
}

// A source of channel selections that answers a fixed mask and remembers what it was asked.
class FixedChannelSource final : public GSColorChannelSource
{
public:
    explicit FixedChannelSource(std::uint32_t channels) : m_channels(channels) {}
    std::uint32_t GetChannelsForColor(const GSColor& color, std::int32_t value) override
    {
        ++calls;
        askedMode = color.GetMode();
        askedValue = value;
        return m_channels;
    }
    std::int32_t calls = 0;
    std::int32_t askedMode = -1;
    std::int32_t askedValue = 0;

private:
    std::uint32_t m_channels;
};

TEST(PictureDrawing, ChannelsSelectedForAColourOnASeparatedTarget)
{
    // The source decides only for a CMYK target separated into all its plates with the fill's
    // separation switch on; every other case paints the drawing's channel mask.
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::int16_t separating;
        const char* plate;
        std::int16_t fillSwitch;
        std::uint32_t word; // without the mirror flag of CMYK targets
    } cases[] = {
        {"separated CMYK", kPicTypeCMYK, 1, "", 1, 0x5u << 16},
        {"switch off", kPicTypeCMYK, 1, "", 0, 0x2u << 16},
        {"no separation", kPicTypeCMYK, 0, "", 1, 0x2u << 16},
        {"named plate", kPicTypeCMYK, 1, "Cyan", 1, 0x2u << 16},
        {"RGB target", kPicTypeRGB, 1, "", 1, 0x2u << 16},
    };
    for (const Case& c : cases) {
        PIC picture = FilledPicture(c.type, 4, 4, 255);
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetChannelMask(0x2);
        drawing->DoSetSeparationPlate(c.separating, GSString(c.plate));
        drawing->DoSetFillOverprint(c.fillSwitch);
        // A keep-zero flag left by the last colour goes.
        drawing->GetOutput()->SetBlendFlags(drawing->GetOutput()->GetBlendFlags() | ROPFlagKeepZero);
        FixedChannelSource source(0x5);
        drawing->DoSelectChannelsForColor(&source, GSColor(2, 25, 50, 75, 100, 255), 7);
        EXPECT_EQ(drawing->GetOutput()->GetBlendFlags() & ~ROPFlagMirror, c.word) << c.name;
        if (c.word == (0x5u << 16)) {
            EXPECT_EQ(source.calls, 1) << c.name;
            EXPECT_EQ(source.askedMode, 2) << c.name;
            EXPECT_EQ(source.askedValue, 7) << c.name;
        }
    }
}

TEST(PictureDrawing, ChannelsForAColourFollowTheSwitchInForceAndStayInTheSelectionBits)
{
    PIC picture = FilledPicture(kPicTypeCMYK, 4, 4, 255);
    auto drawing = MakeDrawing(&picture, nullptr);
    drawing->DoSetSeparationPlate(1, GSString(""));
    FixedChannelSource source(0xFFFF'FFFFu);
    drawing->DoSetLineOverprint(1);
    // Filling: the fill's switch is off, so the drawing's (empty) channel mask stands.
    drawing->DoSelectChannelsForColor(&source, GSColor(2, 0, 0, 0, 255, 255), 0);
    EXPECT_EQ(drawing->GetOutput()->GetBlendFlags(), ROPFlagMirror);
    EXPECT_EQ(source.calls, 0);
    // Without a source the channel mask stands too.
    drawing->DoSetFillOverprint(1);
    drawing->DoSelectChannelsForColor(nullptr, GSColor(2, 0, 0, 0, 255, 255), 0);
    EXPECT_EQ(drawing->GetOutput()->GetBlendFlags(), ROPFlagMirror);
    // A selection wider than the selection bits does not spill into the flags above them.
    drawing->DoSelectChannelsForColor(&source, GSColor(2, 0, 0, 0, 255, 255), 0);
    EXPECT_EQ(drawing->GetOutput()->GetBlendFlags(), ROPFlagMirror | ROPChannelSelect);
}

TEST(PictureDrawing, StateHooks)
{
    PIC picture = FilledPicture(kPicTypeRGB, 20, 10, 255);
    PIC mask = FilledPicture(kPicTypeGrey, 20, 10, 255);
    {
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetROPMode(0);
        EXPECT_EQ(drawing->DoGetROPMode(), 1); // no target alpha: copy is normal
        EXPECT_EQ(drawing->GetOutput()->GetBlendMode(), 1);
        std::int32_t mode = 0;
        std::int16_t flag = 1;
        drawing->DoGetColorMode(&mode, &flag);
        EXPECT_EQ(mode, kPicTypeRGB);
        EXPECT_EQ(flag, 0);
        drawing->DoSetQuality(1);
        EXPECT_EQ(drawing->GetOutput()->GetQuality(), 1);
        drawing->DoSetDitherMatrix(ScreenDitherMatrix);
        EXPECT_EQ(drawing->DoGetDitherMatrix(), ScreenDitherMatrix);
        EXPECT_EQ(drawing->GetOutput()->GetDitherState().matrix, ScreenDitherMatrix);
    }
    {
        auto drawing = MakeDrawing(&picture, &mask);
        drawing->DoSetROPMode(0);
        EXPECT_EQ(drawing->DoGetROPMode(), 0);
        // The device rectangle: the whole target for an empty one, the part inside it, or nothing.
        GSIntRect bounds;
        drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {15, 5, 30, 30});
        drawing->DoGetDeviceMatrix(nullptr, &bounds);
        EXPECT_EQ(bounds, (GSIntRect{15, 5, 5, 5}));
        drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {40, 40, 5, 5});
        drawing->DoGetDeviceMatrix(nullptr, &bounds);
        EXPECT_EQ(bounds, (GSIntRect{0, 0, 0, 0}));
        drawing->DoFillIntRect(GSColor::RGBBlack, {0, 0, 20, 10}, 1.0f);
        EXPECT_EQ(picture.GetRow(3)[3], 255); // nothing is visible
    }
}

TEST(PictureDrawing, BandsOnAPool)
{
    PIC picture = FilledPicture(kPicTypeGrey, 4000, 4000, 0);
    auto drawing = MakeDrawing(&picture, nullptr);
    std::vector<GSIntRect> bands;
    EXPECT_EQ(drawing->PrepareBands({0, 0, 10, 10}, 16384, &bands), 1);
    GSGenericThreadActionObject pool;
    pool.StartThreads(7);
    drawing->SetThreadPool(&pool);
    bands.clear();
    ASSERT_EQ(drawing->PrepareBands({0, 0, 4000, 4000}, 16384, &bands), 8);
    ASSERT_EQ(bands.size(), 8u);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(bands[static_cast<std::size_t>(i)], (GSIntRect{0, 500 * i, 4000, 500})) << i;
    EXPECT_EQ(drawing->GetExtraBandCount(), 7);
    // Every extra band's output is set like the drawing's own.
    drawing->DoSetQuality(1);
    drawing->DoSetROPMode(12);
    ASSERT_EQ(drawing->PrepareBands({0, 0, 4000, 4000}, 16384, nullptr), 8);
    for (std::int32_t k = 1; k < 8; ++k) {
        GSPictureOutput* output = drawing->BandContext(k).output;
        EXPECT_EQ(output->GetColorPicture(), &picture);
        EXPECT_EQ(output->GetQuality(), 1);
        EXPECT_EQ(output->GetBlendMode(), 12);
    }
    // Fewer bands later reuse the first contexts.
    GSPDBandContext* first = &drawing->BandContext(1);
    EXPECT_EQ(drawing->PrepareBands({0, 0, 4000, 12}, 16384, nullptr), 3);
    EXPECT_EQ(drawing->GetExtraBandCount(), 7);
    EXPECT_EQ(&drawing->BandContext(1), first);
    EXPECT_EQ(drawing->DoGetWorkerFillDelegate(&drawing->BandContext(0).plainDelegate, 7), nullptr);
    drawing->SetThreadPool(nullptr);
}

// A fill is split into bands only when its estimated work (bounds' pixels, points times scanned
// rows) is well above what handing a job to the pool costs: wide plain fills and small fills of
// a few hundred points stay on the calling thread, large tangles of many points are split.
TEST(PictureDrawing, FillsSplitIntoBandsOnlyWhenTheyPay)
{
    PIC picture = FilledPicture(kPicTypeRGB, 64, 64, 0);
    auto drawing = MakeDrawing(&picture, nullptr);
    drawing->SetThreadPool(&TestPool());
    GSPictureDrawing::SetLeastBandedFillWork(GSPictureDrawing::kLeastBandedFillWork);
    struct Case
    {
        std::int32_t quality;       // 1: 16 x 16, -1: 4 x 4
        std::int32_t width, height; // device pixels
        std::int64_t points;
        bool banded;
    };
    const Case cases[] = {
        {-1, 2048, 200, 4, false},     // a wide band of plain colour: about 0.04 ms
        {-1, 4000, 200, 600, false},   // a wide strip of many short edges
        {1, 560, 400, 100, false},     // an ellipse
        {-1, 2048, 2048, 10000, true}, // a tangle of long edges over the whole picture
        {1, 2048, 2048, 20000, true},  // many small shapes
        {-1, 2048, 2048, 4, true},     // a plain fill of four million pixels
    };
    drawing->SetFillColor(GSColor(1, 30, 60, 200, 255, 0));
    for (const Case& c : cases) {
        drawing->DoSetQuality(c.quality);
        const std::int32_t fx = GetQualityOversamplingX(c.quality), fy = GetQualityOversamplingY(c.quality);
        GSGenericThreadActionObject* pool = nullptr;
        const std::int32_t bands =
            drawing->DoGetFillBandCount({0, 0, c.width * fx, c.height * fy}, c.points, &pool);
        EXPECT_EQ(bands > 1, c.banded)
            << c.width << " x " << c.height << ", " << c.points << " points: " << bands;
        EXPECT_EQ(pool != nullptr, bands > 1);
    }
    GSPictureDrawing::SetLeastBandedFillWork(0.0);
    drawing->SetThreadPool(nullptr);
}

// A band whose thread has not started when the calling thread is done with its own is drawn by
// the calling thread, and only once: the pool's threads are held until every band is taken, and
// the picture, drawn at half opacity (a second drawing would show), equals a one-band drawing.
TEST(PictureDrawing, BandsOfThreadsThatStartLateAreDrawnByTheCallerOnce)
{
    PIC source = FilledPicture(kPicTypeGrey, 50, 50, 0);
    const auto draw = [&](GSGenericThreadActionObject* pool,
                          const std::function<void(GSPictureDrawing&)>& before) {
        PIC target = FilledPicture(kPicTypeGrey, 400, 400, 200);
        auto drawing = MakeDrawing(&target, nullptr);
        drawing->SetThreadPool(pool);
        before(*drawing);
        drawing->DoDrawPictureRect({0, 0, 400, 400}, source, {0, 0, 50, 50}, nullptr, 0.5f, 0);
        drawing->SetThreadPool(nullptr);
        return target;
    };
    const PIC reference = draw(nullptr, [](GSPictureDrawing&) {});

    // Holds its thread until every extra band of the drawing is taken; one that waits too long
    // counts itself as timed out and lets its thread go on.
    class Hold : public GSThreadActionObject
    {
    public:
        Hold(GSPictureDrawing& d, std::int32_t n, std::atomic<int>& t)
            : m_drawing(d), m_bands(n), m_timeouts(t)
        {
        }
        void Execute() override
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (std::int32_t k = 1; k < m_bands;) {
                if (m_drawing.BandContext(k).claimed.load()) {
                    ++k;
                } else if (std::chrono::steady_clock::now() > deadline) {
                    ++m_timeouts;
                    return;
                } else {
                    std::this_thread::yield();
                }
            }
        }

    private:
        GSPictureDrawing& m_drawing;
        std::int32_t m_bands;
        std::atomic<int>& m_timeouts;
    };
    std::atomic<int> timeouts{0};
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    std::int32_t bands = 0;
    const PIC banded = draw(&pool, [&](GSPictureDrawing& drawing) {
        bands = drawing.PrepareBands({0, 0, 400, 400}, 16384, nullptr);
        for (std::int32_t k = 1; k < bands; ++k)
            drawing.BandContext(k).claimed.store(false);
        for (std::int32_t i = 0; i < 3; ++i)
            pool.EnqueueOnThread(i, new Hold(drawing, bands, timeouts));
    });
    EXPECT_EQ(bands, 4);
    EXPECT_EQ(timeouts.load(), 0); // the calling thread took the held threads' bands
    EXPECT_TRUE(SameRows(banded, reference));
}

// Rows written through a clip that leaves only the right part: the visible part starts at the
// first visible pixel with its own source, mask and alpha values (a fault here shifts them).
TEST(PictureDrawing, ClippedRowsKeepTheirSourceMaskAndAlphaInPlace)
{
    const std::int32_t width = 40;
    std::vector<std::uint8_t> source(width * 3), mask(width), alpha(width);
    for (std::int32_t i = 0; i < width; ++i) {
        source[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(6 * i);
        source[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(255 - 6 * i);
        source[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(i * 37);
        mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + 3 * i);
        alpha[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(250 - 5 * i);
    }
    auto write = [&](bool clip, PIC& picture, PIC& targetMask) {
        auto drawing = MakeDrawing(&picture, &targetMask);
        if (clip) {
            GSDrawingPath<float> path;
            ASSERT_EQ(path.AppendRect({17.0f, 0.0f, 100.0f, 10.0f}), 0);
            drawing->PushClipPath(path, 0, 0);
        }
        GSPDRowJob job;
        job.writer = &GSPictureOutput::WriteRGBRow8;
        job.channels = 3;
        job.workingType = kPicTypeRGB;
        job.count = width;
        job.opacity = 0.9f;
        job.alpha = alpha.data();
        GSTPoint<std::int32_t> start{0, 2};
        drawing->WriteRows(drawing->BandContext(0), job, start, 3, source.data(), mask.data());
        EXPECT_EQ(start.y, 5);
    };
    PIC plain = FilledPicture(kPicTypeRGB, width, 8, 200),
        plainMask = FilledPicture(kPicTypeGrey, width, 8, 60);
    PIC clipped = FilledPicture(kPicTypeRGB, width, 8, 200),
        clippedMask = FilledPicture(kPicTypeGrey, width, 8, 60);
    write(false, plain, plainMask);
    write(true, clipped, clippedMask);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const bool painted = y >= 2 && y < 5 && x >= 17;
            const std::uint8_t* c = clipped.GetPixelAddress({x, y});
            const std::uint8_t* p = painted ? plain.GetPixelAddress({x, y}) : nullptr;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c[k], painted ? p[k] : 200) << x << " " << y;
            EXPECT_EQ(clippedMask.GetRow(y)[x], painted ? plainMask.GetRow(y)[x] : 60) << x << " " << y;
        }
}

// Bit rows cut at the left: the start bit moves within its byte and on into the next bytes.
TEST(PictureDrawing, ClippedBitRowsAdvanceTheirStartBit)
{
    const std::int32_t width = 48;
    std::vector<std::uint8_t> bits(8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(0x5A ^ (i * 29));
    for (std::int32_t clipLeft : {3, 10, 17}) {
        for (std::int32_t startBit : {0, 5}) {
            PIC plain = FilledPicture(kPicTypeGrey, width, 2, 128),
                clipped = FilledPicture(kPicTypeGrey, width, 2, 128);
            for (bool clip : {false, true}) {
                auto drawing = MakeDrawing(clip ? &clipped : &plain, nullptr);
                if (clip) {
                    GSDrawingPath<float> path;
                    ASSERT_EQ(path.AppendRect({static_cast<float>(clipLeft), 0.0f, 100.0f, 2.0f}), 0);
                    drawing->PushClipPath(path, 0, 0);
                }
                GSPDRowJob job;
                job.writer = nullptr;
                job.workingType = kPicTypeBitmap;
                job.startBit = startBit;
                job.count = 40;
                GSTPoint<std::int32_t> start{0, 0};
                drawing->WriteRows(drawing->BandContext(0), job, start, 1, bits.data(), nullptr);
            }
            for (std::int32_t x = 0; x < width; ++x)
                EXPECT_EQ(clipped.GetRow(0)[x], x >= clipLeft && x < 40 ? plain.GetRow(0)[x] : 128)
                    << clipLeft << " " << startBit << " " << x;
        }
    }
}

TEST(PictureDrawing, RectanglesWithPartialEdges)
{
    struct Case
    {
        std::int32_t quality;
        int left, right;
    } cases[] = {{1, 64, 64}, {-1, 64, 64}, {0, 0, 0}}; // coverage 0.75 of black on white: 64
    for (const Case& c : cases) {
        PIC picture = FilledPicture(kPicTypeGrey, 16, 2, 255);
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetQuality(c.quality);
        drawing->DoFillRectWithColor(GSColor::RGBBlack, {10.25f, 0.0f, 1.5f, 1.0f}, 1.0f);
        EXPECT_NEAR(picture.GetRow(0)[10], c.left, 1) << c.quality;
        EXPECT_NEAR(picture.GetRow(0)[11], c.right, 1) << c.quality;
        EXPECT_EQ(picture.GetRow(0)[9], 255);
        EXPECT_EQ(picture.GetRow(0)[12], 255);
        EXPECT_EQ(picture.GetRow(1)[10], 255);
    }
    // Whole pixels: the opacity reaches the output as it is.
    PIC picture = FilledPicture(kPicTypeGrey, 8, 8, 255);
    auto drawing = MakeDrawing(&picture, nullptr);
    drawing->DoSetQuality(1);
    drawing->DoFillRectWithColor(GSColor::RGBBlack, {2, 2, 3, 3}, 0.5f);
    EXPECT_NEAR(picture.GetRow(3)[3], 128, 1);
    EXPECT_EQ(picture.GetRow(1)[3], 255);
    // Draw mode 3 inverts whatever the colour.
    drawing->SetDrawMode(3);
    drawing->DoFillRectWithColor(GSColor::RGBBlack, {0, 0, 8, 8}, 1.0f);
    EXPECT_EQ(picture.GetRow(0)[0], 0);
    EXPECT_NEAR(picture.GetRow(3)[3], 127, 1);
    drawing->SetDrawMode(1);
    // Outside the device clip nothing is painted.
    drawing->DoFillIntRect(GSColor::RGBWhite, {20, 20, 4, 4}, 1.0f);
}

TEST(PictureDrawing, MasksScaledInvertedAndThroughTheDrawingHooks)
{
    PIC mask = FilledPicture(kPicTypeGrey, 2, 2, 0);
    mask.GetWritableRow(0)[0] = 200;
    mask.GetWritableRow(1)[1] = 255;
    for (bool invert : {false, true}) {
        PIC picture = FilledPicture(kPicTypeGrey, 8, 8, 255);
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoDrawMaskRect({0, 0, 8, 8}, &mask, {0, 0, 2, 2}, GSColor::RGBBlack, 1.0f, invert ? 1 : 0);
        // Each mask pixel covers 4 x 4 pixels.
        const int topLeft = invert ? 200 : 55; // coverage 200, or 55 inverted
        const int topRight = invert ? 0 : 255; // coverage 0, or 255 inverted
        const int bottomRight = invert ? 255 : 0;
        EXPECT_NEAR(picture.GetRow(1)[2], topLeft, 1) << invert;
        EXPECT_EQ(picture.GetRow(2)[6], topRight) << invert;
        EXPECT_EQ(picture.GetRow(7)[7], bottomRight) << invert;
    }
    // A source rectangle reaching beyond the mask is cut to the mask first and the destination
    // shrinks with it: (-2, -2, 6, 6) onto 8 x 8 leaves the mask's 2 x 2 pixels on (3, 3, 3, 3);
    // nothing is read beside the mask, nothing painted where it has no pixels.
    PIC picture = FilledPicture(kPicTypeGrey, 8, 8, 255);
    auto drawing = MakeDrawing(&picture, nullptr);
    drawing->DoDrawMaskRect({0, 0, 8, 8}, &mask, {-2, -2, 6, 6}, GSColor::RGBBlack, 1.0f, 0);
    EXPECT_EQ(picture.GetRow(0)[0], 255);
    EXPECT_EQ(picture.GetRow(2)[3], 255);
    EXPECT_NEAR(picture.GetRow(3)[3], 55, 1);
    EXPECT_NEAR(picture.GetRow(4)[4], 55, 1);
    EXPECT_EQ(picture.GetRow(5)[5], 0);
    EXPECT_EQ(picture.GetRow(6)[6], 255);
    EXPECT_EQ(picture.GetRow(7)[7], 255);
}

// A drawing into a mask alone paints coverage: the colour's alpha and the opacity.
TEST(PictureDrawing, IntoAMaskAlone)
{
    for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat}) {
        PIC mask = FilledPicture(kPicTypeGrey | depth, 10, 4, 0);
        auto drawing = MakeDrawing(nullptr, &mask);
        std::int32_t mode = 0;
        std::int16_t flag = 0;
        drawing->DoGetColorMode(&mode, &flag);
        EXPECT_EQ(mode, -1);
        EXPECT_EQ(flag, 1);
        drawing->DoFillIntRect(GSColor::RGBBlack, {2, 1, 5, 2}, 0.5f);
        float values[10];
        ConvertPixelRow(kPicTypeGrey | depth, mask.GetRow(1), kPicTypeGrey | kPicDepthFloat, values, 10, 0,
                        -1, -1, nullptr);
        EXPECT_NEAR(values[1], 0.0f, 0.01f) << depth;
        EXPECT_NEAR(values[3], 0.5f, 0.01f) << depth;
        ConvertPixelRow(kPicTypeGrey | depth, mask.GetRow(3), kPicTypeGrey | kPicDepthFloat, values, 10, 0,
                        -1, -1, nullptr);
        EXPECT_NEAR(values[3], 0.0f, 0.01f) << depth;
    }
}

// The same operations painted as one band and as sixteen on every target type give the same
// pixels; with a target mask too.
TEST(PictureDrawing, OneBandAndSixteenBandsGiveTheSamePixels)
{
    const std::int32_t types[] = {kPicTypeGrey,
                                  kPicTypeRGB,
                                  kPicTypeCMYK,
                                  kPicTypeLab,
                                  kPicTypeRGB | kPicDepth16,
                                  kPicTypeCMYK | kPicDepth16,
                                  kPicTypeRGB | kPicDepthFloat,
                                  kPicTypeLab | kPicDepthFloat,
                                  kPicTypeBitmap};
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, {64, 64}, 0, 0), 0);
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            mask.GetWritableRow(y)[x] = static_cast<std::uint8_t>((x * 4) ^ (y * 3));
    for (std::int32_t type : types) {
        for (bool withMask : {false, true}) {
            auto paint = [&](bool banded, PIC& picture, PIC& targetMask) {
                auto drawing =
                    MakeDrawing(&picture, withMask && type != kPicTypeBitmap ? &targetMask : nullptr);
                if (banded)
                    drawing->SetThreadPool(&TestPool());
                drawing->DoSetQuality(1);
                GSColor blue(1, 30, 60, 200, 180, 0);
                drawing->SetFillColor(blue);
                drawing->FillEllipse({300.0f, 250.0f}, 280.0f, 200.0f);
                drawing->DoSetROPMode(2);
                drawing->DoFillRectWithColor(GSColor(1, 250, 120, 10, 255, 0), {20.3f, 30.6f, 500.5f, 400.2f},
                                             0.6f);
                drawing->DoSetROPMode(1);
                drawing->DoDrawMaskRect({10, 10, 580, 460}, &mask, {0, 0, 64, 64},
                                        GSColor(1, 0, 255, 0, 255, 0), 0.8f, 0);
                drawing->SetThreadPool(nullptr);
                drawing->DoEnd();
            };
            PIC one = FilledPicture(type, 600, 480, 255),
                oneMask = FilledPicture(kPicTypeGrey, 600, 480, 128);
            PIC many = FilledPicture(type, 600, 480, 255),
                manyMask = FilledPicture(kPicTypeGrey, 600, 480, 128);
            paint(false, one, oneMask);
            paint(true, many, manyMask);
            EXPECT_TRUE(SameRows(one, many)) << type << " " << withMask;
            EXPECT_TRUE(SameRows(oneMask, manyMask)) << type << " " << withMask;
            EXPECT_FALSE(SameRows(one, FilledPicture(type, 600, 480, 255))) << type;
        }
    }
}

// What callers receive: a drawing made for the picture's type, begun and ended in nested pairs,
// drawing through the ordinary drawing operations.
TEST(PictureDrawing, DrawingsHandedToCallers)
{
    PIC picture = FilledPicture(kPicTypeRGB, 64, 48, 255);
    GSDrawing* drawing = CreateOSPictureDrawing(&picture, nullptr, nullptr);
    ASSERT_NE(drawing, nullptr);
    auto* os = dynamic_cast<GSOSPictureDrawing*>(drawing);
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->GetBeginCount(), 1);
    EXPECT_EQ(os->DoBegin(), 0);
    EXPECT_EQ(os->GetBeginCount(), 2);
    os->DoEnd();
    EXPECT_EQ(os->GetBeginCount(), 1);
    drawing->SetQuality(1);
    drawing->SetFillColor(GSColor(1, 255, 0, 0, 255, 0));
    drawing->FillEllipse({32.0f, 24.0f}, 20.0f, 15.0f);
    EndWindowDrawing(drawing);
    const std::uint8_t* centre = picture.GetPixelAddress({32, 24});
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    const std::uint8_t* corner = picture.GetPixelAddress({1, 1});
    EXPECT_EQ(corner[1], 255);
    const std::uint8_t* edge = picture.GetPixelAddress({12, 24});
    EXPECT_GT(edge[1], 0);
    EXPECT_LT(edge[1], 255);

    // Types without an output give no drawing.
    PIC xyz;
    ASSERT_EQ(xyz.Create(kPicTypeXYZ, {4, 4}, 0, 0), 0);
    EXPECT_EQ(CreateOSPictureDrawing(&xyz, nullptr, nullptr), nullptr);
}

// Thin lines with a dash mask on the drawings that stand for the system's own: the dotted mask sets
// every other pixel, other masks draw three on and three off, the gaps are white outside the
// inverting mode, and the pattern runs on around a corner. The plain picture drawing draws them
// solid.
TEST(PictureDrawing, ThinLinesFollowTheirDashMaskOnSystemDrawings)
{
    struct Case
    {
        const char* what;
        std::uint16_t mask;
        std::int32_t drawMode;
        bool system;
        std::int32_t on, period; // period 0: solid
    };
    const Case cases[] = {
        {"solid", GSLineStyle::kSolidMask, 1, true, 1, 0},
        {"dotted", 0x4444, 1, true, 1, 2},
        {"dashed", 0x5555, 1, true, 3, 6},
        {"dotted, inverting", 0x4444, 3, true, 1, 2},
        {"dotted on the plain picture drawing", 0x4444, 1, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PIC picture = FilledPicture(kPicTypeGrey, 20, 16, 128);
        GSDrawing* drawing = c.system ? CreateOSPictureDrawing(&picture, nullptr, nullptr)
                                      : CreatePictureBackEndDrawing(&picture, nullptr, nullptr);
        ASSERT_NE(drawing, nullptr);
        if (!c.system) {
            auto* plain = static_cast<GSPictureDrawing*>(drawing);
            plain->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
            ASSERT_EQ(plain->DoBegin(), 0);
            (void)plain->DoSetClipRect(nullptr, nullptr);
        }
        drawing->SetDrawMode(c.drawMode);
        drawing->SetLineColor(GSColor::Black);
        drawing->SetLineStyle(GSLineStyle::ConstructWithWidth(0.0f, c.mask));
        // Along row 2 from x 2 to the corner at x 13, then down column 13 to y 9.
        GSDrawingPath<float> path;
        ASSERT_EQ(path.MoveTo({2.5f, 2.5f}), 0);
        ASSERT_EQ(path.AppendLineTo({13.5f, 2.5f}), 0);
        ASSERT_EQ(path.AppendLineTo({13.5f, 9.5f}), 0);
        drawing->SetPath(path);
        drawing->StrokePath(1);
        if (c.system) {
            EndWindowDrawing(drawing);
        } else {
            drawing->DoEnd();
            delete drawing;
        }
        const auto at = [&](std::int32_t x, std::int32_t y) { return picture.GetPixelAddress({x, y})[0]; };
        // The walk's pixels in order: the corner is the first pixel of the second segment.
        std::vector<GSTPoint<std::int32_t>> walk;
        for (std::int32_t x = 2; x <= 13; ++x)
            walk.push_back({x, 2});
        for (std::int32_t y = 3; y <= 9; ++y)
            walk.push_back({13, y});
        for (std::size_t k = 0; k < walk.size(); ++k) {
            const bool lit = c.period == 0 || static_cast<std::int32_t>(k) % c.period < c.on;
            const std::uint8_t value = at(walk[k].x, walk[k].y);
            if (lit) {
                EXPECT_NE(value, 128) << k;
                if (c.drawMode == 1) {
                    EXPECT_EQ(value, 0) << k;
                }
            } else {
                EXPECT_EQ(value, c.drawMode == 3 ? 128 : 255) << k;
            }
        }
        EXPECT_EQ(at(2, 3), 128);
        EXPECT_EQ(at(12, 3), 128);
    }
}

} // namespace
