// The font table reader over arbitrary bytes: the table directory, 'head', the names in several
// languages, 'OS/2', 'post', horizontal metrics, glyph locations and headers, the character map
// in every kind with glyph look-ups, ranges and widths, and the font file read as one block. A
// collection is read for its first two faces.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/opentype/GSOpenTypeReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void ReadEverything(const std::vector<unsigned char>& bytes, std::int32_t face)
{
    auto* reader = new GSOpenTypeReader(std::make_shared<GSMemoryFontData>(bytes, face));
    reader->Retain();
    if (reader->HasTables()) {
        (void)reader->GetPackedFontSize();
        (void)reader->IsVariableFont();
        (void)reader->GetBoundingBoxMax();
        for (std::int32_t language : {-1, 1, 2, 9})
            for (std::int32_t id : {1, 2, 4, 6, 16, 17})
                (void)reader->ReadName(id, language, nullptr);
        (void)reader->ReadTypographicFamilyName(1);
        _OTOS2Table os2;
        (void)reader->ReadOS2Table(os2);
        _OTPostTable post;
        (void)reader->ReadPostTable(post);
        std::int32_t longMetrics = reader->GetNumberOfHMetrics();
        _OTHMetric metrics[4];
        (void)reader->ReadHorizontalMetrics(0, longMetrics < 4 ? longMetrics - 1 : 3, metrics);
        for (std::int32_t glyph : {0, 1, 2, longMetrics, longMetrics + 3, 65535}) {
            _OTHMetric metric;
            (void)reader->GetGlyphHorizontalMetric(glyph, metric);
            std::vector<unsigned char> header;
            (void)reader->ReadGlyphHeader(glyph, header);
        }
        for (std::int32_t kind : {0, 1, 100, 101})
            for (std::uint32_t code : {0x20u, 0x41u, 0xE9u, 0xF041u, 0x4E2Du, 0x1F600u, 0xFFFFu})
                (void)reader->GetGlyphIndex(kind, code);
        GSDynaArray<GSFontUnicodeRange> ranges;
        (void)reader->GetCharacterRanges(ranges);
        std::int32_t widths[96];
        (void)reader->GetCharacterWidths(0, 0x20, 0x7F, widths);
        // The font as one block, as far as it is small enough to hold.
        std::int64_t size = reader->GetTableLength(0);
        if (size > 0 && size <= static_cast<std::int64_t>(4 * bytes.size() + 1024)) {
            std::vector<unsigned char> image(static_cast<std::size_t>(size));
            (void)reader->ReadTable(0, 0, size, image.data());
            (void)reader->ReadTable(0, size / 3, size - size / 3, image.data());
        }
        for (std::int32_t i = 0; i < reader->GetTableCount() && i < 80; ++i) {
            std::vector<unsigned char> table;
            (void)reader->ReadWholeTable(reader->GetDirectory()[i].tag, table);
        }
    }
    reader->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    ReadEverything(bytes, 0);
    if (size >= 4 && std::memcmp(data, "ttcf", 4) == 0)
        ReadEverything(bytes, 1);
    return 0;
}
