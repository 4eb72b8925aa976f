#pragma once
// A test back end that paints colours: the recording test drawing, with a grey or RGB 8-bit
// picture on a white ground that masks, coverage runs and rectangles are painted into in their
// colour, source over (v := v + (colour - v) c for coverage c, the colour's alpha and the opacity
// folded in). Thin lines go through the common drawing's hairlines. It stands in for the picture
// back end in the tests of text and hairlines.

#include "drawing/tests/TestDrawing.h"

#include <array>

namespace drawing_test {

class PaintTestDrawing : public TestDrawing
{
public:
    PaintTestDrawing(std::int32_t width, std::int32_t height, bool rgb) : TestDrawing(width, height)
    {
        (void)picture.Create(rgb ? kPicTypeRGB : kPicTypeGrey, {width, height}, 0, 0);
        (void)picture.FillWithLevel(255);
    }

    // The colour's samples in the picture's model, 0..255.
    std::array<float, 3> Samples(const GSColor& color) const
    {
        GSColor c = color;
        const bool rgb = picture.GetType() == kPicTypeRGB;
        c.ConvertTo(rgb ? GSColor::kRGB : GSColor::kGrey, false);
        std::array<float, 3> s{};
        for (int i = 0; i < (rgb ? 3 : 1); ++i)
            s[static_cast<std::size_t>(i)] = std::clamp(c.GetComponent(i), 0.0f, 1.0f) * 255.0f;
        return s;
    }

    // Paints the colour through coverage bytes (null: full) of row y from x on, clipped as the
    // recording drawing clips.
    void PaintColorRow(const GSColor& color, std::int32_t x, std::int32_t y, std::int32_t count,
                       const std::uint8_t* coverage, float scale)
    {
        std::vector<std::uint8_t> c;
        std::int32_t from = 0;
        if (!ClipRow(x, y, count, coverage, picture.GetSize(), c, from))
            return;
        const std::int32_t to = from + static_cast<std::int32_t>(c.size());
        const std::array<float, 3> samples = Samples(color);
        const float alpha = scale * Ink(color);
        const int channels = picture.GetType() == kPicTypeRGB ? 3 : 1;
        std::uint8_t* row = picture.GetWritableRow(y);
        for (std::int32_t i = from; i < to; ++i) {
            const float a = c[static_cast<std::size_t>(i - from)] / 255.0f * alpha;
            for (int k = 0; k < channels; ++k) {
                std::uint8_t& v = row[i * channels + k];
                v = static_cast<std::uint8_t>(
                    std::clamp(v + (samples[static_cast<std::size_t>(k)] - v) * a + 0.5f, 0.0f, 255.0f));
            }
        }
    }

    void DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                        const GSColor& color, float opacity, std::int32_t flags) override
    {
        TestDrawing::DoDrawMaskRect(deviceRect, mask, source, color, opacity, flags);
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(std::max(deviceRect.width, 0)), 255);
        std::vector<std::uint8_t> maskRow(static_cast<std::size_t>(std::max(source.width, 1)) + 1);
        for (std::int32_t y = 0; y < deviceRect.height; ++y) {
            if (mask) {
                std::int32_t sy =
                    source.y + static_cast<std::int32_t>((y + 0.5) * source.height / deviceRect.height);
                mask->ReadPixels({source.x, sy}, source.width, maskRow.data(), kPicTypeGrey, nullptr);
                for (std::int32_t x = 0; x < deviceRect.width; ++x)
                    alpha[static_cast<std::size_t>(x)] =
                        maskRow[static_cast<std::size_t>((x + 0.5) * source.width / deviceRect.width)];
            }
            PaintColorRow(color, deviceRect.x, deviceRect.y + y, deviceRect.width, alpha.data(), opacity);
        }
    }

    void DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                            const std::uint8_t* coverage) override
    {
        TestDrawing::DoBlendCoverageRun(conversion, color, run, coverage);
        PaintColorRow(color, run.x, run.y, run.width, coverage, m_opacity);
    }

    void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) override
    {
        TestDrawing::DoFillIntRect(color, rect, opacity);
        for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            PaintColorRow(color, rect.x, y, rect.width, nullptr, opacity);
    }

    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override
    {
        TestDrawing::DoFillRectWithColor(color, rect, opacity);
        GSFloatRect device = TransformRectBounds(rect, GetTotalMatrix());
        GSIntRect area = EnclosingIntRect(device);
        std::vector<std::uint8_t> cover(static_cast<std::size_t>(std::max(area.width, 0)));
        for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
            RectRowCoverage(device, area, y, cover.data());
            PaintColorRow(color, area.x, y, area.width, cover.data(), opacity);
        }
    }

    // Thin lines are the common drawing's hairlines here.
    void DoDrawThinPolyline(const GSColor& color, const GSLineStyle& style, const GSFloatPoint* points,
                            std::int64_t count, float opacity) override
    {
        Record({"DrawThinPolyline", {}, opacity, static_cast<std::int32_t>(count), color.GetAlpha()});
        GSCommonDrawing::DoDrawThinPolyline(color, style, points, count, opacity);
    }

    // The common drawing's text runs (the recording drawing only records them).
    void DoOutputText(GSFloatPoint point, const GSString& text, std::int64_t length, float opacity) override
    {
        TestDrawing::DoOutputText(point, text, length, opacity);
        GSCommonDrawing::DoOutputText(point, text, length, opacity);
    }

    void DoOutputGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph, float opacity) override
    {
        Record({"OutputGlyph",
                {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y), 0, 0},
                opacity,
                glyph});
        GSCommonDrawing::DoOutputGlyph(point, text, glyph, opacity);
    }

    PIC picture;
};

// A begun painting drawing of the given size and model.
inline std::unique_ptr<PaintTestDrawing> MakePaintDrawing(std::int32_t width, std::int32_t height, bool rgb)
{
    auto drawing = std::make_unique<PaintTestDrawing>(width, height, rgb);
    EXPECT_EQ(drawing->DoBegin(), 0);
    drawing->SetClipRect(nullptr, nullptr);
    drawing->SetFillColor(GSColor::Black);
    drawing->SetLineColor(GSColor::Black);
    drawing->SetTextColor(GSColor::Black);
    drawing->ClearCalls();
    return drawing;
}

} // namespace drawing_test
