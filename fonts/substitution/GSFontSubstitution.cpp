// Font substitution: saved and per-import substitution tables, the automatic match and the
// question to the user.

#include "fonts/substitution/GSFontSubstitution.h"

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/value/GSFont.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSUserBreak.h"
#include "foundation/services/GSAppShouldCloseDelegate.h"
#include "foundation/services/GSDataFileSearch.h"
#include "foundation/string/GSStringTable.h"
#include "foundation/thread/GSThreadSupport.h"

#include <mutex>
#include <string>

namespace {

// The saved table's data file: "FontSubstitution.txt" in the data folders.
const char* const kFileName = "FontSubstitution";
const char* const kFilePattern = "*.txt";

// Borrowed: nothing here deletes the panel, so whoever registers it keeps it alive or sets null
// first.
GSFontSubstitutionPanel* g_panel = nullptr;

// The current scope (main thread only).
std::int16_t g_mode = 2;
// Borrowed from the active FontSubstitutionScope, which owns the table; null means that no scope
// is active.
GSStringTable* g_scopeTable = nullptr;

// Writes the saved table when the application closes and frees it when it terminates.
class FontSubstitutionCloseDelegate : public GSAppShouldCloseDelegate
{
public:
    std::int32_t ApplicationShouldClose(bool closing) override;
    void ApplicationWillTerminate() override;
};

// The lock guards the table and the loaded flag. The closer lives beside them in one static
// object, so the pointer registered with the application stays valid as long as the table does.
struct SavedTable
{
    std::mutex lock;
    GSStringTable table;
    bool loaded = false;
    FontSubstitutionCloseDelegate closer;
};

SavedTable& Saved()
{
    static SavedTable saved;
    return saved;
}

std::int32_t FontSubstitutionCloseDelegate::ApplicationShouldClose(bool)
{
    SavedTable& saved = Saved();
    std::lock_guard<std::mutex> guard(saved.lock);
    // A table that was never loaded is not written, as its empty contents would replace the saved
    // ones. A failed write does not hold up closing: the answer is 1 either way.
    if (saved.loaded)
        (void)saved.table.WriteTextFile(FindDataFile(false, kFileName, kFilePattern));
    return 1;
}

void FontSubstitutionCloseDelegate::ApplicationWillTerminate()
{
    SavedTable& saved = Saved();
    std::lock_guard<std::mutex> guard(saved.lock);
    saved.table.FreeStorage();
}

bool OnWorkerThread()
{
    return IsOutsideWorkerThread() == 0;
}

// The last font the matching chose; the panel starts from it.
GSFont& LastSubstitutionFont()
{
    static GSFont font;
    return font;
}

// A copy of the saved table's value for a key (the table's storage may change meanwhile).
GSString LookUpSaved(const GSString& key)
{
    // Fetched before the lock is taken: GetFontSubstitutionTable locks the same mutex, which is
    // not recursive, so the other order would deadlock.
    GSStringTable& table = GetFontSubstitutionTable();
    std::lock_guard<std::mutex> guard(Saved().lock);
    return GSString(table.Lookup(key)).Substring(0);
}

bool Contains(const GSString& text, const GSString& part)
{
    // An empty part matches nothing; otherwise an empty requested name could select the first
    // family.
    return part.HasText() &&
           !text.Find(part, GSRange(0, text.Length()), GSString::kFindNoConversion).IsNotFound();
}

GSString WithoutSpaces(const GSString& text)
{
    GSString copy = text;
    (void)copy.ReplaceByte(' ', 0);
    return copy;
}

} // namespace

void SetFontSubstitutionPanel(GSFontSubstitutionPanel* panel)
{
    g_panel = panel;
}

std::int16_t GetFontSubstitutionMode()
{
    return g_mode;
}

GSStringTable& GetFontSubstitutionTable()
{
    SavedTable& saved = Saved();
    std::lock_guard<std::mutex> guard(saved.lock);
    if (!saved.loaded) {
        // Set before the read, so a missing file is looked for once and not at every call. Other
        // threads wait at the lock until the load is over. The lock ends with this function, so
        // users of the returned reference take it again.
        saved.loaded = true;
        AddAppShouldCloseDelegate(&saved.closer);
        GSFileSpec spec = FindDataFile(true, kFileName, kFilePattern);
        // A missing or unreadable file leaves the table empty.
        if (spec.Path().HasText())
            (void)saved.table.LoadTextFile(spec);
    }
    return saved.table;
}

void CopyToFontSubstitutionTable(const GSStringTable& table)
{
    // This loads the file first if that has not happened yet; otherwise the next first use would
    // load the file over the contents copied here.
    GSStringTable& saved = GetFontSubstitutionTable();
    std::lock_guard<std::mutex> guard(Saved().lock);
    saved = table;
}

// ---- values ---------------------------------------------------------------------------------------------

std::int32_t ParseFontStyleWords(const GSString& text, std::int32_t* weight, std::int32_t* italic)
{
    // The result is gathered in locals and handed out only after a word was recognised. Both
    // orders of the double style are accepted because ParseFontSubstitution joins separate words
    // from the end: ",Bold,Italic" arrives as "ItalicBold".
    std::int32_t w = 0;
    std::int32_t i = 0;
    if (text.CompareBytes("Italic") == 0) {
        w = 400;
        i = 1;
    } else if (text.CompareBytes("Bold") == 0) {
        w = 700;
        i = 0;
    } else if (text.CompareBytes("BoldItalic") == 0 || text.CompareBytes("ItalicBold") == 0) {
        w = 700;
        i = 1;
    } else {
        return 0;
    }
    if (weight)
        *weight = w;
    if (italic)
        *italic = i;
    return 1;
}

GSString ParseFontSubstitution(const GSString& value, GSString* styleWords, GSString* postScriptName)
{
    GSString rest = value;
    GSString postScript;
    // "Minion Pro,Bold,Italic/MinionPro-BoldIt" is cut at the slash first, which gives the
    // PostScript name. The loop then takes "Italic" and "Bold" off the end, leaving the words
    // "ItalicBold" and the face name "Minion Pro".
    std::int64_t slash = value.FindLastChar('/');
    if (slash >= 0) {
        postScript = value.Substring(slash + 1);
        rest = value.Substring(0, slash);
    }
    GSString words;
    for (;;) {
        std::int64_t comma = rest.FindLastChar(',');
        if (comma < 0)
            break;
        GSString word = rest.Substring(comma + 1);
        // An unknown word ends the loop and stays in the name with its comma, so a face name that
        // itself contains a comma survives, as in "Foo,Condensed".
        if (ParseFontStyleWords(word, nullptr, nullptr) == 0)
            break;
        if (words.Append(word) != 0)
            break; // without memory the words read so far
        rest = rest.Substring(0, comma);
    }
    if (styleWords)
        *styleWords = words;
    if (postScriptName)
        *postScriptName = postScript;
    return rest;
}

GSString FormatFontSubstitutionStyle(bool bold, bool italic, GSFontInfo* face)
{
    // Bold and italic with a face named "MinionPro-BoldIt" give ",BoldItalic/MinionPro-BoldIt"; a
    // regular face gives just the slash and its name. The status is carried through so that a
    // failed append yields an empty tail and not half a value.
    GSString tail;
    GSStatus status = 0;
    if (bold || italic)
        status = tail.Append(bold && italic ? ",BoldItalic" : bold ? ",Bold" : ",Italic");
    if (face && status == 0) {
        status = tail.Append("/");
        if (status == 0)
            status = tail.Append(face->GetPostScriptName());
    }
    return status == 0 ? tail : GSString(); // without memory no style part
}

bool IsItalicFontName(const GSString& name)
{
    // A null C string becomes an empty one, since std::string must not be built from null.
    std::string text = name.CString() ? name.CString() : "";
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const char* word : {"italic", "oblique", "kursiv", "slanted", "inclined"})
        if (lower.find(word) != std::string::npos)
            return true;
    // The abbreviations stand at the end of the style part of a PostScript name.
    std::size_t separator = text.find_last_of("-,_");
    // Without a separator there is no style part to test, so an ending that merely belongs to the
    // family name does not count.
    if (separator == std::string::npos)
        return false;
    // Taken from the text in its original case: "MinionPro-BoldIt" ends in "It" and matches, while
    // a style part such as "Habit" does not.
    std::string style = text.substr(separator + 1);
    for (const char* suffix : {"It", "Ita", "Ital", "Obl", "Ob"}) {
        std::string s = suffix;
        if (style.size() >= s.size() && style.compare(style.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    return false;
}

// ---- the matching --------------------------------------------------------------------------------------

namespace {

// The matching and the panel; panelResult receives the panel's answer (kOK without a panel).
GSString MatchAndAsk(const GSString& requestedName, GSFontInfo** face, std::int32_t* weight,
                     std::int32_t* stretch, std::int32_t* italic, bool ask, std::int32_t& panelResult)
{
    panelResult = GSFontSubstitutionPanel::kOK;
    GSString matched;
    {
        // The catalogue lock covers just the search. This block ends before the panel runs, so
        // other threads do not wait for the catalogue until the user has answered.
        GSFontFamilyArray& families = GetLoadedCatalogue();
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        // Pass 1: a family whose name without spaces contains the requested name.
        for (std::int64_t i = 0; i < families.Count() && !matched.HasText(); ++i)
            if (Contains(WithoutSpaces(families.At(i)->GetFamilyName()), requestedName))
                matched = families.At(i)->GetFamilyName();
        // Passes 2 and 3: the part before the first hyphen, then before the first space, in a
        // family name or in the PostScript name of a family's regular face.
        for (char separator : {'-', ' '}) {
            if (matched.HasText())
                break;
            std::int64_t at = requestedName.FindChar(separator);
            // Skips a name without the separator and one that begins with it, whose prefix would
            // be empty.
            if (at <= 0)
                continue;
            // "MinionPro-Bold Italic" gives "MinionPro" for the hyphen, then "MinionPro-Bold" for
            // the space. Family names keep their spaces here, so "Minion Pro" does not contain
            // "MinionPro"; the second loop can still find that family through a PostScript name
            // such as "MinionPro-Regular".
            GSString prefix = requestedName.Substring(0, at);
            for (std::int64_t i = 0; i < families.Count() && !matched.HasText(); ++i)
                if (Contains(families.At(i)->GetFamilyName(), prefix))
                    matched = families.At(i)->GetFamilyName();
            for (std::int64_t i = 0; i < families.Count() && !matched.HasText(); ++i) {
                GSFontInfo* regular = families.At(i)->FindFace(GSString(), 400, -1, 0, true);
                if (regular && Contains(regular->GetPostScriptName(), prefix))
                    matched = families.At(i)->GetFamilyName();
            }
        }
    }
    // Style comes from the requested name and not from the family matched, so a bold request stays
    // bold in its replacement. The matched name may still be empty at this point.
    std::int32_t foundWeight = WeightFromName(requestedName, true);
    std::int32_t foundStretch = StretchFromName(requestedName, true);
    bool slanted = IsItalicFontName(requestedName);

    GSFont& last = LastSubstitutionFont();
    GSFont font(last, matched, 14.0f, foundWeight, foundStretch, 0.0f, slanted ? GSFont::kItalic : 0);
    if (ask && g_panel) {
        bool dontAsk = false;
        // The panel edits the font in place, so everything read from it below is the user's
        // choice. The check box is offered only inside a scope, where the answer has something to
        // apply to.
        panelResult = g_panel->Run(requestedName, font, g_mode != 2, dontAsk);
        if (panelResult == GSFontSubstitutionPanel::kCancel)
            return GSString();
        // Going from 1 to 0 silences the rest of the scope; its destructor sets the mode back to
        // 2.
        if (dontAsk && g_mode == 1 && !OnWorkerThread())
            g_mode = 0;
    }
    // The last font is shared without a lock, so worker threads do not write it.
    if (!OnWorkerThread())
        last = font;
    GSFontInfo* chosen = font.GetFace();
    if (face)
        *face = chosen;
    if (weight)
        *weight = font.GetWeight();
    if (stretch)
        *stretch = font.GetStretch();
    if (italic)
        *italic = font.GetStyleFlags() & GSFont::kItalic;
    return font.GetFamilyName();
}

} // namespace

GSString RunFontSubstitutionPanel(const GSString& requestedName, GSFontInfo** face, std::int32_t* weight,
                                  std::int32_t* stretch, std::int32_t* italic, bool ask)
{
    // The panel's result is dropped here: a request to save has no effect through this function,
    // and a cancel shows as an empty name instead of an exception.
    std::int32_t panelResult = 0;
    return MatchAndAsk(requestedName, face, weight, stretch, italic, ask, panelResult);
}

GSString SubstituteFont(const GSString& requestedName, GSFontInfo** face, std::int32_t* weight,
                        std::int32_t* stretch, std::int32_t* italic, bool ask)
{
    bool worker = OnWorkerThread();
    // Saved values come before those of the import under way. The saved table has a lock and
    // serves worker threads too; the scope's table has none and is left to the main thread.
    GSString value = LookUpSaved(requestedName);
    if (!value.HasText() && !worker && g_scopeTable)
        value = GSString(g_scopeTable->Lookup(requestedName)).Substring(0);

    if (value.HasText()) {
        // Needed because ParseFontStyleWords leaves its outputs untouched for a value without
        // style words.
        if (weight && italic) {
            *weight = 400;
            *italic = 0;
        }
        GSString words;
        GSString postScriptName;
        GSString faceName = ParseFontSubstitution(value, &words, &postScriptName);
        GSFontInfo* found = nullptr;
        // The PostScript name goes before the style words because it names the exact face. A black
        // face stored as ",Bold" gets its true weight back this way, and 700 only when the name is
        // no longer found.
        if (postScriptName.HasText()) {
            GSFontInfo* held = nullptr;
            std::int32_t w = 400, s = 500, i = 0;
            found = LookupPostScriptName(postScriptName, &w, &s, &i, held);
            if (found) {
                if (weight)
                    *weight = w;
                if (stretch)
                    *stretch = s;
                if (italic)
                    *italic = i;
                if (face)
                    *face = found;
            }
            // The catalogue keeps the face; the caller gets it without a reference of its own.
            ReleaseObjectField(held);
        }
        // In this fallback the face and stretch outputs keep what the caller put in them, so
        // callers should initialise both.
        if (!found)
            (void)ParseFontStyleWords(words, weight, italic);
        return faceName;
    }

    // Mode 2, outside any scope, still allows the panel; only mode 0, a worker thread or the
    // caller's own flag prevents it.
    bool shouldAsk = !worker && g_mode != 0 && ask;
    std::int32_t italicOut = 0;
    GSFontInfo* chosen = nullptr;
    std::int32_t chosenWeight = 400;
    std::int32_t panelResult = 0;
    GSString faceName =
        MatchAndAsk(requestedName, &chosen, &chosenWeight, stretch, &italicOut, shouldAsk, panelResult);
    // An empty name is how MatchAndAsk reports a cancel. Throwing here comes before face, weight
    // and italic are written and before anything is stored.
    if (!faceName.HasText())
        throw gs::userbreak_exception();
    bool save = panelResult == GSFontSubstitutionPanel::kOKAndSave;
    if (face)
        *face = chosen;
    if (weight)
        *weight = chosenWeight;
    if (italic)
        *italic = italicOut;
    // A stored value describes weight and slant together, so a caller that leaves out either
    // output gets its answer without it being remembered.
    if (weight && italic && requestedName.HasText()) {
        // Weights above bold are stored as bold: the style words know no heavier weight, and the
        // face's PostScript name keeps the exact face.
        GSString stored = faceName;
        // An upright choice of "Minion Pro" at weight 900 is stored as "Minion
        // Pro,Bold/MinionPro-Black"; at weight 600 no style word is written and the PostScript
        // name alone carries the weight.
        if (stored.Append(FormatFontSubstitutionStyle(chosenWeight >= 700, italicOut == 1, chosen)) != 0) {
            // Without memory the choice is not remembered; it is made again next time.
        } else if (save) {
            // Changes the table in memory; the file follows when the application closes. Worker
            // threads do not get here, as they never show the panel and so cannot receive
            // kOKAndSave.
            GSStringTable& table = GetFontSubstitutionTable();
            std::lock_guard<std::mutex> guard(Saved().lock);
            table.SetString(requestedName, stored);
        } else if (!worker && g_scopeTable) {
            // Kept for this scope only: the next request for the same name finds it above and
            // neither matches nor asks again.
            g_scopeTable->SetString(requestedName, stored);
        }
    }
    return faceName;
}

// ---- scopes
// -------------------------------------------------------------------------------------------------

FontSubstitutionScope::FontSubstitutionScope(std::int16_t mode)
{
    // On a worker thread or inside another scope this object stays inactive, with mode 2 and no
    // table, and the outer scope goes on collecting the substitutions.
    if (OnWorkerThread() || g_scopeTable)
        return;
    m_mode = mode;
    m_table = new GSStringTable();
    g_mode = mode;
    g_scopeTable = m_table;
}

FontSubstitutionScope::~FontSubstitutionScope()
{
    // An inactive scope must not end the outer one, so only the scope that installed its table
    // resets the globals. They are cleared before the table is deleted, which leaves no dangling
    // pointer behind.
    if (m_mode != 2 && g_scopeTable == m_table) {
        g_mode = 2;
        g_scopeTable = nullptr;
    }
    delete m_table;
}

GSStringTable& FontSubstitutionScope::GetTable()
{
    // Inactive scopes all share this one table, so an entry written through the reference would
    // show up in each of them.
    static GSStringTable empty;
    return m_table ? *m_table : empty;
}
