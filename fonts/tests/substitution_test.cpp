// Font substitution: the value form, saved and per-import substitutions, the automatic match, the
// question to the user through the panel, worker threads and saving at close.

#include "fonts/substitution/GSFontSubstitution.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"
#include "foundation/object/GSUserBreak.h"
#include "foundation/services/GSAppShouldCloseDelegate.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSStringTable.h"
#include "foundation/thread/GSThreadSupport.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A panel that answers as it is told and counts its questions.
class TestPanel : public GSFontSubstitutionPanel
{
public:
    // The panel is in force from construction to destruction, so a test must declare it before the
    // first substitution that may ask, and the next test starts with none registered.
    TestPanel() { SetFontSubstitutionPanel(this); }
    ~TestPanel() override { SetFontSubstitutionPanel(nullptr); }

    // Hands back what the test set up. Without a choice the font is left as it was passed in, so
    // plain OK accepts the proposed font.
    std::int32_t Run(const GSString& requestedName, GSFont& font, bool showDontAsk, bool& dontAsk) override
    {
        ++questions;
        lastRequest = requestedName;
        checkBoxShown = showDontAsk;
        dontAsk = tickDontAsk;
        // In this constructor -1, 0 and 0 keep the size, stretch and scale of the font passed in,
        // and a choiceWeight of 0 keeps its weight. The last 0 is a real style value, not "keep",
        // so it clears italic, underline and strikeout.
        if (choice.HasText())
            font = GSFont(font, choice, -1.0f, choiceWeight, 0, 0.0f, 0);
        return answer;
    }

    int questions = 0;
    GSString lastRequest;
    bool checkBoxShown = false;
    bool tickDontAsk = false;
    GSString choice;
    std::int32_t choiceWeight = 0;
    std::int32_t answer = kOK;
};

// The results of one substitution. No test expects -7, so a number that was not written fails its
// check instead of passing by chance.
struct Outputs
{
    GSFontInfo* face = nullptr;
    std::int32_t weight = -7;
    std::int32_t stretch = -7;
    std::int32_t italic = -7;
};

// Asking is on by default; whether a question really appears still depends on the mode, the thread
// and the tables.
GSString Substitute(const GSString& name, Outputs& out, bool ask = true)
{
    return SubstituteFont(name, &out.face, &out.weight, &out.stretch, &out.italic, ask);
}

} // namespace

TEST(FontSubstitution, ValuesAndStyleWords)
{
    struct Case
    {
        // The stored text is the face name, style words after commas, then a slash and the
        // PostScript name. Only known style words are split off: "Arial,Condensed" stays whole as
        // a face name, and "Odd,Name,BoldItalic/" loses just its last part. Words are gathered
        // from the end, which is why "Bold,Italic" comes back as "ItalicBold".
        const char* value;
        const char* face;
        const char* words;
        const char* postScript;
    } cases[] = {
        {"Arial,Bold,Italic", "Arial", "ItalicBold", ""},
        {"Arial,Condensed", "Arial,Condensed", "", ""},
        {"Liberation Sans,Bold/LiberationSans-Bold", "Liberation Sans", "Bold", "LiberationSans-Bold"},
        {"Odd,Name,BoldItalic/", "Odd,Name", "BoldItalic", ""},
        {"Plain", "Plain", "", ""},
    };
    for (const Case& c : cases) {
        GSString words, postScript;
        EXPECT_EQ(ParseFontSubstitution(c.value, &words, &postScript).CompareBytes(c.face), 0) << c.value;
        EXPECT_EQ(words.CompareBytes(c.words), 0) << c.value;
        EXPECT_EQ(postScript.CompareBytes(c.postScript), 0) << c.value;
    }
    // Both start at 1, which is no real weight, so the check after "Condensed" shows that a word
    // that is not recognised leaves the weight alone.
    std::int32_t weight = 1, italic = 1;
    EXPECT_EQ(ParseFontStyleWords("Condensed", &weight, &italic), 0);
    EXPECT_EQ(weight, 1);
    EXPECT_EQ(ParseFontStyleWords("ItalicBold", &weight, &italic), 1);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(italic, 1);
    EXPECT_EQ(ParseFontStyleWords("italic", &weight, &italic), 0); // words are exact
    // The result begins with a comma so that it can be put straight after a face name; with
    // neither style set it is empty.
    EXPECT_EQ(FormatFontSubstitutionStyle(true, true, nullptr).CompareBytes(",BoldItalic"), 0);
    EXPECT_EQ(FormatFontSubstitutionStyle(false, false, nullptr).Length(), 0);
}

TEST(FontSubstitution, ItalicNames)
{
    // Short endings such as "It", "Ital" and "Obl" count after a hyphen or a capitalised word
    // part. "Grit" merely ends in the same letters and "ItalianSans" merely starts with them, so
    // both must stay upright.
    struct Case
    {
        const char* name;
        bool italic;
    } cases[] = {
        {"Helvetica-Oblique", true},     {"Times-BoldItalic", true}, {"MinionPro-It", true},
        {"MyriadPro-BoldIt", true},      {"Garamond-Ital", true},    {"Frutiger-LightObl", true},
        {"Helvetica-BoldOblique", true}, {"futura italic", true},    {"Grit", false},
        {"Grit-Regular", false},         {"Times-Roman", false},     {"ItalianSans", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsItalicFontName(c.name), c.italic) << c.name;
}

TEST(FontSubstitution, SavedSubstitutions)
{
    // The saved table is shared by the whole process, and so is the set of fonts; each is set here
    // before the first lookup.
    fonttest::UsePackageFonts();
    GSStringTable table;
    // This entry has no PostScript name and its family is not installed, so the face stays null
    // while 700 and italic come from the words alone.
    table.SetString("Helv", "Some Face,Bold,Italic");
    table.SetString("Cour", "Liberation Mono/LiberationMono-Italic");
    table.SetString("Gone", "Old Face/OldFace-Bold");
    table.SetString("GoneBold", "Old Face,Bold/OldFace-Bold");
    CopyToFontSubstitutionTable(table);
    Outputs out;
    EXPECT_EQ(Substitute("Helv", out).CompareBytes("Some Face"), 0);
    EXPECT_EQ(out.weight, 700);
    EXPECT_EQ(out.italic, 1);
    EXPECT_EQ(out.face, nullptr);
    Outputs installed;
    EXPECT_EQ(Substitute("Cour", installed).CompareBytes("Liberation Mono"), 0);
    ASSERT_NE(installed.face, nullptr);
    EXPECT_EQ(installed.face->GetPostScriptName().CompareBytes("LiberationMono-Italic"), 0);
    // The entry for "Cour" has no style words: weight, stretch and slant are read from the
    // installed face that the PostScript name found.
    EXPECT_EQ(installed.weight, 400);
    EXPECT_EQ(installed.stretch, 500);
    EXPECT_EQ(installed.italic, 1);
    // The face is gone: the style words decide.
    Outputs gone;
    EXPECT_EQ(Substitute("Gone", gone).CompareBytes("Old Face"), 0);
    // The "-Bold" in the missing face's PostScript name does not count, so the weight is 400. The
    // next entry differs only by the word ",Bold" and gives 700.
    EXPECT_EQ(gone.weight, 400);
    EXPECT_EQ(gone.italic, 0);
    Outputs goneBold;
    EXPECT_EQ(Substitute("GoneBold", goneBold).CompareBytes("Old Face"), 0);
    EXPECT_EQ(goneBold.weight, 700);
    // An empty table is put back, because later tests count the saved entries and expect none.
    CopyToFontSubstitutionTable(GSStringTable());
}

TEST(FontSubstitution, AutomaticMatches)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        const char* requested;
        const char* family;
        std::int32_t weight;
        std::int32_t italic;
    } cases[] = {
        // The whole name in a family name without spaces.
        {"LiberationSans", "Liberation Sans", 400, 0},
        {"Mono", "DejaVu Sans Mono", 400, 0},
        // The part before the hyphen in a family name, in catalogue order; weight and slant from
        // the whole name.
        {"Liberation-BoldItalic", "Liberation Mono", 700, 1},
        // The part before the hyphen in the PostScript name of a family's regular face.
        {"DejaVuSerif-BoldIt", "DejaVu Serif", 700, 1},
        // The part before the first space.
        {"WenQuanYi Unknown", "WenQuanYi Micro Hei", 400, 0},
    };
    for (const Case& c : cases) {
        Outputs out;
        // Asking is off, so these results come from the automatic match alone.
        GSString family =
            SubstituteFont(c.requested, &out.face, &out.weight, &out.stretch, &out.italic, false);
        EXPECT_EQ(family.CompareBytes(c.family), 0) << c.requested << " -> " << family.CString();
        EXPECT_EQ(out.weight, c.weight) << c.requested;
        EXPECT_EQ(out.italic, c.italic) << c.requested;
        EXPECT_NE(out.face, nullptr) << c.requested;
    }
    // Nothing matches: the last substitution font's face stays.
    Outputs out;
    GSString family = SubstituteFont("Zzzz", &out.face, &out.weight, &out.stretch, &out.italic, false);
    EXPECT_EQ(family.CompareBytes("WenQuanYi Micro Hei"), 0);
}

TEST(FontSubstitution, ScopeAsksOnceAndRemembers)
{
    fonttest::UsePackageFonts();
    TestPanel panel;
    panel.choice = "Liberation Serif";
    panel.choiceWeight = 400;
    {
        // Opened with 1, the mode in which a name that is not found leads to a question.
        FontSubstitutionScope scope(1);
        ASSERT_TRUE(scope.IsActive());
        Outputs first;
        EXPECT_EQ(Substitute("Missing One", first).CompareBytes("Liberation Serif"), 0);
        EXPECT_EQ(panel.questions, 1);
        // The "don't ask again" box is offered because a scope is active;
        // OKAndSaveStoresTheSubstitution shows the opposite case.
        EXPECT_TRUE(panel.checkBoxShown);
        EXPECT_EQ(panel.lastRequest.CompareBytes("Missing One"), 0);
        // The same font again: the scope's table answers.
        Outputs again;
        EXPECT_EQ(Substitute("Missing One", again).CompareBytes("Liberation Serif"), 0);
        EXPECT_EQ(panel.questions, 1);
        // A regular face adds no style words, so the family is followed directly by the slash and
        // the PostScript name.
        EXPECT_EQ(scope.GetTable().Lookup("Missing One").CompareBytes("Liberation Serif/LiberationSerif"), 0);
        // A nested scope is inactive.
        FontSubstitutionScope inner(1);
        EXPECT_FALSE(inner.IsActive());
    }
    // Leaving the block ends the scope: the mode reads 2, and the plain OK answer has not reached
    // the saved table.
    EXPECT_EQ(GetFontSubstitutionMode(), 2);
    EXPECT_EQ(GetFontSubstitutionTable().Lookup("Missing One").Length(), 0);
}

TEST(FontSubstitution, DontAskAgainInThisImport)
{
    fonttest::UsePackageFonts();
    TestPanel panel;
    // No choice is set, so the first request keeps the font the panel was offered.
    panel.tickDontAsk = true;
    FontSubstitutionScope scope(1);
    Outputs a, b;
    (void)Substitute("Missing A", a);
    // The ticked box turns the mode to 0 while the scope is still open.
    EXPECT_EQ(GetFontSubstitutionMode(), 0);
    (void)Substitute("Missing B", b);
    EXPECT_EQ(panel.questions, 1);
    // The second name was matched without a question, yet the result is still remembered in the
    // scope's table.
    EXPECT_GT(scope.GetTable().Lookup("Missing B").Length(), 0);
}

TEST(FontSubstitution, CancelEndsTheImportAndStoresNothing)
{
    fonttest::UsePackageFonts();
    TestPanel panel;
    panel.answer = GSFontSubstitutionPanel::kCancel;
    FontSubstitutionScope scope(1);
    Outputs out;
    // Cancel leaves through an exception, so code that calls the substitution must expect to be
    // unwound here.
    EXPECT_THROW(Substitute("Missing", out), gs::userbreak_exception);
    // Neither the scope's table nor the saved one may keep a trace of the request that was
    // cancelled.
    EXPECT_EQ(scope.GetTable().GetCount(), 0);
    EXPECT_EQ(GetFontSubstitutionTable().GetCount(), 0);
    EXPECT_STREQ(gs::userbreak_exception().what(), "User Break");
}

TEST(FontSubstitution, OKAndSaveStoresTheSubstitution)
{
    fonttest::UsePackageFonts();
    TestPanel panel;
    // This answer writes to the saved table, where plain OK writes to the scope's table at most.
    panel.answer = GSFontSubstitutionPanel::kOKAndSave;
    panel.choice = "Liberation Sans";
    panel.choiceWeight = 700;
    Outputs out;
    EXPECT_EQ(Substitute("Helvetica-Bold", out).CompareBytes("Liberation Sans"), 0);
    EXPECT_FALSE(panel.checkBoxShown); // no scope
    // Weight 700 becomes the word "Bold", and the PostScript name of the bold face follows the
    // slash.
    EXPECT_EQ(GetFontSubstitutionTable()
                  .Lookup("Helvetica-Bold")
                  .CompareBytes("Liberation Sans,Bold/LiberationSans-Bold"),
              0);
    // Empties the saved table again for the tests that follow.
    CopyToFontSubstitutionTable(GSStringTable());
}

// Weights above bold are stored as bold, so that they read back bold when the face is gone.
TEST(FontSubstitution, HeavyFacesAreStoredBold)
{
    TestFolder folder;
    std::string path = folder / "black.ttf";
    testfonts::TestFont black("Test Heavy", "Black", "TestHeavy-Black");
    testfonts::OS2Values values;
    // The builder's face is given a weight above bold, the case under test.
    values.weightClass = 900;
    black.tables[testfonts::Tag("OS/2")] = testfonts::OS2(values);
    testfonts::WriteFile(path, black.Build());
    // The package fonts stay in the list, so the new family is added to the usual set and does not
    // replace it.
    std::vector<std::string> files = fonttest::PackageFonts();
    files.push_back(path);
    fonttest::UseFonts(files);

    TestPanel panel;
    panel.choice = "Test Heavy";
    panel.choiceWeight = 900;
    FontSubstitutionScope scope(1);
    Outputs out;
    EXPECT_EQ(Substitute("Impact", out).CompareBytes("Test Heavy"), 0);
    // The request in hand gets the true weight; only the stored text is reduced to "Bold".
    EXPECT_EQ(out.weight, 900);
    GSString stored = scope.GetTable().Lookup("Impact");
    EXPECT_EQ(stored.CompareBytes("Test Heavy,Bold/TestHeavy-Black"), 0);
    GSString words;
    // Reads the stored words as if the face were gone: 400 is replaced by 700, so a 900 face comes
    // back as bold and not as regular.
    std::int32_t weight = 400, italic = 0;
    (void)ParseFontSubstitution(stored, &words, nullptr);
    EXPECT_EQ(ParseFontStyleWords(words, &weight, &italic), 1);
    EXPECT_EQ(weight, 700);
}

TEST(FontSubstitution, WorkerThreadsNeverAskAndStoreNothing)
{
    fonttest::UsePackageFonts();
    // The main thread loads the catalogue and makes the interface fonts (workers never do).
    (void)GSFont::GetStandardFont();
    (void)GetLoadedCatalogue();
    TestPanel panel;
    FontSubstitutionScope scope(1);
    GSString family;
    std::thread worker([&] {
        // The mark belongs to the running thread, so it is set inside the worker and before the
        // first substitution.
        MarkPoolWorkerThread(true);
        Outputs out;
        family = Substitute("LiberationSerif-Italic", out);
        // A scope begun on a worker thread is never active.
        FontSubstitutionScope workerScope(1);
        EXPECT_FALSE(workerScope.IsActive());
        MarkPoolWorkerThread(false);
    });
    // The family name and the panel's counter are read without a lock, so the worker must have
    // ended first.
    worker.join();
    EXPECT_EQ(family.CompareBytes("Liberation Serif"), 0);
    EXPECT_EQ(panel.questions, 0);
    // The main thread's scope is open all the while, yet the worker's automatic match leaves no
    // entry in it.
    EXPECT_EQ(scope.GetTable().GetCount(), 0);
}

TEST(FontSubstitution, SavedTableIsWrittenWhenTheApplicationCloses)
{
    TestFolder folder;
    // The trailing slash makes the path name a folder. It is set before the table is saved, so the
    // file lands in the test folder.
    SetSettingsFolder(GSFileSpec(GSString((folder.Path() + "/").c_str())));
    fonttest::UsePackageFonts();
    GSStringTable table;
    table.SetString("Frutiger", "Liberation Sans");
    CopyToFontSubstitutionTable(table);
    // Asking the delegates whether the application may close is what writes the file; the text is
    // read back before termination is announced.
    EXPECT_EQ(AskAppShouldCloseDelegates(true), 1);
    std::string text = TestFolder::ReadFile(folder / "FontSubstitution.txt");
    EXPECT_NE(text.find("Frutiger"), std::string::npos);
    EXPECT_NE(text.find("Liberation Sans"), std::string::npos);
    NotifyAppWillTerminate();
    // The termination notice empties the table in memory, while the file has already been written.
    EXPECT_EQ(GetFontSubstitutionTable().GetCount(), 0);
    SetSettingsFolder(GSFileSpec());
}
