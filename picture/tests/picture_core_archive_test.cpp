// The picture archive: the fields that the handle and the store write for each store kind, exact
// round trips of every type, compressed copies kept as bytes, sessions that store a shared store
// once, and the reader's refusal of damaged chunks.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture with a different value in every sample byte.
PIC Pattern(std::int32_t type, GSPixelPoint size, bool system = false)
{
    // Byte i of row y is (i * 7 + y * 31 + 1) modulo 256, so row 1, byte 2 holds 14 + 31 + 1 = 46.
    // Neighbouring bytes and rows differ, which makes a shifted byte or a swapped row show up in a
    // comparison.
    PIC pic(type, size, system);
    for (std::int32_t y = 0; y < size.y; ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        for (std::int64_t i = 0; i < pic.GetPackedRowBytes(); ++i)
            row[i] = static_cast<std::uint8_t>(i * 7 + y * 31 + 1);
        // A bitmap row may end inside a byte, and SamePixels compares that byte whole, so the bits
        // past the width are cleared here. For width 13, 13 % 8 is 5 and 0xFF00 >> 5 cut to a byte
        // is 0xF8, which keeps the top five bits.
        if (type == 3 && size.x % 8)
            row[size.x / 8] &= static_cast<std::uint8_t>(0xFF00 >> (size.x % 8));
    }
    return pic;
}

// The size, type and store checks come first so that rows are only fetched from two pictures of
// the same shape. Only the packed bytes of a row count; padding is ignored, and tests that care
// about padding look at it themselves.
bool SamePixels(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType() || !a.HasStore() || !b.HasStore())
        return false;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<std::size_t>(a.GetPackedRowBytes())) != 0)
            return false;
    return true;
}

// The bytes without their last n.
GSDynaArray<unsigned char> Truncated(const GSDynaArray<unsigned char>& bytes, std::int64_t n)
{
    // n must not exceed the byte count, since the remaining length is passed on as a plain
    // difference.
    GSDynaArray<unsigned char> cut;
    EXPECT_EQ(cut.InsertElements(0, bytes.Elements(), bytes.Count() - n), 0);
    return cut;
}

// The file lives only for this call, so whatever a test asks of the picture later, including
// pixels decoded on demand, has to work without it.
[[nodiscard]] GSStatus ReadBack(const GSDynaArray<unsigned char>& bytes, PIC& out, std::int16_t system = 0)
{
    GSFile file(bytes);
    return out.Read(&file, system);
}

// The fields of a classic chunk: tag, then its bytes.
struct Field
{
    std::int32_t tag;
    Bytes bytes;
};

// Lists the fields in stored order, which lets tests check positions as well as tags. The list is
// empty both for a chunk without fields and for data whose object cannot be opened.
std::vector<Field> Fields(const GSDynaArray<unsigned char>& data)
{
    std::vector<Field> fields;
    GSFile file(data);
    GSTagReader reader(&file);
    if (reader.BeginObject(0x100) != 0)
        return fields;
    for (;;) {
        std::int32_t tag = reader.NextTag();
        if (tag < 0)
            break;
        // The reader and this function share one file: the reader supplies the tag and length,
        // then the payload is read straight from the file at its current position.
        Field field{tag, Bytes(static_cast<std::size_t>(reader.GetLength()))};
        EXPECT_EQ(file.ReadBytes(field.bytes.data(), reader.GetLength()), 0);
        fields.push_back(field);
    }
    return fields;
}

// The four bytes from at onward must exist. Tests use offset 10 of the header field for the row
// length, because a 2-byte type and two 4-byte sizes come before it.
std::int32_t BigEndian32(const Bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

// A handle chunk assembled field by field.
class ChunkBuilder
{
public:
    // The object is opened here and closed in Done, so every field added between the two lands
    // inside one chunk. Nothing checks values, tags or order, which is what lets the tests build
    // damaged chunks.
    ChunkBuilder() : m_file(-100, 0), m_writer(&m_file) { EXPECT_EQ(m_writer.BeginObjectLong(0x100), 0); }
    // Writes 2 + 4 + 4 + 4 = 14 bytes, the same layout RawRowsOfAnRGBPicture expects from a real
    // picture.
    ChunkBuilder& Header(std::int32_t type, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
    {
        EXPECT_EQ(m_writer.BeginTag(0), 0);
        EXPECT_EQ(m_file.WriteShortValue(type), 0);
        EXPECT_EQ(m_file.WriteLong(width), 0);
        EXPECT_EQ(m_file.WriteLong(height), 0);
        EXPECT_EQ(m_file.WriteLong(rowBytes), 0);
        EXPECT_EQ(m_writer.EndTag(), 0);
        return *this;
    }
    ChunkBuilder& Field(std::int32_t tag, const Bytes& bytes)
    {
        EXPECT_EQ(m_writer.BeginTag(tag), 0);
        EXPECT_EQ(m_file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
        EXPECT_EQ(m_writer.EndTag(), 0);
        return *this;
    }
    ChunkBuilder& Short(std::int32_t tag, std::int32_t value)
    {
        EXPECT_EQ(m_writer.BeginTag(tag), 0);
        EXPECT_EQ(m_file.WriteShortValue(value), 0);
        EXPECT_EQ(m_writer.EndTag(), 0);
        return *this;
    }
    // Must be the last call on a builder, as it ends the object. The bytes are returned by value,
    // so they outlive the temporary builder that the tests chain their calls on.
    GSDynaArray<unsigned char> Done()
    {
        EXPECT_EQ(m_writer.EndObject(), 0);
        return m_file.GetMemoryData();
    }

private:
    // Declared before the writer because members are constructed in this order, and the writer is
    // given this file's address.
    GSFile m_file;
    GSTagWriter m_writer;
};

// Writes outside an archive session and with 0 as the last argument, which puts the pixel fields
// into the handle's own chunk, where Fields can list them.
GSDynaArray<unsigned char> WriteInline(PIC& pic, std::int16_t kind)
{
    GSFile file(-100, 0);
    EXPECT_EQ(pic.Write(&file, kind, 0), 0);
    return file.GetMemoryData();
}

TEST(PictureArchive, RawRowsOfAnRGBPicture)
{
    PIC pic = Pattern(1, {3, 2});
    std::vector<Field> fields = Fields(WriteInline(pic, 0));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].tag, 0);
    // Type 1, width 3, height 2 and row length 16. Three RGB pixels need 9 bytes, so 7 bytes of
    // each stored row are padding.
    EXPECT_EQ(fields[0].bytes, (Bytes{0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 16}));
    EXPECT_EQ(fields[1].tag, 1);
    // Whole rows are stored, padding included: 2 * 16 = 32 bytes.
    ASSERT_EQ(fields[1].bytes.size(), 32u);
    EXPECT_EQ(std::memcmp(fields[1].bytes.data(), pic.GetRow(0), 16), 0);
    EXPECT_EQ(std::memcmp(fields[1].bytes.data() + 16, pic.GetRow(1), 16), 0);
}

TEST(PictureArchive, DeflatedRowsOfA16BitPicture)
{
    PIC pic = Pattern(0x2001, {3, 2});
    std::vector<Field> fields = Fields(WriteInline(pic, 1));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(BigEndian32(fields[0].bytes, 10), 32);
    EXPECT_EQ(fields[1].tag, 3);
    // The buffer is larger than the 64 bytes expected (two rows of 32), so a stream holding
    // somewhat too much still inflates and is caught by the length check.
    Bytes inflated(100);
    uLongf length = 100;
    ASSERT_EQ(uncompress(inflated.data(), &length, fields[1].bytes.data(), fields[1].bytes.size()), Z_OK);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(std::memcmp(inflated.data() + 32, pic.GetRow(1), 32), 0);
    EXPECT_EQ(fields[2].tag, 5);
    // Field 5 tells the byte order of the samples. With 0 the inflated rows equal the rows in
    // memory as they are; ByteOrderField covers the value 1.
    EXPECT_EQ(fields[2].bytes, (Bytes{0, 0}));
}

TEST(PictureArchive, ExactRoundTripsOfEveryTypeAndKind)
{
    // Twelve models at four depths plus the seven types listed here give 55 types, and four store
    // kinds make 220 round trips.
    std::vector<std::int32_t> types = {3, -8, -15, -16, -24, -32, -64};
    for (std::int32_t model : {0, 1, 2, 8, 9, 10, 11, 12, 14, 16, 18, 31})
        for (std::int32_t depth : {0, 0x2000, 0x1000, 0x0800})
            types.push_back(model | depth);
    for (std::int32_t type : types)
        for (std::int16_t kind : {0, 1, 3, 5}) {
            // One number identifies the failing pair: type 1 with kind 3 shows as 13, type -8 with
            // kind 5 as -75.
            SCOPED_TRACE(type * 10 + kind);
            // Width 13 is not a multiple of 8, so the bitmap type gets a partly used last byte.
            PIC pic = Pattern(type, {13, 5});
            PIC back;
            ASSERT_EQ(ReadBack(WriteInline(pic, kind), back), 0);
            EXPECT_TRUE(SamePixels(pic, back));
        }
}

// A kind without a compressed form for the picture is stored as deflated rows, not a failed save.
TEST(PictureArchive, PicturesWithoutAPNGFormAreStoredAsRows)
{
    for (std::int32_t type : {0x1001, 11, 2, 17}) {
        SCOPED_TRACE(type);
        PIC pic = Pattern(type, {4, 3});
        std::vector<Field> fields = Fields(WriteInline(pic, 3));
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(fields[1].tag, 3);
        EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), 0);
    }
    // The store chunk writes float pictures deflated whatever was asked.
    PIC floats = Pattern(0x1000, {4, 3});
    GSFile file(-100, 0);
    // The store's chunk numbers its fields differently from the handle's chunk, so the tags
    // expected below are 4 and 2 rather than 3 and 5.
    ASSERT_EQ(floats.GetStore()->WriteChunk(&file, 3), 0);
    std::vector<Field> fields = Fields(file.GetMemoryData());
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1].tag, 4);
    EXPECT_EQ(fields[2].tag, 2);
}

TEST(PictureArchive, CompressedCopiesTravelAsBytes)
{
    for (std::int16_t kind : {kPicCompressedJPEG, kPicCompressedPNG, kPicCompressedJPEGPlain}) {
        SCOPED_TRACE(kind);
        PIC pic = Pattern(1, {9, 7});
        GSDynaArray<unsigned char> data = WriteInline(pic, kind);
        std::vector<Field> fields = Fields(data);
        ASSERT_EQ(fields.size(), 2u);
        // A row length of 0 goes with a chunk that has no rows, only the compressed copy in field
        // 6.
        EXPECT_EQ(BigEndian32(fields[0].bytes, 10), 0);
        EXPECT_EQ(fields[1].tag, 6);
        PIC back;
        ASSERT_EQ(ReadBack(data, back), 0);
        EXPECT_EQ(back.GetCompressedInfo(nullptr, nullptr), kind);
        EXPECT_EQ(back.GetKeepCompressed(), 1);
        GSDynaArray<unsigned char> a = pic.GetCompressedData();
        GSDynaArray<unsigned char> b = back.GetCompressedData();
        ASSERT_EQ(a.Count(), b.Count());
        EXPECT_EQ(std::memcmp(a.Elements(), b.Elements(), a.Count()), 0);
        // Reading keeps the compressed bytes and leaves decoding for later. This check has to come
        // before SamePixels, whose GetRow calls need the pixels.
        EXPECT_FALSE(back.GetStore()->HasPixels());
        // JPEG is lossy, so only the PNG copy can be compared pixel by pixel.
        if (kind == kPicCompressedPNG) {
            EXPECT_TRUE(SamePixels(pic, back));
        }
    }
}

// Lab pixels kept as RGB samples of a PNG come back as Lab, inline and through the store chunk.
TEST(PictureArchive, LabCompressedCopiesStayLab)
{
    for (std::int32_t type : {12, 0x200C}) {
        PIC pic = Pattern(type, {6, 4});
        PIC back;
        ASSERT_EQ(ReadBack(WriteInline(pic, kPicCompressedPNG), back), 0);
        EXPECT_EQ(back.GetType(), type);
        EXPECT_TRUE(SamePixels(pic, back));

        // The same picture now goes through an archive session, which has to be ended and the file
        // rewound before reading can begin.
        GSFile file(-100, 0);
        file.BeginWriteArchive(0);
        ASSERT_EQ(pic.Write(&file, kPicCompressedPNG, 1), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        PIC viaStore;
        ASSERT_EQ(viaStore.Read(&file, 0), 0);
        file.EndReadArchive();
        EXPECT_EQ(viaStore.GetType(), type);
        EXPECT_TRUE(SamePixels(pic, viaStore));
    }
}

TEST(PictureArchive, SharedStoresAreWrittenOnce)
{
    for (int compact : {0, 1}) {
        PIC a = Pattern(1, {40, 30});
        PIC b = a;
        PIC c = Pattern(0x2000, {5, 5}, true);
        PIC empty;
        GSFile file(-100, 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(a.WriteWithKind(&file, 0), 0);
        std::int64_t afterFirst = file.Tell();
        ASSERT_EQ(b.WriteWithKind(&file, 0), 0);
        // The pixels of a 40 by 30 RGB picture take at least 40 * 3 * 30 = 3600 bytes, so fewer
        // than 40 new bytes means the second handle only refers to the store already written.
        EXPECT_LT(file.Tell() - afterFirst, 40);
        ASSERT_EQ(c.WriteTo(&file), 0);
        ASSERT_EQ(empty.WriteTo(&file), 0);
        // The lookup returns its fallback of -7, so the writes above left no such attribute behind
        // in the session.
        EXPECT_EQ(file.GetLongAttribute(GSString("GSPicCompressionKey"), -7), -7);
        ASSERT_EQ(file.EndWriteArchive(), 0);

        for (bool forceMemory : {false, true}) {
            ASSERT_EQ(file.Seek(0, 0), 0);
            ASSERT_EQ(file.BeginReadArchive(), 0);
            file.SetLongAttribute(GSString("GSPicForceMemPicsKey"), forceMemory ? 1 : 0x80000000);
            // The last handle starts with pixels, so finding it empty afterwards proves that
            // reading an empty picture clears it.
            PIC ra, rb, rc, re(1, {2, 2}, false);
            // Handles must be read in the order they were written, because the second one resolves
            // to the store that the first one brought in.
            ASSERT_EQ(ra.Read(&file, 1), 0);
            ASSERT_EQ(rb.Read(&file, 1), 0);
            ASSERT_EQ(rc.Read(&file, 1), 0);
            ASSERT_EQ(re.Read(&file, 1), 0);
            file.EndReadArchive();
            EXPECT_EQ(ra.GetStore(), rb.GetStore());
            EXPECT_TRUE(SamePixels(a, ra));
            EXPECT_TRUE(SamePixels(c, rc));
            // The system picture comes back with a system store unless the attribute set above
            // forces memory pictures.
            EXPECT_EQ(rc.GetSystemStore() != nullptr, !forceMemory);
            EXPECT_FALSE(re.HasStore());
        }
    }
}

TEST(PictureArchive, ByteOrderField)
{
    Bytes rows(16, 0);
    rows[0] = 0x12;
    rows[1] = 0x34;
    PIC deep;
    // The byte order field follows the rows, so it has to take effect on rows that come earlier in
    // the chunk. With 1 the high byte is stored first, and 0x12, 0x34 must read as 0x1234 in the
    // machine's own order.
    ASSERT_EQ(ReadBack(ChunkBuilder().Header(0x2000, 1, 1, 16).Field(1, rows).Short(5, 1).Done(), deep), 0);
    std::uint16_t value;
    std::memcpy(&value, deep.GetRow(0), 2);
    EXPECT_EQ(value, 0x1234);
    PIC eight;
    // Samples of one byte have no order, so the same field must leave them alone; a swap would
    // give 0x34, 0x12.
    ASSERT_EQ(ReadBack(ChunkBuilder().Header(0, 2, 1, 16).Field(1, rows).Short(5, 1).Done(), eight), 0);
    EXPECT_EQ(eight.GetRow(0)[0], 0x12);
    EXPECT_EQ(eight.GetRow(0)[1], 0x34);
}

TEST(PictureArchive, OlderAndOtherRowLayouts)
{
    // The older field 2: a compressed length, then one zlib stream.
    Bytes raw(2 * 16);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i + 1);
    Bytes packed(compressBound(raw.size()));
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packedLength, raw.data(), raw.size(), 9), Z_OK);
    Bytes field(4 + packedLength);
    // The length goes in with its highest byte first: a length of 40 would be stored as 0, 0, 0,
    // 40.
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<std::uint8_t>(packedLength >> (24 - 8 * i));
    std::memcpy(field.data() + 4, packed.data(), packedLength);
    PIC old;
    ASSERT_EQ(ReadBack(ChunkBuilder().Header(1, 4, 2, 16).Field(2, field).Done(), old), 0);
    // Row 1 starts at raw byte 16, so its byte 11 is 16 + 11 + 1 = 28, the last byte of four RGB
    // pixels. The next raw byte is 29, but it lies in the padding and must not be carried over.
    EXPECT_EQ(old.GetRow(1)[11], 28);
    EXPECT_EQ(old.GetRow(1)[12], 0); // padding stays clear

    // Stored rows longer and shorter than the store's own.
    Bytes longRows(2 * 20, 9);
    PIC wide;
    ASSERT_EQ(ReadBack(ChunkBuilder().Header(1, 3, 2, 20).Field(1, longRows).Done(), wide), 0);
    // Each stored row has 20 bytes, of which three pixels use 9. The store keeps its own row
    // length of 16, byte 8 is the last pixel byte, and the stored 9s after it are dropped.
    EXPECT_EQ(wide.GetRowBytes(), 16);
    EXPECT_EQ(wide.GetRow(1)[8], 9);
    EXPECT_EQ(wide.GetRow(1)[9], 0);
    // Five RGB pixels fill 15 bytes exactly, so these rows come without padding, and byte 15 of
    // the store's row has to be cleared rather than filled from the next row.
    Bytes tightRows(2 * 15, 5);
    PIC tight;
    ASSERT_EQ(ReadBack(ChunkBuilder().Header(1, 5, 2, 15).Field(1, tightRows).Done(), tight), 0);
    EXPECT_EQ(tight.GetRow(1)[14], 5);
    EXPECT_EQ(tight.GetRow(1)[15], 0);

    // Only the header: an empty handle and success.
    PIC nothing(1, {3, 3}, false);
    EXPECT_EQ(ReadBack(ChunkBuilder().Header(1, 3, 3, 16).Short(9, 0).Done(), nothing), 0);
    EXPECT_FALSE(nothing.HasStore());
}

// Damaged chunks are refused before anything is allocated for them.
TEST(PictureArchive, DamagedChunksAreRefused)
{
    // Exactly two rows of 16 bytes, which fits a valid 3 by 2 RGB header, so the header cases fail
    // because of the value they change.
    Bytes rows32(32, 1);
    struct Case
    {
        const char* what;
        GSDynaArray<unsigned char> data;
    };
    Bytes tinyZlib = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    Bytes hugeCopy = {0, 3, 0x7F, 0xFF, 0xFF, 0xFF, 0x89, 0x50};
    // Some cases turn on sums. Three rows of 16 need 48 bytes but the field has 32; six RGB pixels
    // need 18 bytes but the row has 16; 20000 rows of 60000 bytes would be 1.2 billion bytes out
    // of an 8-byte stream.
    const Case cases[] = {
        {"rows before the header", ChunkBuilder().Field(1, rows32).Header(1, 3, 2, 16).Done()},
        {"copy before the header", ChunkBuilder().Field(6, hugeCopy).Done()},
        {"zero width", ChunkBuilder().Header(1, 0, 2, 16).Field(1, rows32).Done()},
        {"negative height", ChunkBuilder().Header(1, 3, -2, 16).Field(1, rows32).Done()},
        {"negative row length", ChunkBuilder().Header(1, 3, 2, -16).Field(1, rows32).Done()},
        {"no pixel size", ChunkBuilder().Header(4, 3, 2, 16).Field(1, rows32).Done()},
        {"bitmap with depth bits", ChunkBuilder().Header(0x0803, 7, 2, 16).Field(1, rows32).Done()},
        {"screen depth", ChunkBuilder().Header(-1, 3, 2, 16).Field(1, rows32).Done()},
        {"too many pixels", ChunkBuilder().Header(0, 100000, 100000, 100000).Field(1, rows32).Done()},
        {"row length overflow", ChunkBuilder().Header(1, 30000, 30000, 0x7FFFFFFF).Field(3, tinyZlib).Done()},
        {"rows longer than the field", ChunkBuilder().Header(1, 3, 3, 16).Field(1, rows32).Done()},
        {"row shorter than its pixels", ChunkBuilder().Header(1, 6, 2, 16).Field(1, rows32).Done()},
        {"inflating beyond any zlib ratio",
         ChunkBuilder().Header(1, 20000, 20000, 60000).Field(3, tinyZlib).Done()},
        {"compressed count beyond the field", ChunkBuilder().Header(1, 3, 2, 0).Field(6, hugeCopy).Done()},
        {"unreadable compressed copy",
         ChunkBuilder().Header(1, 3, 2, 0).Field(6, {0, 3, 0, 0, 0, 2, 1, 2}).Done()},
        {"empty compressed copy", ChunkBuilder().Header(1, 3, 2, 0).Field(6, {0, 3, 0, 0, 0, 0}).Done()},
        {"corrupt zlib rows", ChunkBuilder().Header(1, 3, 2, 16).Field(3, {1, 2, 3, 4, 5, 6}).Done()},
        {"truncated data", Truncated(ChunkBuilder().Header(1, 3, 2, 16).Field(1, rows32).Done(), 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handle starts with pixels, so the check below shows that a refused read also drops
        // the old picture instead of leaving it in place.
        PIC pic(1, {2, 2}, false);
        EXPECT_NE(ReadBack(c.data, pic), 0);
        EXPECT_FALSE(pic.HasStore());
    }
}

// A compressed copy whose own size differs from the size the chunk declares is refused.
TEST(PictureArchive, CompressedCopyMustMatchTheDeclaredSize)
{
    PIC pic = Pattern(1, {9, 7});
    std::vector<Field> fields = Fields(WriteInline(pic, kPicCompressedPNG));
    ASSERT_EQ(fields.size(), 2u);
    PIC back;
    EXPECT_NE(ReadBack(ChunkBuilder().Header(1, 9, 8, 0).Field(6, fields[1].bytes).Done(), back), 0);
    EXPECT_FALSE(back.HasStore());
    // The same bytes under the true height of 7 are accepted, which shows that the declared size
    // alone caused the refusal above.
    EXPECT_EQ(ReadBack(ChunkBuilder().Header(1, 9, 7, 0).Field(6, fields[1].bytes).Done(), back), 0);
    EXPECT_TRUE(SamePixels(pic, back));
}

TEST(PictureArchive, StoreChunks)
{
    // An empty store writes an empty chunk.
    GSMemPicData empty;
    GSFile file(-100, 0);
    ASSERT_EQ(empty.WriteChunk(&file, 0), 0);
    EXPECT_TRUE(Fields(file.GetMemoryData()).empty());

    for (std::int16_t kind : {0, 1, 3}) {
        PIC pic = Pattern(0x2001, {7, 3});
        GSFile out(-100, 0);
        ASSERT_EQ(pic.GetStore()->WriteChunk(&out, kind), 0);
        GSFile in(out.GetMemoryData());
        PIC back;
        // A store reads its chunk into itself, so the handle needs an empty one first. The handle
        // takes it over; the test does not delete it.
        back.AdoptStore(new GSMemPicData());
        ASSERT_EQ(back.GetStore()->ReadChunk(&in), 0);
        // The handle took the store while it was still empty, so it adopts it again now that the
        // chunk has filled it, before SamePixels asks the handle for size and type.
        back.AdoptStore(back.GetStore());
        EXPECT_TRUE(SamePixels(pic, back));
    }
}

// Rows of padding never carry old memory into an archive, and a view writes only its pixels.
TEST(PictureArchive, ViewsWriteOnlyTheirOwnPixels)
{
    PIC source = Pattern(1, {10, 10});
    PIC view;
    ASSERT_EQ(PIC::CreateView(view, source, {2, 3, 4, 5}), 0);
    for (std::int16_t kind : {0, 1}) {
        PIC back;
        ASSERT_EQ(ReadBack(WriteInline(view, kind), back), 0);
        // The last two numbers of the view's rectangle are its width and height, so the picture
        // read back is 4 by 5 and not the 10 by 10 of the source.
        EXPECT_EQ(back.GetSize(), (GSPixelPoint{4, 5}));
        EXPECT_TRUE(SamePixels(view, back));
    }
}

} // namespace
