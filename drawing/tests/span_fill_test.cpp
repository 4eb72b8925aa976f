// Path fills painted into pictures: which fills are painted span by span straight into the target
// (plain colours and tints on grey, RGB and CMYK targets) and which go through the general colour
// painter; the solid spans against the general painter at every depth, through clip paths and
// clip masks, with and without a target mask; opacity and alpha; copy mode writing the colour's
// alpha into the target mask; a scene of filled and stroked paths on every picture type compared
// with reference pictures; one band and sixteen bands.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/value/GSExtendedColorData.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using drawing_test::SameRows;

std::unique_ptr<GSPictureDrawing> MakeDrawing(PIC* picture, PIC* mask)
{
    return drawing_test::MakePictureDrawing(picture, mask);
}

PIC Filled(std::int32_t type, std::int32_t width, std::int32_t height, std::int32_t level)
{
    return drawing_test::FilledPicture(type, width, height, level);
}

// The picture at 8 bits in its own colour model.
PIC To8Bit(const PIC& picture)
{
    const std::int32_t type = ColorModelOfType(picture.GetType());
    PIC out;
    EXPECT_EQ(out.Create(type, picture.GetSize(), 0, 0), 0);
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y)
        ConvertPixelRow(picture.GetType(), picture.GetRow(y), type, out.GetWritableRow(y), picture.GetWidth(),
                        0, -1, -1, nullptr);
    return out;
}

// Largest difference of two pictures of one model, compared at 8 bits.
std::int32_t LargestDifference(const PIC& a, const PIC& b)
{
    const drawing_test::PictureDifference d = drawing_test::ComparePictures(To8Bit(a), To8Bit(b));
    EXPECT_TRUE(d.sameShape);
    return d.largest;
}

// A colour that paints its pixels itself (as gradients do), here one plain colour: it forces the
// general colour painter with the colour a solid fill would paint.
class PlainPaintingFill : public GSExtendedColorData
{
    GS_DECLARE_RUNTIME_CLASS(PlainPaintingFill)

public:
    PlainPaintingFill() = default;
    explicit PlainPaintingFill(const GSColor& colour) : m_colour(colour) {}
    PlainPaintingFill(const PlainPaintingFill& other) : GSExtendedColorData(other), m_colour(other.m_colour)
    {
    }
    GSExtendedColorData* Clone() const override { return new PlainPaintingFill(*this); }
    std::int32_t GetColorMode() const override { return -1; }
    bool IsVisible(const GSColor&) const override { return true; }
    bool HasTransparency(const GSColor&, std::int32_t) const override { return m_colour.GetAlpha() != 1.0f; }
    GSExtendedColorData* CreateConverted(std::int32_t, const ColorProfilePair*, std::int32_t) const override
    {
        return nullptr;
    }
    std::int16_t RenderSpan(const GSColor&, std::int32_t type, const GSColorTransformSet* transforms,
                            std::int16_t alphaMode, std::uint8_t* out, std::int32_t count,
                            const std::int32_t*, std::int32_t) const override
    {
        (void)m_colour.FillPixels(type, transforms, alphaMode != 0, out, count);
        return 0;
    }
    GSColor& GetColorAt(GSColor& out, const GSColor&, const float*) const override { return out = m_colour; }
    GSTSize<float> GetTileSize() const override { return {1.0f, 1.0f}; }
    bool IsEqualSameKind(const GSExtendedColorData*) const override { return true; }

private:
    GSColor m_colour;
};
GS_IMPLEMENT_RUNTIME_CLASS(PlainPaintingFill, GSExtendedColorData)

GSColor PaintingItself(const GSColor& colour)
{
    GSColor painting = colour;
    painting.SetExtendedData(new PlainPaintingFill(colour));
    return painting;
}

void AppendStar(GSDrawing& drawing, GSFloatPoint centre, float outer, float inner)
{
    for (int i = 0; i < 10; ++i) {
        const double angle = 3.14159265358979 * i / 5.0 - 1.5707963;
        const float r = i % 2 ? inner : outer;
        const GSFloatPoint p{centre.x + r * static_cast<float>(std::cos(angle)),
                             centre.y + r * static_cast<float>(std::sin(angle))};
        if (i == 0)
            drawing.MoveTo(p);
        else
            ASSERT_EQ(drawing.LineTo(p), 0);
    }
}

GSDrawingPath<float> CirclePath(GSFloatPoint centre, float radius)
{
    GSDrawingPath<float> path;
    EXPECT_EQ(path.AppendEllipse(centre, {radius, radius}), 0);
    return path;
}

// A clip mask: a horizontal ramp from 40 to 255.
PIC RampMask(std::int32_t width, std::int32_t height)
{
    PIC mask;
    EXPECT_EQ(mask.Create(kPicTypeGrey, {width, height}, 0, 0), 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            mask.GetWritableRow(y)[x] = static_cast<std::uint8_t>(40 + 215 * x / (width - 1));
    return mask;
}

const std::int32_t kAllTypes[] = {kPicTypeGrey,
                                  kPicTypeRGB,
                                  kPicTypeCMYK,
                                  kPicTypeLab,
                                  kPicTypeGrey | kPicDepth16,
                                  kPicTypeRGB | kPicDepth16,
                                  kPicTypeCMYK | kPicDepth16,
                                  kPicTypeLab | kPicDepth16,
                                  kPicTypeGrey | kPicDepthFloat,
                                  kPicTypeRGB | kPicDepthFloat,
                                  kPicTypeCMYK | kPicDepthFloat,
                                  kPicTypeLab | kPicDepthFloat};

// Which fills are solid: plain colours and tints on grey, RGB and CMYK targets whose mask picture
// has their depth; never colours that paint their pixels, Lab targets or a mask of another depth.
TEST(SpanFill, SolidFillsAndTheGeneralPainter)
{
    const GSColor red(1, 200, 20, 20, 255, 0);
    const GSColor tint(0.5, GSColor(2, 0, 255, 128, 0, 255));
    struct Case
    {
        std::int32_t type;
        std::int32_t maskType; // -1: none
        GSColor colour;
        bool solid;
    } cases[] = {
        {kPicTypeRGB, -1, red, true},
        {kPicTypeGrey | kPicDepth16, -1, red, true},
        {kPicTypeCMYK | kPicDepthFloat, -1, tint, true},
        {kPicTypeRGB, kPicTypeGrey, red, true},
        {kPicTypeRGB | kPicDepth16, kPicTypeGrey | kPicDepth16, red, true},
        {kPicTypeRGB | kPicDepth16, kPicTypeGrey, red, false},
        {kPicTypeLab, -1, red, false},
        {kPicTypeLab | kPicDepthFloat, -1, tint, false},
        {kPicTypeRGB, -1, PaintingItself(red), false},
        {kPicTypeBitmap, -1, red, false},
    };
    for (const Case& c : cases) {
        PIC picture = Filled(c.type, 8, 8, 255);
        PIC mask = c.maskType >= 0 ? Filled(c.maskType, 8, 8, 0) : PIC();
        auto drawing = MakeDrawing(&picture, c.maskType >= 0 ? &mask : nullptr);
        drawing->DoBeginFill(c.colour);
        EXPECT_EQ(drawing->HasComplexFill(), !c.solid) << c.type << " " << c.maskType;
        EXPECT_EQ(drawing->DoWantsCoverageMask(), c.solid ? 0 : 1);
        // A complex fill converts its colours directly while it lasts; the switch is put back.
        EXPECT_EQ(drawing->GetDirectConversion(), c.solid ? 0 : 1);
        drawing->DoEndFill();
        EXPECT_EQ(drawing->GetDirectConversion(), 0);
        EXPECT_TRUE(drawing->HasComplexFill());
    }
}

// The solid spans paint what the general colour painter paints with the same colour: every model
// it serves at every depth, with and without target mask, antialiased and hard-edged, through a
// clip path and a clip mask, in normal and multiply mode with opacity and a translucent colour.
TEST(SpanFill, SolidSpansMatchTheGeneralPainter)
{
    const std::int32_t types[] = {kPicTypeGrey,
                                  kPicTypeRGB,
                                  kPicTypeCMYK,
                                  kPicTypeGrey | kPicDepth16,
                                  kPicTypeRGB | kPicDepth16,
                                  kPicTypeCMYK | kPicDepth16,
                                  kPicTypeGrey | kPicDepthFloat,
                                  kPicTypeRGB | kPicDepthFloat,
                                  kPicTypeCMYK | kPicDepthFloat};
    const PIC clipMask = RampMask(60, 50);
    for (std::int32_t type : types) {
        for (bool withMask : {false, true}) {
            for (std::int32_t quality : {1, 0}) {
                auto paint = [&](bool solid, PIC& picture, PIC& targetMask) {
                    auto drawing = MakeDrawing(&picture, withMask ? &targetMask : nullptr);
                    drawing->DoSetQuality(quality);
                    const GSColor colour(1, 30, 160, 220, 204, 0);
                    drawing->SetFillColor(solid ? colour : PaintingItself(colour));
                    drawing->SetOpacity(0.7f);
                    AppendStar(*drawing, {30.0f, 25.0f}, 24.0f, 10.0f);
                    drawing->FillPath(1);
                    drawing->PushClipPath(CirclePath({34.0f, 22.0f}, 17.3f), 0, 0);
                    drawing->PushClipMask(clipMask, 0);
                    drawing->DoSetROPMode(2);
                    const GSColor second(1, 240, 200, 10, 255, 0);
                    drawing->SetFillColor(solid ? second : PaintingItself(second));
                    drawing->FillEllipse({30.0f, 30.0f}, 25.0f, 15.5f);
                    drawing->DoEnd();
                };
                PIC solid = Filled(type, 60, 50, 230),
                    solidMask = Filled(kPicTypeGrey | BitDepthFlagsOfType(type), 60, 50, 90);
                PIC general = Filled(type, 60, 50, 230),
                    generalMask = Filled(kPicTypeGrey | BitDepthFlagsOfType(type), 60, 50, 90);
                paint(true, solid, solidMask);
                paint(false, general, generalMask);
                EXPECT_LE(LargestDifference(solid, general), 2) << type << " " << withMask << " " << quality;
                EXPECT_LE(LargestDifference(solidMask, generalMask), 2)
                    << type << " " << withMask << " " << quality;
                EXPECT_GT(LargestDifference(solid, Filled(type, 60, 50, 230)), 50) << type;
            }
        }
    }
}

// On an 8-bit grey target one fill after another, each with its own opacity, mode and clip: every
// fill paints as the general colour painter does, whichever way the one before it went.
TEST(SpanFill, SuccessiveGreyFillsEachTakeTheirOwnState)
{
    auto paint = [](bool solid, PIC& picture) {
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetQuality(1);
        auto fill = [&](const GSColor& colour, float opacity, std::int32_t mode, float shift) {
            drawing->SetFillColor(solid ? colour : PaintingItself(colour));
            drawing->SetOpacity(opacity);
            drawing->DoSetROPMode(mode);
            AppendStar(*drawing, {30.0f + shift, 25.0f}, 22.0f, 9.0f);
            drawing->FillPath(1);
        };
        const GSColor dark(1, 20, 20, 20, 255, 0);
        const GSColor light(1, 220, 220, 220, 255, 0);
        fill(dark, 1.0f, 1, 0.0f);
        fill(light, 0.5f, 1, 3.0f);
        fill(dark, 1.0f, 2, -3.0f);
        drawing->PushClipPath(CirclePath({30.0f, 25.0f}, 12.5f), 0, 0);
        fill(light, 1.0f, 1, 1.5f);
        drawing->DoEnd();
    };
    PIC solid = Filled(kPicTypeGrey, 60, 50, 128);
    PIC general = Filled(kPicTypeGrey, 60, 50, 128);
    paint(true, solid);
    paint(false, general);
    EXPECT_LE(LargestDifference(solid, general), 2);
    EXPECT_GT(LargestDifference(solid, Filled(kPicTypeGrey, 60, 50, 128)), 50);
}

// 8-bit grey fills whose rows are painted straight into the target: a star that runs off every
// side of the picture, within a limit rectangle or not, opaque or half transparent, in one band
// or sixteen, paints as the general colour painter does, and nothing outside the limit changes.
TEST(SpanFill, GreyRowsPaintedStraightAreCutAtThePictureAndTheLimit)
{
    const GSFloatRect limit{13.0f, 7.0f, 29.0f, 31.0f};
    for (bool limited : {false, true}) {
        for (float alpha : {1.0f, 0.6f}) {
            for (bool banded : {false, true}) {
                for (std::int32_t quality : {1, 0}) {
                    auto paint = [&](bool solid, PIC& picture) {
                        auto drawing = MakeDrawing(&picture, nullptr);
                        if (banded)
                            drawing->SetThreadPool(&drawing_test::BandTestPool());
                        if (limited)
                            (void)drawing->DoSetClipRect(nullptr, &limit);
                        drawing->DoSetQuality(quality);
                        const GSColor colour(1, 25, 25, 25, static_cast<std::int32_t>(alpha * 255.0f), 0);
                        drawing->SetFillColor(solid ? colour : PaintingItself(colour));
                        AppendStar(*drawing, {27.5f, 24.25f}, 40.0f, 21.0f);
                        drawing->FillPath(1);
                        drawing->SetThreadPool(nullptr);
                        drawing->DoEnd();
                    };
                    PIC solid = Filled(kPicTypeGrey, 55, 47, 200);
                    PIC general = Filled(kPicTypeGrey, 55, 47, 200);
                    paint(true, solid);
                    paint(false, general);
                    const std::string what = std::to_string(limited) + " " + std::to_string(alpha) + " " +
                                             std::to_string(banded) + " " + std::to_string(quality);
                    EXPECT_LE(LargestDifference(solid, general), 2) << what;
                    EXPECT_GT(LargestDifference(solid, Filled(kPicTypeGrey, 55, 47, 200)), 100) << what;
                    if (!limited)
                        continue;
                    std::int32_t changedOutside = 0;
                    for (std::int32_t y = 0; y < 47; ++y) {
                        for (std::int32_t x = 0; x < 55; ++x) {
                            const bool inside = x >= 13 && x < 42 && y >= 7 && y < 38;
                            if (!inside && solid.GetRow(y)[x] != 200)
                                ++changedOutside;
                        }
                    }
                    EXPECT_EQ(changedOutside, 0) << what;
                }
            }
        }
    }
}

// The same grey fills painted straight into the rows and, under a clip path wider than the
// picture, span by span through the clip: the very same bytes, at both oversampled qualities, in
// one band and in row chunks on the pool (on a picture large enough to be split), with a limit
// rectangle or none, opaque and translucent.
TEST(SpanFill, GreyRowsPaintedStraightAreTheClippedSpansByteForByte)
{
    for (bool banded : {false, true}) {
        // Shapes and limit in parts of the picture's size.
        const std::int32_t width = banded ? 1800 : 500;
        const std::int32_t height = banded ? 1700 : 400;
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        GSDrawingPath<float> everything;
        ASSERT_EQ(everything.AppendRect({-50.0f, -50.0f, w + 100.0f, h + 100.0f}), 0);
        const GSFloatRect limit{0.041f * w, 0.021f * h, 0.9f * w, 0.95f * h};
        for (std::int32_t quality : {1, -1}) {
            for (bool limited : {false, true}) {
                for (std::int32_t alpha : {255, 150}) {
                    auto paint = [&](bool clipped, PIC& picture) {
                        auto drawing = MakeDrawing(&picture, nullptr);
                        if (banded)
                            drawing->SetThreadPool(&drawing_test::BandTestPool());
                        if (limited)
                            (void)drawing->DoSetClipRect(nullptr, &limit);
                        if (clipped)
                            drawing->PushClipPath(everything, 0, 0);
                        drawing->DoSetQuality(quality);
                        drawing->SetFillColor(GSColor(1, 40, 40, 40, alpha, 0));
                        AppendStar(*drawing, {0.5005f * w, 0.5003f * h}, 0.62f * w, 0.255f * w);
                        drawing->FillPath(1);
                        drawing->SetFillColor(GSColor(1, 230, 230, 230, alpha, 0));
                        drawing->FillEllipse({0.5203f * w, 0.4758f * h}, 0.4802f * w, 0.4884f * h);
                        if (banded) {
                            EXPECT_GE(drawing->GetExtraBandCount(), 1);
                        }
                        drawing->SetThreadPool(nullptr);
                        drawing->DoEnd();
                    };
                    PIC straight = Filled(kPicTypeGrey, width, height, 120);
                    PIC spans = Filled(kPicTypeGrey, width, height, 120);
                    paint(false, straight);
                    paint(true, spans);
                    EXPECT_TRUE(SameRows(straight, spans))
                        << quality << " " << banded << " " << limited << " " << alpha;
                    EXPECT_GT(LargestDifference(straight, Filled(kPicTypeGrey, width, height, 120)), 50);
                }
            }
        }
    }
}

// Alpha 0.5 and opacity 0.5 in normal mode paint at 0.25, at every depth; copy mode into a target
// with a mask picture writes the colour's alpha into the mask through the spans' coverage.
TEST(SpanFill, OpacityAlphaAndCopyMode)
{
    for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat}) {
        PIC picture = Filled(kPicTypeGrey | depth, 40, 40, 255);
        auto drawing = MakeDrawing(&picture, nullptr);
        drawing->DoSetQuality(1);
        drawing->SetFillColor(GSColor(0, 0, 128, 0, 0, 0)); // black, alpha 128/255
        drawing->SetOpacity(0.5f);
        drawing->MoveTo({2.0f, 2.0f});
        ASSERT_EQ(drawing->LineTo({38.0f, 2.0f}), 0);
        ASSERT_EQ(drawing->LineTo({20.0f, 38.0f}), 0);
        drawing->FillPath(1);
        drawing->DoEnd();
        const PIC bytes = To8Bit(picture);
        EXPECT_NEAR(bytes.GetRow(10)[20], 191, 2) << depth;
        EXPECT_EQ(bytes.GetRow(39)[20], 255) << depth;
    }
    for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat}) {
        PIC picture = Filled(kPicTypeRGB | depth, 40, 40, 255);
        PIC mask = Filled(kPicTypeGrey | depth, 40, 40, 255);
        auto drawing = MakeDrawing(&picture, &mask);
        drawing->DoSetQuality(1);
        drawing->DoSetROPMode(0);
        drawing->SetFillColor(GSColor(1, 0, 0, 255, 102, 0)); // blue, alpha 0.4
        drawing->MoveTo({2.0f, 2.0f});
        ASSERT_EQ(drawing->LineTo({38.0f, 2.0f}), 0);
        ASSERT_EQ(drawing->LineTo({20.0f, 38.0f}), 0);
        drawing->FillPath(1);
        drawing->DoEnd();
        const PIC colour = To8Bit(picture), alpha = To8Bit(mask);
        // Inside: the colour replaces the pixels and its alpha the mask.
        EXPECT_NEAR(alpha.GetRow(10)[20], 102, 1) << depth;
        EXPECT_NEAR(colour.GetPixelAddress({20, 10})[2], 255, 1) << depth;
        EXPECT_NEAR(colour.GetPixelAddress({20, 10})[0], 0, 1) << depth;
        // Outside: untouched; on the slanted edges: between the old and the new alpha.
        EXPECT_EQ(alpha.GetRow(30)[5], 255) << depth;
        std::int32_t between = 0;
        for (std::int32_t x = 0; x < 40; ++x) {
            const std::int32_t a = alpha.GetRow(20)[x];
            between += a > 104 && a < 253;
        }
        EXPECT_GE(between, 2) << depth;
    }
}

// 8-bit spans fold the opacity (blend modes) or the colour's alpha (copy) into the coverage as the
// blend kernels' byte product, floor(o c / 255 + 0.49): black at opacity byte 100 over white with
// coverage 130 leaves 255 - 51 = 204.
TEST(SpanFill, EightBitCoverageTakesTheByteProduct)
{
    struct Case
    {
        std::int32_t mode;
        float opacity;
        std::uint8_t alpha;
        std::uint8_t coverage;
        std::uint8_t expected;
    } cases[] = {
        {1, 100.0f / 255.0f, 255, 130, 204}, // 100 x 130 / 255 = 50.98: 51
        {1, 1.0f, 100, 130, 204},            // the colour's alpha counts as the opacity
        {2, 100.0f / 255.0f, 255, 130, 204}, // multiply by black through the same weight
        {0, 1.0f, 100, 130, 204},            // copy: the coverage times the colour's alpha
        {1, 100.0f / 255.0f, 255, 255, 155}, // full coverage: the opacity byte itself
        {1, 200.0f / 255.0f, 255, 3, 253},   // 200 x 3 / 255 = 2.35: 2
        {0, 1.0f, 77, 200, 195},             // 77 x 200 / 255 = 60.4: 60
    };
    for (const Case& c : cases) {
        for (std::int32_t type : {kPicTypeGrey, kPicTypeRGB}) {
            PIC picture = Filled(type, 4, 1, 255);
            auto drawing = MakeDrawing(&picture, nullptr);
            drawing->DoSetROPMode(c.mode);
            drawing->SetOpacity(c.opacity);
            const GSColor black =
                type == kPicTypeGrey ? GSColor(0, 0, c.alpha, 0, 0, 0) : GSColor(1, 0, 0, 0, c.alpha, 0);
            drawing->DoBeginFill(black);
            const std::uint8_t coverage[4] = {c.coverage, c.coverage, c.coverage, c.coverage};
            drawing->DoBlendCoverageRun(nullptr, black, {0, 0, 4, 1}, coverage);
            drawing->DoEndFill();
            drawing->DoEnd();
            const std::int32_t samples = 4 * ChannelCountOfType(type);
            for (std::int32_t i = 0; i < samples; ++i)
                EXPECT_EQ(picture.GetRow(0)[i], c.expected)
                    << "type " << type << ", mode " << c.mode << ", alpha " << int(c.alpha) << ", coverage "
                    << int(c.coverage);
        }
    }
}

// Filled and stroked paths, a tint, copy mode, a clip path and a clip mask on every picture type,
// with and without target mask, compared with reference pictures (one per model and mask case;
// every depth of a model matches the same reference at 8 bits).
TEST(SpanFill, ScenesOnEveryPictureTypeMatchTheirReferences)
{
    const PIC clipMask = RampMask(64, 48);
    for (std::int32_t type : kAllTypes) {
        for (bool withMask : {false, true}) {
            PIC picture = Filled(type, 64, 48, 255);
            PIC mask = Filled(kPicTypeGrey | BitDepthFlagsOfType(type), 64, 48, 200);
            auto drawing = MakeDrawing(&picture, withMask ? &mask : nullptr);
            drawing->DoSetQuality(1);
            drawing->SetFillRule(1);
            drawing->SetFillColor(GSColor(1, 220, 30, 40, 180, 0));
            AppendStar(*drawing, {22.0f, 22.0f}, 20.0f, 8.0f);
            drawing->FillPath(1);
            drawing->PushClipPath(CirclePath({44.0f, 24.0f}, 18.0f), 0, 0);
            drawing->PushClipMask(clipMask, 0);
            drawing->SetFillColor(GSColor(1, 20, 90, 200, 255, 0));
            drawing->FillEllipse({40.0f, 28.0f}, 22.0f, 14.0f);
            drawing->PopClipMask();
            drawing->PopClipPath();
            drawing->SetLineColor(GSColor(1, 10, 140, 40, 255, 0));
            drawing->SetSolidLineWidth(2.5f);
            drawing->MoveTo({4.0f, 44.0f});
            const GSFloatPoint curve[3] = {{20.0f, 10.0f}, {40.0f, 60.0f}, {60.0f, 6.0f}};
            drawing->CurveTo(curve);
            drawing->StrokePath(1);
            drawing->DoSetROPMode(0);
            drawing->SetFillColor(GSColor(1, 250, 200, 0, 110, 0));
            drawing->MoveTo({30.0f, 30.0f});
            ASSERT_EQ(drawing->LineTo({62.0f, 36.0f}), 0);
            ASSERT_EQ(drawing->LineTo({40.0f, 47.0f}), 0);
            drawing->FillPath(1);
            drawing->DoSetROPMode(1);
            drawing->DoSetQuality(0);
            drawing->SetOpacity(0.6f);
            drawing->SetFillColor(GSColor(0.6, GSColor(1, 120, 0, 160, 255, 0)));
            drawing->MoveTo({2.5f, 3.5f});
            ASSERT_EQ(drawing->LineTo({14.5f, 1.5f}), 0);
            ASSERT_EQ(drawing->LineTo({12.5f, 16.5f}), 0);
            drawing->FillPath(1);
            drawing->DoEnd();

            static const char* const kModels[] = {"grey", "rgb", "cmyk"};
            const std::int32_t model = ColorModelOfType(type);
            const std::string name = std::string("span_fill_") +
                                     (model == kPicTypeLab ? "lab" : kModels[model]) +
                                     (withMask ? "_masked" : "");
            PIC eight = To8Bit(picture);
            if (model == kPicTypeCMYK) {
                // Kept as RGB to be looked at.
                PIC rgb;
                ASSERT_EQ(rgb.Create(kPicTypeRGB, eight.GetSize(), 0, 0), 0);
                for (std::int32_t y = 0; y < eight.GetHeight(); ++y)
                    ConvertPixelRow(kPicTypeCMYK, eight.GetRow(y), kPicTypeRGB, rgb.GetWritableRow(y), 64, 0,
                                    -1, -1, nullptr);
                eight = rgb;
            } else if (model == kPicTypeLab) {
                // Kept as its L, a and b bytes.
                PIC raw;
                ASSERT_EQ(raw.Create(kPicTypeRGB, eight.GetSize(), 0, 0), 0);
                for (std::int32_t y = 0; y < eight.GetHeight(); ++y)
                    std::memcpy(raw.GetWritableRow(y), eight.GetRow(y), 64 * 3);
                eight = raw;
            }
            // The references are made from the 8-bit pictures; deeper ones round differently.
            const char* update = std::getenv("QM_UPDATE_FIXTURES");
            if (update && update[0] == '1' && BitDepthFlagsOfType(type) != 0)
                continue;
            drawing_test::ExpectMatchesFixture(eight, name, 3, 0.3);
            if (withMask)
                drawing_test::ExpectMatchesFixture(To8Bit(mask), "span_fill_mask", 3, 0.3);
        }
    }
}

// Fills split into sixteen bands paint the same pixels as one band, clipped and with target mask;
// solid fills on every type, and fills through the general painter on a few.
TEST(SpanFill, OneBandAndSixteenBandsGiveTheSameFills)
{
    const PIC clipMask = RampMask(500, 400);
    struct Case
    {
        std::int32_t type;
        bool general;
    };
    std::vector<Case> cases;
    for (std::int32_t type : kAllTypes)
        cases.push_back({type, false});
    for (std::int32_t type : {kPicTypeRGB, kPicTypeCMYK | kPicDepth16, kPicTypeGrey | kPicDepthFloat})
        cases.push_back({type, true});
    for (const Case& c : cases) {
        const std::int32_t type = c.type;
        auto colour = [&](const GSColor& plain) { return c.general ? PaintingItself(plain) : plain; };
        auto paint = [&](bool banded, PIC& picture, PIC& mask) {
            auto drawing = MakeDrawing(&picture, &mask);
            if (banded)
                drawing->SetThreadPool(&drawing_test::BandTestPool());
            drawing->DoSetQuality(1);
            drawing->SetFillColor(colour(GSColor(1, 30, 60, 200, 150, 0)));
            AppendStar(*drawing, {250.0f, 200.0f}, 240.0f, 90.0f);
            drawing->FillPath(1);
            drawing->PushClipPath(CirclePath({260.0f, 190.0f}, 170.0f), 0, 0);
            drawing->PushClipMask(clipMask, 0);
            drawing->DoSetQuality(0);
            drawing->SetFillColor(colour(GSColor(1, 250, 120, 10, 255, 0)));
            drawing->FillEllipse({250.0f, 200.0f}, 230.0f, 170.0f);
            drawing->SetThreadPool(nullptr);
            drawing->DoEnd();
        };
        PIC one = Filled(type, 500, 400, 255),
            oneMask = Filled(kPicTypeGrey | BitDepthFlagsOfType(type), 500, 400, 128);
        PIC many = Filled(type, 500, 400, 255),
            manyMask = Filled(kPicTypeGrey | BitDepthFlagsOfType(type), 500, 400, 128);
        paint(false, one, oneMask);
        paint(true, many, manyMask);
        EXPECT_TRUE(SameRows(one, many)) << type << " " << c.general;
        EXPECT_TRUE(SameRows(oneMask, manyMask)) << type << " " << c.general;
    }
}

// Rows of 16-bit and float coverage written through the clip stack: a clip path that leaves the
// right part writes that part with its own source and mask values, and a clip mask multiplies the
// coverage at the row's depth (the same as writing the row with the mask's values as coverage).
TEST(RowClip, DeepRowsClippedAtTheirOwnDepth)
{
    const std::int32_t width = 40;
    struct Case
    {
        std::int32_t depth;
        GSPictureRowWriter writer;
        std::int32_t bytes;
    } cases[] = {{kPicDepth16, &GSPictureOutput::WriteRGBRow16, 2},
                 {kPicDepthFloat, &GSPictureOutput::WriteRGBRowFloat, 4}};
    for (const Case& c : cases) {
        const std::int32_t type = kPicTypeRGB | c.depth;
        // Source, mask and clip mask values as fractions.
        std::vector<float> source(width * 3), mask(width), ramp(width);
        for (std::int32_t i = 0; i < width; ++i) {
            for (int k = 0; k < 3; ++k)
                source[static_cast<std::size_t>(3 * i + k)] =
                    static_cast<float>((i * 7 + k * 50) % 256) / 255.0f;
            mask[static_cast<std::size_t>(i)] = static_cast<float>(80 + 4 * i) / 255.0f;
            ramp[static_cast<std::size_t>(i)] = static_cast<float>(40 + 5 * i) / 255.0f;
        }
        auto packed = [&](const std::vector<float>& values) {
            std::vector<std::uint8_t> out(values.size() * static_cast<std::size_t>(c.bytes));
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (c.depth == kPicDepthFloat) {
                    std::memcpy(out.data() + 4 * i, &values[i], 4);
                } else {
                    const auto v = static_cast<std::uint16_t>(std::lround(values[i] * 65535.0f));
                    std::memcpy(out.data() + 2 * i, &v, 2);
                }
            }
            return out;
        };
        std::vector<float> product(width);
        for (std::int32_t i = 0; i < width; ++i)
            product[static_cast<std::size_t>(i)] =
                mask[static_cast<std::size_t>(i)] * ramp[static_cast<std::size_t>(i)];
        const auto sourceRow = packed(source), maskRow = packed(mask), productRow = packed(product);
        PIC clipMask;
        ASSERT_EQ(clipMask.Create(kPicTypeGrey, {width, 4}, 0, 0), 0);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                clipMask.GetWritableRow(y)[x] = static_cast<std::uint8_t>(40 + 5 * x);

        // 0: plain with the mask, 1: through a clip path from x = 13, 2: through the clip mask,
        // 3: plain with mask x clip mask as coverage.
        PIC results[4];
        for (int variant = 0; variant < 4; ++variant) {
            results[variant] = Filled(type, width, 4, 200);
            auto drawing = MakeDrawing(&results[variant], nullptr);
            if (variant == 1) {
                GSDrawingPath<float> path;
                ASSERT_EQ(path.AppendRect({13.0f, 0.0f, 100.0f, 4.0f}), 0);
                drawing->PushClipPath(path, 0, 0);
            } else if (variant == 2) {
                drawing->PushClipMask(clipMask, 0);
            }
            GSPDRowJob job;
            job.writer = c.writer;
            job.channels = 3;
            job.workingType = type;
            job.maskBytes = c.bytes;
            job.count = width;
            GSTPoint<std::int32_t> start{0, 1};
            drawing->WriteRows(drawing->BandContext(0), job, start, 2, sourceRow.data(),
                               variant == 3 ? productRow.data() : maskRow.data());
            EXPECT_EQ(start.y, 3);
        }
        const PIC plain = To8Bit(results[0]), cut = To8Bit(results[1]), soft = To8Bit(results[2]),
                  expected = To8Bit(results[3]), untouched = To8Bit(Filled(type, width, 4, 200));
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) {
                    const bool written = y >= 1 && y < 3;
                    const std::int32_t at = 3 * x + k;
                    EXPECT_EQ(cut.GetRow(y)[at],
                              written && x >= 13 ? plain.GetRow(y)[at] : untouched.GetRow(y)[at])
                        << c.depth << " " << x << " " << y;
                    EXPECT_NEAR(soft.GetRow(y)[at], expected.GetRow(y)[at], 1)
                        << c.depth << " " << x << " " << y;
                }
        EXPECT_NE(std::memcmp(soft.GetRow(1), plain.GetRow(1), width * 3), 0);
    }
}

// Masks painted scaled sample the pixel floor(i x source / destination) of each axis, reduced or
// enlarged, from any starting place of the destination; one band and sixteen give the same pixels.
TEST(MaskScaling, PointSampledInBandsAndParts)
{
    struct Case
    {
        GSIntRect source;
        GSIntRect destination;
    } cases[] = {
        {{0, 0, 1000, 700}, {3, 2, 613, 411}}, // reduced by about 1.6
        {{0, 0, 1000, 700}, {0, 0, 500, 350}}, // reduced by 2 exactly
        {{10, 20, 97, 61}, {5, 7, 611, 409}},  // enlarged by about 6.5
        {{0, 0, 100, 70}, {0, 0, 600, 420}},   // enlarged by 6 exactly
    };
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, {1000, 700}, 0, 0), 0);
    for (std::int32_t y = 0; y < 700; ++y)
        for (std::int32_t x = 0; x < 1000; ++x)
            mask.GetWritableRow(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 17) % 256);
    for (const Case& c : cases) {
        PIC one = Filled(kPicTypeGrey, 620, 420, 255), many = Filled(kPicTypeGrey, 620, 420, 255);
        PIC part = Filled(kPicTypeGrey, 620, 420, 255);
        for (int variant = 0; variant < 3; ++variant) {
            PIC& picture = variant == 0 ? one : variant == 1 ? many : part;
            auto drawing = MakeDrawing(&picture, nullptr);
            if (variant == 1)
                drawing->SetThreadPool(&drawing_test::BandTestPool());
            if (variant == 2) {
                // A partial repaint: only a rectangle inside the destination.
                const GSFloatRect limit{100.0f, 150.0f, 211.0f, 97.0f};
                (void)drawing->DoSetClipRect(nullptr, &limit);
            }
            drawing->DoDrawMaskRect(c.destination, &mask, c.source, GSColor::RGBBlack, 1.0f, 0);
            drawing->SetThreadPool(nullptr);
            drawing->DoEnd();
        }
        EXPECT_TRUE(SameRows(one, many));
        const GSIntRect& d = c.destination;
        const GSIntRect& s = c.source;
        for (std::int32_t y = 0; y < 420; ++y)
            for (std::int32_t x = 0; x < 620; ++x) {
                const bool in = x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
                std::int32_t expected = 255;
                if (in) {
                    const std::int64_t mx = s.x + static_cast<std::int64_t>(x - d.x) * s.width / d.width;
                    const std::int64_t my = s.y + static_cast<std::int64_t>(y - d.y) * s.height / d.height;
                    expected = 255 - mask.GetRow(static_cast<std::int32_t>(my))[mx];
                }
                ASSERT_NEAR(one.GetRow(y)[x], expected, 1) << x << " " << y;
                const bool inPart = x >= 100 && x < 311 && y >= 150 && y < 247;
                ASSERT_EQ(part.GetRow(y)[x], inPart ? one.GetRow(y)[x] : 255) << x << " " << y;
            }
    }
}

} // namespace
