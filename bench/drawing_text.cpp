// Measuring and drawing a paragraph of 10,000 characters (DejaVu Sans at 12 pixels, black on a
// white 8-bit grey picture, 100 lines of running text), side by side with raw HarfBuzz shaping
// plus FreeType rasterising of the same lines, and with HarfBuzz shaping plus cairo's
// cairo_show_glyphs into an A8 surface.
//
// Ours measures each line (GSFont::MeasureTextExact) and draws it through the drawing interface
// (DrawText): the quick route renders glyph coverage once per glyph and quarter-pixel position and
// keeps it (quality 0), the outline route fills the glyphs' outlines antialiased (quality 1), each
// glyph once per sixteenth-of-a-pixel phase, and lays the kept fills at whole pixels.
// "First pass" clears the face's kept glyphs, glyph fills, outlines and shaped texts before every
// pass; the repeated passes find them. HarfBuzz + FreeType keeps the glyphs it renders (lightly
// hinted, as ours) in a glyph cache, as a program drawing text keeps one, and places them at whole
// pixels; its cache is cleared before every first pass and kept for the repeated ones. cairo keeps
// its own glyph cache, so its passes are repeated ones: beside shaping every line with HarfBuzz on
// every pass, cairo_show_glyphs also runs on the shaped lines kept from the first pass, as ours
// keeps its shaped texts. The counter "ink" is the painted area of our picture relative to the
// peer's.

#include "bench/PairTiming.h"
#include "drawing/core/GSCommonDrawing.h"
#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/value/GSFont.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCharacters = 10000;
constexpr int kLineLength = 100;
constexpr int kWidth = 800;
constexpr int kLineHeight = 16;
constexpr float kSize = 12.0f;

// Running text with punctuation, wrapped at spaces into lines of at most kLineLength characters.
const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = [] {
        const char* words[] = {"The",   "quick",      "brown",     "fox",    "jumps",   "over",   "lazy",
                               "dogs;", "typography", "AVA",       "office", "waffles", "fjord",  "kerning,",
                               "glyph", "layout.",    "Quillmere", "draws",  "text",    "within", "layers",
                               "and",   "cells",      "every",     "day",    "with",    "care",   "(mostly)",
                               "2024",  "pages",      "-",         "well"};
        std::vector<std::string> result;
        std::string line;
        std::size_t total = 0;
        std::uint32_t seed = 12345;
        while (total < static_cast<std::size_t>(kCharacters)) {
            seed = seed * 1103515245u + 12345u;
            std::string word = words[(seed >> 16) % std::size(words)];
            if (line.size() + word.size() + 1 > static_cast<std::size_t>(kLineLength)) {
                result.push_back(line);
                line.clear();
            }
            std::size_t room = static_cast<std::size_t>(kCharacters) - total;
            std::string piece = word + " ";
            if (piece.size() > room)
                piece.resize(room);
            line += piece;
            total += piece.size();
        }
        if (!line.empty())
            result.push_back(line);
        return result;
    }();
    return lines;
}

int PictureHeight()
{
    return static_cast<int>(Lines().size()) * kLineHeight + kLineHeight;
}

GSFont& BenchFont()
{
    static GSFont font("DejaVu Sans", kSize, 400, 1.0f, 0);
    return font;
}

// Black ink on white: each pixel keeps (1 - coverage) of its value.
void Ink(std::uint8_t* row, const std::uint8_t* coverage, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        row[i] = static_cast<std::uint8_t>((row[i] * (255u - coverage[i]) + 127u) / 255u);
}

double InkOf(const std::uint8_t* pixels, std::int64_t stride, int width, int height, bool alpha)
{
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t v = pixels[y * stride + x];
            sum += alpha ? v : 255 - v;
        }
    return sum / 255.0;
}

// ==== ours: a drawing that paints into a grey picture ===================================================

class GreyDrawing : public GSCommonDrawing
{
public:
    GreyDrawing()
    {
        (void)target.Create(kPicTypeGrey, {kWidth, PictureHeight()}, 0, 0);
        DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, kWidth, PictureHeight()});
        (void)DoBegin();
        DoSetClipRect(nullptr, nullptr);
    }

    void Paint(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* coverage)
    {
        if (y < 0 || y >= target.GetHeight())
            return;
        std::int32_t from = std::max(x, 0), to = std::min(x + count, target.GetWidth());
        if (from < to)
            Ink(target.GetWritableRow(y) + from, coverage + (from - x), to - from);
    }

    std::int16_t DoWantsCoverageMask() override { return 0; }
    void DoBlendCoverageRun(void*, const GSColor&, const GSIntRect& run,
                            const std::uint8_t* coverage) override
    {
        Paint(run.x, run.y, run.width, coverage);
    }
    void DoDrawMaskRect(const GSIntRect& rect, const PIC* mask, const GSIntRect& source, const GSColor&,
                        float, std::int32_t) override
    {
        for (std::int32_t y = 0; y < rect.height; ++y)
            Paint(rect.x, rect.y + y, rect.width, mask->GetRow(source.y + y) + source.x);
    }
    void DoFillIntRect(const GSColor&, const GSIntRect& rect, float) override
    {
        std::vector<std::uint8_t> full(static_cast<std::size_t>(std::max(rect.width, 0)), 255);
        for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            Paint(rect.x, y, rect.width, full.data());
    }
    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override
    {
        GSFloatRect device = TransformRectBounds(rect, GetTotalMatrix());
        DoFillIntRect(color,
                      {static_cast<std::int32_t>(std::lround(device.x)),
                       static_cast<std::int32_t>(std::lround(device.y)),
                       static_cast<std::int32_t>(std::lround(device.width)),
                       static_cast<std::int32_t>(std::lround(device.height))},
                      opacity);
    }
    void DoDrawPictureRect(const GSIntRect&, const PIC&, const GSIntRect&, const PIC*, float,
                           std::int32_t) override
    {
    }
    void DoDrawPictureQuad(const GSIntRect&, const PIC&, const GSIntRect&, const GSFloatPoint*, const PIC*,
                           float, std::int32_t) override
    {
    }
    void DoDrawMaskQuad(const GSIntRect&, const PIC*, const GSIntRect&, const GSFloatPoint*, const GSColor&,
                        float, std::int32_t) override
    {
    }

    PIC target;
};

// Measures and draws every line.
void DrawOurs(GreyDrawing& drawing, const std::vector<GSString>& lines)
{
    (void)drawing.target.FillWithLevel(255);
    GSFont& font = BenchFont();
    float y = static_cast<float>(kLineHeight);
    for (const GSString& line : lines) {
        benchmark::DoNotOptimize(font.MeasureTextExact(line));
        drawing.DrawText({10.0f, y}, line, 0);
        y += kLineHeight;
    }
}

// ==== the peers ========================================================================================

// A glyph rendered by FreeType, kept: its coverage rows and its place from the pen position.
struct CachedGlyph
{
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage; // rows of width bytes
};

enum class Peer {
    cached,      // HarfBuzz shaping, FreeType glyphs kept in a cache
    cairo,       // HarfBuzz shaping on every pass, cairo_show_glyphs
    cairoShaped, // cairo_show_glyphs of the lines shaped once
};

struct Peers
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<std::uint8_t> raw;
    cairo_surface_t* surface = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    std::vector<cairo_glyph_t> glyphs;
    // The glyph cache of the HarfBuzz + FreeType side, by glyph index (null: FreeType failed).
    std::unordered_map<hb_codepoint_t, std::unique_ptr<CachedGlyph>> glyphCache;
    // The lines shaped once for cairo, in device positions.
    std::vector<std::vector<cairo_glyph_t>> shapedLines;
    bool ok = false;

    Peers()
    {
        GSFontInfo* info = BenchFont().GetFace();
        if (!info || FT_Init_FreeType(&library) != 0 ||
            FT_New_Face(library, info->GetFile().c_str(), info->GetFileIndex(), &face) != 0)
            return;
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64), 72, 72);
        blob = hb_blob_create_from_file(info->GetFile().c_str());
        hbFace = hb_face_create(blob, static_cast<unsigned>(info->GetFileIndex()));
        hbFont = hb_font_create(hbFace);
        raw.assign(static_cast<std::size_t>(kWidth) * PictureHeight(), 255);
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, PictureHeight());
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_TARGET_LIGHT);
        ok = true;
    }
    ~Peers()
    {
        if (cairoFace)
            cairo_font_face_destroy(cairoFace);
        if (surface)
            cairo_surface_destroy(surface);
        hb_buffer_destroy(buffer);
        if (hbFont)
            hb_font_destroy(hbFont);
        if (hbFace)
            hb_face_destroy(hbFace);
        if (blob)
            hb_blob_destroy(blob);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // Shapes a line (kerning on, no optional ligatures, as ours draws).
    void Shape(const std::string& line)
    {
        static const hb_feature_t features[2] = {
            {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
            {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hbFont, buffer, features, 2);
    }

    // The kept rendering of a glyph, rendered by FreeType the first time it is asked for.
    const CachedGlyph* Glyph(hb_codepoint_t index)
    {
        auto found = glyphCache.find(index);
        if (found != glyphCache.end())
            return found->second.get();
        std::unique_ptr<CachedGlyph> glyph;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            glyph = std::make_unique<CachedGlyph>();
            glyph->left = face->glyph->bitmap_left;
            glyph->top = face->glyph->bitmap_top;
            glyph->width = static_cast<int>(b.width);
            glyph->rows = static_cast<int>(b.rows);
            glyph->coverage.resize(static_cast<std::size_t>(glyph->width) * glyph->rows);
            for (int row = 0; row < glyph->rows; ++row)
                std::memcpy(glyph->coverage.data() + static_cast<std::size_t>(row) * glyph->width,
                            b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch,
                            static_cast<std::size_t>(glyph->width));
        }
        return glyphCache.emplace(index, std::move(glyph)).first->second.get();
    }

    // HarfBuzz + FreeType: every line shaped, each glyph taken from the cache (rendered the first
    // time) and laid into the picture at whole pixels.
    void DrawCached()
    {
        std::fill(raw.begin(), raw.end(), std::uint8_t{255});
        const double scale = kSize / hb_face_get_upem(hbFace);
        int baseline = kLineHeight;
        for (const std::string& line : Lines()) {
            Shape(line);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            double pen = 10.0;
            for (unsigned i = 0; i < count; ++i) {
                int x = static_cast<int>(std::floor(pen + positions[i].x_offset * scale + 0.5));
                pen += positions[i].x_advance * scale;
                const CachedGlyph* glyph = Glyph(infos[i].codepoint);
                if (!glyph)
                    continue;
                int left = x + glyph->left;
                int top = baseline - glyph->top;
                for (int row = 0; row < glyph->rows; ++row) {
                    int y = top + row;
                    if (y < 0 || y >= PictureHeight())
                        continue;
                    int from = std::max(left, 0), to = std::min(left + glyph->width, kWidth);
                    if (from < to)
                        Ink(raw.data() + static_cast<std::size_t>(y) * kWidth + from,
                            glyph->coverage.data() + static_cast<std::size_t>(row) * glyph->width +
                                (from - left),
                            to - from);
                }
            }
            baseline += kLineHeight;
        }
    }

    // The glyphs of a line shaped by HarfBuzz, at the baseline, in cairo's device positions.
    void ShapeForCairo(const std::string& line, double baseline, std::vector<cairo_glyph_t>& out)
    {
        Shape(line);
        const double scale = kSize / hb_face_get_upem(hbFace);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        out.resize(count);
        double pen = 10.0;
        for (unsigned i = 0; i < count; ++i) {
            out[i].index = infos[i].codepoint;
            out[i].x = pen + positions[i].x_offset * scale;
            out[i].y = baseline - positions[i].y_offset * scale;
            pen += positions[i].x_advance * scale;
        }
    }

    // Cairo: the same shaping (on every pass, or kept from the first one), the glyphs shown
    // through cairo's own glyph cache.
    void DrawCairo(bool keptShaping)
    {
        if (keptShaping && shapedLines.empty()) {
            double baseline = kLineHeight;
            for (const std::string& line : Lines()) {
                shapedLines.emplace_back();
                ShapeForCairo(line, baseline, shapedLines.back());
                baseline += kLineHeight;
            }
        }
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, kSize);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        if (keptShaping) {
            for (const std::vector<cairo_glyph_t>& line : shapedLines)
                cairo_show_glyphs(cr, line.data(), static_cast<int>(line.size()));
        } else {
            double baseline = kLineHeight;
            for (const std::string& line : Lines()) {
                ShapeForCairo(line, baseline, glyphs);
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
                baseline += kLineHeight;
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    double CairoInk() const
    {
        return InkOf(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), kWidth,
                     PictureHeight(), true);
    }
};

void RunText(benchmark::State& state, std::int32_t quality, bool firstPass, Peer peer)
{
    Peers peers;
    if (!peers.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    // The route follows the quality alone, whatever the settings file says.
    SetPreferOSTextOutput(0);
    std::shared_ptr<GSSystemFace> face = BenchFont().GetSystemFace();
    GreyDrawing drawing;
    drawing.SetQuality(quality);
    drawing.SetFont(GSDrawingFont(BenchFont()));
    drawing.SetTextColor(GSColor::Black);
    drawing.SetTextBaseline(1);
    std::vector<GSString> lines;
    for (const std::string& line : Lines())
        lines.emplace_back(line.c_str());
    // One pass each before timing: the repeated passes start with what it kept.
    DrawOurs(drawing, lines);
    if (peer == Peer::cached)
        peers.DrawCached();
    else
        peers.DrawCairo(peer == Peer::cairoShaped);
    const char* names[] = {"HarfBuzz + FreeType, glyph cache", "HarfBuzz + cairo_show_glyphs",
                           "cairo_show_glyphs, shaped lines kept"};
    bench::RunPair(
        state, names[static_cast<int>(peer)],
        [&] {
            if (firstPass)
                face->ClearGlyphCaches();
            DrawOurs(drawing, lines);
        },
        [&] {
            if (peer == Peer::cached) {
                if (firstPass)
                    peers.glyphCache.clear();
                peers.DrawCached();
            } else {
                peers.DrawCairo(peer == Peer::cairoShaped);
            }
        });
    const PIC& ours = drawing.target;
    double ourInk = InkOf(ours.GetRow(0), ours.GetRowBytes(), kWidth, PictureHeight(), false);
    double peerInk = peer != Peer::cached ? peers.CairoInk()
                                          : InkOf(peers.raw.data(), kWidth, kWidth, PictureHeight(), false);
    state.counters["ink"] = peerInk > 0 ? ourInk / peerInk : 0.0;
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_TextCoverageFirstPassVsCached(benchmark::State& state)
{
    RunText(state, 0, true, Peer::cached);
}
void BM_TextCoverageRepeatedVsCached(benchmark::State& state)
{
    RunText(state, 0, false, Peer::cached);
}
void BM_TextCoverageFirstPassVsCairo(benchmark::State& state)
{
    RunText(state, 0, true, Peer::cairo);
}
void BM_TextCoverageRepeatedVsCairo(benchmark::State& state)
{
    RunText(state, 0, false, Peer::cairo);
}
void BM_TextCoverageRepeatedVsCairoShaped(benchmark::State& state)
{
    RunText(state, 0, false, Peer::cairoShaped);
}
void BM_TextOutlinesFirstPassVsCached(benchmark::State& state)
{
    RunText(state, 1, true, Peer::cached);
}
void BM_TextOutlinesRepeatedVsCached(benchmark::State& state)
{
    RunText(state, 1, false, Peer::cached);
}
void BM_TextOutlinesRepeatedVsCairo(benchmark::State& state)
{
    RunText(state, 1, false, Peer::cairo);
}
void BM_TextOutlinesRepeatedVsCairoShaped(benchmark::State& state)
{
    RunText(state, 1, false, Peer::cairoShaped);
}

} // namespace

BENCHMARK(BM_TextCoverageFirstPassVsCached)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextCoverageRepeatedVsCached)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextCoverageFirstPassVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextCoverageRepeatedVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextCoverageRepeatedVsCairoShaped)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextOutlinesFirstPassVsCached)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextOutlinesRepeatedVsCached)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextOutlinesRepeatedVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TextOutlinesRepeatedVsCairoShaped)->Unit(benchmark::kMillisecond)->UseManualTime();
