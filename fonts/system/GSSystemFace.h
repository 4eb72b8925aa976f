#pragma once
// One face of an installed font file, opened once and shared: FreeType reads its tables and
// outlines, HarfBuzz maps characters, gives advances and glyph boxes and shapes text. The values
// here are in font units (the em is unitsPerEm); the created fonts (GSSystemFont) scale them.
//
// A face may be used by several threads at once: FreeType's calls run under the face's own lock,
// HarfBuzz's need none, and the glyph-box and shaping caches are safe to share.

#include "foundation/object/GSObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GSGlyphOutline;
class GSGlyphStrike;
struct GSGlyphCoverage;
struct hb_font_t;

// The font-wide values of the face's 'head', 'hhea', 'OS/2' and 'post' tables, in font units.
struct GSFaceTables
{
    std::int32_t unitsPerEm = 0;
    std::uint16_t macStyle = 0;
    std::int32_t numGlyphs = 0;
    bool hasOS2 = false;
    std::int32_t winAscent = 0;
    std::int32_t winDescent = 0;
    std::int32_t xAvgCharWidth = 0;
    std::int32_t weightClass = 0;
    std::int32_t firstChar = 0;
    std::int32_t lastChar = 0;
    std::int32_t defaultChar = 0;
    std::int32_t breakChar = 32;
    std::int32_t typoAscender = 0;
    std::int32_t typoDescender = 0;
    std::int32_t typoLineGap = 0;
    std::int16_t familyClass = 0;
    std::uint8_t panose[10] = {};
    std::uint16_t fsSelection = 0;
    std::int32_t hheaAscender = 0;
    std::int32_t hheaDescender = 0; // negative below the baseline
    std::int32_t hheaLineGap = 0;
    std::int32_t advanceWidthMax = 0;
    std::int32_t underlinePosition = 0;
    std::int32_t underlineThickness = 0;
    bool fixedPitch = false;
    // The character map includes the Windows symbol subtable (platform 3, encoding 0).
    bool symbolMap = false;
    // The average advance of the glyphs with an advance: the average width of a font whose
    // 'OS/2' table gives none (or that has no such table).
    std::int32_t averageAdvance = 0;
};

// A glyph's bounding box in font units, y up; empty for a glyph without outline.
struct GSGlyphBounds
{
    std::int32_t xMin = 0;
    std::int32_t yMin = 0;
    std::int32_t xMax = 0;
    std::int32_t yMax = 0;
    bool IsEmpty() const { return xMax <= xMin || yMax <= yMin; }
};

// One glyph of shaped text: its index, the byte offset in the text of the first character it
// belongs to, and its placement in font units (the advance includes kerning; the offsets move
// the glyph off its pen position, y up, as marks are set on their bases), and whether it belongs
// to a right-to-left run.
struct GSShapedGlyph
{
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;
    std::int32_t advance = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    bool rightToLeft = false;
};
using GSShapedRun = std::vector<GSShapedGlyph>;

class GSSystemFace
{
public:
    // The face of a font file (index: the face's number in a collection, with a named instance
    // of a variable font in the high 16 bits), shared by every caller; null when FreeType cannot
    // open it.
    static std::shared_ptr<GSSystemFace> Open(const std::string& path, std::int32_t index);
    // Forgets the faces opened so far (those still in use stay alive with their users), and
    // counts as a change of the installed fonts.
    static void ClearCache();
    // A number that grows whenever the installed fonts may have changed: caches of measured or
    // shaped text keyed by font requests compare it with the one they were filled under.
    static std::uint64_t FontsGeneration();
    static void NoteFontsChanged();

    ~GSSystemFace();
    GSSystemFace(const GSSystemFace&) = delete;
    GSSystemFace& operator=(const GSSystemFace&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::int32_t GetIndex() const { return m_index; }
    const GSFaceTables& Tables() const { return m_tables; }

    // ---- raw tables -------------------------------------------------------------------------------
    // Tag 0 stands for the whole font file. In a collection it is the face's own font: its table
    // directory comes first (the collection header is never served), the table data lies at the
    // offsets that directory names.

    // The length of a table; -1 when the face has none.
    std::int64_t GetTableLength(std::uint32_t tag) const;
    // Copies `count` bytes from `offset` within a table; 1 when the table is missing or the
    // range leaves it.
    GSStatus ReadTable(std::uint32_t tag, std::int64_t offset, std::int64_t count, void* buffer) const;

    // ---- characters and glyphs --------------------------------------------------------------------

    // The glyph of a character (a symbol font's characters below 256 are found at 0xF000 up), 0
    // when unmapped; those of the first 256 code points are kept once asked for.
    std::uint32_t GetGlyph(std::uint32_t codePoint) const;
    // The glyph's advance in font units (kept once asked for).
    std::int32_t GetAdvance(std::uint32_t glyph) const;
    // The glyph's bounding box in font units (kept once computed).
    GSGlyphBounds GetBounds(std::uint32_t glyph) const;
    // The glyph's unhinted outline at `ppem` pixels per em, appended with every point
    // (x, y) in pixels taken to (xScale x + dx, -y + dy): y grows downwards. 1 when the glyph
    // cannot be loaded or has no outline form (a bitmap glyph).
    GSStatus AppendOutline(std::uint32_t glyph, std::int32_t ppem, float xScale, float dx, float dy,
                           GSGlyphOutline& outline) const;
    // The pixels per em of the outlines that GetOutline keeps.
    static constexpr std::int32_t kOutlinePixelsPerEm = 192;
    // The glyph's unhinted outline at kOutlinePixelsPerEm, y down, its origin on the baseline;
    // kept once loaded, so that drawing the same glyphs again does not ask FreeType. Null when
    // the glyph has no outline (a bitmap glyph) or cannot be loaded; an empty outline for a
    // glyph without contours (a space).
    std::shared_ptr<const GSGlyphOutline> GetOutline(std::uint32_t glyph) const;

    // ---- rendered glyphs --------------------------------------------------------------------------

    // The glyphs rendered as antialiased coverage under one linear map from the em square to
    // device pixels (see GSGlyphStrike.h); strikes are kept per map, the most recent ones first.
    std::shared_ptr<GSGlyphStrike> GetStrike(double a, double b, double c, double d) const;
    // Forgets every kept outline, strike and shaped text, and the attached cache (benchmarks that
    // time a first pass).
    void ClearGlyphCaches() const;

    // A cache that a higher layer keeps with the face (glyphs it has drawn), made by `make` on
    // first request and dropped with the face's other glyph caches; the caller guards its use.
    std::shared_ptr<void> GetAttachedCache(std::shared_ptr<void> (*make)()) const;

    // ---- shaping ----------------------------------------------------------------------------------

    // The glyphs HarfBuzz makes of UTF-8 text, with kerning and, when `ligatures` is set, the
    // standard and contextual ligatures; the text is split into runs of one script and direction
    // and the glyphs come back in logical order. Results are kept per text, so shaping the same
    // text again costs a look-up. With visualOrder the glyphs of a right-to-left run keep the
    // order in which they are drawn from left to right (the runs themselves stay in logical
    // order), as drawing needs them.
    std::shared_ptr<const GSShapedRun> Shape(const char* text, std::int64_t length, bool ligatures,
                                             bool visualOrder = false) const;

    hb_font_t* GetHBFont() const { return m_hbFont; }

private:
    struct Impl;
    friend class GSGlyphStrike;
    static constexpr GSStatus kGlyphTooLarge = 2;
    GSSystemFace(std::string path, std::int32_t index);
    GSStatus Load();
    // Renders a glyph for a strike: the strike's map, then a shift of (dx, dy) pixels. 0 with the
    // coverage (its pixels in `pixels`, their count in `bytes`), 1 when the glyph cannot be
    // rendered, kGlyphTooLarge when its coverage would have more than the strike's most pixels
    // per glyph (nothing is rendered then).
    GSStatus RenderGlyph(std::uint32_t glyph, const double map[4], bool axisAligned, double dx, double dy,
                         std::unique_ptr<std::uint8_t[]>& pixels, GSGlyphCoverage& coverage,
                         std::size_t& bytes) const;

    std::string m_path;
    std::int32_t m_index;
    GSFaceTables m_tables;
    hb_font_t* m_hbFont = nullptr;
    std::unique_ptr<Impl> m_impl;
};
