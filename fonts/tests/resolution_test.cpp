// Font resolution: requested family, weight and style against the face chosen, PostScript names
// and their spellings, missing families, the interface face and fallback faces.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

GSString FaceName(GSFont& font)
{
    GSFontInfo* face = font.GetFace();
    return face ? face->GetPostScriptName() : GSString("(none)");
}

} // namespace

TEST(FontResolution, RequestsAgainstTheFaceChosen)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        const char* name;
        std::int32_t weight;
        std::int32_t style;
        const char* face;
        bool installed;
    } cases[] = {
        {"Liberation Sans", 400, 0, "LiberationSans", true},
        {"liberation sans", 700, 0, "LiberationSans-Bold", true},
        {"Liberation Sans", 700, 1, "LiberationSans-BoldItalic", true},
        {"Liberation Serif", 400, 1, "LiberationSerif-Italic", true},
        // 600 lies 200 from the regular face and 100 from the bold one.
        {"Liberation Sans", 600, 0, "LiberationSans-Bold", true},
        // 550: 150 from either; the face nearer the front of the family wins.
        {"Liberation Sans", 550, 0, "LiberationSans", true},
        {"Liberation Sans", 900, 1, "LiberationSans-BoldItalic", true},
        // No italic faces: the upright face of the nearest weight.
        {"DejaVu Sans", 700, 1, "DejaVuSans-Bold", true},
        {"DejaVu Serif", 300, 1, "DejaVuSerif", true},
        // A PostScript name given where a family name is expected.
        {"LiberationMono-BoldItalic", 400, 0, "LiberationMono-BoldItalic", true},
        {"WenQuanYi Micro Hei Mono", 400, 0, "WenQuanYiMicroHeiMono", true},
        // A missing family: the interface family's face nearest the request, not installed.
        {"No Such Family", 400, 0, "DejaVuSans", false},
        {"No Such Family", 700, 1, "DejaVuSans-Bold", false},
    };
    for (const Case& c : cases) {
        GSFont font(c.name, 12.0f, c.weight, 1.0f, c.style);
        EXPECT_EQ(FaceName(font).CompareBytes(c.face), 0)
            << c.name << " " << c.weight << " -> " << FaceName(font).CString();
        EXPECT_EQ(font.IsInstalled(), c.installed) << c.name;
    }
}

// A missing bold italic font stands in with the interface family's nearest face and keeps
// asking for bold italic.
TEST(FontResolution, MissingBoldItalicKeepsItsRequest)
{
    fonttest::UsePackageFonts();
    GSFont font("No Such Family", 12.0f, 700, 1.0f, GSFont::kItalic);
    ASSERT_NE(font.GetFace(), nullptr);
    EXPECT_FALSE(font.IsInstalled());
    EXPECT_EQ(font.GetWeight(), 700);
    EXPECT_TRUE(font.IsItalic());
    EXPECT_EQ(font.GetLogFont().lfWeight, 700);
    EXPECT_EQ(font.GetLogFont().lfItalic, 1);
    EXPECT_EQ(font.GetFamilyName().CompareBytes("No Such Family"), 0);
}

TEST(FontResolution, ResolutionRewritesTheRequest)
{
    fonttest::UsePackageFonts();
    // A family font takes the face's weight and its names into its description.
    GSFont family("Liberation Sans", 12.0f, 600, 1.0f, GSFont::kUnderline);
    ASSERT_NE(family.GetFace(), nullptr);
    EXPECT_EQ(family.GetWeight(), 700);
    EXPECT_EQ(family.GetStyleFlags(), GSFont::kUnderline);
    EXPECT_EQ(family.GetLogFont().GetFaceName().CompareBytes("Liberation Sans"), 0);
    EXPECT_EQ(family.GetLogFont().lfWeight, 700);
    EXPECT_EQ(family.GetLogFont().lfUnderline, 0);
    EXPECT_EQ(family.GetPostScriptName().CompareBytes("LiberationSans-Bold"), 0);
    EXPECT_EQ(family.GetFamilyName().CompareBytes("Liberation Sans"), 0);

    // A PostScript name (as PDF and SVG files give them) ends as the face's names, kind 1.
    GSFont postScript("LiberationSerif-BoldItalic", 12.0f, 400, 1.0f, 0);
    EXPECT_EQ(postScript.GetNameKind(), GSFont::kFamilyOrPostScriptName);
    ASSERT_NE(postScript.GetFace(), nullptr);
    EXPECT_EQ(postScript.GetName().CompareBytes("Liberation Serif"), 0);
    EXPECT_EQ(postScript.GetNameKind(), GSFont::kFromFace);
    EXPECT_EQ(postScript.GetWeight(), 700);
    EXPECT_TRUE(postScript.IsItalic());
    EXPECT_TRUE(postScript.IsSpecified());
}

TEST(FontResolution, PostScriptNameSpellings)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        const char* postScript;
        const char* face;
    } cases[] = {
        {"LiberationSans_Bold", "LiberationSans-Bold"}, // underscore written for the hyphen
        {"DejaVuSans-Bold", "DejaVuSans-Bold"},
        {"-DejaVuSansBold", "(none)"}, // the only hyphen is the first character: no variant
    };
    for (const Case& c : cases) {
        GSFont font(GSFont::GetStandardFont(), GSString("Unknown Name"), 12.0f, 400, -1, 0.0f, 0);
        FontDescription description;
        description.postScriptName = c.postScript;
        description.familyName = "Unknown Name";
        ASSERT_EQ(font.SetFromDescription(description), 0);
        EXPECT_EQ(font.GetNameKind(), GSFont::kFromFace);
        GSFontInfo* face = font.GetFace();
        GSString name = font.IsInstalled() && face ? face->GetPostScriptName() : GSString("(none)");
        EXPECT_EQ(name.CompareBytes(c.face), 0) << c.postScript << " -> " << name.CString();
    }
}

// Nothing of the interface face's family and no Arial (the usual case on Linux): the standard
// font still ends in a face that exists, and a missing family resolves through it.
TEST(FontResolution, InterfaceFaceMissingEndsInAFaceThatExists)
{
    fonttest::UseFonts({fonttest::kLiberation + "LiberationSerif-Regular.ttf",
                        fonttest::kLiberation + "LiberationSerif-Bold.ttf"},
                       "Interface Family Not Installed");
    GSFont standard = GSFont::GetStandardFont();
    ASSERT_NE(standard.GetFace(), nullptr);
    EXPECT_EQ(standard.GetFace()->GetFamilyName().CompareBytes("Liberation Serif"), 0);
    EXPECT_GT(standard.GetMetrics().ascent, 0.0f);
    GSFont missing("Missing", 10.0f, 700, 1.0f, 0);
    ASSERT_NE(missing.GetFace(), nullptr);
    EXPECT_EQ(FaceName(missing).CompareBytes("LiberationSerif-Bold"), 0);
    EXPECT_FALSE(missing.IsInstalled());
}

TEST(FontResolution, EmptyCatalogueResolvesToNoFaceWithoutRecursion)
{
    fonttest::UseFonts({});
    GSFont standard = GSFont::GetStandardFont();
    EXPECT_EQ(standard.GetFace(), nullptr);
    GSFont font("Anything", 12.0f, 400, 1.0f, 0);
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_FALSE(font.IsInstalled());
    EXPECT_EQ(font.GetFamilyName().CompareBytes("Anything"), 0);
    // Without any face the metrics are empty but present.
    EXPECT_EQ(font.GetMetrics().ascent, 0.0f);
    EXPECT_EQ(font.MeasureText("abc").x, 0.0f);
}

TEST(FontResolution, InterfaceFonts)
{
    fonttest::UsePackageFonts();
    GSFont standard = GSFont::GetStandardFont();
    EXPECT_EQ(standard.GetName().CompareBytes("DejaVu Sans"), 0);
    EXPECT_EQ(standard.GetSize(), 13.0f);
    EXPECT_EQ(standard.GetLogFont().lfHeight, -13);
    EXPECT_FALSE(standard.IsReferenceMeasuring());
    EXPECT_NE(standard.GetFlags() & GSFont::kNoName, 0);
    EXPECT_EQ(standard.GetFlags() & GSFont::kPending, 0);
    EXPECT_TRUE(standard.AreMetricsValid());
    // A default font is a copy of the standard font.
    GSFont font;
    EXPECT_TRUE(font.IsSame(standard));
    EXPECT_EQ(font.GetFace(), standard.GetFace());
    // The small font: the small caption font, never larger than the standard font.
    GSFont small(0.1f);
    EXPECT_EQ(small.GetSize(), 13.0f);
    EXPECT_EQ(GetFontSmallSetting(), 1);
    GSFont menu = GetMenuFont();
    EXPECT_EQ(menu.GetSize(), 13.0f);
    EXPECT_FALSE(menu.IsReferenceMeasuring());
    GSFont caption = GetCaptionFont();
    EXPECT_EQ(caption.GetSize(), 13.0f);
}

TEST(FontResolution, SmallFontSettingBelowTheStandardFont)
{
    // The setting's value for this process only (nothing is stored).
    if (gsFontSmall.IsLoaded())
        GTEST_SKIP() << "the setting was read already in this process";
    fonttest::UsePackageFonts();
    gsFontSmall.SetDefault(-2);
    SetScreenPixelsPerInch(144, 144);
    GSFont small(0.1f);
    // 2 interface units at 1.5 pixels each: 3 pixels smaller.
    EXPECT_EQ(small.GetSize(), 10.0f);
    EXPECT_EQ(GetFontSmallSetting(), -2);
}

TEST(FontResolution, SmallFontSettingZeroIsTheStockHeight)
{
    if (gsFontSmall.IsLoaded())
        GTEST_SKIP() << "the setting was read already in this process";
    fonttest::UsePackageFonts();
    gsFontSmall.SetDefault(0);
    GSFont small(0.1f);
    EXPECT_EQ(small.GetSize(), 13.0f);
}

TEST(FontResolution, FallbackFaceForUncoveredCharacters)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Sans", 12.0f, 700, 1.0f, 0);
    GSFontInfo* face = font.GetFace();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(font.CoversCharacter('A'));
    EXPECT_FALSE(font.CoversCharacter(0x4E2D));
    GSFontInfo* fallback = nullptr;
    ASSERT_NE(FindFallbackFace(face, 0x4E2D, fallback), nullptr);
    EXPECT_EQ(fallback->GetFamilyName().CompareBytes("WenQuanYi Micro Hei"), 0);
    // A character the face covers: the first family in catalogue order that has it.
    ASSERT_NE(FindFallbackFace(face, 'A', fallback), nullptr);
    EXPECT_EQ(fallback->GetFamilyName().CompareBytes("DejaVu Sans"), 0);
    EXPECT_EQ(fallback->GetWeight(), 700);
    // No face of the catalogue has it.
    EXPECT_EQ(FindFallbackFace(nullptr, 0x10FFFD, fallback), nullptr);
    EXPECT_EQ(fallback, nullptr);
}

TEST(FontResolution, FamilyFacePicking)
{
    fonttest::UsePackageFonts();
    GSFontFamily* family = nullptr;
    {
        GSFontFamilyArray& catalogue = GetLoadedCatalogue();
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        family = catalogue.FindFamily("Liberation Mono");
    }
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->FindFace("Bold Italic", 400, -1, 0, false)
                  ->GetPostScriptName()
                  .CompareBytes("LiberationMono-BoldItalic"),
              0);
    EXPECT_EQ(family->FindExactFace(GSString(), 500, -1, 0, false), nullptr);
    EXPECT_EQ(family->FindExactFace(GSString(), 500, -1, 0, true)->GetWeight(), 400);
    EXPECT_EQ(family->FindExactFace(GSString(), 700, 500, 1, false)
                  ->GetStyle()
                  .styleName.CompareBytes("Bold Italic"),
              0);
    // The style record of a face picks its sibling in another font.
    GSFont regular("Liberation Mono", 11.0f, 400, 1.0f, 0);
    ASSERT_NE(regular.GetFace(), nullptr);
    FontStyle bold{GSString("Bold"), 700, 500, 0};
    GSFont sibling(regular, bold, true);
    EXPECT_EQ(FaceName(sibling).CompareBytes("LiberationMono-Bold"), 0);
    EXPECT_EQ(sibling.GetSize(), 11.0f);
}

namespace {

// The file fontconfig's own matcher picks for a pattern; empty when fc-match is not there.
std::string FcMatchFile(const std::string& pattern)
{
    std::string command = "fc-match -f '%{file}' '" + pattern + "' 2>/dev/null";
    std::string file;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            file += buffer;
        pclose(pipe);
    }
    return file;
}

} // namespace

// The machine's own fonts: a family name, weight and slant resolve to the file that fontconfig
// picks for them, so that a family with condensed or light faces under the same name still gives
// its regular face.
TEST(FontResolution, InstalledFamiliesResolveToFontconfigsFile)
{
    fonttest::UseFonts({});
    UseSystemFontConfiguration();
    ResetCatalogue();
    GSFont::ResetInterfaceFonts();
    struct Case
    {
        const char* family;
        std::int32_t weight;
        bool italic;
    } cases[] = {
        {"DejaVu Sans", 400, false},
        {"DejaVu Sans", 700, false},
        {"DejaVu Sans", 400, true},
        {"DejaVu Sans", 700, true},
        {"DejaVu Serif", 400, false},
        {"DejaVu Serif", 700, true},
        {"DejaVu Sans Mono", 400, false},
        {"Liberation Sans", 400, false},
        {"Liberation Sans", 700, true},
        {"Liberation Serif", 400, true},
        {"Liberation Mono", 700, false},
        {"WenQuanYi Micro Hei", 400, false},
        // A missing family: fontconfig's default face, which is the interface family's.
        {"No Such Family", 400, false},
    };
    int compared = 0;
    for (const Case& c : cases) {
        std::string pattern = std::string(c.family) + ":weight=" + (c.weight >= 700 ? "bold" : "regular") +
                              ":slant=" + (c.italic ? "italic" : "roman");
        std::string expected = FcMatchFile(pattern);
        GSFontFamily* family = nullptr;
        {
            GSFontFamilyArray& catalogue = GetLoadedCatalogue();
            std::lock_guard<std::mutex> guard(GetCatalogueLock());
            family = catalogue.FindFamily(c.family);
        }
        bool missing = std::string(c.family) == "No Such Family";
        if (expected.empty() || (!family && !missing))
            continue; // not installed here
        GSFont font(c.family, 12.0f, c.weight, 1.0f, c.italic ? GSFont::kItalic : 0);
        GSFontInfo* face = font.GetFace();
        ASSERT_NE(face, nullptr) << pattern;
        EXPECT_EQ(face->GetFile(), expected) << pattern;
        ++compared;
    }
    fonttest::UsePackageFonts();
    if (compared == 0)
        GTEST_SKIP() << "none of the families is installed";
}
