// GSICCProfileReader over hand-made profile bytes: the header and tag table, descriptions, curves,
// XYZ tags, raw tags, and damaged profiles that must be refused without reading or allocating
// beyond the data.

#include "colour/icc/GSICCProfileReader.h"
#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The array reference accepts only literals of four characters plus the NUL, so shorter signatures
// must be padded with spaces, as in "RGB ".
constexpr std::uint32_t Sig(const char (&text)[5])
{
    return ICCSignature(text);
}

// Builds profile bytes: a header, a tag table and tag data blocks.
class ProfileBuilder
{
public:
    struct Tag
    {
        std::uint32_t signature;
        std::vector<unsigned char> data;
        // When set, the table entry is written with these values instead of the real ones.
        bool forced = false;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Entries keep the order of the calls and duplicates are not merged, so the n-th call becomes
    // table entry n, counted from zero.
    void Add(std::uint32_t signature, std::vector<unsigned char> data)
    {
        tags.push_back({signature, std::move(data)});
    }
    // Stores no data at all. Build copies the offset and size into the table unchanged, so they
    // may point anywhere.
    void AddForced(std::uint32_t signature, std::uint32_t offset, std::uint32_t size)
    {
        tags.push_back({signature, {}, true, offset, size});
    }

    // Lays out a 128-byte header, the tag count at 128, the table from 132 with 12 bytes per tag,
    // then the data blocks. Header fields that are not set stay zero.
    GSDynaArray<unsigned char> Build() const
    {
        std::vector<unsigned char> b(128, 0);
        Put32(b, 12, Sig("mntr"));
        Put32(b, 16, Sig("RGB "));
        Put32(b, 20, Sig("XYZ "));
        Put32(b, 36, Sig("acsp"));
        Put32(b, 64, intent);
        // The illuminant as 16.16 fixed point: 63190 / 65536 = 0.9642, 65536 / 65536 = 1 and 54061
        // / 65536 = 0.8249, which is D50.
        Put32(b, 68, 63190);
        Put32(b, 72, 65536);
        Put32(b, 76, 54061);
        // A forced count changes only the number written. The table still gets room for the tags
        // really added, so the count can claim entries that the bytes do not hold.
        std::uint32_t count = forcedCount ? forcedCount : static_cast<std::uint32_t>(tags.size());
        Append32(b, count);
        std::size_t table = b.size();
        // The whole table is reserved before any data is appended, so b.size() gives final offsets
        // in the loop. With two tags the first block starts at 132 + 24 = 156.
        b.resize(table + 12 * tags.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const Tag& tag = tags[i];
            std::uint32_t offset = tag.offset, size = tag.size;
            if (!tag.forced) {
                // Blocks start on a multiple of four. The padding goes in front of a block and is
                // not counted in its size, so a 14-byte tag is still listed as 14 bytes.
                while (b.size() % 4)
                    b.push_back(0);
                offset = static_cast<std::uint32_t>(b.size());
                size = static_cast<std::uint32_t>(tag.data.size());
                b.insert(b.end(), tag.data.begin(), tag.data.end());
            }
            Put32(b, table + 12 * i, tag.signature);
            Put32(b, table + 12 * i + 4, offset);
            Put32(b, table + 12 * i + 8, size);
        }
        // Written last, because the total length is known only after all blocks are in place.
        Put32(b, 0, sizeOverride ? sizeOverride : static_cast<std::uint32_t>(b.size()));
        GSDynaArray<unsigned char> bytes(0, -100);
        EXPECT_EQ(bytes.InsertElements(0, b.data(), static_cast<std::int64_t>(b.size())), 0);
        return bytes;
    }

    // Writes big-endian, the byte order of ICC data, over four bytes that must already exist. It
    // never grows the vector, which is why Append32 resizes first.
    static void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
    {
        b[at] = static_cast<unsigned char>(v >> 24);
        b[at + 1] = static_cast<unsigned char>(v >> 16);
        b[at + 2] = static_cast<unsigned char>(v >> 8);
        b[at + 3] = static_cast<unsigned char>(v);
    }
    static void Append32(std::vector<unsigned char>& b, std::uint32_t v)
    {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, v);
    }

    std::vector<Tag> tags;
    std::uint32_t intent = 1;
    // Zero means "not forced" here and in sizeOverride, so a builder cannot force either value to
    // zero.
    std::uint32_t forcedCount = 0;
    std::uint32_t sizeOverride = 0;
};

// Tag data helpers.
struct Data
{
    // The helpers below append to this and return the object, so a tag can be written as one
    // chain. Ending the chain with .b copies the bytes out before the temporary object is
    // destroyed.
    std::vector<unsigned char> b;
    Data& u32(std::uint32_t v)
    {
        ProfileBuilder::Append32(b, v);
        return *this;
    }
    Data& u16(std::uint16_t v)
    {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Data& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Signed 16.16 fixed point: 0.5 becomes 32768 and 0.02 becomes 1311 after rounding. Going
    // through int32_t gives negative values their two's complement bits.
    Data& s15(double v)
    {
        return u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536))));
    }
    // Adds no terminator. Callers that need a NUL inside the text build the string with an
    // explicit length, since a plain literal would end at the first one.
    Data& text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// The count is independent of the bytes, so a test can claim more or less text than the tag holds.
// Twelve bytes precede the text, so "abc" with its NUL makes a 16-byte tag.
std::vector<unsigned char> DescTag(std::uint32_t count, const std::string& bytes)
{
    return Data().u32(Sig("desc")).u32(0).u32(count).text(bytes).b;
}

// Text offsets count from the start of the tag: 16 bytes of header, then 12 per record. For
// "Erster" and "Second" the texts start at 40 and at 40 + 12 = 52. All records carry the same
// language and country, so only their order tells them apart.
std::vector<unsigned char> MlucTag(const std::vector<std::u16string>& records)
{
    Data d;
    d.u32(Sig("mluc")).u32(0).u32(static_cast<std::uint32_t>(records.size())).u32(12);
    std::uint32_t offset = 16 + 12 * static_cast<std::uint32_t>(records.size());
    for (const std::u16string& text : records) {
        d.u16(0x6465).u16(0x4445).u32(static_cast<std::uint32_t>(2 * text.size())).u32(offset);
        offset += static_cast<std::uint32_t>(2 * text.size());
    }
    // A second pass, because the texts follow the complete record table and must come in the order
    // in which the offsets were handed out.
    for (const std::u16string& text : records)
        for (char16_t unit : text)
            d.u16(unit);
    return d.b;
}

// ReadHeader is not called here, so the description has to be readable from a fresh reader.
GSString Description(const ProfileBuilder& builder)
{
    GSICCProfileReader reader(builder.Build());
    return reader.ReadDescription();
}

} // namespace

TEST(ICCReader, HeaderAndTagTable)
{
    ProfileBuilder builder;
    builder.Add(Sig("wtpt"), Data().u32(Sig("XYZ ")).u32(0).s15(0.5).s15(1.0).s15(0.25).b);
    builder.Add(Sig("wtpt"), Data().u32(Sig("XYZ ")).u32(0).s15(0.9505).s15(1.0).s15(1.089).b);
    GSICCProfileReader reader(builder.Build());
    const GSICCHeader& header = reader.ReadHeader();
    // A size of zero is how the reader reports a refused header, so nothing after this line would
    // mean anything.
    ASSERT_NE(header.size, 0u);
    EXPECT_EQ(header.deviceClass, Sig("mntr"));
    EXPECT_EQ(header.colorSpace, Sig("RGB "));
    EXPECT_EQ(header.renderingIntent, 1u);
    EXPECT_NEAR(header.illuminant[0], 0.9642f, 1e-4f);
    EXPECT_NEAR(header.illuminant[2], 0.8249f, 1e-4f);
    EXPECT_EQ(reader.CountTags(), 2);
    // A signature listed twice resolves to its later entry.
    EXPECT_EQ(reader.FindTag(Sig("wtpt")), 1);
    // The two entries differ in X and Z, so 0.9505 instead of 0.5 shows that the value comes from
    // the later one.
    float white[3];
    reader.ReadWhitePoint(white);
    EXPECT_NEAR(white[0], 0.9505f, 1e-4f);
    EXPECT_NEAR(white[2], 1.089f, 1e-4f);
    // The profile has no black point tag. Starting from 9 proves that the zeros are written by the
    // call and are not left over.
    float black[3] = {9, 9, 9};
    reader.ReadBlackPoint(black);
    EXPECT_EQ(black[0], 0.0f);
    EXPECT_EQ(black[1], 0.0f);
    EXPECT_EQ(black[2], 0.0f);
    EXPECT_EQ(reader.FindTag(Sig("none")), -1);
    EXPECT_EQ(reader.SeekTag(Sig("none")), -1);
    float xyz[3];
    EXPECT_EQ(reader.ReadXYZTag(Sig("none"), xyz), 1);
}

TEST(ICCReader, InvalidSourcesGiveNoHeader)
{
    GSICCProfileReader empty;
    EXPECT_EQ(empty.ReadHeader().size, 0u);
    EXPECT_EQ(empty.ReadDescription().Length(), 0);
    GSDynaArray<unsigned char> bytes = ProfileBuilder().Build();
    // Damages one byte of the 'acsp' signature and leaves the rest of the header intact, so the
    // refusal can only come from that check.
    bytes.ElementAt(36) = 'x';
    GSICCProfileReader notICC(bytes);
    EXPECT_EQ(notICC.ReadHeader().size, 0u);
    GSDynaArray<unsigned char> shortBytes(0, -100);
    // 100 bytes are fewer than the 128 of the header, so the source ends before the tag count.
    ASSERT_EQ(shortBytes.InsertElements(0, ProfileBuilder().Build().Elements(), 100), 0);
    GSICCProfileReader cut(shortBytes);
    EXPECT_EQ(cut.ReadHeader().size, 0u);
    EXPECT_EQ(cut.ReadTagBytes(Sig("desc")).Count(), 0);
}

TEST(ICCReader, TagCountIsBoundedByTheProfile)
{
    // A count far beyond what the bytes hold: the header is refused, nothing is allocated for it.
    ProfileBuilder huge;
    huge.Add(Sig("desc"), DescTag(4, std::string("abc\0", 4)));
    // At 12 bytes per entry this needs 0x5FFFFFFF4 bytes. Cut to 32 bits that is 0xFFFFFFF4, or
    // -12 when signed, so a bounds check has to be made in a wider type or by division.
    huge.forcedCount = 0x7FFFFFFF;
    GSICCProfileReader reader(huge.Build());
    EXPECT_EQ(reader.ReadHeader().size, 0u);
    EXPECT_EQ(reader.CountTags(), 0);

    // The header's size bounds the table too.
    ProfileBuilder small;
    small.Add(Sig("desc"), DescTag(4, std::string("abc\0", 4)));
    small.Add(Sig("wtpt"), Data().u32(Sig("XYZ ")).u32(0).s15(1).s15(1).s15(1).b);
    // Two entries end at 132 + 24 = 156. The bytes do reach that far, but the size claimed by the
    // header does not.
    small.sizeOverride = 140;
    GSICCProfileReader bounded(small.Build());
    EXPECT_EQ(bounded.ReadHeader().size, 0u);
}

TEST(ICCReader, TagsOutsideTheDataAreRefused)
{
    ProfileBuilder builder;
    builder.Add(Sig("desc"), DescTag(4, std::string("abc\0", 4)));
    // Each entry attacks the range check differently: both values negative if read as signed, then
    // a valid offset whose size runs past the end, then 0xFFFFFFFF + 20, which wraps to 19 and
    // would look like a position inside the data.
    builder.AddForced(Sig("rXYZ"), 0xFFFFFFF0u, 0xFFFFFFF0u);
    builder.AddForced(Sig("gXYZ"), 132, 0x7FFFFFFFu);
    builder.AddForced(Sig("bXYZ"), 0xFFFFFFFFu, 20);
    GSICCProfileReader reader(builder.Build());
    // Bad entries do not spoil the profile. The header is accepted, each damaged tag is refused on
    // its own, and the good description below still reads.
    ASSERT_NE(reader.ReadHeader().size, 0u);
    for (std::uint32_t signature : {Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ")}) {
        EXPECT_EQ(reader.SeekTag(signature), -1);
        EXPECT_EQ(reader.ReadTagBytes(signature).Count(), 0);
        float xyz[3];
        EXPECT_EQ(reader.ReadXYZTag(signature, xyz), 1);
        float gamma = 0;
        GSCurve curve;
        EXPECT_EQ(reader.ReadCurve(signature, gamma, &curve), 1);
    }
    EXPECT_EQ(reader.ReadDescription().Compare(GSString("abc")), 0);
    // The raw bytes include the type signature and the reserved word: 12 + 4 = 16.
    EXPECT_EQ(reader.ReadTagBytes(Sig("desc")).Count(), 16);
}

TEST(ICCReader, TextDescriptions)
{
    struct Case
    {
        // What the tag claims, against the bytes it holds. The text stops at the first NUL, and
        // the last counted byte is taken as the terminator even if it is none: count 4 over
        // "abcdef" gives "abc".
        std::uint32_t count;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {0, "", ""},
        {1, std::string("\0", 1), ""},
        {5, std::string("abc\0\0", 5), "abc"},
        {4, "abcdef", "abc"},
        // A count beyond the tag: the text ends with the tag.
        {0xFFFFFFFF, "abcd", "abcd"},
    };
    for (const Case& c : cases) {
        ProfileBuilder builder;
        builder.Add(Sig("desc"), DescTag(c.count, c.bytes));
        EXPECT_EQ(Description(builder).Compare(GSString(c.expected)), 0) << c.count;
    }
}

TEST(ICCReader, MultiLocalizedDescriptions)
{
    ProfileBuilder builder;
    builder.Add(Sig("desc"), MlucTag({u"Erster", u"Second"}));
    EXPECT_EQ(Description(builder).Compare(GSString("Erster")), 0);

    // A record whose text lies outside the tag gives no text.
    ProfileBuilder outside;
    std::vector<unsigned char> tag = MlucTag({u"Text"});
    // The only record starts at 16, with its length at 20 and its offset at 24. This replaces the
    // offset.
    ProfileBuilder::Put32(tag, 24, 0x7FFFFFF0u);
    outside.Add(Sig("desc"), tag);
    EXPECT_EQ(Description(outside).Length(), 0);
    ProfileBuilder longText;
    tag = MlucTag({u"Text"});
    // Replaces the length. Added to the text offset of 28 it wraps to 12 in 32 bits, so a plain
    // sum would seem to lie inside the tag.
    ProfileBuilder::Put32(tag, 20, 0xFFFFFFF0u);
    longText.Add(Sig("desc"), tag);
    EXPECT_EQ(Description(longText).Length(), 0);

    ProfileBuilder other;
    other.Add(Sig("desc"), Data().u32(Sig("text")).u32(0).text("abc").b);
    EXPECT_EQ(Description(other).Length(), 0);
}

// The copyright reads in every form profiles hold it: 'text' (ended by a NUL or by the tag),
// 'mluc' and 'desc'.
TEST(ICCReader, CopyrightTexts)
{
    const struct
    {
        std::vector<unsigned char> tag;
        const char* expected;
    } cases[] = {
        {Data().u32(Sig("text")).u32(0).text(std::string("Notice\0", 7)).b, "Notice"},
        {Data().u32(Sig("text")).u32(0).text("Cut").b, "Cut"},
        {Data().u32(Sig("text")).u32(0).b, ""},
        {MlucTag({u"Hinweis", u"Notice"}), "Hinweis"},
        {DescTag(4, std::string("Old\0", 4)), "Old"},
        {Data().u32(Sig("XYZ ")).u32(0).u32(1).u32(2).u32(3).b, ""},
    };
    for (const auto& c : cases) {
        ProfileBuilder builder;
        builder.Add(Sig("cprt"), c.tag);
        GSICCProfileReader reader(builder.Build());
        EXPECT_EQ(reader.ReadCopyright().Compare(GSString(c.expected)), 0) << c.expected;
    }
}

TEST(ICCReader, SampledAndGammaCurves)
{
    ProfileBuilder builder;
    // A count of one means a single gamma in 8.8 fixed point: 2 + 51 / 256 = 2.19921875, which a
    // float holds exactly.
    builder.Add(Sig("kTRC"), Data().u32(Sig("curv")).u32(0).u32(1).u8(2).u8(51).b);
    // A count of zero stands for the identity, reported as gamma 1.
    builder.Add(Sig("gTRC"), Data().u32(Sig("curv")).u32(0).u32(0).b);
    Data table;
    table.u32(Sig("curv")).u32(0).u32(256);
    for (int i = 0; i < 256; ++i)
        table.u16(static_cast<std::uint16_t>(i * 257));
    builder.Add(Sig("rTRC"), table.b);
    // 5000 entries: kept as at most 4096 points in x order, first and last entries included.
    Data longTable;
    longTable.u32(Sig("curv")).u32(0).u32(5000);
    // The last value is 65535 - 4999 * 13 = 548, so the falling table never wraps below zero.
    for (int i = 0; i < 5000; ++i)
        longTable.u16(static_cast<std::uint16_t>(65535 - i * 13));
    builder.Add(Sig("bTRC"), longTable.b);
    // An entry count beyond the tag.
    builder.Add(Sig("aTRC"), Data().u32(Sig("curv")).u32(0).u32(0x40000000).u16(1).u16(2).b);
    builder.Add(Sig("xTRC"), Data().u32(Sig("XYZ ")).u32(0).b);
    GSICCProfileReader reader(builder.Build());
    ASSERT_NE(reader.ReadHeader().size, 0u);

    float gamma = 0;
    GSCurve curve;
    EXPECT_EQ(reader.ReadCurve(Sig("kTRC"), gamma, &curve), 0);
    EXPECT_FLOAT_EQ(gamma, 2.19921875f);
    EXPECT_EQ(reader.ReadCurve(Sig("gTRC"), gamma, nullptr), 0);
    EXPECT_EQ(gamma, 1.0f);
    // A sampled curve cannot be given as a gamma, so a null curve fails here, while the pure gamma
    // above needed none.
    EXPECT_EQ(reader.ReadCurve(Sig("rTRC"), gamma, nullptr), 1);
    ASSERT_EQ(reader.ReadCurve(Sig("rTRC"), gamma, &curve), 0);
    // Gamma 0 tells the caller that the result is in the curve.
    EXPECT_EQ(gamma, 0.0f);
    ASSERT_EQ(curve.CountPoints(), 256);
    for (int i = 0; i < 256; i += 51) {
        EXPECT_NEAR(curve.PointAt(i).x, i / 255.0f, 1e-6f);
        EXPECT_NEAR(curve.PointAt(i).y, i * 257 / 65535.0f, 1e-5f);
    }
    ASSERT_EQ(reader.ReadCurve(Sig("bTRC"), gamma, &curve), 0);
    ASSERT_EQ(curve.CountPoints(), GSICCProfileReader::kMaxCurvePoints);
    EXPECT_EQ(curve.PointAt(0).x, 0.0f);
    EXPECT_NEAR(curve.PointAt(0).y, 1.0f, 1e-6f);
    EXPECT_EQ(curve.PointAt(curve.CountPoints() - 1).x, 1.0f);
    EXPECT_NEAR(curve.PointAt(curve.CountPoints() - 1).y, (65535 - 4999 * 13) / 65535.0f, 1e-5f);
    // Equal x values would mean that the thinning from 5000 entries to 4096 points used one
    // position twice.
    for (int i = 1; i < curve.CountPoints(); ++i)
        ASSERT_GT(curve.PointAt(i).x, curve.PointAt(i - 1).x) << i;
    // 0x40000000 entries of two bytes need 0x80000000 bytes, which is negative as a signed 32-bit
    // number; the tag holds four.
    EXPECT_EQ(reader.ReadCurve(Sig("aTRC"), gamma, &curve), 1);
    // Result 2 marks a tag of a type that is not a curve, as distinct from 1 for a missing or
    // damaged one.
    EXPECT_EQ(reader.ReadCurve(Sig("xTRC"), gamma, &curve), 2);
    EXPECT_EQ(reader.ReadCurve(Sig("none"), gamma, &curve), 1);
    // After the failed read gamma is -1 and the curve, which was filled with 4096 points earlier,
    // is empty, so old results cannot be mistaken for new ones.
    EXPECT_EQ(gamma, -1.0f);
    EXPECT_EQ(curve.CountPoints(), 0);
}

TEST(ICCReader, ParametricCurves)
{
    ProfileBuilder builder;
    builder.Add(Sig("p0  "), Data().u32(Sig("para")).u32(0).u16(0).u16(0).s15(2.4).b);
    // The sRGB curve: g 2.4, a 1/1.055, b 0.055/1.055, c 1/12.92, d 0.04045.
    builder.Add(Sig("p3  "), Data()
                                 .u32(Sig("para"))
                                 .u32(0)
                                 .u16(3)
                                 .u16(0)
                                 .s15(2.4)
                                 .s15(1 / 1.055)
                                 .s15(0.055 / 1.055)
                                 .s15(1 / 12.92)
                                 .s15(0.04045)
                                 .b);
    // Function types run from 0 to 4, so 5 is reported as unsupported with result 2.
    builder.Add(Sig("p5  "), Data().u32(Sig("para")).u32(0).u16(5).u16(0).s15(1).b);
    builder.Add(Sig("p1a0"), Data().u32(Sig("para")).u32(0).u16(1).u16(0).s15(2.2).s15(0).s15(0.1).b);
    builder.Add(Sig("p2a0"), Data().u32(Sig("para")).u32(0).u16(2).u16(0).s15(2.2).s15(0).s15(0.1).s15(0).b);
    // Type 4 takes seven parameters and only two are present.
    builder.Add(Sig("pcut"), Data().u32(Sig("para")).u32(0).u16(4).u16(0).s15(2.2).s15(1).b);
    GSICCProfileReader reader(builder.Build());
    ASSERT_NE(reader.ReadHeader().size, 0u);
    float gamma = 0;
    GSCurve curve;
    EXPECT_EQ(reader.ReadCurve(Sig("p0  "), gamma, nullptr), 0);
    EXPECT_NEAR(gamma, 2.4f, 1e-4f);
    EXPECT_EQ(reader.ReadCurve(Sig("p3  "), gamma, nullptr), 1);
    EXPECT_EQ(gamma, 0.0f);
    ASSERT_EQ(reader.ReadCurve(Sig("p3  "), gamma, &curve), 0);
    EXPECT_EQ(gamma, 0.0f);
    // Sampled: 0.5 maps to about 0.214, 0.02 to 0.02 / 12.92.
    float samples[101];
    // With 101 samples index i stands for x = i / 100. Index 50 tests the power part, (0.555 /
    // 1.055)^2.4 = 0.214, and index 2 the linear part below 0.04045.
    curve.Evaluate(101, samples);
    EXPECT_NEAR(samples[50], 0.21404f, 0.002f);
    EXPECT_NEAR(samples[2], 0.02f / 12.92f, 0.0005f);
    EXPECT_NEAR(samples[100], 1.0f, 0.001f);
    EXPECT_EQ(reader.ReadCurve(Sig("p5  "), gamma, &curve), 2);
    // a = 0 in types 1 and 2 has no break point: refused.
    EXPECT_EQ(reader.ReadCurve(Sig("p1a0"), gamma, &curve), 1);
    EXPECT_EQ(reader.ReadCurve(Sig("p2a0"), gamma, &curve), 1);
    EXPECT_EQ(reader.ReadCurve(Sig("pcut"), gamma, &curve), 1);
}

TEST(ICCReader, SameTags)
{
    ProfileBuilder a, b;
    a.Add(Sig("rXYZ"), Data().u32(Sig("XYZ ")).u32(0).s15(0.4).s15(0.2).s15(0.01).b);
    b.Add(Sig("rXYZ"), Data().u32(Sig("XYZ ")).u32(0).s15(0.4).s15(0.2).s15(0.01).b);
    b.Add(Sig("gXYZ"), Data().u32(Sig("XYZ ")).u32(0).s15(0.4).s15(0.2).s15(0.02).b);
    GSICCProfileReader ra(a.Build()), rb(b.Build());
    ra.ReadHeader();
    rb.ReadHeader();
    EXPECT_TRUE(ra.IsSameTag(rb, Sig("rXYZ")));
    EXPECT_FALSE(ra.IsSameTag(rb, Sig("gXYZ")));
    // A tag absent from both profiles counts as the same; one present on a single side, as above,
    // does not.
    EXPECT_TRUE(ra.IsSameTag(rb, Sig("bXYZ")));
    float xyz[3];
    ASSERT_EQ(rb.ReadXYZTag(Sig("gXYZ"), xyz), 0);
    EXPECT_NEAR(xyz[2], 0.02f, 1e-4f);
}
