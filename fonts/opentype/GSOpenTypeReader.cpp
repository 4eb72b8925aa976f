// Reading the sfnt tables of a font.

#include "fonts/opentype/GSOpenTypeReader.h"

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/value/GSFont.h"
#include "foundation/string/GSLanguage.h"

#include <algorithm>
#include <cstring>

using namespace gs::fonttags;

namespace {

// The raw table access of an installed font.
class FontTableSource : public GSFontDataSource
{
public:
    explicit FontTableSource(const GSFont& font) : m_font(font) {}
    GSStatus GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count, void* buffer) override
    {
        return m_font.GetFontData(tag, offset, count, buffer);
    }

private:
    // A copy held by value, so the reader can go on reading after the caller's own GSFont object
    // is gone.
    GSFont m_font;
};

// Puts the first byte in the high half: the bytes 03 E8 give 0x03E8, which is 1000. Callers must
// make sure that two bytes are there, as nothing is checked here.
std::uint16_t BE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t BE32(const unsigned char* p)
{
    // Each byte that is shifted is widened to 32 unsigned bits first. A plain unsigned char would
    // be promoted to int, and a top byte of 0x80 or more would be shifted into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads big-endian fields one after the other from a byte block; a field that does not lie
// wholly inside the block reads as 0.
class FieldReader
{
public:
    FieldReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    std::uint16_t U16()
    {
        std::uint16_t v = m_at + 2 <= m_size ? BE16(m_bytes + m_at) : 0;
        // The position moves on even when the field did not fit. With two bytes left, a U32 reads
        // as 0 and a U16 after it is 0 too, instead of picking up bytes that belong to the failed
        // field.
        m_at += 2;
        return v;
    }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32()
    {
        std::uint32_t v = m_at + 4 <= m_size ? BE32(m_bytes + m_at) : 0;
        m_at += 4;
        return v;
    }
    // Unlike the number fields, a block that is cut off keeps the bytes that exist and gets zeros
    // for the rest: 10 bytes wanted with 4 left gives those 4 and six zeros.
    void Bytes(std::uint8_t* out, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = m_at + i < m_size ? m_bytes[m_at + i] : 0;
        m_at += n;
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The largest table the reader loads whole into memory.
constexpr std::int64_t kMaxWholeTable = std::int64_t{1} << 28;

} // namespace

GSOpenTypeReader::GSOpenTypeReader() = default;

// The source must be in place before Open runs, since Open does its reads through it.
GSOpenTypeReader::GSOpenTypeReader(const GSFont& font) : m_source(std::make_shared<FontTableSource>(font))
{
    Open();
}

GSOpenTypeReader::GSOpenTypeReader(std::shared_ptr<GSFontDataSource> source) : m_source(std::move(source))
{
    Open();
}

GSOpenTypeReader::~GSOpenTypeReader() = default;

// The gate through which the reads of this class reach the source; 0 means success. It checks only
// the source pointer and the signs of the range, so ReadTable compares the range with the
// directory first. A length of 0 counts as a failure, and callers with nothing to read must handle
// that case themselves.
GSStatus GSOpenTypeReader::PlatformRead(std::uint32_t tag, std::int64_t start, std::int64_t length,
                                        void* buffer)
{
    if (!m_source || start < 0 || length <= 0)
        return 1;
    return m_source->GetFontData(tag, start, length, buffer);
}

// Loads the header, the directory and 'head' in that order, because the 'head' lookup goes through
// the directory. A failure in the first two leaves a table count of 0. A failure at 'head' leaves
// the directory usable: HasTables is then true although GetOpenError holds a reason, and the em
// scale stays 1.
void GSOpenTypeReader::Open()
{
    m_sfntVersion = 0xFFFFFFFFu;
    m_tableCount = -1;
    m_unitsPerEm = 0;
    m_emScale = 1.0f;
    m_style = 0;
    unsigned char header[12];
    if (PlatformRead(0, 0, 12, header) != 0) {
        m_tableCount = 0;
        m_openError = "the font's data cannot be read";
        return;
    }
    m_sfntVersion = BE32(header);
    // The count is a 16-bit field, so the directory buffer below is at most 16 x 65535 = 1048560
    // bytes, whatever the data says.
    std::int32_t count = BE16(header + 4);
    // The whole directory must lie inside the font: a read of it that runs past the end fails.
    std::vector<unsigned char> directory(16 * static_cast<std::size_t>(count));
    // A count of 0 skips the read, because PlatformRead refuses an empty range and the font would
    // be reported with the wrong reason.
    if (count > 0 &&
        PlatformRead(0, 12, static_cast<std::int64_t>(directory.size()), directory.data()) != 0) {
        m_tableCount = 0;
        m_openError = "the table directory runs past the end of the font";
        return;
    }
    m_tables.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* entry = directory.data() + 16 * i;
        // An entry is stored as tag, checksum, offset, length, while _OTTags is declared as tag,
        // offset, length, checksum. That is why the bytes at 4 come last here; reordering the
        // struct's fields would break this line without a compile error.
        m_tables[static_cast<std::size_t>(i)] = {BE32(entry), BE32(entry + 8), BE32(entry + 12),
                                                 BE32(entry + 4)};
    }
    // Set once m_tables is filled, since FindTable and the other directory walks index m_tables up
    // to this count.
    m_tableCount = count;
    if (count == 0) {
        m_openError = "the font has no tables";
        return;
    }

    std::int64_t headLength = GetTableLength(kHead);
    // Covers both a missing table (-1) and an empty one (0).
    if (headLength <= 0) {
        m_openError = "the font has no 'head' table";
        return;
    }
    unsigned char head[54] = {};
    // The fields read below add up to 54 bytes. A shorter table is still accepted, and the fields
    // past its end become 0.
    std::int64_t n = std::min<std::int64_t>(headLength, 54);
    if (ReadTable(kHead, 0, n, head) != 0) {
        m_openError = "the 'head' table cannot be read";
        return;
    }
    FieldReader r(head, static_cast<std::size_t>(n));
    // The calls must stay in table order: the reader has no field offsets, so leaving one out or
    // swapping two of different size shifts everything after it.
    m_head.version = r.U32();
    m_head.fontRevision = r.U32();
    m_head.checkSumAdjustment = r.U32();
    m_head.magicNumber = r.U32();
    m_head.flags = r.U16();
    m_head.unitsPerEm = r.U16();
    m_head.created[0] = r.U32();
    m_head.created[1] = r.U32();
    m_head.modified[0] = r.U32();
    m_head.modified[1] = r.U32();
    m_head.xMin = r.S16();
    m_head.yMin = r.S16();
    m_head.xMax = r.S16();
    m_head.yMax = r.S16();
    m_head.macStyle = r.U16();
    m_head.lowestRecPPEM = r.U16();
    m_head.fontDirectionHint = r.S16();
    m_head.indexToLocFormat = r.S16();
    m_head.glyphDataFormat = r.S16();
    m_unitsPerEm = m_head.unitsPerEm;
    // 1000 units per em give a scale of 0.001. A value of 0 falls back to 1, which avoids dividing
    // by zero and leaves coordinates in font units.
    m_emScale = m_unitsPerEm != 0 ? 1.0f / static_cast<float>(m_unitsPerEm) : 1.0f;
    m_xMin = m_head.xMin;
    m_yMin = m_head.yMin;
    m_xMax = m_head.xMax;
    m_yMax = m_head.yMax;
    // Bits 0 and 1 of macStyle are bold and italic. The third bit records the entry size of 'loca'
    // and is what GetGlyphLocation goes by: a bold font with long offsets gets 1 + 4 = 5.
    m_style = static_cast<std::uint16_t>((m_head.macStyle & 1 ? kStyleBold : 0) |
                                         (m_head.macStyle & 2 ? kStyleItalic : 0) |
                                         (m_head.indexToLocFormat != 0 ? kStyleLongOffsets : 0));
}

std::int32_t GSOpenTypeReader::FindTable(std::uint32_t tag) const
{
    // Going backwards means that the last of several entries with the same tag wins. Counts of 0
    // and -1 end the loop at once, so a reader without a font answers -1.
    for (std::int32_t i = m_tableCount; i-- > 0;)
        if (m_tables[static_cast<std::size_t>(i)].tag == tag)
            return i;
    return -1;
}

std::int64_t GSOpenTypeReader::GetTableLength(std::uint32_t tag) const
{
    if (tag == 0) {
        if (m_tableCount <= 0)
            return 0;
        // The end of the table that starts furthest (of two at one offset, the later entry's).
        const _OTTags* last = nullptr;
        for (std::int32_t i = 0; i < m_tableCount; ++i)
            if (!last || m_tables[static_cast<std::size_t>(i)].offset >= last->offset)
                last = &m_tables[static_cast<std::size_t>(i)];
        // The sum is made in 64 bits because offset and length are full 32-bit values that
        // together can exceed 32 bits.
        return static_cast<std::int64_t>(last->offset) + last->length;
    }
    std::int32_t index = FindTable(tag);
    return index < 0 ? -1 : static_cast<std::int64_t>(m_tables[static_cast<std::size_t>(index)].length);
}

std::int64_t GSOpenTypeReader::GetDirectorySize() const
{
    // A reader that was never opened has a count of -1, which is taken as 0 and gives 12 rather
    // than a negative size.
    return 12 + 16 * std::int64_t{std::max(m_tableCount, 0)};
}

std::int64_t GSOpenTypeReader::GetPackedFontSize() const
{
    std::int64_t size = GetDirectorySize();
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: a length of 5 becomes
    // 8, and 8 stays 8.
    for (std::int32_t i = 0; i < m_tableCount; ++i)
        size += (std::int64_t{m_tables[static_cast<std::size_t>(i)].length} + 3) & ~std::int64_t{3};
    return size;
}

// Checks the range against the directory before any byte is requested. An empty range fails, and
// so does a negative length with a start at or past the end, since the length worked out is then 0
// or less. After a failure the buffer may be partly written when tag is 0.
GSStatus GSOpenTypeReader::ReadTable(std::uint32_t tag, std::int64_t start, std::int64_t length, void* buffer)
{
    if (start < 0 || !buffer)
        return 1;
    if (tag != 0) {
        std::int32_t index = FindTable(tag);
        if (index < 0)
            return 1;
        std::int64_t tableLength = m_tables[static_cast<std::size_t>(index)].length;
        if (length < 0)
            length = tableLength - start;
        // Written as a subtraction so that a huge length cannot overflow a sum of start and
        // length.
        if (length <= 0 || start > tableLength || length > tableLength - start)
            return 1;
        return PlatformRead(tag, start, length, buffer);
    }

    // The font file as one block; a request past its end fails rather than reading as zeros.
    std::int64_t fileLength = GetTableLength(0);
    if (length < 0)
        length = fileLength - start;
    if (length <= 0 || start > fileLength || length > fileLength - start)
        return 1;
    std::int64_t directorySize = GetDirectorySize();
    std::int64_t end = start + length;
    // A request that ends within the directory needs no table data and is passed on as it is.
    if (end <= directorySize)
        return PlatformRead(0, start, length, buffer);
    auto* out = static_cast<unsigned char*>(buffer);
    // Bytes that belong to neither the directory nor a table, such as the padding between tables,
    // stay 0 in the image.
    std::memset(out, 0, static_cast<std::size_t>(length));
    if (start < directorySize) {
        if (GSStatus status = PlatformRead(0, start, directorySize - start, out); status != 0)
            return status;
    }
    // Every table that overlaps the request is read through its own tag, so that the image is
    // the face's own even where the font lives in a collection.
    for (std::int32_t i = 0; i < m_tableCount; ++i) {
        const _OTTags& table = m_tables[static_cast<std::size_t>(i)];
        std::int64_t tableStart = table.offset;
        std::int64_t tableEnd = tableStart + table.length;
        std::int64_t from = std::max(tableStart, start);
        std::int64_t to = std::min(tableEnd, end);
        if (from >= to)
            continue;
        // Positions in the file are turned into positions in the table and in the buffer. Take one
        // table at 32 with length 10, a directory of 28 bytes and a request for 20 to 40: the
        // directory fills out[0] to out[7], four bytes stay 0, and table bytes 0 to 7 go to out +
        // 12.
        if (GSStatus status = PlatformRead(table.tag, from - tableStart, to - from, out + (from - start));
            status != 0)
            return status;
    }
    return 0;
}

bool GSOpenTypeReader::HasCFFOutlines() const
{
    return FindTable(kCFF) >= 0;
}

bool GSOpenTypeReader::HasFontProgram() const
{
    return FindTable(kFpgm) >= 0;
}

bool GSOpenTypeReader::IsVariableFont() const
{
    return FindTable(kFvar) >= 0 && FindTable(kSTAT) >= 0;
}

GSTPoint<float> GSOpenTypeReader::GetBoundingBoxMin() const
{
    // With 1000 units per em, an xMin of -200 becomes -0.2. When 'head' could not be read the
    // corners are 0.
    return {static_cast<float>(m_xMin) * m_emScale, static_cast<float>(m_yMin) * m_emScale};
}

GSTPoint<float> GSOpenTypeReader::GetBoundingBoxMax() const
{
    return {static_cast<float>(m_xMax) * m_emScale, static_cast<float>(m_yMax) * m_emScale};
}

// On failure the vector is left empty, so callers do not see half a table. Unlike ReadTable, it
// treats a table of length 0 as a failure.
GSStatus GSOpenTypeReader::ReadWholeTable(std::uint32_t tag, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    std::int64_t length = GetTableLength(tag);
    if (length <= 0 || length > kMaxWholeTable)
        return 1;
    // The table's last byte must be there before a buffer of the length the directory claims is
    // made: a damaged directory must not make the reader allocate for data the font lacks.
    unsigned char last = 0;
    if (ReadTable(tag, length - 1, 1, &last) != 0)
        return 1;
    bytes.resize(static_cast<std::size_t>(length));
    if (ReadTable(tag, 0, length, bytes.data()) != 0) {
        bytes.clear();
        return 1;
    }
    return 0;
}

// ---- names ----------------------------------------------------------------------------------------

GSString GSOpenTypeReader::ReadName(std::int32_t nameID, std::int32_t language, std::int32_t* foundLanguage)
{
    GSString result;
    std::vector<unsigned char> table;
    if (ReadWholeTable(kName, table) != 0 || table.size() < 6)
        return result;
    const std::size_t size = table.size();
    std::uint32_t count = BE16(&table[2]);
    std::uint32_t stringOffset = BE16(&table[4]);
    // Only the records that lie inside the table are walked.
    std::uint32_t fitting = static_cast<std::uint32_t>((size - 6) / 12);
    if (count > fitting)
        count = fitting;
    bool taken = false;
    for (std::uint32_t i = count; i-- > 0;) {
        const unsigned char* record = &table[6 + 12 * std::size_t{i}];
        std::uint16_t platform = BE16(record);
        std::uint16_t encoding = BE16(record + 2);
        std::uint16_t languageID = BE16(record + 4);
        if (BE16(record + 6) != nameID)
            continue;
        // Stays -1 for other platforms; their records are dropped at the decoding step below.
        std::int32_t recordLanguage = -1;
        if (platform == 1)
            recordLanguage = LanguageFromMacLanguageCode(languageID);
        else if (platform == 3)
            recordLanguage = LanguageFromWindowsLanguageId(languageID);
        // An exact match is taken, and before that the first usable record serves as a fallback.
        // For language 1 each further usable record replaces the fallback, so without an exact
        // match the one nearest the start of the table wins; for other languages it is the one
        // nearest the end.
        if (!(recordLanguage == language || language == 1 || !taken))
            continue;
        std::uint64_t start = std::uint64_t{stringOffset} + BE16(record + 10);
        std::uint64_t length = BE16(record + 8);
        if (start > size || length > size - start)
            continue; // a string outside the table is never taken
        const unsigned char* bytes = &table[static_cast<std::size_t>(start)];
        if (platform == 1 && encoding == 0) {
            GSString text(reinterpret_cast<const char*>(bytes), static_cast<std::int64_t>(length),
                          GSString::kMacRoman);
            text.SetEncoding(GSString::kMacRoman);
            (void)text.ConvertEncoding(GSString::kUTF8);
            // The result of the conversion is ignored, so the record counts as taken whatever the
            // conversion reports.
            result = text;
        } else if (platform == 3 && (encoding == 1 || encoding == 10)) {
            // Two bytes per unit; an odd last byte is dropped, so a length of 5 gives 2 units.
            std::vector<char16_t> units(static_cast<std::size_t>(length / 2));
            for (std::size_t k = 0; k < units.size(); ++k)
                units[k] = static_cast<char16_t>(BE16(bytes + 2 * k));
            GSString text;
            if (!units.empty())
                text.SetFromUTF16(units.data(), static_cast<std::int64_t>(units.size()));
            result = text;
        } else {
            // Leaves before taken is set, so a record in an encoding that is not decoded here
            // cannot use up the fallback.
            continue;
        }
        taken = true;
        if (foundLanguage)
            *foundLanguage = recordLanguage;
        // For -1 the first record decoded is enough. Otherwise the walk goes on past a fallback
        // until the wanted language turns up.
        if (language == -1 || recordLanguage == language)
            break;
    }
    return result;
}

GSString GSOpenTypeReader::ReadFamilyName(std::int32_t language, std::int32_t* foundLanguage)
{
    return ReadName(1, language, foundLanguage);
}

GSString GSOpenTypeReader::ReadSubfamilyName(std::int32_t language, std::int32_t* foundLanguage)
{
    return ReadName(2, language, foundLanguage);
}

GSString GSOpenTypeReader::ReadPostScriptName()
{
    // With -1 the language plays no part: the last record of ID 6 that can be decoded is used.
    return ReadName(6, -1, nullptr);
}

GSString GSOpenTypeReader::ReadTypographicFamilyName(std::int32_t language, std::int32_t* foundLanguage)
{
    GSString name = ReadName(16, language, foundLanguage);
    // HasText covers a missing name and one that is present but holds no text. The second lookup
    // then reports its own language through foundLanguage.
    return name.HasText() ? name : ReadName(1, language, foundLanguage);
}

GSString GSOpenTypeReader::ReadTypographicSubfamilyName(std::int32_t language, std::int32_t* foundLanguage)
{
    GSString name = ReadName(17, language, foundLanguage);
    return name.HasText() ? name : ReadName(2, language, foundLanguage);
}

// ---- OS/2 and post --------------------------------------------------------------------------------

GSStatus GSOpenTypeReader::ReadOS2Table(_OTOS2Table& t)
{
    t = _OTOS2Table();
    std::vector<unsigned char> bytes;
    if (ReadWholeTable(kOS2, bytes) != 0)
        return 1;
    FieldReader r(bytes.data(), bytes.size());
    t.version = r.U16();
    t.xAvgCharWidth = r.S16();
    t.usWeightClass = r.U16();
    t.usWidthClass = r.U16();
    t.fsType = r.S16();
    t.ySubscriptXSize = r.S16();
    t.ySubscriptYSize = r.S16();
    t.ySubscriptXOffset = r.S16();
    t.ySubscriptYOffset = r.S16();
    t.ySuperscriptXSize = r.S16();
    t.ySuperscriptYSize = r.S16();
    t.ySuperscriptXOffset = r.S16();
    t.ySuperscriptYOffset = r.S16();
    t.yStrikeoutSize = r.S16();
    t.yStrikeoutPosition = r.S16();
    t.sFamilyClass = r.S16();
    r.Bytes(t.panose, sizeof t.panose);
    t.ulUnicodeRange1 = r.U32();
    t.ulUnicodeRange2 = r.U32();
    t.ulUnicodeRange3 = r.U32();
    t.ulUnicodeRange4 = r.U32();
    r.Bytes(t.achVendID, sizeof t.achVendID);
    t.fsSelection = r.U16();
    t.usFirstCharIndex = r.U16();
    t.usLastCharIndex = r.U16();
    t.sTypoAscender = r.S16();
    t.sTypoDescender = r.S16();
    t.sTypoLineGap = r.S16();
    t.usWinAscent = r.U16();
    t.usWinDescent = r.U16();
    t.ulCodePageRange1 = r.U32();
    t.ulCodePageRange2 = r.U32();
    t.sxHeight = r.S16();
    t.sCapHeight = r.S16();
    t.usDefaultChar = r.U16();
    t.usBreakChar = r.U16();
    t.usMaxContext = r.U16();
    return 0;
}

GSStatus GSOpenTypeReader::ReadPostTable(_OTPostTable& t)
{
    t = _OTPostTable();
    std::int64_t length = GetTableLength(kPost);
    if (length <= 0)
        return 1;
    unsigned char bytes[16] = {};
    // The fields used fill 4 + 4 + 2 + 2 + 4 = 16 bytes. The table can be much longer, as glyph
    // names may follow, so it is not loaded whole.
    std::int64_t n = std::min<std::int64_t>(length, 16);
    if (ReadTable(kPost, 0, n, bytes) != 0)
        return 1;
    FieldReader r(bytes, static_cast<std::size_t>(n));
    t.version = r.U32();
    t.italicAngle = static_cast<std::int32_t>(r.U32());
    t.underlinePosition = r.S16();
    t.underlineThickness = r.S16();
    t.isFixedPitch = r.U32();
    return 0;
}

// ---- horizontal metrics and glyphs ------------------------------------------------------------------

std::int32_t GSOpenTypeReader::GetNumberOfHMetrics()
{
    // numberOfHMetrics is the last field of 'hhea', at byte 34. It is read from the source on each
    // call, not cached, so a loop over glyphs does better to fetch a range of metrics at once.
    unsigned char bytes[2];
    if (ReadTable(kHhea, 34, 2, bytes) != 0)
        return 0;
    return BE16(bytes);
}

GSStatus GSOpenTypeReader::ReadHorizontalMetrics(std::int32_t first, std::int32_t last, _OTHMetric* out)
{
    // Only long metrics are read: the range must lie below numberOfHMetrics.
    if (!out || first < 0 || last < first || last >= GetNumberOfHMetrics())
        return 1;
    std::int64_t count = std::int64_t{last} - first + 1;
    // The check above keeps count at 65535 or less, which limits this buffer to 262140 bytes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(4 * count));
    if (GSStatus status = ReadTable(kHmtx, 4 * std::int64_t{first}, 4 * count, bytes.data()); status != 0)
        return status;
    for (std::int64_t i = 0; i < count; ++i) {
        out[i].advanceWidth = BE16(&bytes[4 * i]);
        out[i].leftSideBearing = static_cast<std::int16_t>(BE16(&bytes[4 * i + 2]));
    }
    return 0;
}

// Glyphs at or past numberOfHMetrics have only a side bearing stored and share the advance of the
// last long metric. The output is cleared first and stays 0 on failure.
GSStatus GSOpenTypeReader::GetGlyphHorizontalMetric(std::int32_t glyph, _OTHMetric& out)
{
    out = _OTHMetric();
    std::int32_t longMetrics = GetNumberOfHMetrics();
    if (glyph < 0 || longMetrics <= 0)
        return 1;
    if (glyph < longMetrics)
        return ReadHorizontalMetrics(glyph, glyph, &out);
    _OTHMetric lastLong;
    if (GSStatus status = ReadHorizontalMetrics(longMetrics - 1, longMetrics - 1, &lastLong); status != 0)
        return status;
    unsigned char bytes[2];
    // The bearings follow the 4-byte long metrics, so the place is 4 x long + 2 x (glyph - long),
    // which is 2 x long + 2 x glyph. With 3 long metrics, glyph 5 is at 6 + 10 = 16: 12 bytes of
    // long metrics plus two bearings.
    if (GSStatus status = ReadTable(kHmtx, 2 * std::int64_t{longMetrics} + 2 * std::int64_t{glyph}, 2, bytes);
        status != 0)
        return status;
    out.advanceWidth = lastLong.advanceWidth;
    out.leftSideBearing = static_cast<std::int16_t>(BE16(bytes));
    return 0;
}

// A glyph's length is the next entry of 'loca' minus its own, so two neighbouring entries are read
// together. There is no glyph count to check against: an index too large fails because the pair
// runs past the end of the table.
GSStatus GSOpenTypeReader::GetGlyphLocation(std::int32_t glyph, std::uint32_t& offset, std::uint32_t& length)
{
    offset = length = 0;
    if (glyph < 0)
        return 1;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (m_style & kStyleLongOffsets) {
        unsigned char bytes[8];
        if (GSStatus status = ReadTable(kLoca, 4 * std::int64_t{glyph}, 8, bytes); status != 0)
            return status;
        first = BE32(bytes);
        second = BE32(bytes + 4);
    } else {
        unsigned char bytes[4];
        if (GSStatus status = ReadTable(kLoca, 2 * std::int64_t{glyph}, 4, bytes); status != 0)
            return status;
        // Short entries hold half the offset: stored values 10 and 25 mean offset 20 and length
        // 30.
        first = 2 * std::uint64_t{BE16(bytes)};
        second = 2 * std::uint64_t{BE16(bytes + 2)};
    }
    // Locations that run backwards, or a glyph that would not fit a 32-bit offset, are damage.
    if (second < first || second > 0xFFFFFFFFu)
        return 1;
    offset = static_cast<std::uint32_t>(first);
    length = static_cast<std::uint32_t>(second - first);
    return 0;
}

GSStatus GSOpenTypeReader::ReadGlyphHeader(std::int32_t glyph, std::vector<unsigned char>& buffer)
{
    buffer.clear();
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    if (GSStatus status = GetGlyphLocation(glyph, offset, length); status != 0)
        return status;
    // An empty glyph, such as a space, is a success. Leaving here also keeps the position of the
    // last byte below from falling before the glyph's start.
    if (length == 0)
        return 0;
    // The glyph must lie inside 'glyf' (its last byte readable) before room is made for it.
    unsigned char last = 0;
    if (GSStatus status = ReadTable(kGlyf, std::int64_t{offset} + length - 1, 1, &last); status != 0)
        return status;
    buffer.resize(length);
    if (GSStatus status = ReadTable(kGlyf, offset, length, buffer.data()); status != 0) {
        buffer.clear();
        return status;
    }
    // Afterwards the buffer is mixed: these values are in host order, while the bytes from 10 on
    // are still big-endian. A glyph shorter than 10 bytes has only its whole pairs converted, so 7
    // bytes give three values.
    for (std::size_t i = 0; i < 5 && 2 * i + 2 <= buffer.size(); ++i) {
        std::uint16_t value = BE16(&buffer[2 * i]);
        std::memcpy(&buffer[2 * i], &value, 2);
    }
    return 0;
}

// ---- characters -----------------------------------------------------------------------------------

GSOpenTypeCharMap* GSOpenTypeReader::GetCharacterMap()
{
    if (!m_charMapTried) {
        // Set before loading, so a 'cmap' that fails to load is not tried again on later calls.
        m_charMapTried = true;
        if (HasTables())
            (void)m_charMap.LoadTable(*this);
    }
    return m_charMap.IsLoaded() ? &m_charMap : nullptr;
}

std::int32_t GSOpenTypeReader::GetGlyphIndex(std::int32_t kind, std::uint32_t code)
{
    GSOpenTypeCharMap* map = GetCharacterMap();
    // The map is shared by the methods here and GlyphForChar takes no kind, so the subtable has to
    // be selected before each lookup or run of lookups.
    if (!map || map->SelectSubtable(kind) != 0)
        return -1;
    return map->GlyphForChar(code);
}

GSStatus GSOpenTypeReader::GetCharacterRanges(GSDynaArray<GSFontUnicodeRange>& ranges)
{
    GSOpenTypeCharMap* map = GetCharacterMap();
    if (!map || map->SelectSubtable(101) != 0)
        return 1;
    GSDynaArray<GSCharRange> found;
    if (map->GetRanges(found) != 0)
        return 1;
    // The caller's list is emptied only once the ranges have been found; earlier failures leave it
    // as it was. A failing Append leaves it partly filled.
    ranges.RemoveAll();
    for (const GSCharRange& range : found) {
        GSFontUnicodeRange entry{static_cast<std::uint32_t>(range.first),
                                 static_cast<std::uint32_t>(range.last),
                                 static_cast<std::uint32_t>(range.glyph)};
        if (ranges.Append(entry) != 0)
            return 1;
    }
    return 0;
}

// The caller provides room for last - first + 1 values: 0x20 to 0x7E needs 95. The long metrics
// are loaded once up front, so the loop does no metric reads of its own.
GSStatus GSOpenTypeReader::GetCharacterWidths(std::int32_t kind, std::uint32_t first, std::uint32_t last,
                                              std::int32_t* widths)
{
    if (!widths || last < first)
        return 1;
    GSOpenTypeCharMap* map = GetCharacterMap();
    if (!map || map->SelectSubtable(kind) != 0)
        return 1;
    std::int32_t longMetrics = GetNumberOfHMetrics();
    if (longMetrics <= 0)
        return 1;
    std::vector<_OTHMetric> metrics(static_cast<std::size_t>(longMetrics));
    if (GSStatus status = ReadHorizontalMetrics(0, longMetrics - 1, metrics.data()); status != 0)
        return status;
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 after 0xFFFFFFFF and never
    // end when last has that value.
    for (std::uint64_t code = first; code <= last; ++code) {
        std::uint32_t glyph = map->GlyphForChar(static_cast<std::uint32_t>(code));
        // Glyphs past the long metrics use the last advance, the same rule as in
        // GetGlyphHorizontalMetric. In a font with one long metric every code gets that width.
        glyph = std::min<std::uint32_t>(glyph, static_cast<std::uint32_t>(longMetrics - 1));
        widths[code - first] = metrics[glyph].advanceWidth;
    }
    return 0;
}
