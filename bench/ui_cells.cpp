// Painting a 1920 x 1080 window full of cells and frames on one thread: 900 cells of 96 x 24
// pixels, each a control frame of one of six kinds (line, sunken, raised, edit, push button and
// rounded button) or a button cell, drawn through the screen drawing into the backing store of a
// headless window of that size. Beside it cairo draws the same borders (hairline rectangles at pixel centres,
// bevel edges, filled and stroked rounded rectangles) into an ARGB32 image surface of that size.
// The goal is a frame in under 4 ms.

#include "bench/PairTiming.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "fonts/system/GSSystemFonts.h"
#include "platform/loop/MessageLoop.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "ui/cell/GSButtonCell.h"
#include "ui/frame/GSControlFrames.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times our screen drawing against cairo on one grid of 20 x 45 cells, once with mixed frames and
// button cells and once with titled push buttons. A benchmark builds a ScreenWindow, stops with an
// error if it is not ready, prepares its cells and a cairo context, and hands bench::RunPair two
// callbacks that paint the same layout. Our callback goes through PaintWindow, which opens the
// drawing, lays the background, runs the cell painter and closes the drawing. Both sides walk the
// grid row by row with the same inset rectangles, so a change to the layout has to be made on
// both.
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kCellWidth = 96;
constexpr std::int32_t kCellHeight = 24;

// Our side: a headless top-level window of the size, painted through the screen drawing into its
// backing store.
struct ScreenWindow
{
    // The class is looked up before it is registered, since a ScreenWindow is built for each
    // benchmark run and the name may already be known. Failures do not stop the constructor;
    // callers must ask Ready() before painting.
    ScreenWindow()
    {
        started = platform::StartWindowSystem(loop, backend);
        platform::WindowClass windowClass;
        windowClass.name = "BenchCells";
        windowClass.procedure = &platform::DefaultWindowProcedure;
        if (started &&
            (platform::FindWindowClass("BenchCells") || platform::RegisterWindowClass(windowClass))) {
            platform::CreateParams params;
            params.className = "BenchCells";
            params.style = platform::kStylePopup | platform::kStyleVisible;
            params.frame = platform::Rect::FromSize(0, 0, kWidth, kHeight);
            target.handle = platform::CreateWindow(params);
        }
        target.contentFrame = {0, 0, kWidth, kHeight};
        initialised = InitScreenDrawing() == 0;
    }
    // The body runs before the members are destroyed, so backend and loop still exist while the
    // window system stops.
    ~ScreenWindow()
    {
        ShutdownScreenDrawing();
        if (started)
            platform::StopWindowSystem();
    }
    bool Ready() const { return initialised && target.handle != platform::kNoWindow; }

    platform::HeadlessBackend backend{kWidth, kHeight};
    platform::MessageLoop loop;
    bool started = false;
    bool initialised = false;
    GSScreenWindow target;
};

// Indexed 0 to 5 by the cell's number on the diagonal. PaintCairo switches on the same number, so
// reordering this array means reordering its cases too.
const std::int32_t kKinds[] = {1, 5, 7, 16, 9, 38};

// One paint pass over the whole window: the background (opaque, as cairo paints it), then what
// paintCells draws.
template <typename PaintCells> void PaintWindow(ScreenWindow& window, PaintCells&& paintCells)
{
    // Without a drawing nothing is painted and there is nothing to end; otherwise the begin is
    // matched by the end below, after paintCells has returned.
    GSDrawing* drawing = BeginScreenWindowDrawing(window.target);
    if (!drawing)
        return;
    // 0xF0 is 240 of 255, about 0.94, the grey that cairo's side paints.
    drawing->SetFillColor(GSColor(GSColor::kRGB, 0xF0, 0xF0, 0xF0, 0xFF, 0));
    drawing->FillIntRect(GSIntRect{0, 0, kWidth, kHeight});
    paintCells(drawing);
    EndWindowDrawing(drawing);
}

// Column plus row, modulo 7, picks what a cell shows, so the kinds run in diagonals: column 3, row
// 5 gives 8 % 7 = 1, the second kind. The number 6 falls on 128 of the 900 cells.
void PaintCells(GSDrawing* drawing, std::vector<GSButtonCell>& buttons)
{
    std::size_t b = 0;
    for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
        for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
            // Two pixels are left free on each side: the cell at (96, 24) is drawn in a 92 x 20
            // rectangle at (98, 26).
            const GSIntRect rect{x + 2, y + 2, kCellWidth - 4, kCellHeight - 4};
            const std::int32_t i = (x / kCellWidth + y / kCellHeight) % 7;
            // This branch also keeps i = 6 from reading past the six entries of kKinds. The
            // buttons are used in rotation, and the modulo needs a vector that is not empty.
            if (i == 6)
                buttons[b++ % buttons.size()].Draw(drawing, rect, nullptr);
            else
                (void)DrawControlFrame(drawing, nullptr, kKinds[i], rect, 1, 0x18, 1);
        }
}

// Leaves a closed path for the caller to fill or stroke. The arcs run clockwise from the top right
// corner, and cairo joins each to the end of the previous one with a straight line, which makes
// the sides.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without a new sub-path the first arc would be joined to the current point, which
    // cairo_show_text leaves at the end of the previous title.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -1.5707963, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5707963);
    cairo_arc(cr, x + r, y + h - r, r, 1.5707963, 3.1415926);
    cairo_arc(cr, x + r, y + r, r, 3.1415926, 4.712389);
    cairo_close_path(cr);
}

// Draws a one-pixel edge in two strokes, relying on the line width of 1 set by the caller. The
// half-pixel offsets put the lines on pixel centres; on whole coordinates they would spread over
// two pixel rows at half strength.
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
            // Numbers 0 and 3 share one hairline rectangle here, though our side draws two
            // different kinds.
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
                // Dark at the top left and light at the bottom right looks sunken. The second
                // bevel lies one pixel further in, so 92 x 20 becomes 90 x 18.
                Bevel(cr, rx, ry, w, h, 0.63, 1.0);
                Bevel(cr, rx + 1, ry + 1, w - 2, h - 2, 0.41, 0.89);
                break;
            case 2:
                Bevel(cr, rx, ry, w, h, 1.0, 0.41);
                break;
            // Takes 4 and 5, the two button frames, and 6, where our side draws a button cell.
            default:
                RoundedRect(cr, rx + 0.5, ry + 0.5, w - 1, h - 1, 2.5);
                cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
                // The path is kept for the border stroke; a plain fill would clear it.
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
                cairo_stroke(cr);
                break;
            }
        }
    // Pending drawing is completed before the callback returns, so it counts in cairo's time.
    cairo_surface_flush(cairo_get_target(cr));
}

void BM_WindowOfCellsAndFrames(benchmark::State& state)
{
    ScreenWindow ours;
    // The check comes before the cairo objects are created, so the early return has nothing to
    // release.
    if (!ours.Ready()) {
        state.SkipWithError("no headless window with a screen drawing");
        return;
    }
    // Four buttons in different modes serve all the button cells, 32 cells each in a pass. They
    // are made once, outside the painting.
    std::vector<GSButtonCell> buttons(4);
    buttons[0].SetMode(GSButtonCell::kModePush);
    buttons[1].SetMode(GSButtonCell::kModeToolAlways);
    buttons[2].SetMode(GSButtonCell::kModeFramed);
    buttons[2].SetHighlighted(1, 0);
    buttons[3].SetMode(GSButtonCell::kModePushVariant);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    // The callbacks capture locals by reference, so the context and surface are released only
    // after the pair has run.
    bench::RunPair(
        state, "cairo", [&] { PaintWindow(ours, [&](GSDrawing* drawing) { PaintCells(drawing, buttons); }); },
        [&] { PaintCairo(cr); });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_WindowOfCellsAndFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same window full of push buttons with titles ("Cell 1" ... "Cell 880", centred in the
// interface font): ours through the button cells and the text in cells, cairo with its own
// rounded buttons and text of the interface family at the same size.
void BM_WindowOfTitledButtons(benchmark::State& state)
{
    ScreenWindow ours;
    if (!ours.Ready()) {
        state.SkipWithError("no headless window with a screen drawing");
        return;
    }
    std::vector<GSButtonCell> buttons;
    std::vector<std::string> titles;
    buttons.reserve(std::size_t(kWidth / kCellWidth) * (kHeight / kCellHeight));
    for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
        for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth) {
            // The title is numbered before it is added, so index 0 holds "Cell 1". Titles and
            // buttons are filled in grid order, and both painters count b from 0 in that order,
            // which puts the same title in the same place.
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
        PaintWindow(ours, [&](GSDrawing* drawing) {
            std::size_t b = 0;
            for (std::int32_t y = 0; y + kCellHeight <= kHeight; y += kCellHeight)
                for (std::int32_t x = 0; x + kCellWidth <= kWidth; x += kCellWidth)
                    buttons[b++].Draw(drawing, GSIntRect{x + 2, y + 2, kCellWidth - 4, kCellHeight - 4},
                                      nullptr);
        });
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
                // Centres the text by its advance: 40 pixels wide in 92 starts 26 from the left.
                // The y value is the baseline, so it lies below the middle: at size 12 it is 10 +
                // 4.2 = 14.2 under the top.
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
