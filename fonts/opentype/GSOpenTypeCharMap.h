#pragma once
// The character map of a font reader: the 'cmap' table, the choice of one subtable for a kind of
// use, and the glyph of a character code in it. Subtable formats 0, 4, 6 and 12 are read.
//
// Kinds (modes) and the (platform, encoding) pairs they prefer, in order; -1 matches any encoding:
//   0        (3, 1) Windows Unicode BMP, (3, 0) Windows symbol, (0, 3) Unicode BMP;
//   1        (1, 0) Macintosh Roman, (0, 3);
//   others   (0, 3), (3, 10), (3, 1), (3, 0), (0, 1), (3, -1), (0, -1).
// Kinds below 100 take a format-4 code as one 8-bit Windows-1252 character. A symbol subtable
// (3, 0) finds codes below 256 in the block its first segment starts in (0xF041 for 0x41).
//
// Every field is read where it lies, big-endian, and checked against the table: damaged tables
// give no glyph rather than reads outside them.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/object/GSObject.h"

#include <cstdint>
#include <vector>

class GSOpenTypeReader;

// One range of the range list: first and last character, and the glyph of the first character.
struct GSCharRange
{
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t glyph = 0;
};

// One (platform, encoding) pair of a preference list; encoding -1 matches any encoding.
struct GSCmapEncoding
{
    std::int32_t platform;
    std::int32_t encoding;
};

// True when the record's platform equals the pair's and the pair's encoding is -1 or equal.
bool MatchesCmapEncoding(const GSCmapEncoding& pair, std::int32_t platform, std::int32_t encoding);

class GSOpenTypeCharMap
{
public:
    GSOpenTypeCharMap() = default;

    // Reads the reader's 'cmap' table and its encoding records; 1 when the font has no 'cmap'
    // table or it cannot be read (no table is kept then).
    [[nodiscard]] GSStatus LoadTable(GSOpenTypeReader& reader);
    bool IsLoaded() const { return !m_table.empty(); }

    // Chooses the subtable for a kind; 0 when one was selected, 1 when none fits.
    [[nodiscard]] GSStatus SelectSubtable(std::int32_t mode);
    // The same choice for one pair: false when a subtable was selected, true when none.
    bool SelectSubtableFor(const GSCmapEncoding& pair);

    // The glyph of a character code in the selected subtable; 0 when unmapped or none selected.
    std::uint16_t GlyphForChar(std::uint32_t code) const;
    // The ranges of a format-4 or format-12 subtable (the array replaced); 1 for other formats
    // (the array unchanged).
    [[nodiscard]] GSStatus GetRanges(GSDynaArray<GSCharRange>& ranges) const;

    std::int32_t GetMode() const { return m_mode; }
    std::int32_t GetFormat() const { return m_format; }
    std::uint32_t GetFirstCode() const { return m_first; }
    std::uint32_t GetLastCode() const { return m_last; }
    bool IsSymbol() const { return m_symbol != 0; }

private:
    struct Record
    {
        std::uint16_t platform;
        std::uint16_t encoding;
        std::uint32_t offset;
    };

    // Examines the subtable of a record: its format and its used length (cut at the table's
    // end); false when it is not one of the read formats or too short to hold its header.
    bool PrepareSubtable(const Record& record, std::int32_t& format, std::uint32_t& length) const;
    void Select(const Record& record, std::int32_t format, std::uint32_t length);
    void ClearSelection();

    std::uint16_t U16(std::uint32_t offset) const;
    std::uint32_t U32(std::uint32_t offset) const;
    // The glyph of a format-4 segment for a code within it.
    std::uint16_t SegmentGlyph(std::uint32_t segment, std::uint32_t code) const;

    std::vector<unsigned char> m_table;
    std::vector<Record> m_records;
    std::int32_t m_mode = 0;
    std::int32_t m_format = -1;
    // The selected subtable: where it starts and the bytes of it that lie inside the table.
    std::uint32_t m_offset = 0;
    std::uint32_t m_length = 0;
    // Format 4: segment count and the offsets (within the table) of its arrays.
    std::uint32_t m_segments = 0;
    std::uint32_t m_endCodes = 0;
    std::uint32_t m_startCodes = 0;
    std::uint32_t m_deltas = 0;
    std::uint32_t m_rangeOffsets = 0;
    // Format 6 and 12: entry or group count that lies inside the subtable.
    std::uint32_t m_count = 0;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
    std::uint16_t m_symbol = 0;
};
