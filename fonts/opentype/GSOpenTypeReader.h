#pragma once
// The reader of the sfnt tables (the container of TrueType and OpenType fonts) of one font. It
// never opens a file itself: every byte comes through the font's raw table access
// (GSFont::GetFontData), or through another data source such as a font file in memory.
//
// It reads the table directory, 'head', 'hhea', 'hmtx', 'loca', 'glyf', 'name', 'OS/2', 'post' and
// (through its character map) 'cmap', and tests for 'CFF ', 'fpgm', 'fvar' and 'STAT'. No
// operation throws or reads outside the data for a damaged font: it fails with 1 (or answers
// -1, an empty text or 0), and a font that cannot be opened keeps the reason (GetOpenError).

#include "fonts/opentype/GSFontDataSource.h"
#include "fonts/opentype/GSOpenTypeCharMap.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <memory>
#include <vector>

class GSFont;
struct GSFontUnicodeRange;

// A table directory entry: tag, offset from the start of the font file, length, checksum.
struct _OTTags
{
    std::uint32_t tag = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t checksum = 0;
};

// The 'OS/2' table in table order (the optical size fields of version 5 are not read). Fields
// beyond the table's length are 0.
struct _OTOS2Table
{
    std::uint16_t version = 0;
    std::int16_t xAvgCharWidth = 0;
    std::uint16_t usWeightClass = 0;
    std::uint16_t usWidthClass = 0;
    std::int16_t fsType = 0;
    std::int16_t ySubscriptXSize = 0;
    std::int16_t ySubscriptYSize = 0;
    std::int16_t ySubscriptXOffset = 0;
    std::int16_t ySubscriptYOffset = 0;
    std::int16_t ySuperscriptXSize = 0;
    std::int16_t ySuperscriptYSize = 0;
    std::int16_t ySuperscriptXOffset = 0;
    std::int16_t ySuperscriptYOffset = 0;
    std::int16_t yStrikeoutSize = 0;
    std::int16_t yStrikeoutPosition = 0;
    std::int16_t sFamilyClass = 0;
    std::uint8_t panose[10] = {};
    std::uint32_t ulUnicodeRange1 = 0;
    std::uint32_t ulUnicodeRange2 = 0;
    std::uint32_t ulUnicodeRange3 = 0;
    std::uint32_t ulUnicodeRange4 = 0;
    std::uint8_t achVendID[4] = {};
    std::uint16_t fsSelection = 0;
    std::uint16_t usFirstCharIndex = 0;
    std::uint16_t usLastCharIndex = 0;
    std::int16_t sTypoAscender = 0;
    std::int16_t sTypoDescender = 0;
    std::int16_t sTypoLineGap = 0;
    std::uint16_t usWinAscent = 0;
    std::uint16_t usWinDescent = 0;
    std::uint32_t ulCodePageRange1 = 0;
    std::uint32_t ulCodePageRange2 = 0;
    std::int16_t sxHeight = 0;
    std::int16_t sCapHeight = 0;
    std::uint16_t usDefaultChar = 0;
    std::uint16_t usBreakChar = 0;
    std::uint16_t usMaxContext = 0;
};

struct _OTPostTable
{
    std::uint32_t version = 0;    // 16.16 fixed
    std::int32_t italicAngle = 0; // 16.16 fixed
    std::int16_t underlinePosition = 0;
    std::int16_t underlineThickness = 0;
    std::uint32_t isFixedPitch = 0;
};

struct _OTHMetric
{
    std::uint16_t advanceWidth = 0;
    std::int16_t leftSideBearing = 0;
};

class GSOpenTypeReader : public GSObject
{
public:
    // Style word bits.
    enum : std::uint16_t { kStyleBold = 1, kStyleItalic = 2, kStyleLongOffsets = 4 };

    // A reader without a font: it holds no tables.
    GSOpenTypeReader();
    // Copies the font and opens it (its raw table access).
    explicit GSOpenTypeReader(const GSFont& font);
    // Opens the tables of another source (a font file in memory).
    explicit GSOpenTypeReader(std::shared_ptr<GSFontDataSource> source);
    ~GSOpenTypeReader() override;

    // ---- directory --------------------------------------------------------------------------------

    bool HasTables() const { return m_tableCount > 0; }
    // Why opening failed (an empty text when it did not).
    const char* GetOpenError() const { return m_openError; }
    std::uint32_t GetSfntVersion() const { return m_sfntVersion; }
    std::int32_t GetTableCount() const { return m_tableCount; }
    const _OTTags* GetDirectory() const { return m_tables.data(); }
    // The index of the entry with this tag (searched from the last), or -1.
    std::int32_t FindTable(std::uint32_t tag) const;
    // The table's length, -1 when missing. Tag 0: the font file's size, the end of the table
    // lying furthest (0 without tables).
    std::int64_t GetTableLength(std::uint32_t tag) const;
    // Copies `length` bytes from `start` within a table (a negative length: to the table's end;
    // tag 0: the font file, assembled from the directory and the tables). 0 or 1.
    [[nodiscard]] GSStatus ReadTable(std::uint32_t tag, std::int64_t start, std::int64_t length,
                                     void* buffer);
    // 12 + 16 x table count.
    std::int64_t GetDirectorySize() const;
    // The directory size plus every table's length rounded up to a multiple of 4.
    std::int64_t GetPackedFontSize() const;
    bool HasCFFOutlines() const;
    bool HasFontProgram() const;
    // Both 'fvar' and 'STAT' present.
    bool IsVariableFont() const;

    // ---- 'head' -----------------------------------------------------------------------------------

    std::int32_t GetEmUnits() const { return m_unitsPerEm; }
    float GetEmScale() const { return m_emScale; }
    std::uint16_t GetStyle() const { return m_style; }
    std::uint16_t GetMacStyle() const { return m_head.macStyle; }
    // The font's bounding box in ems.
    GSTPoint<float> GetBoundingBoxMin() const;
    GSTPoint<float> GetBoundingBoxMax() const;

    // ---- names ------------------------------------------------------------------------------------

    // A name by ID in a program language (1 English, ..., -1 any); the language of the record
    // taken goes to foundLanguage.
    GSString ReadName(std::int32_t nameID, std::int32_t language, std::int32_t* foundLanguage = nullptr);
    GSString ReadFamilyName(std::int32_t language = -1, std::int32_t* foundLanguage = nullptr);
    GSString ReadSubfamilyName(std::int32_t language = -1, std::int32_t* foundLanguage = nullptr);
    GSString ReadPostScriptName();
    // Name ID 16 (else 1), and name ID 17 (else 2).
    GSString ReadTypographicFamilyName(std::int32_t language = -1, std::int32_t* foundLanguage = nullptr);
    GSString ReadTypographicSubfamilyName(std::int32_t language = -1, std::int32_t* foundLanguage = nullptr);

    // ---- other tables -----------------------------------------------------------------------------

    [[nodiscard]] GSStatus ReadOS2Table(_OTOS2Table& table);
    [[nodiscard]] GSStatus ReadPostTable(_OTPostTable& table);
    // numberOfHMetrics; 0 when 'hhea' cannot be read.
    std::int32_t GetNumberOfHMetrics();
    // The long metrics of glyphs first to last (both included, all below numberOfHMetrics).
    [[nodiscard]] GSStatus ReadHorizontalMetrics(std::int32_t first, std::int32_t last, _OTHMetric* out);
    // The metric of one glyph, also beyond numberOfHMetrics.
    [[nodiscard]] GSStatus GetGlyphHorizontalMetric(std::int32_t glyph, _OTHMetric& out);
    // The glyph's byte offset and length within 'glyf'.
    [[nodiscard]] GSStatus GetGlyphLocation(std::int32_t glyph, std::uint32_t& offset, std::uint32_t& length);
    // The glyph's bytes, with the first five 16-bit values (contour count, bounding box) in host
    // order; an empty glyph gives an empty buffer.
    [[nodiscard]] GSStatus ReadGlyphHeader(std::int32_t glyph, std::vector<unsigned char>& buffer);

    // ---- characters -------------------------------------------------------------------------------

    // Loaded on first use; null when the font has no usable 'cmap'.
    GSOpenTypeCharMap* GetCharacterMap();
    // The glyph of a code in the subtable chosen for a kind; -1 without a map or subtable.
    std::int32_t GetGlyphIndex(std::int32_t kind, std::uint32_t code);
    // The ranges of the subtable chosen for kind 101.
    [[nodiscard]] GSStatus GetCharacterRanges(GSDynaArray<GSFontUnicodeRange>& ranges);
    // The advance, in font units, of every code from first to last.
    [[nodiscard]] GSStatus GetCharacterWidths(std::int32_t kind, std::uint32_t first, std::uint32_t last,
                                              std::int32_t* widths);

    // A whole table into a buffer; 1 when it is missing, empty, larger than the reader takes
    // (256 MB) or unreadable.
    [[nodiscard]] GSStatus ReadWholeTable(std::uint32_t tag, std::vector<unsigned char>& bytes);

private:
    struct HeadTable
    {
        std::uint32_t version = 0;
        std::uint32_t fontRevision = 0;
        std::uint32_t checkSumAdjustment = 0;
        std::uint32_t magicNumber = 0;
        std::uint16_t flags = 0;
        std::uint16_t unitsPerEm = 0;
        std::uint32_t created[2] = {};
        std::uint32_t modified[2] = {};
        std::int16_t xMin = 0;
        std::int16_t yMin = 0;
        std::int16_t xMax = 0;
        std::int16_t yMax = 0;
        std::uint16_t macStyle = 0;
        std::uint16_t lowestRecPPEM = 0;
        std::int16_t fontDirectionHint = 0;
        std::int16_t indexToLocFormat = 0;
        std::int16_t glyphDataFormat = 0;
    };

    void Open();
    // One read of the source, checked.
    [[nodiscard]] GSStatus PlatformRead(std::uint32_t tag, std::int64_t start, std::int64_t length,
                                        void* buffer);

    std::shared_ptr<GSFontDataSource> m_source;
    std::uint32_t m_sfntVersion = 0xFFFFFFFFu;
    std::int32_t m_tableCount = -1;
    std::vector<_OTTags> m_tables;
    HeadTable m_head;
    std::int32_t m_unitsPerEm = 0;
    float m_emScale = 1.0f;
    std::int32_t m_xMin = 0;
    std::int32_t m_yMin = 0;
    std::int32_t m_xMax = 0;
    std::int32_t m_yMax = 0;
    std::uint16_t m_style = 0;
    GSOpenTypeCharMap m_charMap;
    bool m_charMapTried = false;
    const char* m_openError = "";
};

// The table tags the reader and its users name.
namespace gs::fonttags {
constexpr std::uint32_t kHead = MakeTableTag('h', 'e', 'a', 'd');
constexpr std::uint32_t kHhea = MakeTableTag('h', 'h', 'e', 'a');
constexpr std::uint32_t kHmtx = MakeTableTag('h', 'm', 't', 'x');
constexpr std::uint32_t kLoca = MakeTableTag('l', 'o', 'c', 'a');
constexpr std::uint32_t kGlyf = MakeTableTag('g', 'l', 'y', 'f');
constexpr std::uint32_t kName = MakeTableTag('n', 'a', 'm', 'e');
constexpr std::uint32_t kOS2 = MakeTableTag('O', 'S', '/', '2');
constexpr std::uint32_t kPost = MakeTableTag('p', 'o', 's', 't');
constexpr std::uint32_t kCmap = MakeTableTag('c', 'm', 'a', 'p');
constexpr std::uint32_t kCFF = MakeTableTag('C', 'F', 'F', ' ');
constexpr std::uint32_t kFpgm = MakeTableTag('f', 'p', 'g', 'm');
constexpr std::uint32_t kFvar = MakeTableTag('f', 'v', 'a', 'r');
constexpr std::uint32_t kSTAT = MakeTableTag('S', 'T', 'A', 'T');
constexpr std::uint32_t kMaxp = MakeTableTag('m', 'a', 'x', 'p');
} // namespace gs::fonttags
