// Font files through the installed-face code (FreeType and HarfBuzz): the face's tables, the
// glyphs of characters, advances and boxes, outlines at a few sizes, rendered coverage under
// upright, turned and tiny maps, shaping with and without ligatures, and a created font's
// metrics, extents, widths and text outline. The first face is read, and the second of a
// collection and the first named instance of a variable font as well.
//
// Every glyph's coverage stays within the most pixels a glyph may have, whatever the file says
// about its size.

#include "FuzzSupport.h"

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSGlyphStrike.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/system/GSSystemFont.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kTags[] = {
    0,         0x68656164 /* head */, 0x636D6170 /* cmap */, 0x676C7966 /* glyf */, 0x4F532F32 /* OS/2 */,
    0x47505553 /* GPOS */};

void ReadFace(const std::string& path, std::int32_t index)
{
    std::shared_ptr<GSSystemFace> face = GSSystemFace::Open(path, index);
    if (!face)
        return;
    const GSFaceTables& tables = face->Tables();
    fuzz::Check(tables.numGlyphs >= 0);

    for (std::uint32_t tag : kTags) {
        std::int64_t length = face->GetTableLength(tag);
        unsigned char buffer[64];
        if (length > 0)
            (void)face->ReadTable(tag, length / 2, std::min<std::int64_t>(length - length / 2, 64), buffer);
        (void)face->ReadTable(tag, length, 1, buffer); // past the end: refused
    }

    // The glyphs of a few characters, and glyph numbers at and past the face's end.
    std::uint32_t glyphs[12];
    std::size_t count = 0;
    for (std::uint32_t code :
         {0x20u, 0x41u, 0x61u, 0xE9u, 0x301u, 0x5D0u, 0x627u, 0x4E2Du, 0xF041u, 0x1F600u})
        glyphs[count++] = face->GetGlyph(code);
    const auto last = static_cast<std::uint32_t>(tables.numGlyphs);
    glyphs[count++] = last > 0 ? last - 1 : 0;
    glyphs[count++] = last;
    for (std::uint32_t glyph : glyphs) {
        (void)face->GetAdvance(glyph);
        (void)face->GetBounds(glyph);
        GSGlyphOutline outline;
        (void)face->AppendOutline(glyph, 12, 1.0f, 0.0f, 0.0f, outline);
        (void)face->AppendOutline(glyph, 300, 0.5f, 3.0f, -2.0f, outline);
        (void)face->GetOutline(glyph);
    }

    // Rendered coverage: upright (hinted), turned, mirrored and tiny maps.
    const double maps[][4] = {
        {12, 0, 0, 12}, {9.5, 3, -3, 9.5}, {-20, 0, 0, 20}, {0.05, 0, 0, 0.05}, {300, 0, 0, 300}};
    for (const auto& map : maps) {
        std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(map[0], map[1], map[2], map[3]);
        GSGlyphStrike::Use use(*strike);
        for (std::uint32_t glyph : glyphs) {
            bool tooLarge = false;
            const GSGlyphCoverage* coverage =
                use.Find(glyph, static_cast<std::int32_t>(glyph % 4), 1, &tooLarge);
            if (coverage) {
                fuzz::Check(!tooLarge);
                fuzz::Check(coverage->width > 0 && coverage->height > 0 &&
                            coverage->stride >= coverage->width);
                fuzz::Check(static_cast<std::int64_t>(coverage->width) * coverage->height <=
                            GSGlyphStrike::kMaxGlyphPixels);
                // Every byte of the coverage is readable, the padding too.
                std::uint32_t sum = 0;
                for (std::int32_t y = 0; y < coverage->height; ++y)
                    for (std::int32_t x = 0; x < coverage->stride; ++x)
                        sum += coverage->pixels[static_cast<std::size_t>(y) * coverage->stride + x];
                (void)sum;
            }
        }
    }

    // Shaping: Latin with kerning and ligatures, marks, right-to-left and CJK text.
    static const char* const kTexts[] = {"AVfi office", "q\xCC\x81x\xCC\xA3",
                                         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                         "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xE4\xB8\xAD\xE6\x96\x87 A"};
    for (const char* text : kTexts) {
        const auto length = static_cast<std::int64_t>(std::strlen(text));
        for (bool ligatures : {false, true}) {
            std::shared_ptr<const GSShapedRun> run = face->Shape(text, length, ligatures, !ligatures);
            for (const GSShapedGlyph& glyph : *run)
                fuzz::Check(glyph.cluster < static_cast<std::uint32_t>(length));
        }
    }

    // A created font of the face at a small and a large size, widened.
    for (std::int32_t height : {-13, -192}) {
        GSLogFont logFont;
        logFont.Clear();
        logFont.lfHeight = height;
        logFont.lfWidth = height == -13 ? 9 : 0;
        GSSystemFont font;
        if (font.Create(logFont, &path, index) != 0)
            continue;
        (void)font.GetTextMetrics();
        GSOutlineTextMetrics metrics;
        (void)font.GetOutlineTextMetrics(metrics);
        const char16_t text[] = u"Ag\u00E9\u4E2D";
        (void)font.GetTextExtent(text, 4);
        for (std::uint32_t glyph : glyphs) {
            GSABCWidths widths;
            (void)font.GetGlyphABCWidths(glyph, widths);
            GSGlyphMetrics box;
            (void)font.GetGlyphMetrics(glyph, box);
        }
        GSGlyphOutline outline;
        (void)font.AppendTextOutline(text, 4, height == -13, outline);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::ScratchFolder() + "/face.ttf";
    fuzz::Input input(data, size);
    if (!fuzz::WriteFile(path, input))
        return 0;
    // Faces are kept by path: each input is opened afresh.
    GSSystemFace::ClearCache();
    ReadFace(path, 0);
    if (size >= 4 && std::memcmp(data, "ttcf", 4) == 0)
        ReadFace(path, 1);
    if (input.View().find("fvar") != std::string_view::npos)
        ReadFace(path, 1 << 16);
    GSSystemFace::ClearCache();
    return 0;
}
