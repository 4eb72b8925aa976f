// Measuring a paragraph of 10,000 characters: glyph placement for the layout (shaping, advances,
// kerning and ink boxes) and the text extent, side by side with raw HarfBuzz shaping over a
// FreeType face at the same height with FreeType's glyph boxes.
//
// "Cold" runs cycle through 64 different paragraphs so that nothing is answered from the shaping
// cache; "Warm" runs measure the same paragraph again and again.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/value/GSFont.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

namespace {

constexpr int kCharacters = 10000;
constexpr int kVariants = 64;

// Running English text with punctuation, in paragraphs that differ in their first word.
const std::vector<std::string>& Paragraphs()
{
    static const std::vector<std::string> paragraphs = [] {
        const char* words[] = {"The",   "quick",      "brown",     "fox",    "jumps",   "over",   "lazy",
                               "dogs;", "typography", "AVA",       "office", "waffles", "fjord",  "kerning,",
                               "glyph", "layout.",    "Quillmere", "draws",  "text",    "within", "layers",
                               "and",   "cells",      "every",     "day",    "with",    "care",   "(mostly)",
                               "2024",  "pages",      "-",         "well"};
        std::vector<std::string> result;
        for (int v = 0; v < kVariants; ++v) {
            std::string text = "Variant" + std::to_string(v) + " ";
            std::uint32_t seed = 12345 + v;
            while (text.size() < kCharacters) {
                seed = seed * 1103515245u + 12345u;
                text += words[(seed >> 16) % std::size(words)];
                text += ' ';
            }
            text.resize(kCharacters);
            result.push_back(text);
        }
        return result;
    }();
    return paragraphs;
}

GSFont& BenchFont()
{
    static GSFont font("DejaVu Sans", 12.0f, 400, 1.0f, 0);
    return font;
}

void PlaceParagraph(benchmark::State& state, bool warm)
{
    GSFont& font = BenchFont();
    if (!font.GetFace()) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<GSGlyphEntry> records(kCharacters + 16);
    std::vector<GSString> texts;
    for (const std::string& text : Paragraphs())
        texts.emplace_back(text.c_str());
    std::size_t next = 0;
    for (auto _ : state) {
        const GSString& text = texts[warm ? 0 : next++ % texts.size()];
        font.PlaceGlyphs(GSRange(0, text.Length()), text, true, records.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PlaceGlyphsCold(benchmark::State& state)
{
    PlaceParagraph(state, false);
}

void BM_PlaceGlyphsWarm(benchmark::State& state)
{
    PlaceParagraph(state, true);
}

void BM_MeasureTextExact(benchmark::State& state)
{
    GSFont& font = BenchFont();
    GSString text(Paragraphs()[0].c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(font.MeasureTextExact(text));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

struct RawEntry
{
    std::uint32_t glyph;
    float advance;
    float left, bottom, width, height;
};

// Shapes each paragraph in turn and keeps each glyph's advance and box, as the layout's records
// do; the font's scale is font units (HarfBuzz's own functions) or 26.6 pixels (FreeType's).
void ShapeRaw(benchmark::State& state, hb_font_t* font, float factor)
{
    hb_buffer_t* buffer = hb_buffer_create();
    std::size_t next = 0;
    const std::vector<std::string>& texts = Paragraphs();
    std::vector<RawEntry> entries(kCharacters + 16);
    for (auto _ : state) {
        const std::string& text = texts[next++ % texts.size()];
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            hb_glyph_extents_t extents{};
            hb_font_get_glyph_extents(font, infos[i].codepoint, &extents);
            RawEntry& e = entries[infos[i].cluster];
            e.glyph = infos[i].codepoint;
            e.advance = positions[i].x_advance * factor;
            e.left = extents.x_bearing * factor;
            e.bottom = (extents.y_bearing + extents.height) * factor;
            e.width = extents.width * factor;
            e.height = -extents.height * factor;
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    hb_buffer_destroy(buffer);
}

// HarfBuzz with its own OpenType functions over the font file: the quickest direct use.
void BM_RawHarfBuzzOwnFunctions(benchmark::State& state)
{
    GSFontInfo* face = BenchFont().GetFace();
    if (!face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    hb_blob_t* blob = hb_blob_create_from_file(face->GetFile().c_str());
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(face->GetFileIndex()));
    hb_font_t* font = hb_font_create(hbFace);
    ShapeRaw(state, font, 12.0f / static_cast<float>(hb_face_get_upem(hbFace)));
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
}

// HarfBuzz over a FreeType face at 192 pixels, unhinted, with FreeType's advances and boxes for
// every glyph: the usual pairing of the two libraries.
void BM_RawHarfBuzzFreeType(benchmark::State& state)
{
    GSFontInfo* face = BenchFont().GetFace();
    if (!face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, face->GetFile().c_str(), face->GetFileIndex(), &ftFace) != 0) {
        state.SkipWithError("the face cannot be opened");
        return;
    }
    FT_Set_Pixel_Sizes(ftFace, 0, 192);
    hb_font_t* font = hb_ft_font_create_referenced(ftFace);
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    ShapeRaw(state, font, 12.0f / 192.0f / 64.0f);
    hb_font_destroy(font);
    FT_Done_FreeType(library);
}

} // namespace

BENCHMARK(BM_RawHarfBuzzOwnFunctions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawHarfBuzzFreeType)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceGlyphsCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceGlyphsWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureTextExact)->Unit(benchmark::kMicrosecond);
