// The archived and dictionary forms of fonts: the exact bytes, round trips, the old fixed layouts,
// damaged data, and fonts that this machine lacks.

#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"
#include "fonts/value/GSFontObject.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/tests/archive_test_support.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

using archive_test::Bytes;

namespace {

// A classic field: tag, length and data.
void Field(Bytes& out, std::uint32_t tag, const Bytes& data)
{
    // Tag and length both go out high byte first, ahead of the data. Field(odd, 9, {1, 2, 3})
    // appends 00 00 00 09, then 00 00 00 03, then 01 02 03. Empty data still costs these eight
    // bytes.
    for (std::uint32_t v : {tag, static_cast<std::uint32_t>(data.size())})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    out.insert(out.end(), data.begin(), data.end());
}

// High byte first, as in Field: 0x0101 becomes 01 01 and 1 becomes 00 01.
Bytes Bytes16(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Runs the font's own Write against a classic stream and returns the bytes, so tests can compare,
// cut or patch them before giving them to Read.
Bytes Write(GSFont& font)
{
    return archive_test::WriteClassic([&](GSFile& file) { return font.Write(&file); });
}

// Each call loads the bytes into a new GSFile, so no stream position or error carries over from an
// earlier read. The status is returned unchecked because some tests expect 0 and others expect 1.
GSStatus Read(GSFont& font, const Bytes& bytes)
{
    GSFile file;
    archive_test::Load(file, bytes);
    return font.Read(&file);
}

// The bytes one stream operation writes (strings, floats) in the classic encoding.
template <class Op> Bytes Payload(Op op)
{
    // The operations passed in chain their writes with ||. A status of 0 means success, so the
    // next write runs only while the earlier ones succeeded, and the values land in the order they
    // are written in the chain.
    return archive_test::WriteClassic([&](GSFile& file) { return op(file); });
}

} // namespace

// The object: the classic version header, tagged fields of 32-bit tags and lengths, the end
// mark 0xFFFFFFFF.
TEST(FontArchive, ExactBytesOfAnInstalledFont)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Sans", 12.0f, 700, 1.0f, GSFont::kUnderline);
    Bytes written = Write(font);

    // The two header bytes come first, then the fields in the order 5, 0, 1, 8, 2, 4, 3. The
    // comparison covers the whole byte list, so a change of field order fails as surely as a
    // change of value.
    Bytes expected = {0x01, 0x05};
    // The constructor was given a family name and weight 700, not this name; it belongs to the
    // installed bold face, so the package fonts must be in use before the font is made.
    Field(expected, 5, Payload([](GSFile& f) { return GSString("LiberationSans-Bold").Write(f); }));
    Field(expected, 0, Payload([](GSFile& f) { return GSString("Liberation Sans").Write(f); }));
    // One field holds three values back to back: size 12, horizontal scale 1 and weight 700.
    Field(expected, 1,
          Payload([](GSFile& f) { return f.WriteFloat(12.0f) || f.WriteFloat(1.0f) || f.WriteLong(700); }));
    Field(expected, 8, Payload([](GSFile& f) { return f.WriteVarInt32(500); }));
    Field(expected, 2, {0x00, 0x02, 0x00});
    // A field without data is still written, as its tag followed by a zero length.
    Field(expected, 4, {});
    Field(expected, 3, Bytes16(1));
    // The end mark stands where the next tag would be and has no length after it.
    for (int i = 0; i < 4; ++i)
        expected.push_back(0xFF);
    EXPECT_EQ(written, expected);

    // The read starts from a default font, so equality has to come from the bytes. GetFace is
    // compared as a pointer: both fonts must reach the same face object.
    GSFont back;
    ASSERT_EQ(Read(back, written), 0);
    EXPECT_TRUE(back.IsEqual(font));
    EXPECT_EQ(back.GetFace(), font.GetFace());
    EXPECT_EQ(back.GetStyleFlags(), GSFont::kUnderline);
}

TEST(FontArchive, CompactRoundTripWithFeatures)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Serif", 9.5f, 400, 0.8f, GSFont::kItalic | GSFont::kStrikeout);
    GSFont::FeatureArray features;
    // Four values, because a list with an odd count is dropped on reading, as
    // DamagedAndUnexpectedObjects shows.
    for (std::int32_t v : {1, 2, 37, 4})
        ASSERT_EQ(features.Append(v), 0);
    font.SetFeatures(features);
    // Switched off in the source so that the last checks can tell a setting forced by the read
    // from one carried over from the written font.
    font.SetReferenceMeasuring(false);
    // WriteClassic is not used here: the test opens the stream and the archive itself to get the
    // compact encoding.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    ASSERT_EQ(font.Write(&file), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    // One stream serves both directions. The written archive has to be ended before the stream
    // goes back to its start and is opened again for reading.
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSFont back;
    ASSERT_EQ(back.Read(&file), 0);
    file.EndReadArchive();
    EXPECT_TRUE(back.GetFeatures().IsEqual(features));
    EXPECT_FLOAT_EQ(back.GetSize(), 9.5f);
    EXPECT_FLOAT_EQ(back.GetHorizontalScale(), 0.8f);
    EXPECT_EQ(back.GetStyleFlags(), GSFont::kItalic | GSFont::kStrikeout);
    // A font read from the archive always measures at the reference height.
    EXPECT_TRUE(back.IsReferenceMeasuring());
    EXPECT_EQ(back.GetFace(), font.GetFace());
}

TEST(FontArchive, FontCreatedFromAFaceNameStoresTheFacesNames)
{
    fonttest::UsePackageFonts();
    // The face name is just the family; weight 700 is what leads to the bold face whose PostScript
    // name must appear in the archive. As usual for a LOGFONT, the negative height is an em size,
    // not a cell height.
    GSLogFont logFont;
    logFont.Clear();
    logFont.SetFaceName("Liberation Mono");
    logFont.lfHeight = -11;
    logFont.lfWeight = 700;
    GSFont font(logFont);
    Bytes written = Write(font);
    Bytes name = Payload([](GSFile& f) { return GSString("LiberationMono-Bold").Write(f); });
    // Searching for the encoded string anywhere in the output keeps the test independent of where
    // its field stands.
    EXPECT_NE(std::search(written.begin(), written.end(), name.begin(), name.end()), written.end());
}

TEST(FontArchive, OldFixedLayouts)
{
    fonttest::UsePackageFonts();
    // The old layouts have no tags or lengths, so position alone gives a value its meaning:
    // version, family, height, scale or an ignored number, weight, italic flag, pitch and family
    // byte.
    auto layout = [](std::uint16_t version, std::int32_t height, bool scaleField) {
        Bytes bytes = Bytes16(version);
        Bytes family = Payload([](GSFile& f) { return GSString("Liberation Serif").Write(f); });
        bytes.insert(bytes.end(), family.begin(), family.end());
        Bytes rest = Payload([&](GSFile& f) {
            return f.WriteLong(height) || (scaleField ? f.WriteFloat(1.5f) : f.WriteLong(12345)) ||
                   f.WriteLong(700) || f.WriteShort(1) || f.WriteChar(0x12);
        });
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    GSFont v100;
    // A height of -12 gives size 12 directly. The 12345 sits where version 0x101 keeps the scale,
    // so a reader that used it would not end with a scale of 1.
    ASSERT_EQ(Read(v100, layout(0x100, -12, false)), 0);
    EXPECT_EQ(v100.GetSize(), 12.0f);
    EXPECT_EQ(v100.GetHorizontalScale(), 1.0f); // the second value is ignored
    EXPECT_TRUE(v100.IsItalic());
    EXPECT_EQ(v100.GetLogFont().lfPitchAndFamily, 0x12);
    EXPECT_EQ(v100.GetFamilyName().CompareBytes("Liberation Serif"), 0);
    EXPECT_EQ(v100.GetWeight(), 700);

    // A positive stored height is a cell height.
    GSFont v101;
    ASSERT_EQ(Read(v101, layout(0x101, 16, true)), 0);
    EXPECT_EQ(v101.GetHorizontalScale(), 1.5f);
    // The probe has the family, weight and slant of the stored font, since the ratio of em to cell
    // height belongs to the face. The expected size is thus computed from the same metrics rather
    // than written down as a number.
    GSFont probe("Liberation Serif", 192.0f, 700, 1.0f, GSFont::kItalic);
    float expected = probe.EmSizeForCellHeight(16.0f);
    EXPECT_NEAR(v101.GetSize(), expected, 1e-3f);
    // Fails if the 16 were taken as the em size unchanged.
    EXPECT_LT(v101.GetSize(), 16.0f);

    // A truncated fixed layout fails.
    Bytes cut = layout(0x101, -12, true);
    // Three bytes off the end leave the last values incomplete, while the version and family
    // before them stay intact.
    cut.resize(cut.size() - 3);
    GSFont failed;
    EXPECT_EQ(Read(failed, cut), 1);
}

TEST(FontArchive, DamagedAndUnexpectedObjects)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Sans", 12.0f, 400, 1.0f, 0);
    Bytes good = Write(font);
    // A newer object fails (and is passed over).
    Bytes newer = good;
    // The header of a good object is 01 05. Only these two bytes change, to 02 06, so the failure
    // can come from nothing but the version.
    newer[1] = 0x06;
    newer[0] = 0x02;
    GSFont a;
    EXPECT_EQ(Read(a, newer), 1);
    // Truncated anywhere: a failure, never a crash.
    for (std::size_t n = 0; n < good.size(); n += 3) {
        GSFont b;
        // The cuts go from an empty stream upwards in steps of three, stopping short of the full
        // length. The last one therefore always falls inside the four-byte end mark, which shows
        // that an incomplete mark fails too.
        EXPECT_EQ(Read(b, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), 1) << n;
    }
    // Three feature values: an odd list is not kept. An unknown tag is passed over.
    Bytes odd = {0x01, 0x05};
    // Tag 9 is the unknown one; its length of 3 tells the reader how far to skip.
    Field(odd, 9, {1, 2, 3});
    // The feature list is an object inside a field, with its own header, its own field and its own
    // end mark. The field holds a count followed by that many values.
    Bytes features = {0x01, 0x00};
    Bytes inner = Payload(
        [](GSFile& f) { return f.WriteCount(3) || f.WriteLong(1) || f.WriteLong(2) || f.WriteLong(3); });
    Field(features, 1, inner);
    for (int i = 0; i < 4; ++i)
        features.push_back(0xFF);
    Field(odd, 7, features);
    // Placed after the unknown field and the odd list on purpose: reading size 10 shows that the
    // reader was at the right position after both.
    Field(odd, 1,
          Payload([](GSFile& f) { return f.WriteFloat(10.0f) || f.WriteFloat(1.0f) || f.WriteLong(400); }));
    for (int i = 0; i < 4; ++i)
        odd.push_back(0xFF);
    GSFont c;
    // Neither oddity makes the read fail; the list just ends up empty.
    ASSERT_EQ(Read(c, odd), 0);
    EXPECT_EQ(c.GetFeatures().Count(), 0);
    EXPECT_EQ(c.GetSize(), 10.0f);
}

TEST(FontArchive, FeatureListOnItsOwn)
{
    GSFont::FeatureArray features;
    for (std::int32_t v : {7, -8})
        ASSERT_EQ(features.Append(v), 0);
    // The two forms differ in their first byte, 2 when standalone and 1 otherwise, yet the same
    // Read call accepts both.
    for (bool standalone : {false, true}) {
        Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return features.Write(f, standalone); });
        EXPECT_EQ(bytes[0], standalone ? 0x02 : 0x01);
        GSFile file;
        archive_test::Load(file, bytes);
        GSFont::FeatureArray back;
        // The 99 is there to show that Read replaces the old contents instead of appending to
        // them.
        ASSERT_EQ(back.Append(99), 0);
        ASSERT_EQ(back.Read(file, true), 0);
        EXPECT_TRUE(back.IsEqual(features)) << standalone;
    }
    // The raw form has no header or fields, just the count and the values.
    GSFile raw;
    archive_test::Load(
        raw, Payload([](GSFile& f) { return f.WriteCount(2) || f.WriteLong(7) || f.WriteLong(-8); }));
    GSFont::FeatureArray fromRaw;
    ASSERT_EQ(fromRaw.ReadRaw(raw), 0);
    EXPECT_TRUE(fromRaw.IsEqual(features));
    GSFile negative;
    // The first number is read as the count, so -1 stands for an impossible length and must be
    // refused.
    archive_test::Load(negative, Payload([](GSFile& f) { return f.WriteLong(-1); }));
    EXPECT_EQ(fromRaw.ReadRaw(negative), 1);
}

// A font named by a PostScript name that is missing when the document is saved keeps that name
// as a possible PostScript name, and finds the face once it is installed.
TEST(FontArchive, MissingPostScriptNamedFontIsFoundOnceInstalled)
{
    TestFolder folder;
    std::string path = folder / "helvetica.ttf";
    // The file exists from here on, but UsePackageFonts below does not list it, so the face stays
    // unknown until UseFonts is given its path.
    testfonts::TestFont face("Test Helvetica", "Bold Oblique", "TestHelvetica-BoldOblique");
    testfonts::WriteFile(path, face.Build());

    fonttest::UsePackageFonts();
    GSFont missing("TestHelvetica-BoldOblique", 12.0f, 400, 1.0f, 0);
    EXPECT_FALSE(missing.IsInstalled());
    // Both forms are saved while the face is missing, so what they hold cannot come from the face
    // itself.
    Bytes archived = Write(missing);
    GSObjectDictionary dictionary;
    ASSERT_EQ(missing.WriteDictionary(dictionary), 0);

    // Saved again on a machine that still lacks it: nothing is lost.
    GSFont reread;
    ASSERT_EQ(Read(reread, archived), 0);
    EXPECT_EQ(reread.GetName().CompareBytes("TestHelvetica-BoldOblique"), 0);
    EXPECT_EQ(reread.GetNameKind(), GSFont::kFamilyOrPostScriptName);
    // Saving again must give identical bytes, so any number of passes through such a machine
    // leaves the name findable.
    EXPECT_EQ(Write(reread), archived);

    std::vector<std::string> files = fonttest::PackageFonts();
    files.push_back(path);
    fonttest::UseFonts(files);
    GSFont found;
    ASSERT_EQ(Read(found, archived), 0);
    ASSERT_TRUE(found.IsInstalled());
    EXPECT_EQ(found.GetFace()->GetPostScriptName().CompareBytes("TestHelvetica-BoldOblique"), 0);
    // The standard font may well be installed already, so IsInstalled alone proves little; the
    // comparison of faces below shows that the dictionary changed it.
    GSFont fromDictionary = GSFont::GetStandardFont();
    ASSERT_EQ(fromDictionary.ReadDictionary(dictionary), 0);
    ASSERT_TRUE(fromDictionary.IsInstalled());
    EXPECT_EQ(fromDictionary.GetFace(), found.GetFace());
}

TEST(FontDictionary, KeysAndPartialDictionaries)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Sans", 14.0f, 700, 1.25f, GSFont::kItalic);
    GSObjectDictionary dictionary;
    ASSERT_EQ(font.WriteDictionary(dictionary), 0);
    EXPECT_EQ(dictionary.GetString("FamilyName").CompareBytes("Liberation Sans"), 0);
    EXPECT_EQ(dictionary.GetString("PostScriptName").CompareBytes("LiberationSans-BoldItalic"), 0);
    EXPECT_EQ(dictionary.GetFloat("Size", 0), 14.0f);
    EXPECT_EQ(dictionary.GetLong("Weight", 0), 700);
    EXPECT_EQ(dictionary.GetFloat("Scale", 0), 1.25f);
    EXPECT_EQ(dictionary.GetLong("Width", 0), 500);
    EXPECT_EQ(dictionary.GetLong("Style", 0), 1);
    // The dictionary form leaves reference measuring as the font had it.
    GSFont back("DejaVu Sans", 5.0f, 400, 1.0f, 0);
    ASSERT_EQ(back.ReadDictionary(dictionary), 0);
    EXPECT_TRUE(back.IsEqual(font));

    // Only a size: only the size changes.
    GSFont sized("DejaVu Serif", 10.0f, 700, 1.0f, 0);
    GSObjectDictionary sizeOnly;
    sizeOnly.SetFloat("Size", 33.0f);
    ASSERT_EQ(sized.ReadDictionary(sizeOnly), 0);
    EXPECT_EQ(sized.GetSize(), 33.0f);
    EXPECT_EQ(sized.GetName().CompareBytes("DejaVu Serif"), 0);
    EXPECT_EQ(sized.GetWeight(), 700);

    // A PostScript name of an installed face gives the face's weight, stretch and slant.
    GSObjectDictionary byPostScript;
    byPostScript.SetString("PostScriptName", "LiberationMono-BoldItalic");
    // Starts regular, upright and in another family, so the three checks below cannot pass on old
    // values.
    GSFont styled("DejaVu Sans", 10.0f, 400, 1.0f, 0);
    ASSERT_EQ(styled.ReadDictionary(byPostScript), 0);
    EXPECT_EQ(styled.GetWeight(), 700);
    EXPECT_TRUE(styled.IsItalic());
    EXPECT_EQ(styled.GetFamilyName().CompareBytes("Liberation Mono"), 0);
}

TEST(FontDictionary, FontValuesInDictionaries)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Serif", 21.0f, 400, 1.0f, 0);
    GSFont fallback = GSFont::GetStandardFont();
    // A font stored as a value comes back the same through both getters, and a missing key gives
    // the fallback.
    GSObjectDictionary dictionary;
    dictionary.SetFont("Font", font);
    EXPECT_TRUE(dictionary.GetFontRef("Font", fallback).IsSame(font));
    EXPECT_TRUE(dictionary.GetFont("Font", fallback).IsSame(font));
    EXPECT_TRUE(dictionary.GetFont("Missing", fallback).IsSame(fallback));

    // Through the dictionary's archive form.
    auto* value = new GSFontObject(font);
    archive_test::Held<GSFontObject> held(value);
    Bytes bytes = archive_test::Written(value);
    auto* readBack = new GSFontObject();
    archive_test::Held<GSFontObject> heldBack(readBack);
    ASSERT_EQ(archive_test::ReadInto(readBack, bytes), 0);
    // Reading builds a separate font, so it is compared by value here, not with IsSame as above.
    EXPECT_TRUE(readBack->Value().IsEqual(font));

    // The other forms: a nested dictionary, a family name, a size.
    GSObjectDictionary nested;
    nested.SetString("FamilyName", "DejaVu Sans Mono");
    nested.SetFloat("Size", 8.0f);
    // GetFont accepts several kinds of value: a dictionary is read as a font, a string names the
    // family, and a number is a size applied to the fallback font. A size of 0 is no usable size
    // and gives the fallback unchanged.
    GSObjectDictionary forms;
    forms.SetDictionary("Nested", nested);
    forms.SetString("Name", "Liberation Mono");
    forms.SetFloat("Size", 17.0f);
    forms.SetFloat("Zero", 0.0f);
    GSFont fromNested = forms.GetFont("Nested", fallback);
    EXPECT_EQ(fromNested.GetFamilyName().CompareBytes("DejaVu Sans Mono"), 0);
    EXPECT_EQ(fromNested.GetSize(), 8.0f);
    EXPECT_EQ(forms.GetFont("Name", fallback).GetFamilyName().CompareBytes("Liberation Mono"), 0);
    GSFont sized = forms.GetFont("Size", fallback);
    EXPECT_EQ(sized.GetSize(), 17.0f);
    EXPECT_EQ(sized.GetName().CompareBytes(fallback.GetName()), 0);
    EXPECT_TRUE(forms.GetFont("Zero", fallback).IsSame(fallback));
}
