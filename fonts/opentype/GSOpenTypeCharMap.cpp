// The 'cmap' table: subtable choice, glyph look-up and range lists.

#include "fonts/opentype/GSOpenTypeCharMap.h"

#include "fonts/opentype/GSFontDataSource.h"
#include "fonts/opentype/GSOpenTypeReader.h"
#include "foundation/string/GSCharacterTables.h"

namespace {

// Maps character codes to glyphs through one subtable of the 'cmap' table. LoadTable copies the
// table and lists its encoding records; SelectSubtable then tries the pairs of a mode's preference
// list until a record fits, with PrepareSubtable vetting format and length and Select caching
// offsets and counts. GlyphForChar and GetRanges work from those cached members, so a load and a
// selection must come first; without them they give glyph 0 or fail with 1.
constexpr std::uint32_t kCmapTag = MakeTableTag('c', 'm', 'a', 'p');

// The preference lists; each ends with the marker (-2, -2).
constexpr GSCmapEncoding kEnd = {-2, -2};
constexpr GSCmapEncoding kTextOutput[] = {{3, 1}, {3, 0}, {0, 3}, kEnd};
constexpr GSCmapEncoding kMacintosh[] = {{1, 0}, {0, 3}, kEnd};
// The wildcard pairs stand last, so they pick up another encoding of their platform only after the
// named pairs have failed.
constexpr GSCmapEncoding kUnicode[] = {{0, 3}, {3, 10}, {3, 1}, {3, 0}, {0, 1}, {3, -1}, {0, -1}, kEnd};

const GSCmapEncoding* PreferenceList(std::int32_t mode)
{
    switch (mode) {
    case 0:
        return kTextOutput;
    case 1:
        return kMacintosh;
    default:
        return kUnicode;
    }
}

} // namespace

bool MatchesCmapEncoding(const GSCmapEncoding& pair, std::int32_t platform, std::int32_t encoding)
{
    return pair.platform == platform && (pair.encoding == -1 || pair.encoding == encoding);
}

std::uint16_t GSOpenTypeCharMap::U16(std::uint32_t offset) const
{
    // The sum is taken in 64 bits so that an offset near 0xFFFFFFFF cannot wrap past the test.
    // Callers see the 0 as an ordinary value, such as a count of zero or the missing glyph.
    if (std::uint64_t(offset) + 2 > m_table.size())
        return 0;
    return static_cast<std::uint16_t>((m_table[offset] << 8) | m_table[offset + 1]);
}

std::uint32_t GSOpenTypeCharMap::U32(std::uint32_t offset) const
{
    if (std::uint64_t(offset) + 4 > m_table.size())
        return 0;
    return (std::uint32_t{m_table[offset]} << 24) | (std::uint32_t{m_table[offset + 1]} << 16) |
           (std::uint32_t{m_table[offset + 2]} << 8) | m_table[offset + 3];
}

GSStatus GSOpenTypeCharMap::LoadTable(GSOpenTypeReader& reader)
{
    m_table.clear();
    m_records.clear();
    // The cached offsets refer to the old bytes, so the selection goes before the new table is
    // read; after a reload SelectSubtable has to run again.
    ClearSelection();
    std::vector<unsigned char> table;
    if (reader.ReadWholeTable(kCmapTag, table) != 0)
        return 1;
    m_table = std::move(table);
    // Only the encoding records that lie inside the table count.
    std::uint32_t count = U16(2);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t at = 4 + 8 * std::uint64_t{i};
        if (at + 8 > m_table.size())
            break;
        auto a = static_cast<std::uint32_t>(at);
        m_records.push_back({U16(a), U16(a + 2), U32(a + 4)});
    }
    return 0;
}

void GSOpenTypeCharMap::ClearSelection()
{
    m_format = -1;
    m_offset = m_length = 0;
    m_segments = m_endCodes = m_startCodes = m_deltas = m_rangeOffsets = 0;
    m_count = m_first = m_last = 0;
    m_symbol = 0;
}

bool GSOpenTypeCharMap::PrepareSubtable(const Record& record, std::int32_t& format,
                                        std::uint32_t& length) const
{
    std::uint64_t start = record.offset;
    if (start + 4 > m_table.size())
        return false;
    std::uint32_t available = static_cast<std::uint32_t>(m_table.size() - start);
    format = U16(record.offset);
    std::uint64_t declared = 0;
    switch (format) {
    case 0:
        // Format 0 has a fixed size, a 6-byte header and 256 glyph bytes, so its own length field
        // is not consulted.
        declared = 262;
        break;
    case 4:
    case 6:
        declared = U16(record.offset + 2);
        break;
    case 12:
        if (available < 16)
            return false;
        declared = U32(record.offset + 4);
        break;
    default:
        return false;
    }
    length = static_cast<std::uint32_t>(declared < available ? declared : available);
    // Smallest usable length, indexed by format number. Meeting it here is what lets Select
    // subtract 10 or 16 from the length without wrapping below zero.
    static constexpr std::uint32_t kHeader[13] = {6, 0, 0, 0, 14, 0, 10, 0, 0, 0, 0, 0, 16};
    return length >= kHeader[format];
}

void GSOpenTypeCharMap::Select(const Record& record, std::int32_t format, std::uint32_t length)
{
    ClearSelection();
    m_format = format;
    m_offset = record.offset;
    m_length = length;
    switch (format) {
    case 0:
        m_first = 0;
        m_last = 255;
        break;
    case 4: {
        // A subtable too short for the arrays its segment count announces maps nothing.
        std::uint32_t segments = U16(m_offset + 6) / 2;
        // The 16 bytes are the 14-byte header and the 2-byte pad between end and start codes; each
        // segment adds four 2-byte entries. Three segments at m_offset 100 need 40 bytes and put
        // the arrays at 114, 122, 128 and 134.
        m_segments = 16 + 8 * segments <= length ? segments : 0;
        m_endCodes = m_offset + 14;
        m_startCodes = m_endCodes + 2 * segments + 2;
        m_deltas = m_startCodes + 2 * segments;
        m_rangeOffsets = m_deltas + 2 * segments;
        if (m_segments > 0) {
            m_first = U16(m_startCodes);
            m_last = U16(m_endCodes + 2 * (m_segments - 1));
        }
        break;
    }
    case 6: {
        std::uint32_t entries = U16(m_offset + 8);
        std::uint32_t fitting = (length - 10) / 2;
        // Look-ups are bounded by the entries that fit, not by the number announced: 50 entries
        // announced in a 30-byte subtable leave 10.
        m_count = entries < fitting ? entries : fitting;
        m_first = U16(m_offset + 6);
        m_last = m_first + (entries > 0 ? entries - 1 : 0);
        break;
    }
    case 12: {
        std::uint32_t groups = U32(m_offset + 12);
        std::uint32_t fitting = (length - 16) / 12;
        m_count = groups < fitting ? groups : fitting;
        if (m_count > 0) {
            m_first = U32(m_offset + 16);
            // A group is 12 bytes: first code, last code, first glyph. The + 4 therefore reaches
            // the last code of the final group that fits.
            m_last = U32(m_offset + 16 + 12 * (m_count - 1) + 4);
        }
        break;
    }
    default:
        break;
    }
}

bool GSOpenTypeCharMap::SelectSubtableFor(const GSCmapEncoding& pair)
{
    bool selected = false;
    // Walked from the last record to the first: of several fitting records the first one wins.
    for (std::size_t i = m_records.size(); i-- > 0;) {
        const Record& record = m_records[i];
        if (!MatchesCmapEncoding(pair, record.platform, record.encoding))
            continue;
        std::int32_t format = -1;
        std::uint32_t length = 0;
        if (!PrepareSubtable(record, format, length))
            continue;
        // Overwrites the choice made from a later record. When no record fits, this is never
        // reached and an earlier selection stays as it was.
        Select(record, format, length);
        selected = true;
    }
    return !selected;
}

GSStatus GSOpenTypeCharMap::SelectSubtable(std::int32_t mode)
{
    ClearSelection();
    m_mode = mode;
    for (const GSCmapEncoding* pair = PreferenceList(mode); pair->platform != kEnd.platform; ++pair) {
        if (!SelectSubtableFor(*pair)) {
            // Has to follow the selection, because Select resets m_symbol through ClearSelection.
            m_symbol = (pair->platform == 3 && pair->encoding == 0) ? 1 : 0;
            return 0;
        }
    }
    return 1;
}

std::uint16_t GSOpenTypeCharMap::SegmentGlyph(std::uint32_t segment, std::uint32_t code) const
{
    std::uint32_t start = U16(m_startCodes + 2 * segment);
    std::uint16_t delta = U16(m_deltas + 2 * segment);
    std::uint32_t rangeAt = m_rangeOffsets + 2 * segment;
    std::uint16_t rangeOffset = U16(rangeAt);
    // Without a range offset the glyph is code plus delta modulo 65536: code 0x41 with delta
    // 0xFFE3 gives glyph 0x24.
    if (rangeOffset == 0)
        return static_cast<std::uint16_t>(code + delta);
    // The range offset counts in bytes from its own position in the table: stored at 134 with
    // value 6, it puts the glyph of the segment's third code at 134 + 6 + 4 = 144.
    std::uint64_t at = std::uint64_t{rangeAt} + rangeOffset + 2 * std::uint64_t(code - start);
    // The entry must lie inside the subtable.
    if (at + 2 > std::uint64_t{m_offset} + m_length)
        return 0;
    std::uint16_t glyph = U16(static_cast<std::uint32_t>(at));
    // A stored 0 means no glyph and must stay 0; adding the delta would turn it into the number of
    // some other glyph.
    return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
}

std::uint16_t GSOpenTypeCharMap::GlyphForChar(std::uint32_t code) const
{
    switch (m_format) {
    case 0:
        // The subtable may have been cut at the table's end, so the index is checked against
        // m_length before the direct read.
        return 6 + (code & 0xFF) < m_length ? m_table[m_offset + 6 + (code & 0xFF)] : 0;
    case 4: {
        if (m_mode < 100) {
            // Only the low byte is looked up; a zero entry leaves the code as it came, upper bits
            // included.
            std::uint16_t unicode = kWindows1252ToUnicode[code & 0xFF];
            if (unicode != 0)
                code = unicode;
        }
        // Comes after the Windows-1252 step, so a byte translated to 256 or above is not moved
        // into the symbol block.
        if (m_symbol && code < 256)
            code += U16(m_startCodes) & 0xFF00;
        for (std::uint32_t i = 0; i < m_segments; ++i) {
            // Relies on ascending end codes: the first segment ending at or after the code is the
            // only candidate, and if it starts later the code lies in a gap.
            if (U16(m_endCodes + 2 * i) < code)
                continue;
            if (code < U16(m_startCodes + 2 * i))
                return 0;
            return SegmentGlyph(i, code);
        }
        return 0;
    }
    case 6:
        // Testing the lower bound first keeps the unsigned subtraction from wrapping.
        if (code < m_first || code - m_first >= m_count)
            return 0;
        return U16(m_offset + 10 + 2 * (code - m_first));
    case 12:
        for (std::uint32_t i = 0; i < m_count; ++i) {
            std::uint32_t group = m_offset + 16 + 12 * i;
            std::uint32_t start = U32(group);
            // Groups are expected in ascending order, so a group starting beyond the code ends the
            // search.
            if (code < start)
                break;
            if (code <= U32(group + 4))
                return static_cast<std::uint16_t>(code - start + U32(group + 8));
        }
        return 0;
    default:
        return 0;
    }
}

GSStatus GSOpenTypeCharMap::GetRanges(GSDynaArray<GSCharRange>& ranges) const
{
    if (m_format == 4) {
        ranges.RemoveAll();
        (void)ranges.SetMinimumCapacity(m_segments); // a reservation: Append reports what does not fit
        for (std::uint32_t i = 0; i < m_segments; ++i) {
            std::uint32_t start = U16(m_startCodes + 2 * i);
            // Skips the closing segment that format 4 places at 0xFFFF; it ends the list and maps
            // no real character.
            if (start == 0xFFFF)
                continue;
            std::uint32_t end = U16(m_endCodes + 2 * i);
            // This glyph holds for the first character only. In a segment with a range offset, the
            // following glyphs come from the array and need not be consecutive.
            std::int32_t glyph = U16(m_rangeOffsets + 2 * i) == 0xFFFF ? 0 : SegmentGlyph(i, start);
            if (ranges.Append({static_cast<std::int32_t>(start), static_cast<std::int32_t>(end), glyph}) != 0)
                return 1;
        }
        return 0;
    }
    if (m_format == 12) {
        ranges.RemoveAll();
        (void)ranges.SetMinimumCapacity(m_count); // a reservation: Append reports what does not fit
        for (std::uint32_t i = 0; i < m_count; ++i) {
            std::uint32_t group = m_offset + 16 + 12 * i;
            // A failed Append leaves the groups added so far in the array, so the contents count
            // only when 0 is returned.
            if (ranges.Append({static_cast<std::int32_t>(U32(group)),
                               static_cast<std::int32_t>(U32(group + 4)),
                               static_cast<std::int32_t>(U32(group + 8))}) != 0)
                return 1;
        }
        return 0;
    }
    return 1;
}
