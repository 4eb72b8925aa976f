// Stored forms of a colour: the archive object (current and older layouts), the one-line text,
// hexadecimal text, the dictionary form, dictionary values and string tables.

#include "colour/reduction/GSTintColorData.h"
#include "colour/tests/colour_test_support.h"
#include "colour/value/GSColor.h"
#include "colour/value/GSColorObject.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSStringTable.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using colour_test::Colour;
using colour_test::Spot;

using Bytes = std::vector<std::uint8_t>;

// Returns a copy taken through the reference to the file's own memory, so the result stays valid
// when the file is written again or destroyed. Tests use it to compare a whole layout and to cut a
// stream at chosen lengths.
Bytes AllBytes(GSFile& file)
{
    const auto& data = file.GetMemoryData();
    return Bytes(data.Elements(), data.Elements() + data.Count());
}

// A memory stream holding bytes, positioned at the start.
struct MemoryStream
{
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed step
    // here is recorded with EXPECT and the test goes on to its first read.
    explicit MemoryStream(const Bytes& bytes) : file(-100, 64)
    {
        EXPECT_EQ(file.OpenWorker(), 0);
        // An empty vector may give a null data pointer, so nothing is written for it.
        // DamagedFieldsFail gets here with a cut at 0 and needs an open stream without content.
        if (!bytes.empty()) {
            EXPECT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
        }
        // Writing leaves the position behind the last byte. Without this seek a read would start
        // at the end and fail for the wrong reason.
        EXPECT_EQ(file.Seek(0, 0), 0);
    }
    GSFile file;
};

// Writes a colour into a memory stream (with an archive version when not 0) and reads it back into
// a colour that starts as `into`.
[[nodiscard]] GSStatus RoundTrip(const GSColor& colour, GSColor& into, std::uint32_t archiveVersion = 0,
                                 int session = -1)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    // The version has to be set before the colour is written, because it selects the layout: with
    // 14 the components become bytes, with the version left alone they stay floats.
    if (archiveVersion)
        file.SetArchiveVersion(archiveVersion);
    // A session of -1 writes the bare object. Values from 0 up open an archive session and are
    // handed on as its mode; the tests use 0 and 1.
    if (session >= 0)
        file.BeginWriteArchive(session);
    // The codes 2, 3 and 4 name the stage that failed before the colour was read: writing, ending
    // the write session, or beginning the read session. Past those stages the caller gets the
    // status of Read itself.
    if (colour.Write(&file) != 0)
        return 2;
    if (session >= 0 && file.EndWriteArchive() != 0)
        return 3;
    EXPECT_EQ(file.Seek(0, 0), 0);
    if (session >= 0 && file.BeginReadArchive() != 0)
        return 4;
    GSStatus result = into.Read(&file);
    // The read session is closed even when Read failed, and the status was taken before, so
    // closing cannot hide it.
    if (session >= 0)
        file.EndReadArchive();
    return result;
}

// ---- archive object --------------------------------------------------------------------------------

TEST(ColourArchive, ByteLayoutOfOlderArchiveVersions)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.SetArchiveVersion(14);
    // With 14 as the archive version each component takes one byte: 0.5 * 255 = 127.5 is stored as
    // 0x80, and 1 as 0xFF. RGB uses three channels and the alpha, so the fifth byte stays 0.
    GSColor orange = Colour(GSColor::kRGB, 1, 0.5f, 0, 1);
    orange.SetApplyTransparency(true);
    orange.SetName(GSString("Or"));
    ASSERT_EQ(orange.Write(&file), 0);
    // After the 16-bit version each field is a 32-bit tag, a 32-bit length and its content, most
    // significant byte first. The name field has length 9: two leading bytes, a 32-bit count of 3
    // and the bytes 'O', 'r', 0, so the count includes the terminator. The tag 0xFFFFFFFF closes
    // the object. The order of the fields 0, 7, 3 is part of the comparison.
    Bytes expected = {
        0x01, 0x05,                                                            // version 0x105
        0,    0,    0,    0,   0, 0, 0, 6, 0x01, 0xFF, 0x80, 0x00, 0xFF, 0x00, // tag 0: mode, bytes
        0,    0,    0,    7,   0, 0, 0, 1, 0x02,                               // tag 7: flags
        0,    0,    0,    3,   0, 0, 0, 9, 0xFF, 0x9B, 0,    0,    0,    3,    'O', 'r', 0, // tag 3: name
        0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(AllBytes(file), expected);
}

// Runs the same colours without a session and in both session modes, since a nested object such as
// a tint's data may be written differently in each. Floats are compared exactly: the current
// layout may not round them.
TEST(ColourArchive, RoundTripKeepsFloatsFlagsNameAndData)
{
    for (int session : {-1, 0, 1}) {
        SCOPED_TRACE(session);
        // The fifth component, 0.75, is set on purpose although RGB has no use for it. It comes
        // back as 0, which shows that the unused component is not carried along.
        GSColor colour = Colour(GSColor::kRGB, 0.3f, 0.123456f, 0.9f, 0.25f, 0.75f);
        colour.SetName(GSString("Sea"));
        // The highest bit is set together with a low one, so a flags field narrower than 32 bits
        // would lose part of the value.
        colour.SetFlags(0x80000002u);
        // The target starts as white and not as an empty colour, so a component that Read forgets
        // to set shows up as a wrong value.
        GSColor back = GSColor::RGBWhite;
        ASSERT_EQ(RoundTrip(colour, back, 0, session), 0);
        EXPECT_EQ(back.GetMode(), GSColor::kRGB);
        EXPECT_EQ(back.GetComponent(0), 0.3f);
        EXPECT_EQ(back.GetComponent(1), 0.123456f);
        EXPECT_EQ(back.GetComponent(2), 0.9f);
        EXPECT_EQ(back.GetComponent(3), 0.25f);
        EXPECT_EQ(back.GetComponent(4), 0.0f); // only the channels and the alpha are stored
        EXPECT_EQ(back.GetFlags(), 0x80000002u);
        EXPECT_EQ(back.GetName().CompareCString("Sea"), 0);

        GSColor tint(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
        GSColor tintBack;
        ASSERT_EQ(RoundTrip(tint, tintBack, 0, session), 0);
        EXPECT_TRUE(tintBack.IsTint());
        EXPECT_TRUE(tintBack.IsEqual(tint, true));
    }
}

// The byte layout keeps 256 levels per component. The expected values agree with rounding halves
// to the even number: 0.3 * 255 = 76.5 gives 76, while 0.5 * 255 = 127.5 gives 128.
TEST(ColourArchive, ByteArchivesRoundComponents)
{
    GSColor colour = Colour(GSColor::kRGB, 0.3f, 1, 0, 0.5f);
    GSColor back;
    ASSERT_EQ(RoundTrip(colour, back, 14), 0);
    EXPECT_FLOAT_EQ(back.GetComponent(0), 76 / 255.0f);
    EXPECT_EQ(back.GetComponent(1), 1.0f);
    EXPECT_FLOAT_EQ(back.GetAlpha(), 128 / 255.0f);
}

// These modes have a single channel, so the alpha is component 1. Both values must survive the
// current layout, and a field that ends after the channel must still give a usable colour.
TEST(ColourArchive, LevelAndSystemColoursKeepTheirAlpha)
{
    GSColor colour = Colour(GSColor::kSystemColor, 15 / 255.0f, 0.5f);
    GSColor back;
    ASSERT_EQ(RoundTrip(colour, back), 0);
    EXPECT_EQ(back.GetMode(), GSColor::kSystemColor);
    EXPECT_EQ(back.GetComponent(0), 15 / 255.0f);
    EXPECT_EQ(back.GetAlpha(), 0.5f);

    // A field that holds only the channel (as older writers stored it) leaves the alpha opaque.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    // Each call returns 0 on success, so the chain of || stops at the first failure and makes the
    // comparison with 0 fail. It also fixes the order in which the fields are written. The other
    // tests that build a stream by hand use the same form. Here tag 6 holds the mode as one byte,
    // 13, and then a single float.
    ASSERT_EQ(writer.BeginObject(0x105) || writer.BeginTag(6) || file.WriteChar(13) ||
                  file.WriteFloat(0.25f) || writer.EndTag() || writer.EndObject(),
              0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSColor level;
    ASSERT_EQ(level.Read(&file), 0);
    EXPECT_EQ(level.GetMode(), GSColor::kInterfaceLevel);
    EXPECT_EQ(level.GetComponent(0), 0.25f);
    EXPECT_EQ(level.GetAlpha(), 1.0f);
}

TEST(ColourArchive, OldestLayouts)
{
    // The layout is fixed: a 16-bit version, one mode byte, five component bytes and a name of 16
    // bytes, 24 in all, without tags. The 'x' after the terminator shows that the name ends at its
    // first zero byte and the rest of the field is ignored.
    Bytes v100 = {0x01, 0x00, 1, 10, 20, 30, 99, 200, 'O', 'l', 'd', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MemoryStream first(v100);
    GSColor colour;
    ASSERT_EQ(colour.Read(&first.file), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_FLOAT_EQ(colour.GetComponent(0), 10 / 255.0f);
    EXPECT_FLOAT_EQ(colour.GetAlpha(), 200 / 255.0f); // the fifth byte moved to the alpha
    EXPECT_EQ(colour.GetName().CompareCString("Old"), 0);

    Bytes v101 = v100;
    // With 0x101 the same bytes are read in place: the fourth component, 99, is the alpha of an
    // RGB colour, and the fifth, 200, no longer replaces it.
    v101[1] = 0x01;
    MemoryStream second(v101);
    ASSERT_EQ(colour.Read(&second.file), 0);
    EXPECT_FLOAT_EQ(colour.GetAlpha(), 99 / 255.0f);

    // A name that fills all 16 bytes, in an 8-bit encoding.
    Bytes latin = {0x01, 0x01, 0, 128, 0, 0, 0, 0};
    const char name[] = "Gr\xfcn-0123456789ab";
    // The literal is 17 characters long and the first 16 are taken, so the field has no terminator
    // and the reader has to stop at the field's size. The byte 0xFC followed by 'n' is not valid
    // UTF-8, which leaves an 8-bit encoding as the reading of the name.
    latin.insert(latin.end(), name, name + 16);
    MemoryStream third(latin);
    ASSERT_EQ(colour.Read(&third.file), 0);
    EXPECT_EQ(colour.GetName().Length(), 16);
    EXPECT_EQ(colour.GetName().Encoding(), GSString::kWindows1252);

    // An invalid mode or a short read fails and leaves the colour as it was.
    GSColor kept = Colour(GSColor::kHSV, 0.1f, 0.2f, 0.3f, 1);
    kept.SetName(GSString("Kept"));
    Bytes invalid = v100;
    // Byte 2 is the mode, and 7 is not a valid one.
    invalid[2] = 7;
    MemoryStream fourth(invalid);
    EXPECT_NE(kept.Read(&fourth.file), 0);
    // Twelve bytes hold the version, the mode, the components and only four bytes of the name. The
    // components are readable at that point, yet they may not reach the colour.
    Bytes shortened(v100.begin(), v100.begin() + 12);
    MemoryStream fifth(shortened);
    EXPECT_NE(kept.Read(&fifth.file), 0);
    EXPECT_EQ(kept.GetMode(), GSColor::kHSV);
    EXPECT_EQ(kept.GetComponent(0), 0.1f);
    EXPECT_EQ(kept.GetName().CompareCString("Kept"), 0);
}

// A field with an unknown tag, here 9, is passed over by its length and the fields after it are
// still read. Tag 5 holds the mode as a byte and five 16-bit components, each divided by 65535:
// 65535 gives 1.0, and 32768, the second component of a grey, gives the alpha.
TEST(ColourArchive, WordComponentsAndUnknownTags)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    ASSERT_EQ(writer.BeginObject(0x107) || writer.BeginTag(9) || file.WriteLong(1234) || writer.EndTag() ||
                  writer.BeginTag(5) || file.WriteChar(0) || file.WriteUShort(65535) ||
                  file.WriteUShort(32768) || file.WriteUShort(0) || file.WriteUShort(0) ||
                  file.WriteUShort(0) || writer.EndTag() || writer.EndObject(),
              0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSColor colour;
    ASSERT_EQ(colour.Read(&file), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kGrey);
    EXPECT_EQ(colour.GetComponent(0), 1.0f);
    EXPECT_FLOAT_EQ(colour.GetAlpha(), 32768 / 65535.0f);
}

TEST(ColourArchive, ExtendedDataFieldTakesOnlyColourData)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    // A long object can be archived but is not colour data. The test holds its own reference while
    // the object is written and gives it up afterwards, since the stream then has the bytes and
    // the object is no longer needed.
    auto* number = new GSLongObject(5);
    number->Retain();
    ASSERT_EQ(writer.BeginObject(0x105) || writer.BeginTag(4) || file.WriteObject(number) ||
                  writer.EndTag() || writer.EndObject(),
              0);
    number->Release();
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSColor colour;
    // The reader has to check the kind of object it got before it takes it as extended data. An
    // object of another kind fails the whole read, and the colour stays without data.
    EXPECT_NE(colour.Read(&file), 0);
    EXPECT_EQ(colour.GetExtendedData(), nullptr);
}

// Tries each proper prefix of a valid stream, from no bytes up to all but the last. The last four
// bytes are the end tag, so even a stream whose fields are all complete must fail when that tag is
// cut short.
TEST(ColourArchive, DamagedFieldsFail)
{
    GSColor colour = Colour(GSColor::kRGB, 1, 0, 0, 1);
    colour.SetName(GSString("Red"));
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(colour.Write(&file), 0);
    Bytes bytes = AllBytes(file);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        MemoryStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        GSColor back;
        EXPECT_NE(back.Read(&stream.file), 0) << cut;
    }
}

TEST(ColourArchive, PatternSizeWithoutTileSizeIsHarmless)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    // Tag 2 holds an old pattern size, 10 x 20, and tag 4 the extended data. The data here is a
    // tint and not a tiled fill, so the read must succeed and keep the tint although there is no
    // tile to scale.
    auto* data = new GSTintColorData(GSColor::RGBBlack);
    data->Retain();
    ASSERT_EQ(writer.BeginObject(0x105) || writer.BeginTag(2) || file.WriteLong(10) || file.WriteLong(20) ||
                  writer.EndTag() || writer.BeginTag(4) || file.WriteObject(data) || writer.EndTag() ||
                  writer.EndObject(),
              0);
    data->Release();
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSColor colour;
    ASSERT_EQ(colour.Read(&file), 0);
    EXPECT_TRUE(colour.IsTint());
}

// A fill with a tile of 4 x 8 that records the matrices applied to it and offers a replacement for
// pictures of kind 7.
class ColourTestTile : public GSExtendedColorData
{
    // Belongs with GS_IMPLEMENT_RUNTIME_CLASS below the class. The archive needs this registration
    // to create a ColourTestTile again when it reads one; PatternSizeScalesTheFill depends on
    // getting this very class back.
    GS_DECLARE_RUNTIME_CLASS(ColourTestTile)

public:
    // Declaring the copy constructor below takes away the implicit default constructor, so it is
    // asked for here.
    ColourTestTile() = default;
    ColourTestTile(const ColourTestTile& other) : GSExtendedColorData(other), scales(other.scales) {}

    // Goes through the copy constructor, so matrices already recorded are not lost if a colour
    // clones its data before using it.
    GSExtendedColorData* Clone() const override { return new ColourTestTile(*this); }
    std::int32_t GetColorMode() const override { return -1; }
    bool IsVisible(const GSColor&) const override { return true; }
    bool HasTransparency(const GSColor&, std::int32_t) const override { return false; }
    GSExtendedColorData* CreateConverted(std::int32_t, const ColorProfilePair*, std::int32_t) const override
    {
        return nullptr;
    }
    std::int16_t RenderSpan(const GSColor&, std::int32_t, const GSColorTransformSet*, std::int16_t,
                            std::uint8_t*, std::int32_t, const std::int32_t*, std::int32_t) const override
    {
        return 1;
    }
    GSColor& GetColorAt(GSColor& out, const GSColor& owner, const float*) const override
    {
        return out = owner;
    }
    // The divisor for the old pattern size. The two sides differ, so a mix-up of width and height
    // would give a wrong scale.
    GSTSize<float> GetTileSize() const override { return {4.0f, 8.0f}; }
    bool IsEqualSameKind(const GSExtendedColorData*) const override { return true; }
    // Records the two diagonal factors and leaves its own tile size as it is. Each call adds an
    // entry, so a matrix applied twice shows up as two entries.
    void ApplyMatrix(const GSDrawingMatrix& matrix) override { scales.push_back({matrix.a, matrix.d}); }
    // Null means that no replacement is offered and the colour keeps its data. A new object is
    // handed to the caller, which takes it over.
    GSExtendedColorData* CreateReplacementFor(std::int32_t kind, const PIC*,
                                              const GSTRect<float>&) const override
    {
        return kind == 7 ? new GSTintColorData(GSColor::RGBWhite) : nullptr;
    }

    // Holds one pair per applied matrix: the horizontal factor, then the vertical one. The class
    // neither writes nor reads it, so a tile from an archive starts empty and its entries come
    // from the read itself.
    std::vector<std::pair<double, double>> scales;
};
GS_IMPLEMENT_RUNTIME_CLASS(ColourTestTile, GSExtendedColorData)

// An old pattern size scales the fill to the size it was stored with: stored 10 x 20 over a tile
// of 4 x 8 is the scale 2.5, 2.5.
TEST(ColourArchive, PatternSizeScalesTheFill)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    auto* data = new ColourTestTile();
    data->Retain();
    // The size comes before the data it belongs to, so the reader has to keep 10 x 20 until the
    // fill from tag 4 exists and can be scaled.
    ASSERT_EQ(writer.BeginObject(0x105) || writer.BeginTag(2) || file.WriteLong(10) || file.WriteLong(20) ||
                  writer.EndTag() || writer.BeginTag(4) || file.WriteObject(data) || writer.EndTag() ||
                  writer.EndObject(),
              0);
    data->Release();
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSColor colour;
    ASSERT_EQ(colour.Read(&file), 0);
    const auto* tile = dynamic_cast<const ColourTestTile*>(colour.GetExtendedData());
    ASSERT_NE(tile, nullptr);
    // Exactly one matrix is expected. This also guards the access to the first entry below.
    ASSERT_EQ(tile->scales.size(), 1u);
    EXPECT_DOUBLE_EQ(tile->scales[0].first, 2.5);
    EXPECT_DOUBLE_EQ(tile->scales[0].second, 2.5);
}

// The extended data may offer other data for drawing into a picture; the colour takes it.
TEST(ColourValueData, ReplaceExtendedDataFor)
{
    GSColor colour;
    colour.SetExtendedData(new ColourTestTile());
    // Kept to show that a kind without a replacement leaves the very same object in place. After
    // the call with kind 7 the tile may have been freed, so this pointer must not be used from
    // there on.
    GSExtendedColorData* before = colour.GetExtendedData();
    colour.ReplaceExtendedDataFor(3, nullptr, GSTRect<float>{});
    EXPECT_EQ(colour.GetExtendedData(), before);
    colour.ReplaceExtendedDataFor(7, nullptr, GSTRect<float>{});
    EXPECT_TRUE(colour.IsTint());
    GSColor plain;
    plain.ReplaceExtendedDataFor(7, nullptr, GSTRect<float>{}); // nothing without data
    EXPECT_EQ(plain.GetExtendedData(), nullptr);
}

// A tint whose base colour refers back to the tint itself (possible through the references of an
// archive session) is refused instead of forming a loop.
TEST(ColourArchive, TintLoopsAreRefused)
{
    for (int compact : {0, 1}) {
        auto* data = new GSTintColorData(GSColor::RGBBlack);
        // The test's own reference keeps the data alive while the links to it are set and later
        // cleared one by one.
        data->Retain();
        // There is no public way to change the base colour, so the cast is used to close the loop:
        // the data holds a base colour, and that colour holds the data.
        auto& base = const_cast<GSColor&>(data->GetBaseColor());
        base.SetExtendedData(data);
        GSColor colour;
        colour.SetExtendedData(data);
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        file.BeginWriteArchive(compact);
        ASSERT_EQ(colour.Write(&file), 0);
        ASSERT_EQ(file.EndWriteArchive(), 0);
        // The data holds a reference to itself through its base colour, so this link has to be cut
        // or the count would never reach 0. The final Release must come last, because base is a
        // part of the data.
        base.SetExtendedData(nullptr);
        colour.SetExtendedData(nullptr);
        data->Release();

        ASSERT_EQ(file.Seek(0, 0), 0);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSColor back;
        EXPECT_EQ(back.Read(&file), 1) << compact; // the loop is refused
        file.EndReadArchive();
        // Walks down whatever data is left after the refused read. A tint whose base holds that
        // same tint would keep this walk going for ever, so the assertion ends the test first.
        for (const GSExtendedColorData* d = back.GetExtendedData(); d;) {
            const GSColor& inner = static_cast<const GSTintColorData*>(d)->GetBaseColor();
            ASSERT_NE(inner.GetExtendedData(), d);
            d = inner.GetExtendedData();
        }
        (void)back.GetEffectiveMode();
    }
}

// ---- text form -------------------------------------------------------------------------------------

TEST(ColourText, Format)
{
    // The text is the version, the mode, five pairs of a byte and a float, and the name, each
    // ended by ';'. An empty name therefore leaves two semicolons in a row.
    EXPECT_EQ(
        Colour(GSColor::kRGB, 1, 0, 0, 1).FormatText(false).CompareCString("v3;1;255,1;0,0;0,0;255,1;0,0;;"),
        0);
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    // With the extended part asked for, the spot flag follows the name: 1 here, and 0 for the tint
    // below. A tint then adds the complete text of its base colour, and its own strength 0.4
    // stands in the first pair as 102,0.4.
    EXPECT_EQ(gold.FormatText(true).CompareCString("v3;2;0,0;51,0.2;204,0.8;0,0;255,1;Gold;1;"), 0);
    EXPECT_EQ(gold.FormatText(false).CompareCString("v3;2;0,0;51,0.2;204,0.8;0,0;255,1;Gold;"), 0);
    GSColor tint(0.4, gold);
    EXPECT_EQ(tint.FormatText(true).CompareCString(
                  "v3;0;102,0.4;255,1;0,0;0,0;0,0;;0;v3;2;0,0;51,0.2;204,0.8;0,0;255,1;Gold;1;"),
              0);
    // The byte is limited to its range while the float keeps the real value, so -0.25 is written
    // as 0,-0.25. The float is rounded to six decimals: 0.123456789 becomes 0.123457.
    GSColor negative = Colour(GSColor::kLab, 0.5f, -0.25f, 0.123456789f, 1);
    EXPECT_EQ(negative.FormatText(false).CompareCString("v3;12;128,0.5;0,-0.25;31,0.123457;255,1;0,0;;"), 0);
}

TEST(ColourText, ParseCurrentAndOlderTexts)
{
    GSColor colour;
    // Without a version prefix the text is a mode and five plain bytes, and the fifth byte is the
    // alpha whatever the number of channels, as in the oldest archive layout: 128 moves to the
    // alpha of the RGB colour.
    ASSERT_EQ(GSColor::ParseText(colour, false, GSString("1;255;0;0;0;128")), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetComponent(0), 1.0f);
    EXPECT_FLOAT_EQ(colour.GetAlpha(), 128 / 255.0f);

    // The first comma of a field ends the byte and a second one belongs to the float, so 128,0,5
    // is the byte 128 and the float 0.5.
    ASSERT_EQ(GSColor::ParseText(colour, false, GSString("v3;1;51,0.2;128,0,5;255;255,1;0,0;Sea;")), 0);
    EXPECT_EQ(colour.GetComponent(0), 0.2f);
    EXPECT_EQ(colour.GetComponent(1), 0.5f);       // ',' as decimal separator
    EXPECT_FLOAT_EQ(colour.GetComponent(2), 1.0f); // a byte without float: byte / 255
    EXPECT_EQ(colour.GetName().CompareCString("Sea"), 0);

    // In a v1 text the alpha stands right after the channels of the mode: for a grey, 64 is the
    // level and 255 the alpha. Text behind the name is no error.
    ASSERT_EQ(GSColor::ParseText(colour, false, GSString("v1;0;64;255;0;0;0;Dark;rest")), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kGrey);
    EXPECT_FLOAT_EQ(colour.GetComponent(0), 64 / 255.0f);
    EXPECT_EQ(colour.GetAlpha(), 1.0f);
    EXPECT_EQ(colour.GetName().CompareCString("Dark"), 0);

    GSColor unchanged = colour;
    // An empty text counts as success and changes nothing, so a caller cannot tell from the status
    // that a colour was read.
    EXPECT_EQ(GSColor::ParseText(unchanged, false, GSString()), 0);
    EXPECT_TRUE(unchanged.IsEqual(colour, true));
}

// A text whose name is not ended fails and leaves the colour as it was.
TEST(ColourText, FailedParseLeavesTheColour)
{
    GSColor colour = Colour(GSColor::kHSV, 0.1f, 0.2f, 0.3f, 1);
    colour.SetName(GSString("Kept"));
    // Filled beforehand so that a failing parse can be seen to clear it.
    GSString rest("x");
    EXPECT_EQ(GSColor::ParseText(colour, false, GSString("v3;1;255,1;0,0;0,0;255,1;0,0;Red"), &rest), 1);
    EXPECT_FALSE(rest.HasText());
    EXPECT_EQ(colour.GetMode(), GSColor::kHSV);
    EXPECT_EQ(colour.GetComponent(0), 0.1f);
    EXPECT_EQ(colour.GetName().CompareCString("Kept"), 0);
}

// Texts that name no mode, or hold a field that is no number, are no colours: the parse fails and
// the colour stays as it was.
TEST(ColourText, TextsThatAreNoColoursFail)
{
    // The first entries lack a usable version or mode, the last two have a word where a
    // component's number belongs. An empty mode fails, while an empty component is accepted, as
    // the end of this test shows.
    const char* texts[] = {"not a colour",
                           "v3",
                           "v;1;255,1;0,0;0,0;255,1;0,0;;",
                           "vx;1;",
                           ";255;0;0;0;128",
                           "v3;;255,1;0,0;0,0;255,1;0,0;;",
                           "v3;red;255,1;0,0;",
                           "1;255;zero;0;0;128",
                           "v3;1;255,1;0,0;x,0;255,1;0,0;Name;"};
    for (const char* text : texts) {
        GSColor colour = Colour(GSColor::kHSV, 0.1f, 0.2f, 0.3f, 0.4f);
        colour.SetName(GSString("Kept"));
        GSColor before = colour;
        GSString rest("x");
        EXPECT_EQ(GSColor::ParseText(colour, false, GSString(text), &rest), 1) << text;
        EXPECT_FALSE(rest.HasText()) << text;
        EXPECT_TRUE(colour.IsEqual(before, true)) << text;
        // The same text is tried with the extended part asked for, which must fail in the same way
        // and not leave half a colour behind.
        EXPECT_EQ(GSColor::ParseText(colour, true, GSString(text)), 1) << text;
        EXPECT_TRUE(colour.IsEqual(before, true)) << text;
    }
    // Missing and empty fields still read as 0, as older texts need.
    GSColor colour;
    // Blanks around the number are accepted, the empty field gives 0 and the third field, 255,
    // gives 1.0. The fields missing at the end are no error.
    ASSERT_EQ(GSColor::ParseText(colour, false, GSString(" -1 ;;255")), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB); // invalid mode -1 stored as RGB
    EXPECT_EQ(colour.GetComponent(0), 0.0f);
    EXPECT_EQ(colour.GetComponent(1), 1.0f);
}

// The text keeps six decimals, which cannot hold a level b / 255 exactly; a float that agrees with
// its byte field to within that precision reads back as the level, so every colour of 8-bit
// levels (a settings colour, a colour picked from a picture) comes back equal, alpha included.
TEST(ColourText, EightBitLevelsRoundTripExactly)
{
    for (int b = 0; b < 256; ++b) {
        // Over the loop the first two channels and the alpha each take all 256 levels. The second
        // one runs downwards and the third at half speed, so the channels differ and an exchange
        // of two would be noticed.
        const std::uint8_t levels[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(255 - b),
                                        static_cast<std::uint8_t>(b / 2), static_cast<std::uint8_t>(b)};
        GSColor colour;
        colour.SetComponentBytes(4, levels); // each level b / 255
        GSColor back;
        ASSERT_EQ(GSColor::ParseText(back, false, colour.FormatText(false)), 0) << b;
        EXPECT_TRUE(back.IsEqual(colour, true)) << b;
    }
    // 128 / 255 is written as 0.501961 and read back as 128 / 255.
    GSColor half = Colour(GSColor::kGrey, 0.25f, 128 / 255.0f);
    EXPECT_EQ(half.FormatText(false).CompareCString("v3;0;64,0.25;128,0.501961;0,0;0,0;0,0;;"), 0);
    GSColor back;
    ASSERT_EQ(GSColor::ParseText(back, false, half.FormatText(false)), 0);
    EXPECT_EQ(back.GetAlpha(), 128 / 255.0f);
    // Finer values keep what the six decimals hold: 0.1234567 is not the level 31 / 255.
    GSColor fine = Colour(GSColor::kGrey, 0.1234567f, 1);
    // The text holds 31,0.123457. The level 31 / 255 is about 0.121569, too far from the float to
    // be what was meant, so the float is taken and not the byte.
    ASSERT_EQ(GSColor::ParseText(back, false, fine.FormatText(false)), 0);
    EXPECT_FLOAT_EQ(back.GetComponent(0), 0.123457f);
    EXPECT_NE(back.GetComponent(0), 31 / 255.0f);
}

TEST(ColourText, SeveralColoursOnOneLine)
{
    GSString line("v3;1;255,1;0,0;0,0;255,1;0,0;Red;v3;0;128,0.5;255,1;0,0;0,0;0,0;Grey;");
    GSColor first, second;
    GSString rest;
    // The rest starts behind the ';' that ends the name, so it can be passed to the next call as
    // it is. It comes back empty after the last colour.
    ASSERT_EQ(GSColor::ParseText(first, false, line, &rest), 0);
    EXPECT_EQ(first.GetName().CompareCString("Red"), 0);
    EXPECT_EQ(rest.CompareCString("v3;0;128,0.5;255,1;0,0;0,0;0,0;Grey;"), 0);
    GSString last;
    ASSERT_EQ(GSColor::ParseText(second, false, rest, &last), 0);
    EXPECT_EQ(second.GetMode(), GSColor::kGrey);
    EXPECT_EQ(second.GetComponent(0), 0.5f);
    EXPECT_EQ(second.GetName().CompareCString("Grey"), 0);
    EXPECT_FALSE(last.HasText());

    GSColor old;
    // For a v1 text the rest starts with the ';' behind the name, unlike for v3. A caller that
    // reads several old colours has to allow for it.
    ASSERT_EQ(GSColor::ParseText(old, false, GSString("v1;0;64;255;0;0;0;Dark;rest"), &rest), 0);
    EXPECT_EQ(rest.CompareCString(";rest"), 0);
}

TEST(ColourText, ExtendedPartRoundTrips)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    GSColor tint(0.4, gold);
    for (const GSColor* colour : {&gold, &tint}) {
        GSColor back;
        ASSERT_EQ(GSColor::ParseText(back, true, colour->FormatText(true)), 0);
        EXPECT_TRUE(back.IsEqual(*colour, true));
        // The spot flag is checked by itself, so the test does not depend on IsEqual comparing it.
        EXPECT_EQ(back.IsSpotColor(), colour->IsSpotColor());
    }
    // Without the extended part asked for, the spot flag and tint are not read.
    GSColor plain;
    ASSERT_EQ(GSColor::ParseText(plain, false, tint.FormatText(true)), 0);
    EXPECT_EQ(plain.GetExtendedData(), nullptr);
    ASSERT_EQ(GSColor::ParseText(plain, false, gold.FormatText(true)), 0);
    EXPECT_FALSE(plain.IsSpotColor());
}

// The base colour of a tint text is read with its spot flag but never as a further tint.
TEST(ColourText, TintTextsNestOneLevel)
{
    // Three colours in a row: a tint of 0.5, whose base is a tint of 0.25, whose base is Gold. The
    // parse keeps the first two and drops the third, so the base is a plain grey of 0.25.
    GSString text("v3;0;128,0.5;255,1;0,0;0,0;0,0;;0;v3;0;64,0.25;255,1;0,0;0,0;0,0;;0;"
                  "v3;2;0,0;51,0.2;204,0.8;0,0;255,1;Gold;1;");
    GSColor colour;
    ASSERT_EQ(GSColor::ParseText(colour, true, text), 0);
    ASSERT_TRUE(colour.IsTint());
    const GSColor& base = static_cast<const GSTintColorData*>(colour.GetExtendedData())->GetBaseColor();
    EXPECT_EQ(base.GetExtendedData(), nullptr);
    EXPECT_FLOAT_EQ(base.GetComponent(0), 0.25f);

    // A long chain of tints parses in bounded depth.
    GSString chain;
    // A parser that called itself for each base would go 20000 levels deep here and could exhaust
    // the stack. The outermost tint must still be read with success.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(chain.AppendCString("v3;0;128,0.5;255,1;0,0;0,0;0,0;;0;"), 0);
    ASSERT_EQ(chain.AppendCString("v3;1;255,1;0,0;0,0;255,1;0,0;;"), 0);
    ASSERT_EQ(GSColor::ParseText(colour, true, chain), 0);
    EXPECT_TRUE(colour.IsTint());
}

// ---- hexadecimal text ------------------------------------------------------------------------------

TEST(ColourHex, WriteAndGuess)
{
    // The alpha of 0.5 leaves no trace in the text: six digits are written, with 0.5 as 80. A grey
    // repeats its one channel three times.
    EXPECT_EQ(Colour(GSColor::kRGB, 1, 0.5f, 0, 0.5f).HexText().CompareCString("#ff8000"), 0);
    EXPECT_EQ(Colour(GSColor::kGrey, 0.5f, 1).HexText().CompareCString("#808080"), 0);
    struct Case
    {
        const char* text;
        // The guess goes by the number of digits without the '#': one or two give grey (0), three
        // or six RGB (1), and four, five, eight or ten CMYK (2). Four and eight digits could also
        // be RGB with an alpha, but the guess prefers CMYK. No digits, or seven, give -1.
        std::int32_t mode;
    } cases[] = {{"#12345678", 2}, {"1", 0},          {"#ab", 0}, {"abc", 1}, {"#abcdef", 1}, {"abcd", 2},
                 {"abcde", 2},     {"0123456789", 2}, {"", -1},   {"#", -1},  {"1234567", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HexTextMode(GSString(c.text)), c.mode) << c.text;
}

// Here the mode of the given colour decides how the digits are split, not the guess of
// HexTextMode: four digits are CMYK for the guess but RGB with an alpha for this parse. A single
// digit is doubled, so 8 becomes 0x88 = 136.
TEST(ColourHex, Parse)
{
    struct Case
    {
        const char* text;
        GSStatus result;
        float r, g, b, a;
        bool alpha;
    } cases[] = {
        {"#ff8000", 0, 1, 128 / 255.0f, 0, 1, false},
        {"f80", 0, 1, 136 / 255.0f, 0, 1, false},
        {"#ff800080", 0, 1, 128 / 255.0f, 0, 128 / 255.0f, true},
        {"#ff80", 0, 1, 1, 136 / 255.0f, 0, true},
        {"#FF8000", 0, 1, 128 / 255.0f, 0, 1, false},
    };
    for (const Case& c : cases) {
        GSColor colour = Colour(GSColor::kRGB, 0.1f, 0.1f, 0.1f, 0.1f);
        // Starts as the opposite of the expected answer, so a parse that leaves it unset fails the
        // check.
        bool alpha = !c.alpha;
        ASSERT_EQ(GSColor::ParseHexText(GSString(c.text), colour, &alpha), c.result) << c.text;
        EXPECT_FLOAT_EQ(colour.GetComponent(0), c.r) << c.text;
        EXPECT_FLOAT_EQ(colour.GetComponent(1), c.g) << c.text;
        EXPECT_FLOAT_EQ(colour.GetComponent(2), c.b) << c.text;
        EXPECT_FLOAT_EQ(colour.GetAlpha(), c.a) << c.text;
        EXPECT_EQ(alpha, c.alpha) << c.text;
    }
    // Digit counts that do not fit three channels with or without an alpha, a character that is no
    // hexadecimal digit, and texts without digits fail and change nothing. The null pointer shows
    // that the alpha answer is optional.
    for (const char* bad : {"#ff800", "#gg8000", "", "#", "ff80000000"}) {
        GSColor colour = Colour(GSColor::kRGB, 0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_EQ(GSColor::ParseHexText(GSString(bad), colour, nullptr), 1) << bad;
        EXPECT_EQ(colour.GetComponent(0), 0.1f) << bad;
        EXPECT_EQ(colour.GetAlpha(), 0.4f) << bad;
    }
    // One channel: two digits are one channel, not a channel and an alpha.
    GSColor grey = Colour(GSColor::kGrey, 0, 1);
    bool alpha = true;
    ASSERT_EQ(GSColor::ParseHexText(GSString("80"), grey, &alpha), 0);
    EXPECT_FLOAT_EQ(grey.GetComponent(0), 128 / 255.0f);
    EXPECT_FALSE(alpha);
    ASSERT_EQ(GSColor::ParseHexText(GSString("8f"), grey, &alpha), 0);
    EXPECT_FLOAT_EQ(grey.GetComponent(0), 143 / 255.0f);
    // Four digits for one channel are two pairs: 0x80 is the grey and 0x40 = 64 the alpha.
    ASSERT_EQ(GSColor::ParseHexText(GSString("8040"), grey, &alpha), 0);
    EXPECT_FLOAT_EQ(grey.GetAlpha(), 64 / 255.0f);
    EXPECT_TRUE(alpha);
}

// ---- dictionary form ----------------------------------------------------------------------------

TEST(ColourDictionary, ReadTheDictionaryForm)
{
    // One value per channel gives an opaque colour, and one more value is the alpha. The
    // dictionary is reused, so each later step changes only what it is about.
    GSObjectDictionary dictionary;
    dictionary.SetLong("Model", 1);
    const float red[3] = {1, 0, 0};
    dictionary.SetFloatArray("Values", 3, red);
    GSColor colour;
    ASSERT_EQ(GSColor::ReadFromDictionary(colour, dictionary, false), 0);
    EXPECT_TRUE(colour.IsEqual(Colour(GSColor::kRGB, 1, 0, 0, 1), true));

    const float halfRed[4] = {1, 0, 0, 0.5f};
    dictionary.SetFloatArray("Values", 4, halfRed);
    // The ';' is dropped from the name because it ends a field in the text form, where it would
    // cut the name short.
    dictionary.SetString("Name", "Half;Red");
    dictionary.SetLong("SpotColor", 1);
    dictionary.SetString("ApplyTransparency", "true");
    ASSERT_EQ(GSColor::ReadFromDictionary(colour, dictionary, false), 0);
    EXPECT_EQ(colour.GetAlpha(), 0.5f);
    EXPECT_EQ(colour.GetName().CompareCString("HalfRed"), 0);
    // The spot flag is 1 and the transparency flag 2. The second was given as the text "true", so
    // switches are accepted as numbers and as words.
    EXPECT_EQ(colour.GetFlags(), 3u);

    const float six[6] = {1, 0, 0, 1, 0, 0};
    dictionary.SetFloatArray("Values", 6, six);
    EXPECT_EQ(GSColor::ReadFromDictionary(colour, dictionary, true), 1);
    // The valid three values are put back first, so the next failure can only come from the model.
    dictionary.SetFloatArray("Values", 3, red);
    dictionary.SetLong("Model", 7);
    EXPECT_EQ(GSColor::ReadFromDictionary(colour, dictionary, true), 1);
    dictionary.RemoveKey("Model");
    EXPECT_EQ(GSColor::ReadFromDictionary(colour, dictionary, true), 1);
}

TEST(ColourDictionary, ColourValuesRoundTripThroughTheArchive)
{
    GSObjectDictionary dictionary("Tint", GSColor(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1)));
    dictionary.SetColor("Red", Colour(GSColor::kRGB, 1, 0, 0, 1));
    GSDynaArray<GSColor> list;
    ASSERT_EQ(list.Append(Colour(GSColor::kGrey, 0.5f, 1)), 0);
    ASSERT_EQ(list.Append(Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1)), 0);
    dictionary.SetColorArray("List", list);

    // The nested tint and the list go through the same three ways of writing as the single colours
    // in RoundTripKeepsFloatsFlagsNameAndData.
    for (int session : {-1, 0, 1}) {
        SCOPED_TRACE(session);
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        if (session >= 0)
            file.BeginWriteArchive(session);
        ASSERT_EQ(dictionary.Write(&file), 0);
        if (session >= 0) {
            ASSERT_EQ(file.EndWriteArchive(), 0);
        }
        ASSERT_EQ(file.Seek(0, 0), 0);
        if (session >= 0) {
            ASSERT_EQ(file.BeginReadArchive(), 0);
        }
        GSObjectDictionary back;
        ASSERT_EQ(back.Read(&file), 0);
        if (session >= 0)
            file.EndReadArchive();
        EXPECT_TRUE(back.GetColor("Red", GSColor::Black).IsEqual(Colour(GSColor::kRGB, 1, 0, 0, 1), true));
        GSColor tint = back.GetColor("Tint", GSColor::Black);
        EXPECT_TRUE(tint.IsTint());
        EXPECT_TRUE(tint.IsEqual(dictionary.GetColorRef("Tint", GSColor::Black), true));
        GSDynaArray<GSColor> listBack = back.GetColorArray<GSColor>("List");
        ASSERT_EQ(listBack.Count(), 2);
        EXPECT_TRUE(listBack[1].IsEqual(list[1], true));
    }
}

TEST(ColourDictionary, GetColorConverts)
{
    GSObjectDictionary dictionary;
    dictionary.SetString("Text", "v3;1;255,1;0,0;0,0;255,1;0,0;;");
    GSObjectDictionary nested;
    nested.SetLong("Model", 0);
    const float half[1] = {0.5f};
    nested.SetFloatArray("Values", 1, half);
    dictionary.SetDictionary("Nested", nested);
    const float floats[3] = {0.1f, 0.2f, 0.3f};
    dictionary.SetFloatArray("Floats", 3, floats);
    // Takes the first two of the three floats, too few for an HSV or RGB colour.
    dictionary.SetFloatArray("Two", 2, floats);
    dictionary.SetLong("Number", 4);
    dictionary.SetColor("Undefined", GSColor::Undefined);

    GSColor fallback = Colour(GSColor::kHSV, 0.9f, 0.9f, 0.9f, 1);
    EXPECT_TRUE(dictionary.GetColor("Text", fallback).IsEqual(Colour(GSColor::kRGB, 1, 0, 0, 1), true));
    EXPECT_TRUE(dictionary.GetColor("Nested", fallback).IsEqual(Colour(GSColor::kGrey, 0.5f, 1), true));
    // Floats take the default's mode.
    GSColor fromFloats = dictionary.GetColor("Floats", fallback);
    EXPECT_EQ(fromFloats.GetMode(), GSColor::kHSV);
    EXPECT_EQ(fromFloats.GetComponent(2), 0.3f);
    EXPECT_EQ(fromFloats.GetAlpha(), 1.0f);
    // Two floats fit no three-channel mode: the default.
    EXPECT_TRUE(dictionary.GetColor("Two", fallback).IsEqual(fallback, true));
    // Without a default's mode (an undefined default) the count chooses the mode.
    GSColor byCount = dictionary.GetColor("Floats", GSColor::Undefined);
    EXPECT_EQ(byCount.GetMode(), GSColor::kRGB);
    EXPECT_TRUE(dictionary.GetColor("Number", fallback).IsEqual(fallback, true));
    EXPECT_TRUE(dictionary.GetColor("Undefined", fallback).IsEqual(fallback, true));
    EXPECT_TRUE(dictionary.GetColor("Missing", fallback).IsEqual(fallback, true));
    // On a missing key the reference is to the caller's own default and not to a copy, so the
    // default has to live as long as the reference is used.
    EXPECT_EQ(&dictionary.GetColorRef("Missing", fallback), &fallback);
}

TEST(ColourDictionary, ColourArraysFromDictionaries)
{
    GSObjectDictionary red, grey, bad;
    red.SetLong("Model", 1);
    const float redValues[3] = {1, 0, 0};
    red.SetFloatArray("Values", 3, redValues);
    grey.SetLong("Model", 0);
    const float greyValue[1] = {0.5f};
    grey.SetFloatArray("Values", 1, greyValue);
    GSDynaArray<GSObjectDictionary> entries;
    ASSERT_EQ(entries.Append(red), 0);
    ASSERT_EQ(entries.Append(grey), 0);
    GSObjectDictionary dictionary;
    dictionary.SetDictionaryArray("Colours", entries);
    GSDynaArray<GSColor> colours = dictionary.GetColorArray<GSColor>("Colours");
    ASSERT_EQ(colours.Count(), 2);
    EXPECT_EQ(colours[1].GetMode(), GSColor::kGrey);
    // An entry without a model cannot be read as a colour. It makes the whole result empty, so a
    // caller never gets a list whose positions have shifted.
    ASSERT_EQ(entries.Append(bad), 0);
    dictionary.SetDictionaryArray("Colours", entries);
    EXPECT_EQ(dictionary.GetColorArray<GSColor>("Colours").Count(), 0);
    EXPECT_EQ(dictionary.GetColorArrayExact<GSColor>("Colours").Count(), 0);
}

TEST(ColourDictionary, FactoryObjectIsWhite)
{
    // Creates the object by name, without a constructor call in this file. The test takes a
    // reference before using the object and releases it at the end.
    GSObject* object = GSRuntimeClass::CreateObjectByName("GSColorObject");
    ASSERT_NE(object, nullptr);
    object->Retain();
    EXPECT_TRUE(static_cast<GSColorObject*>(object)->Value().IsEqual(GSColor::White, true));
    object->Release();
    EXPECT_NE(GSRuntimeClass::FindByName("GSColorArrayObject"), nullptr);
    EXPECT_NE(GSRuntimeClass::FindByName("GSTintColorData"), nullptr);
}

TEST(ColourStringTable, StoresTheTextForm)
{
    GSStringTable table;
    ASSERT_EQ(Colour(GSColor::kRGB, 1, 0, 0, 1).WriteToStringTable(table, "Red"), 0);
    // The stored text equals what FormatText(false) gives for the same red, so it has neither a
    // spot flag nor a tint's base.
    EXPECT_EQ(table.Lookup("Red").CompareCString("v3;1;255,1;0,0;0,0;255,1;0,0;;"), 0);
}

} // namespace
