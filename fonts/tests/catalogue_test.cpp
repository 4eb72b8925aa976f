// The font catalogue: enumeration of the package fonts, look-ups, the style-name tables and the
// merge of a refresh.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Matches the part anywhere in the path, with case, and returns a new list. A part found nowhere
// keeps every file, while an empty part drops them all.
std::vector<std::string> Without(const std::vector<std::string>& files, const std::string& part)
{
    std::vector<std::string> kept;
    for (const std::string& file : files)
        if (file.find(part) == std::string::npos)
            kept.push_back(file);
    return kept;
}

} // namespace

TEST(FontCatalogue, ListsThePackageFamiliesSorted)
{
    fonttest::UsePackageFonts();
    // The catalogue is fetched first and locked afterwards. A std::mutex cannot be taken twice by
    // one thread, so calls that lock for themselves belong outside the guard. The guard then
    // covers the use of the family and face pointers.
    GSFontFamilyArray& catalogue = GetLoadedCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    for (const char* name :
         {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Mono", "Liberation Sans",
          "Liberation Serif", "WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"})
        EXPECT_NE(catalogue.FindFamily(name), nullptr) << name;
    // With the eight names found above, this count rules out extra families.
    ASSERT_EQ(catalogue.Count(), 8);
    // Strictly less, so two families whose names differ only in case would fail as well.
    for (std::int64_t i = 1; i < catalogue.Count(); ++i)
        EXPECT_LT(catalogue.At(i - 1)->GetFamilyName().CompareNoCase(catalogue.At(i)->GetFamilyName()), 0);

    // A family's faces by width, slant and weight; each knows its family and file.
    const GSFontInfoArray& faces = catalogue.FindFamily("Liberation Sans")->Faces();
    // An assertion that stops the test, because the loop below reads faces 0 to 3.
    ASSERT_EQ(faces.Count(), 4);
    const char* postScript[] = {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic",
                                "LiberationSans-BoldItalic"};
    // Weight changes fastest, then slant: 0 is regular, 1 bold, 2 italic, 3 bold italic. Hence odd
    // positions weigh 700 and positions from 2 on are italic.
    for (std::int64_t i = 0; i < 4; ++i) {
        GSFontInfo* face = faces.At(i);
        EXPECT_EQ(face->GetPostScriptName().CompareBytes(postScript[i]), 0) << i;
        EXPECT_EQ(face->PeekWeight(), i % 2 ? 700 : 400);
        EXPECT_EQ(face->PeekStretch(), 500);
        EXPECT_EQ(face->PeekStyleFlags(), i >= 2 ? 1 : 0);
        EXPECT_EQ(face->GetFamily(), catalogue.FindFamily("Liberation Sans"));
        EXPECT_NE(face->GetFile().find("liberation2"), std::string::npos);
    }
    // The two faces of the collection file are two families with their own face numbers.
    EXPECT_EQ(catalogue.FindFamily("WenQuanYi Micro Hei Mono")->Faces().At(0)->GetFileIndex(), 1);
}

TEST(FontCatalogue, FamilyAndPostScriptLookUps)
{
    fonttest::UsePackageFonts();
    GSFontFamilyArray& catalogue = GetLoadedCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    // FindFamily ignores case but wants the whole name; the exact search gives -1 for the same
    // lower-case text, and a bare "Liberation" finds nothing.
    EXPECT_NE(catalogue.FindFamily("liberation sans"), nullptr);
    EXPECT_EQ(catalogue.IndexOfFamilyExact("liberation sans"), -1);
    EXPECT_EQ(catalogue.IndexOfFamilyNoCase("liberation sans"), catalogue.IndexOfFamily("Liberation Sans"));
    // The prefix search runs from the last family: Serif before Sans.
    EXPECT_EQ(catalogue.IndexOfFamilyByPrefix("liberation s"), catalogue.IndexOfFamily("Liberation Serif"));
    EXPECT_EQ(catalogue.FindFamily("Liberation"), nullptr);

    // The zeros differ from the expected 700, 500 and 1, so the checks show that the look-up
    // filled in each value.
    std::int32_t weight = 0, stretch = 0, italic = 0;
    GSFontInfo* face =
        catalogue.FindFaceByPostScriptName("liberationsans-bolditalic", &weight, &stretch, &italic);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(stretch, 500);
    EXPECT_EQ(italic, 1);
    EXPECT_EQ(catalogue.FindFaceByPostScriptName("NoSuchFont-Bold"), nullptr);
}

TEST(FontCatalogue, LookupPostScriptNameReplacesTheReference)
{
    fonttest::UsePackageFonts();
    // The look-up stores a counted reference here. A later call replaces it even when it finds
    // nothing, so the second look-up leaves null and the test has nothing to release.
    GSFontInfo* held = nullptr;
    GSFontInfo* face = LookupPostScriptName("DejaVuSans-Bold", nullptr, nullptr, nullptr, held);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(held, face);
    EXPECT_GE(face->RetainCount(), 2); // the catalogue's and ours
    EXPECT_EQ(LookupPostScriptName("Missing", nullptr, nullptr, nullptr, held), nullptr);
    EXPECT_EQ(held, nullptr);
}

TEST(FontCatalogue, StyleNameTables)
{
    // Each name goes through both functions, and -1 means that no word of that kind was found.
    // "Semi Condensed" must give 400 and not the 300 of the shorter "Condensed"; "Bold" in the
    // middle of "CondensedBoldItalic" does not count, but in "Arial-BoldMT" it does, as substring
    // mode is on.
    struct Case
    {
        const char* name;
        bool substring;
        std::int32_t weight;
        std::int32_t stretch;
    } cases[] = {
        {"ExtraBold", false, 800, -1},
        {"extrabold italic", false, 800, -1},
        {"Bold Condensed", false, 700, 300},
        {"Semibold", false, 600, -1},
        {"SemiCondensed", false, -1, 400},
        // Words with a space or a hyphen are the table's words; the longest match wins.
        {"Semi Condensed", false, -1, 400},
        {"Semi-Condensed Bold", false, 700, 400},
        {"SemiLight", false, 400, -1},
        {"Extra Light", false, 200, -1},
        {"Ultra Light", false, 200, -1},
        {"Light", false, 300, -1},
        {"Italic", false, -1, -1},
        {"", false, -1, -1},
        {"CondensedBoldItalic", false, -1, 300}, // without substring mode a word must begin or end it
        {"HelveticaNeue-CondensedBlack", true, 1000, 300},
        {"Arial-BoldMT", true, 700, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeightFromName(c.name, c.substring), c.weight) << c.name;
        EXPECT_EQ(StretchFromName(c.name, c.substring), c.stretch) << c.name;
    }
    // Only a leading @ marks a vertical name.
    EXPECT_TRUE(IsVerticalName("@MS Mincho"));
    EXPECT_FALSE(IsVerticalName("MS@Mincho"));
}

TEST(FontCatalogue, RefreshMergesTheFreshList)
{
    std::vector<std::string> all = fonttest::PackageFonts();
    // The first list lacks Liberation Mono and the collection, so the refresh has families to add
    // as well as some to remove.
    std::vector<std::string> first = Without(Without(all, "wqy"), "LiberationMono");
    fonttest::UseFonts(first);
    GSFontFamily* sans = nullptr;
    GSFontInfo* serifFace = nullptr;
    {
        GSFontFamilyArray& catalogue = GetLoadedCatalogue();
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        ASSERT_EQ(catalogue.FindFamily("Liberation Mono"), nullptr);
        sans = catalogue.FindFamily("Liberation Sans");
        // The pointer is compared after the refresh. Holding a reference keeps the object alive,
        // so its address cannot be reused by a new family and make the comparison pass by chance.
        sans->Retain();
        serifFace = catalogue.FindFamily("DejaVu Serif")->Faces().At(0);
        serifFace->Retain(); // a font holding a face of a family that goes away
    }
    // DejaVu Serif (in the middle of the list) goes, Liberation Mono and the collection come;
    // Liberation Sans loses its bold faces. The refresh keeps the family objects that stay.
    std::vector<std::string> second =
        Without(Without(Without(all, "DejaVuSerif"), "LiberationSans-Bold"), "ZZZ");
    // The guard's block has ended by now, so the font files are changed and the refresh requested
    // without holding the catalogue lock.
    UseFontFiles(second, "DejaVu Sans", 13.0f);
    RequestRefresh();
    {
        GSFontFamilyArray& catalogue = GetLoadedCatalogue();
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        EXPECT_EQ(catalogue.FindFamily("DejaVu Serif"), nullptr);
        EXPECT_NE(catalogue.FindFamily("Liberation Mono"), nullptr);
        EXPECT_NE(catalogue.FindFamily("WenQuanYi Micro Hei"), nullptr);
        EXPECT_EQ(catalogue.FindFamily("Liberation Sans"), sans);
        // Dropping paths with "LiberationSans-Bold" also drops the bold italic, so four faces
        // become two: regular and italic.
        EXPECT_EQ(sans->Faces().Count(), 2);
        for (std::int64_t i = 1; i < catalogue.Count(); ++i)
            EXPECT_LT(catalogue.At(i - 1)->GetFamilyName().CompareNoCase(catalogue.At(i)->GetFamilyName()),
                      0);
    }
    // The family has left the catalogue, but the reference taken earlier keeps this face readable.
    EXPECT_EQ(serifFace->GetPostScriptName().CompareBytes("DejaVuSerif"), 0);
    // These balance the two Retain calls made before the refresh.
    serifFace->Release();
    sans->Release();

    // A family that sorts after the last fresh family stays: the walk ends with the fresh list.
    UseFontFiles(Without(all, "wqy"), "DejaVu Sans", 13.0f);
    RequestRefresh();
    GSFontFamilyArray& catalogue = GetLoadedCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    // The collection is missing from this last list, whose final family is Liberation Serif;
    // WenQuanYi sorts after it and so is not removed.
    EXPECT_NE(catalogue.FindFamily("WenQuanYi Micro Hei"), nullptr);
    EXPECT_NE(catalogue.FindFamily("DejaVu Serif"), nullptr);
}

TEST(FontCatalogue, EmptySystemGivesAnEmptyCatalogue)
{
    fonttest::UseFonts({});
    EXPECT_EQ(GetLoadedCatalogue().Count(), 0);
    GSFontInfo* held = nullptr;
    // With no fonts, the look-ups return null instead of failing. Both run before the lock is
    // taken; the default face is then asked for under it.
    EXPECT_EQ(LookupPostScriptName("DejaVuSans", nullptr, nullptr, nullptr, held), nullptr);
    EXPECT_EQ(FindFallbackFace(nullptr, 'A', held), nullptr);
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    EXPECT_EQ(FindDefaultFaceUnlocked(400, 500, 0), nullptr);
}

TEST(FontCatalogue, PreloadDetailsLoadsEveryFace)
{
    fonttest::UseFonts({fonttest::kDejaVu + "DejaVuSans.ttf", fonttest::kCollection});
    PreloadDetails();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    const GSFontFamilyArray& catalogue = GetCatalogue();
    // One family from the DejaVu file and two from the collection. The check also keeps the loops
    // below from passing on an empty list.
    ASSERT_EQ(catalogue.Count(), 3);
    for (std::int64_t i = 0; i < catalogue.Count(); ++i)
        for (std::int64_t k = 0; k < catalogue.At(i)->Faces().Count(); ++k)
            EXPECT_TRUE(catalogue.At(i)->Faces().At(k)->AreDetailsLoaded());
}
