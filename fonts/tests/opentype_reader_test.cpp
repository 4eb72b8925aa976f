// The sfnt table reader and its character map, over fonts made in memory (including damaged ones)
// and over the collection file of the package fonts.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/opentype/GSOpenTypeReader.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

using namespace testfonts;
using namespace gs::fonttags;

namespace {

GSOpenTypeReader* ReaderOf(const Bytes& bytes, std::int32_t face = 0)
{
    auto* reader = new GSOpenTypeReader(std::make_shared<GSMemoryFontData>(bytes, face));
    reader->Retain();
    return reader;
}

// A reader released at the end of the scope.
struct Reader
{
    explicit Reader(const Bytes& bytes, std::int32_t face = 0) : r(ReaderOf(bytes, face)) {}
    ~Reader() { r->Release(); }
    GSOpenTypeReader* operator->() const { return r; }
    GSOpenTypeReader& operator*() const { return *r; }
    GSOpenTypeReader* r;
};

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(OpenTypeReader, DirectoryOfAWellFormedFont)
{
    TestFont font;
    Bytes bytes = font.Build();
    Reader reader(bytes);
    ASSERT_TRUE(reader->HasTables());
    EXPECT_STREQ(reader->GetOpenError(), "");
    EXPECT_EQ(reader->GetTableCount(), static_cast<std::int32_t>(font.tables.size()));
    EXPECT_EQ(reader->GetSfntVersion(), 0x00010000u);
    EXPECT_EQ(reader->GetTableLength(kHead), 54);
    EXPECT_EQ(reader->GetTableLength(kCFF), -1);
    EXPECT_EQ(reader->FindTable(kCFF), -1);
    // The font file ends where its furthest table ends, before the padding.
    std::int64_t size = reader->GetTableLength(0);
    EXPECT_LE(size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_GT(size, static_cast<std::int64_t>(bytes.size()) - 4);
    EXPECT_EQ(reader->GetDirectorySize(), 12 + 16 * reader->GetTableCount());
    EXPECT_EQ(reader->GetPackedFontSize(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(reader->GetEmUnits(), 1000);
    EXPECT_FLOAT_EQ(reader->GetEmScale(), 0.001f);
    EXPECT_FLOAT_EQ(reader->GetBoundingBoxMin().y, -0.2f);
    EXPECT_FLOAT_EQ(reader->GetBoundingBoxMax().x, 0.6f);

    // The whole file read as one block is the file itself.
    std::vector<unsigned char> image(static_cast<std::size_t>(size));
    ASSERT_EQ(reader->ReadTable(0, 0, size, image.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin()));
    // A window that straddles the directory and the first table.
    std::vector<unsigned char> window(64);
    ASSERT_EQ(reader->ReadTable(0, reader->GetDirectorySize() - 32, 64, window.data()), 0);
    EXPECT_TRUE(std::equal(window.begin(), window.end(), bytes.begin() + reader->GetDirectorySize() - 32));
}

TEST(OpenTypeReader, StyleWordAndVariableFonts)
{
    TestFont font;
    font.values.macStyle = 3;
    font.values.indexToLocFormat = 1;
    font.ApplyValues();
    font.tables[Tag("fvar")] = Bytes(16, 0);
    {
        Reader reader(font.Build());
        EXPECT_EQ(reader->GetStyle(), GSOpenTypeReader::kStyleBold | GSOpenTypeReader::kStyleItalic |
                                          GSOpenTypeReader::kStyleLongOffsets);
        EXPECT_FALSE(reader->IsVariableFont()); // 'fvar' without 'STAT'
    }
    font.tables[Tag("STAT")] = Bytes(20, 0);
    Reader reader(font.Build());
    EXPECT_TRUE(reader->IsVariableFont());
}

TEST(OpenTypeReader, FontWithoutHeadKeepsItsDirectory)
{
    TestFont font;
    font.tables[Tag("head")].clear();
    Reader reader(font.Build());
    EXPECT_TRUE(reader->HasTables());
    EXPECT_EQ(reader->GetEmUnits(), 0);
    EXPECT_FLOAT_EQ(reader->GetEmScale(), 1.0f);
    EXPECT_EQ(reader->GetBoundingBoxMax().x, 0.0f);
    EXPECT_EQ(reader->GetStyle(), 0);
}

TEST(OpenTypeReader, ReaderWithoutFontAndEmptyData)
{
    GSOpenTypeReader none;
    EXPECT_FALSE(none.HasTables());
    EXPECT_EQ(none.GetTableLength(0), 0);
    Reader empty{Bytes()};
    EXPECT_FALSE(empty->HasTables());
    EXPECT_STRNE(empty->GetOpenError(), "");
}

TEST(OpenTypeReader, SixtyFourTablesStillOpen)
{
    std::vector<std::pair<std::uint32_t, Bytes>> tables;
    TestFont font;
    for (const auto& [tag, data] : font.tables)
        tables.emplace_back(tag, data);
    for (std::uint32_t i = 0; tables.size() < 64; ++i)
        tables.emplace_back(Tag("Zz00") + i, Bytes(8, static_cast<unsigned char>(i)));
    Reader reader(BuildSfnt(tables));
    ASSERT_TRUE(reader->HasTables());
    EXPECT_EQ(reader->GetTableCount(), 64);
    EXPECT_EQ(reader->GetEmUnits(), 1000);
    unsigned char last[8];
    ASSERT_EQ(reader->ReadTable(Tag("Zz00") + 50, 0, 8, last), 0);
    EXPECT_EQ(last[7], 50);
}

// Damaged fonts are refused or read as far as they go; nothing is read outside the data (the
// sanitizers watch every case).
TEST(OpenTypeReader, DamagedDirectories)
{
    TestFont font;
    Bytes good = font.Build();

    Bytes tooManyTables = good;
    Set16(tooManyTables, 4, 5000);
    {
        Reader reader(tooManyTables);
        EXPECT_FALSE(reader->HasTables());
        EXPECT_STREQ(reader->GetOpenError(), "the table directory runs past the end of the font");
    }

    Bytes truncated(good.begin(), good.begin() + 40);
    {
        Reader reader(truncated);
        EXPECT_FALSE(reader->HasTables());
    }

    // A table whose directory entry points past the end, and one whose offset and length overflow.
    Bytes outside = good;
    std::int32_t headIndex = Reader(good)->FindTable(kHead);
    Set32(outside, 12 + 16 * headIndex + 8, 0xFFFFFFF0u);
    {
        Reader reader(outside);
        EXPECT_TRUE(reader->HasTables());
        EXPECT_STREQ(reader->GetOpenError(), "the 'head' table cannot be read");
        EXPECT_EQ(reader->GetEmUnits(), 0);
        unsigned char byte;
        EXPECT_EQ(reader->ReadTable(kHead, 0, 1, &byte), 1);
        // The file the directory describes now reaches past the data: reading it whole fails.
        std::int64_t size = reader->GetTableLength(0);
        std::vector<unsigned char> image(1024);
        EXPECT_EQ(reader->ReadTable(0, size - 16, 16, image.data()), 1);
    }
}

TEST(OpenTypeReader, RangesOutsideATableFail)
{
    Reader reader(TestFont().Build());
    unsigned char buffer[64];
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 8;
    struct Case
    {
        std::uint32_t tag;
        std::int64_t start;
        std::int64_t length;
    } cases[] = {
        {kHead, -4, 4}, {kHead, 0, 55}, {kHead, 54, 1}, {kHead, 50, 8}, {kHead, huge, 16}, {kHead, 8, huge},
        {kHead, 0, 0},  {kCFF, 0, 4},   {0, -1, 4},     {0, huge, 32},  {0, 16, huge},     {0, 1 << 30, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader->ReadTable(c.tag, c.start, c.length, buffer), 1)
            << c.tag << " " << c.start << " " << c.length;
    // A negative length reads to the table's end.
    unsigned char tail[4];
    EXPECT_EQ(reader->ReadTable(kHead, 50, -1, tail), 0);
}

TEST(OpenTypeReader, NamesByLanguage)
{
    TestFont font;
    font.tables[Tag("name")] = Name({{3, 1, 0x0407, 1, "Familie"},
                                     {3, 1, 0x0409, 1, "Family"},
                                     {1, 0, 0, 1, "MacFamily"},
                                     {3, 1, 0x040C, 1, "Famille"},
                                     {1, 1, 0, 1, "Japanese bytes"},
                                     {0, 3, 0, 2, "Unicode only"},
                                     {3, 1, 0x0409, 6, "Family-Regular"}});
    Reader reader(font.Build());
    std::int32_t found = 0;
    struct Case
    {
        std::int32_t language;
        const char* name;
        std::int32_t found;
    } cases[] = {
        {-1, "Famille", 3},  // the last suitable record in table order
        {2, "Familie", 2},   // the German record
        {3, "Famille", 3},   // the French one
        {1, "MacFamily", 1}, // the last English record in table order
        {9, "Famille", 3},   // no Chinese record: the last suitable record of any language
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader->ReadFamilyName(c.language, &found).CompareBytes(c.name), 0) << c.language;
        EXPECT_EQ(found, c.found) << c.language;
    }
    // Only a Unicode-platform record: nothing is taken.
    EXPECT_FALSE(reader->ReadSubfamilyName(-1).HasText());
    EXPECT_EQ(reader->ReadPostScriptName().CompareBytes("Family-Regular"), 0);
    // No name 16: the typographic family falls back to name 1.
    EXPECT_EQ(reader->ReadTypographicFamilyName(2).CompareBytes("Familie"), 0);
}

TEST(OpenTypeReader, DamagedNameTables)
{
    TestFont font;
    Bytes name = Name({{3, 1, 0x0409, 1, "Family"}});
    // More records than the table holds, and a string that runs past the table's end.
    Bytes tooManyRecords = name;
    Set16(tooManyRecords, 2, 500);
    Bytes stringOutside = name;
    Set16(stringOutside, 6 + 10, 0x7000);
    Bytes stringOffsetOutside = name;
    Set16(stringOffsetOutside, 4, 0xFFF0);
    const Bytes cases[] = {tooManyRecords, stringOutside, stringOffsetOutside, Bytes{0, 0, 0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        font.tables[Tag("name")] = cases[i];
        Reader reader(font.Build());
        GSString family = reader->ReadFamilyName(-1);
        // The one record that lies inside the table is still read.
        EXPECT_EQ(family.CompareBytes("Family") == 0, i == 0) << i;
        EXPECT_FALSE(reader->ReadPostScriptName().HasText()) << i;
    }
}

TEST(OpenTypeReader, ShortOS2AndPostTables)
{
    TestFont font;
    OS2Values v;
    v.version = 0;
    v.winDescent = 321;
    font.tables[Tag("OS/2")] = OS2(v);
    ASSERT_EQ(font.tables[Tag("OS/2")].size(), 78u);
    Bytes post = Post(-123, 45);
    post.resize(10);
    font.tables[Tag("post")] = post;
    Reader reader(font.Build());
    _OTOS2Table os2;
    ASSERT_EQ(reader->ReadOS2Table(os2), 0);
    EXPECT_EQ(os2.usWinDescent, 321);
    EXPECT_EQ(os2.ulCodePageRange1, 0u);
    EXPECT_EQ(os2.sCapHeight, 0);
    EXPECT_EQ(os2.usMaxContext, 0);
    _OTPostTable table;
    ASSERT_EQ(reader->ReadPostTable(table), 0);
    EXPECT_EQ(table.underlinePosition, -123);
    EXPECT_EQ(table.underlineThickness, 0);
    EXPECT_EQ(table.isFixedPitch, 0u);

    font.tables[Tag("OS/2")].clear();
    font.tables[Tag("post")].clear();
    Reader without(font.Build());
    EXPECT_EQ(without->ReadOS2Table(os2), 1);
    EXPECT_EQ(without->ReadPostTable(table), 1);
}

TEST(OpenTypeReader, HorizontalMetricsAndGlyphLocations)
{
    TestFont font;
    font.values.numGlyphs = 5;
    font.values.numberOfHMetrics = 2;
    font.ApplyValues();
    font.tables[Tag("hmtx")] = Hmtx(font.values, {{300, 10}, {700, 20}, {0, 33}, {0, -44}, {0, 55}});
    Reader reader(font.Build());
    EXPECT_EQ(reader->GetNumberOfHMetrics(), 2);
    _OTHMetric metric;
    ASSERT_EQ(reader->GetGlyphHorizontalMetric(1, metric), 0);
    EXPECT_EQ(metric.advanceWidth, 700);
    EXPECT_EQ(metric.leftSideBearing, 20);
    // Beyond the long metrics: the last long advance and the glyph's own side bearing.
    ASSERT_EQ(reader->GetGlyphHorizontalMetric(3, metric), 0);
    EXPECT_EQ(metric.advanceWidth, 700);
    EXPECT_EQ(metric.leftSideBearing, -44);
    EXPECT_EQ(reader->GetGlyphHorizontalMetric(9, metric), 1);
    _OTHMetric two[2];
    EXPECT_EQ(reader->ReadHorizontalMetrics(0, 1, two), 0);
    EXPECT_EQ(two[0].advanceWidth, 300);
    EXPECT_EQ(reader->ReadHorizontalMetrics(1, 0, two), 1); // first after last
    EXPECT_EQ(reader->ReadHorizontalMetrics(-1, 0, two), 1);
    EXPECT_EQ(reader->ReadHorizontalMetrics(0, 2, two), 1); // past the long metrics

    // Short 'loca' offsets are stored halved.
    std::uint32_t offset = 0, length = 0;
    ASSERT_EQ(reader->GetGlyphLocation(2, offset, length), 0);
    EXPECT_EQ(offset, 34u);
    EXPECT_EQ(length, 34u);
    std::vector<unsigned char> glyph;
    ASSERT_EQ(reader->ReadGlyphHeader(2, glyph), 0);
    ASSERT_EQ(glyph.size(), 34u);
    std::int16_t values[5];
    std::memcpy(values, glyph.data(), sizeof values);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[3], 450);
    ASSERT_EQ(reader->ReadGlyphHeader(0, glyph), 0);
    EXPECT_TRUE(glyph.empty());
    EXPECT_EQ(reader->GetGlyphLocation(5, offset, length), 1);

    // The widths of a run of codes; an unmapped code gets the advance of glyph 0.
    std::int32_t widths[3];
    ASSERT_EQ(reader->GetCharacterWidths(100, 0x40, 0x42, widths), 0);
    EXPECT_EQ(widths[0], 300);
    EXPECT_EQ(widths[1], 700);
    EXPECT_EQ(widths[2], 700); // glyph 2 uses the last long advance
}

TEST(OpenTypeReader, DamagedMetricsAndLocations)
{
    TestFont font;
    Bytes hhea = font.tables[Tag("hhea")];
    Set16(hhea, 34, 0); // numberOfHMetrics 0
    font.tables[Tag("hhea")] = hhea;
    Bytes loca = font.tables[Tag("loca")];
    Set16(loca, 2, 20);     // glyph 1 starts at 40, after glyph 2's start at 34: it runs backwards
    Set16(loca, 6, 0x7FFF); // glyph 2 ends far past the end of 'glyf'
    font.tables[Tag("loca")] = loca;
    Reader reader(font.Build());
    _OTHMetric metric;
    EXPECT_EQ(reader->GetGlyphHorizontalMetric(0, metric), 1);
    std::int32_t widths[2];
    EXPECT_EQ(reader->GetCharacterWidths(0, 0x41, 0x42, widths), 1);
    std::uint32_t offset = 0, length = 0;
    EXPECT_EQ(reader->GetGlyphLocation(1, offset, length), 1);
    std::vector<unsigned char> glyph;
    EXPECT_EQ(reader->ReadGlyphHeader(1, glyph), 1);
    EXPECT_EQ(reader->ReadGlyphHeader(2, glyph), 1); // past the end of 'glyf'
    EXPECT_TRUE(glyph.empty());
    EXPECT_EQ(reader->ReadGlyphHeader(0, glyph), 0); // glyph 0 now spans 40 good bytes
}

TEST(OpenTypeCharMap, SubtableChoiceAndLookups)
{
    TestFont font;
    // A symbol font: one (3, 0) subtable from 0xF020.
    font.tables[Tag("cmap")] = Cmap({{3, 0, Format4({{0xF020, 0xF0FF, 1}})}});
    {
        Reader reader(font.Build());
        GSOpenTypeCharMap* map = reader->GetCharacterMap();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->SelectSubtable(0), 0);
        EXPECT_TRUE(map->IsSymbol());
        EXPECT_EQ(map->GlyphForChar(0x41), 1 + 0x21);
        EXPECT_EQ(map->GetFirstCode(), 0xF020u);
        EXPECT_EQ(reader->GetGlyphIndex(101, 0xF041), 1 + 0x21);
    }
    // Both a Windows BMP and a Unicode BMP subtable: text output takes the first, the other
    // kinds the second.
    font.tables[Tag("cmap")] = Cmap({{0, 3, Format4({{0x41, 0x41, 2}})}, {3, 1, Format4({{0x41, 0x41, 1}})}});
    {
        Reader reader(font.Build());
        EXPECT_EQ(reader->GetGlyphIndex(0, 0x41), 1);
        EXPECT_EQ(reader->GetGlyphIndex(100, 0x41), 2);
        EXPECT_EQ(reader->GetGlyphIndex(101, 0x41), 2);
        EXPECT_EQ(reader->GetGlyphIndex(1, 0x41), 2); // Macintosh first, then Unicode
    }
    // Format 6 from 32 with 10 entries; it lists no ranges.
    font.tables[Tag("cmap")] = Cmap({{3, 1, Format6(32, {7, 1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    {
        Reader reader(font.Build());
        EXPECT_EQ(reader->GetGlyphIndex(101, 31), 0);
        EXPECT_EQ(reader->GetGlyphIndex(101, 32), 7);
        EXPECT_EQ(reader->GetGlyphIndex(101, 41), 9);
        EXPECT_EQ(reader->GetGlyphIndex(101, 42), 0);
        GSDynaArray<GSCharRange> ranges;
        ASSERT_EQ(ranges.Append({1, 2, 3}), 0);
        GSOpenTypeCharMap* map = reader->GetCharacterMap();
        ASSERT_EQ(map->SelectSubtable(101), 0);
        EXPECT_EQ(map->GetRanges(ranges), 1);
        EXPECT_EQ(ranges.Count(), 1);
        GSDynaArray<GSFontUnicodeRange> unicode;
        EXPECT_EQ(reader->GetCharacterRanges(unicode), 1);
    }
    // Ranges of a format-4 subtable, without the final segment.
    font.tables[Tag("cmap")] = Cmap({{3, 1, Format4({{0x20, 0x7E, 3}, {0xA0, 0xFF, 100}})}});
    {
        Reader reader(font.Build());
        GSDynaArray<GSFontUnicodeRange> ranges;
        ASSERT_EQ(reader->GetCharacterRanges(ranges), 0);
        ASSERT_EQ(ranges.Count(), 2);
        EXPECT_EQ(ranges[1].first, 0xA0u);
        EXPECT_EQ(ranges[1].last, 0xFFu);
        EXPECT_EQ(ranges[1].glyph, 100u);
    }
    // No 'cmap': no map, no glyph.
    font.tables[Tag("cmap")].clear();
    Reader without(font.Build());
    EXPECT_EQ(without->GetCharacterMap(), nullptr);
    EXPECT_EQ(without->GetGlyphIndex(0, 0x41), -1);
}

TEST(OpenTypeCharMap, DamagedSubtablesMapNothing)
{
    TestFont font;
    Bytes format4 = Format4({{0x41, 0x5A, 1}});
    Bytes hugeSegments = format4;
    Set16(hugeSegments, 6, 0xFFFE); // segCountX2 far beyond the subtable
    Bytes rangeOutside = format4;
    // The first segment's idRangeOffset points far past the subtable.
    Set16(rangeOutside, 14 + 2 * 2 + 2 + 2 * 2 + 2 * 2, 0x7FFE);
    Bytes format12 = {0, 12, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    for (const Bytes& subtable : {hugeSegments, rangeOutside, format12, Bytes{0, 4}}) {
        font.tables[Tag("cmap")] = Cmap({{3, 1, subtable}});
        Reader reader(font.Build());
        for (std::uint32_t code : {0x41u, 0x42u, 0x5Au, 0xFFFFu, 0x10FFFFu})
            EXPECT_EQ(reader->GetGlyphIndex(101, code) > 0 ? 1 : 0, 0) << code;
        GSDynaArray<GSFontUnicodeRange> ranges;
        (void)reader->GetCharacterRanges(ranges);
    }
    // An encoding record whose subtable offset lies outside the table.
    Bytes records = Cmap({{3, 1, format4}});
    Set32(records, 8, 0xFFFFFF00u);
    font.tables[Tag("cmap")] = records;
    Reader reader(font.Build());
    EXPECT_EQ(reader->GetGlyphIndex(0, 0x41), -1);
}

// A face of a collection reads as a font of its own: tag 0 starts with the face's own table
// directory, whose offsets point into the collection file.
TEST(OpenTypeReader, FaceOfACollection)
{
    Bytes file = ReadFileBytes(fonttest::kCollection);
    ASSERT_GT(file.size(), 1000u);
    Reader second(file, 1);
    ASSERT_TRUE(second->HasTables());
    EXPECT_EQ(second->GetSfntVersion(), 0x00010000u);
    EXPECT_EQ(second->ReadPostScriptName().CompareBytes("WenQuanYiMicroHeiMono"), 0);
    Reader first(file, 0);
    EXPECT_EQ(first->ReadPostScriptName().CompareBytes("WenQuanYiMicroHei"), 0);
    unsigned char header[12];
    ASSERT_EQ(second->ReadTable(0, 0, 12, header), 0);
    std::uint32_t faceOffset =
        (std::uint32_t{file[16]} << 24) | (file[17] << 16) | (file[18] << 8) | file[19];
    EXPECT_TRUE(std::equal(header, header + 12, file.begin() + faceOffset));
    Reader missingFace(file, 7);
    EXPECT_FALSE(missingFace->HasTables());
}

// The same through an installed font: its raw table access serves the face's own font too.
TEST(OpenTypeReader, InstalledFaceOfACollection)
{
    fonttest::UsePackageFonts();
    GSFont font("WenQuanYi Micro Hei Mono", 12.0f, 400, 1.0f, 0);
    ASSERT_NE(font.GetFace(), nullptr);
    EXPECT_EQ(font.GetFace()->GetFileIndex(), 1);
    GSOpenTypeReader reader(font);
    ASSERT_TRUE(reader.HasTables());
    EXPECT_EQ(reader.GetSfntVersion(), 0x00010000u);
    EXPECT_EQ(reader.ReadPostScriptName().CompareBytes("WenQuanYiMicroHeiMono"), 0);
    Bytes file = ReadFileBytes(fonttest::kCollection);
    EXPECT_LE(reader.GetTableLength(0), static_cast<std::int64_t>(file.size()));
    // Reading the whole font file: the face's directory, then the collection's table data.
    std::int64_t size = reader.GetTableLength(0);
    std::vector<unsigned char> image(static_cast<std::size_t>(size));
    ASSERT_EQ(reader.ReadTable(0, 0, size, image.data()), 0);
    Reader again(image);
    EXPECT_EQ(again->ReadPostScriptName().CompareBytes("WenQuanYiMicroHeiMono"), 0);
}
