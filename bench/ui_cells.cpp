// Painting a 1920 x 1080 window full of cells and frames on one thread: 900 cells of 96 x 24
// pixels, each a control frame of one of six kinds (line, sunken, raised, edit, push button and
// rounded button) or a button cell, drawn through the common drawing into a BGRA picture the size
// of the window. Beside it cairo draws the same borders (hairline rectangles at pixel centres,
// bevel edges, filled and stroked rounded rectangles) into an ARGB32 image surface of that size.
// The goal is a frame in under 4 ms.

#include "bench/PairTiming.h"
#include "drawing/core/GSCommonDrawing.h"
#include "ui/cell/GSButtonCell.h"
#include "fonts/system/GSSystemFonts.h"
#include "ui/frame/GSControlFrames.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kCellWidth = 96;
constexpr std::int32_t kCellHeight = 24;

// Our drawing into a window-sized BGRA buffer: coverage runs and rectangles painted source over.
class WindowPictureDrawing : public GSCommonDrawing
{
public:
    WindowPictureDrawing() : m_pixels(std::size_t(kWidth) * kHeight, 0xFFF0F0F0u)
    {
        DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, kWidth, kHeight});
        (void)DoBegin();
        DoSetClipRect(nullptr, nullptr);
    }
    void Clear() { std::fill(m_pixels.begin(), m_pixels.end(), 0xFFF0F0F0u); }

    std::int16_t DoWantsCoverageMask() override { return 0; }
    void DoBlendCoverageRun(void*, const GSColor& color, const GSIntRect& run, const std::uint8_t* coverage) override
    {
        if (run.y < 0 || run.y >= kHeight)
            return;
        const std::uint32_t c = Pack(color);
        const std::int32_t from = std::max(run.x, 0), to = std::min(run.x + run.width, kWidth);
        std::uint32_t* row = m_pixels.data() + std::size_t(run.y) * kWidth;
        const std::uint8_t* cov = coverage - run.x;
        for (std::int32_t x = from; x < to; ++x)
            row[x] = Blend(row[x], c, cov[x]);
    }
    void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) override
    {
        const std::uint32_t c = Pack(color);
        const std::uint8_t a = std::uint8_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
        for (std::int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, kHeight); ++y) {
            std::uint32_t* row = m_pixels.data() + std::size_t(y) * kWidth;
            for (std::int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, kWidth); ++x)
                row[x] = a == 255 ? c : Blend(row[x], c, a);
        }
    }
    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override
    {
        DoFillIntRect(color, GSIntRect{std::int32_t(rect.x), std::int32_t(rect.y), std::int32_t(rect.width),
                                       std::int32_t(rect.height)},
                      opacity);
    }
    void DoDrawPictureRect(const GSIntRect&, const PIC&, const GSIntRect&, const PIC*, float, std::int32_t) override {}
    // Text (glyph coverage masks) is painted only when asked: the frames benchmark has none.
    bool drawText = false;
    void DoDrawMaskRect(const GSIntRect& rect, const PIC* mask, const GSIntRect& source, const GSColor& color,
                        float opacity, std::int32_t) override
    {
        if (!drawText || !mask || mask->IsEmpty())
            return;
        const std::uint32_t c = Pack(color);
        const float scale = std::clamp(opacity, 0.0f, 1.0f);
        for (std::int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, kHeight); ++y) {
            const std::uint8_t* m = mask->GetRow(source.y + (y - rect.y)) + source.x - rect.x;
            std::uint32_t* row = m_pixels.data() + std::size_t(y) * kWidth;
            for (std::int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, kWidth); ++x)
                if (m[x])
                    row[x] = Blend(row[x], c, std::uint32_t(m[x] * scale + 0.5f));
        }
    }
    void DoDrawPictureQuad(const GSIntRect&, const PIC&, const GSIntRect&, const GSFloatPoint*, const PIC*, float,
                           std::int32_t) override
    {
    }
    void DoDrawMaskQuad(const GSIntRect&, const PIC*, const GSIntRect&, const GSFloatPoint*, const GSColor&, float,
                        std::int32_t) override
    {
    }
    void DoOutputText(GSFloatPoint point, const GSString& text, std::int64_t length, float opacity) override
    {
        if (drawText)
            GSCommonDrawing::DoOutputText(point, text, length, opacity);
    }

private:
    static std::uint32_t Pack(const GSColor& color)
    {
        auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        auto pack = [&](const GSColor& c) {
            return 0xFF000000u | (byte(c.GetComponent(0)) << 16) | (byte(c.GetComponent(1)) << 8) |
                   byte(c.GetComponent(2));
        };
        if (color.GetMode() == GSColor::kRGB)
            return pack(color);
        return pack(color.ConvertedCopy(GSColor::kRGB, false));
    }
    static std::uint32_t Blend(std::uint32_t d, std::uint32_t s, std::uint32_t a)
    {
        const std::uint32_t rb = ((s & 0xFF00FF) * a + (d & 0xFF00FF) * (255 - a) + 0x800080) >> 8 & 0xFF00FF;
        const std::uint32_t g = ((s & 0x00FF00) * a + (d & 0x00FF00) * (255 - a) + 0x008000) >> 8 & 0x00FF00;
        return 0xFF000000u | rb | g;
    }
    std::vector<std::uint32_t> m_pixels;
};

const std::int32_t kKinds[] = {1, 5, 7, 16, 9, 38};

void PaintOurs(WindowPictureDrawing& drawing, std::vector<GSButtonCell>& buttons)
{
    drawing.Clear();
    std::size_t b = 0;
    for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
        for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
            const GSIntRect rect{x + 2, y + 2, kCellWidth - 4, kCellHeight - 4};
            const std::int32_t i = (x / kCellWidth + y / kCellHeight) % 7;
            if (i == 6)
                buttons[b++ % buttons.size()].Draw(&drawing, rect, nullptr);
            else
                (void)DrawControlFrame(&drawing, nullptr, kKinds[i], rect, 1, 0x18, 1);
        }
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -1.5707963, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5707963);
    cairo_arc(cr, x + r, y + h - r, r, 1.5707963, 3.1415926);
    cairo_arc(cr, x + r, y + r, r, 3.1415926, 4.712389);
    cairo_close_path(cr);
}

void Bevel(cairo_t* cr, double x, double y, double w, double h, double tl, double br)
{
    cairo_set_source_rgb(cr, tl, tl, tl);
    cairo_move_to(cr, x + 0.5, y + h - 0.5);
    cairo_line_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 0.5, y + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, br, br, br);
    cairo_move_to(cr, x + w - 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 0.5, y + h - 0.5);
    cairo_line_to(cr, x + 0.5, y + h - 0.5);
    cairo_stroke(cr);
}

void PaintCairo(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
        for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
            const double rx = x + 2, ry = y + 2, w = kCellWidth - 4, h = kCellHeight - 4;
            switch ((x / kCellWidth + y / kCellHeight) % 7) {
            case 0:
            case 3:
                cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
                cairo_rectangle(cr, rx + 0.5, ry + 0.5, w - 1, h - 1);
                cairo_stroke(cr);
                break;
            case 1:
                cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
                cairo_rectangle(cr, rx, ry, w, h);
                cairo_fill(cr);
                Bevel(cr, rx, ry, w, h, 0.63, 1.0);
                Bevel(cr, rx + 1, ry + 1, w - 2, h - 2, 0.41, 0.89);
                break;
            case 2:
                Bevel(cr, rx, ry, w, h, 1.0, 0.41);
                break;
            default:
                RoundedRect(cr, rx + 0.5, ry + 0.5, w - 1, h - 1, 2.5);
                cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
                cairo_stroke(cr);
                break;
            }
        }
    cairo_surface_flush(cairo_get_target(cr));
}

void BM_WindowOfCellsAndFrames(benchmark::State& state)
{
    WindowPictureDrawing ours;
    std::vector<GSButtonCell> buttons(4);
    buttons[0].SetMode(GSButtonCell::kModePush);
    buttons[1].SetMode(GSButtonCell::kModeToolAlways);
    buttons[2].SetMode(GSButtonCell::kModeFramed);
    buttons[2].SetHighlighted(1, 0);
    buttons[3].SetMode(GSButtonCell::kModePushVariant);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    bench::RunPair(
        state, "cairo", [&] { PaintOurs(ours, buttons); }, [&] { PaintCairo(cr); });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_WindowOfCellsAndFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same window full of push buttons with titles ("Cell 1" ... "Cell 880", centred in the
// interface font): ours through the button cells and the text in cells, cairo with its own
// rounded buttons and text of the interface family at the same size.
void BM_WindowOfTitledButtons(benchmark::State& state)
{
    WindowPictureDrawing ours;
    ours.drawText = true;
    std::vector<GSButtonCell> buttons;
    std::vector<std::string> titles;
    buttons.reserve(std::size_t(kWidth / kCellWidth) * (kHeight / kCellHeight));
    for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
        for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
            titles.push_back("Cell " + std::to_string(titles.size() + 1));
            buttons.emplace_back(GSString::FromUtf8(titles.back()));
            buttons.back().SetMode(GSButtonCell::kModePush);
        }
    GSFont font = GSFont::GetStandardFont();
    const float size = font.GetMetrics().size;
    const std::string family = GetInterfaceFamilyName().ToUtf8();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    auto paintOurs = [&] {
        ours.Clear();
        std::size_t b = 0;
        for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
            for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth)
                buttons[b++].Draw(&ours, GSIntRect{x + 2, y + 2, kCellWidth - 4, kCellHeight - 4}, nullptr);
    };
    auto paintCairo = [&] {
        cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1.0);
        std::size_t b = 0;
        for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
            for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
                const double rx = x + 2, ry = y + 2, w = kCellWidth - 4, h = kCellHeight - 4;
                RoundedRect(cr, rx + 0.5, ry + 0.5, w - 1, h - 1, 2.5);
                cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
                cairo_stroke(cr);
                cairo_text_extents_t extents;
                const char* text = titles[b++].c_str();
                cairo_text_extents(cr, text, &extents);
                cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
                cairo_move_to(cr, rx + (w - extents.x_advance) / 2, ry + h / 2 + size * 0.35);
                cairo_show_text(cr, text);
            }
        cairo_surface_flush(surface);
    };
    bench::RunPair(state, "cairo", paintOurs, paintCairo);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_WindowOfTitledButtons)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
