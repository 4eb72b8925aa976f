// The details a face loads from its own font file: embedding, symbol and variable fonts, metric
// ratios, names, character coverage and the styled PostScript name.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/opentype/GSOpenTypeReader.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

using namespace testfonts;

namespace {

// A face of a font file made for the test, listed as the catalogue would list it.
class Face
{
public:
    // Builds the font, writes it to folder/name and points a new face at that file. The defaults
    // leave the PostScript and GDI names empty, so a test that passes none sees what loading
    // finds. A weight or styleFlags of -1 marks the value as unknown.
    Face(const TestFolder& folder, const TestFont& font, const std::string& name,
         const GSString& family = "Test Sans", const GSString& style = "Regular", std::int32_t weight = 400,
         std::int32_t styleFlags = 0, const GSString& postScript = GSString(),
         const GSString& gdiName = GSString())
    {
        std::string path = folder / name;
        WriteFile(path, font.Build());
        // The stretch is fixed at 500 here, so a face made this way counts as having a known width
        // whatever the file's width class says.
        m_face = new GSFontInfo(family, gdiName, postScript, style, weight, 500, styleFlags);
        m_face->Retain();
        m_face->SetFile(path, 0);
    }
    ~Face() { m_face->Release(); }
    GSFontInfo* operator->() const { return m_face; }
    GSFontInfo* get() const { return m_face; }

private:
    // Holds the reference taken in the constructor until the destructor releases it. get() lends
    // the pointer without a further Retain, so it must not outlive this object.
    GSFontInfo* m_face;
};

} // namespace

TEST(FaceDetails, PackageFaceFromItsTables)
{
    fonttest::UsePackageFonts();
    GSFontFamilyArray& catalogue = GetLoadedCatalogue();
    GSFontFamily* family = nullptr;
    {
        // The lock covers just the lookup; family is declared outside the block so that the checks
        // can go on after it is released.
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        family = catalogue.FindFamily("DejaVu Sans");
    }
    ASSERT_NE(family, nullptr);
    GSFontInfo* face = family->Faces().At(0);
    // Must stay ahead of the getters: details load on demand, and the GetUnitsPerEm call that
    // follows is what triggers the loading.
    EXPECT_FALSE(face->AreDetailsLoaded());
    EXPECT_EQ(face->GetUnitsPerEm(), 2048.0f);
    EXPECT_TRUE(face->AreDetailsLoaded());
    EXPECT_TRUE(face->HasFontTables());
    EXPECT_TRUE(face->IsEmbeddable());
    EXPECT_FALSE(face->HasCFF());
    EXPECT_FALSE(face->IsVariable());
    EXPECT_EQ(face->GetGDIFaceName().CompareBytes("DejaVu Sans"), 0);
    EXPECT_EQ(face->GetRecordedFamilyName().CompareBytes("DejaVu Sans"), 0);

    // The ratios are the typographic metrics of 'OS/2' per em.
    GSFont font(1, face, 10.0f, 1.0f);
    // Reads 'OS/2' through a font of the same face, so the expected ratios come from the installed
    // file and not from constants.
    GSOpenTypeReader reader(font);
    _OTOS2Table os2;
    ASSERT_EQ(reader.ReadOS2Table(os2), 0);
    EXPECT_FLOAT_EQ(face->GetAscenderRatio(), os2.sTypoAscender / 2048.0f);
    // The table stores the descender as a negative distance below the baseline, while the ratio is
    // positive, hence the sign change.
    EXPECT_FLOAT_EQ(face->GetDescenderRatio(), -os2.sTypoDescender / 2048.0f);
    EXPECT_FLOAT_EQ(face->GetCapHeightRatio(), os2.sCapHeight / 2048.0f);

    EXPECT_TRUE(face->CoversCharacter('A'));
    EXPECT_TRUE(face->CoversCharacter(0x0416));  // Cyrillic
    EXPECT_FALSE(face->CoversCharacter(0x4E2D)); // CJK
    EXPECT_FALSE(face->HasSymbolMap());
}

TEST(FaceDetails, EmbeddingRights)
{
    TestFolder folder;
    struct Case
    {
        std::int32_t fsType; // -1: no 'OS/2' table
        // The value 8 alone permits embedding, but 0x0208 adds the 0x0200 bit and is refused, so
        // that bit outweighs the permission. A face without the table counts as embeddable.
        bool embeddable;
    } cases[] = {{0, true}, {2, false}, {0x0200, false}, {0x0208, false}, {4, true}, {8, true}, {-1, true}};
    int n = 0;
    for (const Case& c : cases) {
        TestFont font;
        OS2Values values;
        values.fsType = static_cast<std::uint16_t>(c.fsType);
        font.tables[Tag("OS/2")] = c.fsType < 0 ? Bytes() : OS2(values);
        // The counter gives each case its own file, embed0.ttf to embed6.ttf, so no face reads
        // another case's tables.
        Face face(folder, font, "embed" + std::to_string(n++) + ".ttf");
        EXPECT_EQ(face->IsEmbeddable(), c.embeddable) << c.fsType;
        EXPECT_TRUE(face->HasFontTables());
    }
}

TEST(FaceDetails, SymbolFaceCoversItsLetters)
{
    TestFolder folder;
    TestFont font;
    // A symbol map (platform 3, encoding 0) with the 95 codes 0xF020 to 0xF07E. The glyph count is
    // raised to 100 below to leave room for them.
    font.tables[Tag("cmap")] = Cmap({{3, 0, Format4({{0xF020, 0xF07E, 1}})}});
    OS2Values values;
    values.panoseFamily = 5;
    font.tables[Tag("OS/2")] = OS2(values);
    font.values.numGlyphs = 100;
    font.values.numberOfHMetrics = 100;
    // Carries the edited font.values into the tables. The 'OS/2' entry assigned above has to
    // survive this call.
    font.ApplyValues();
    Face face(folder, font, "symbol.ttf", "Test Symbol");
    EXPECT_TRUE(face->IsSymbol());
    // Found through the symbol range: 0xF000 + 0x41 = 0xF041, which is mapped.
    EXPECT_TRUE(face->CoversCharacter(0x41));
    EXPECT_TRUE(face->HasSymbolMap());
    EXPECT_TRUE(face->CoversCharacter(0xF041));
    // 0xF000 + 0x7F = 0xF07F, one past the last mapped code.
    EXPECT_FALSE(face->CoversCharacter(0x7F));
}

TEST(FaceDetails, WeightsWidthsAndSlantsFromTheFile)
{
    TestFolder folder;
    TestFont font;
    OS2Values values;
    values.weightClass = 0;
    values.widthClass = 3;
    font.tables[Tag("OS/2")] = OS2(values);
    // A known weight is never replaced by the table's.
    Face known(folder, font, "known.ttf", "Test Sans", "Regular", 400);
    EXPECT_EQ(known->GetWeight(), 400);
    // The file's width class 3 does not replace the 500 given by the catalogue.
    EXPECT_EQ(known->GetStretch(), 500);
    // An unknown one (and an unknown slant) are taken from the file.
    values.weightClass = 600;
    // Bit 0 of fsSelection is italic and 0x200 (bit 9) is oblique; both must reach the face.
    values.fsSelection = 1 | 0x200;
    font.tables[Tag("OS/2")] = OS2(values);
    Face unknown(folder, font, "unknown.ttf", "Test Sans", "", -1, -1);
    unknown->LoadDetails();
    EXPECT_EQ(unknown->GetWeight(), 600);
    EXPECT_TRUE(unknown->IsItalic());
    EXPECT_TRUE(unknown->IsOblique());
    // Without 'OS/2': 'head' says bold and italic, 'hhea' gives the ratios.
    font.tables[Tag("OS/2")].clear();
    // Bits 0 and 1 of macStyle are bold and italic. With no weight class to read, bold becomes
    // weight 700.
    font.values.macStyle = 3;
    font.ApplyValues();
    Face plain(folder, font, "plain.ttf", "Test Sans", "", -1, -1);
    EXPECT_EQ(plain->GetWeight(), 700);
    EXPECT_TRUE(plain->IsItalic());
    EXPECT_FLOAT_EQ(plain->GetAscenderRatio(), 0.8f);
    EXPECT_FLOAT_EQ(plain->GetDescenderRatio(), 0.2f);
    // This tells the two sources apart: with its default 'OS/2' the same test font has a gap of
    // 1.8 at size 20 (0.09 per em) in metrics_test.cpp.
    EXPECT_FLOAT_EQ(plain->GetLineGapRatio(), 0.0f);
    // The style name comes from the file when the catalogue gave none.
    EXPECT_EQ(plain->GetStyle().styleName.CompareBytes("Regular"), 0);
}

TEST(FaceDetails, VariableFaceNames)
{
    TestFolder folder;
    TestFont font("Bahnschrift", "Regular", "Bahnschrift");
    // A hand-built 'fvar': a 16-byte header (version 1.0, axes at offset 16, one axis of 20 bytes,
    // no instances), then a 'wdth' axis from 50 to 100 with default 100 in 16.16 fixed point,
    // flags 0 and name id 256.
    Bytes fvar;
    for (std::uint32_t v : {0x00010000u})
        Put32(fvar, v);
    for (std::uint32_t v : {16u, 2u, 1u, 20u, 0u, 8u})
        Put16(fvar, v);
    Put32(fvar, Tag("wdth"));
    for (std::uint32_t v : {0x00320000u, 0x00640000u, 0x00640000u})
        Put32(fvar, v);
    Put16(fvar, 0);
    Put16(fvar, 256);
    font.tables[Tag("fvar")] = fvar;
    font.tables[Tag("STAT")] = Bytes(20, 0);
    Face face(folder, font, "variable.ttf", "Bahnschrift", "Bold Condensed", 700, 0,
              "Bahnschrift-BoldCondensed");
    EXPECT_TRUE(face->IsVariable());
    // The GDI name keeps the width from the style "Bold Condensed" but leaves out the weight.
    EXPECT_EQ(face->GetGDIFaceName().CompareBytes("Bahnschrift Condensed"), 0);
    // The PostScript name given by the catalogue wins over the "Bahnschrift" the test font was
    // built with.
    EXPECT_EQ(face->GetPostScriptName().CompareBytes("Bahnschrift-BoldCondensed"), 0);
}

// A face that has no names yet makes a font of itself to read its file, and that font asks the
// face for its names: the face must not wait for itself.
TEST(FaceDetails, LoadingTheDetailsDoesNotReenterItself)
{
    TestFolder folder;
    TestFont font("Named In File", "Regular", "NamedInFile-Regular");
    Face face(folder, font, "nameless.ttf", "Named In File");
    face->LoadDetails();
    EXPECT_TRUE(face->AreDetailsLoaded());
    EXPECT_EQ(face->GetGDIFaceName().CompareBytes("Named In File"), 0);
    EXPECT_EQ(face->GetPostScriptName().CompareBytes("NamedInFile-Regular"), 0);
    EXPECT_EQ(face->GetUnicodeRanges().Count(), 1);
    EXPECT_TRUE(face->CoversCharacter('B'));
}

TEST(FaceDetails, UnreadableFaceKeepsItsCatalogueValues)
{
    // Made by hand because the Face helper would write a readable file. The stretch of -1 is
    // unknown, so the test can see what replaces it.
    GSFontInfo* face = new GSFontInfo("Gone Family", GSString(), GSString(), "Bold", 700, -1, 0);
    face->Retain();
    face->SetFile("/nonexistent/font.ttf", 0);
    EXPECT_FALSE(face->HasFontTables());
    // With no name to read, the family name without its spaces serves; the style "Bold" is not
    // added.
    EXPECT_EQ(face->GetPostScriptName().CompareBytes("GoneFamily"), 0);
    EXPECT_EQ(face->GetGDIFaceName().CompareBytes("Gone Family"), 0);
    // The unknown stretch ends as 500 although no file supplied a width.
    EXPECT_EQ(face->GetStretch(), 500);
    EXPECT_EQ(face->GetAscenderRatio(), 0.0f);
    EXPECT_EQ(face->GetUnicodeRanges().Count(), 1);
    face->Release();
}

TEST(FaceDetails, StyledPostScriptNames)
{
    TestFolder folder;
    TestFont font;
    Face regular(folder, font, "regular.ttf", "Test Sans", "Regular", 400, 0, "TestSans");
    Face bold(folder, font, "bold.ttf", "Test Sans", "Bold", 700, 0, "TestSans-Bold");
    Face italic(folder, font, "italic.ttf", "Test Sans", "Italic", 400, 1, "TestSans-Italic");
    struct Case
    {
        GSFontInfo* face;
        std::int32_t weight;
        bool italic;
        // The face's own name, then after a comma the styles that are requested and that the face
        // lacks. Weight 600 adds nothing and 700 adds Bold; the bold face at 900 and the italic
        // face asked for italic gain no repeated suffix.
        const char* name;
    } cases[] = {
        {regular.get(), 700, true, "TestSans,BoldItalic"}, {regular.get(), 700, false, "TestSans,Bold"},
        {regular.get(), 600, false, "TestSans"},           {regular.get(), 400, true, "TestSans,Italic"},
        {bold.get(), 700, true, "TestSans-Bold,Italic"},   {bold.get(), 900, false, "TestSans-Bold"},
        {italic.get(), 700, true, "TestSans-Italic,Bold"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.face->GetStyledPostScriptName(c.weight, c.italic).CompareBytes(c.name), 0) << c.name;
}
