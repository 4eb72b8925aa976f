// The process-wide font catalogue: building, refreshing and the searches made under its lock.

#include "fonts/catalogue/GSFontCatalogue.h"

#include "fonts/system/GSSystemFace.h"
#include "fonts/system/GSSystemFonts.h"
#include "foundation/string/GSLanguage.h"
#include "foundation/thread/GSThreadSupport.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <vector>

namespace {

// Keeps one list of font families for the whole process, filled on first use and brought up to
// date when a refresh was requested. LoadCatalogue does both: it enumerates the system's faces
// into families, sorts them by name, and either fills the empty list or merges the fresh one into
// it. The searches first load and then take the lock, in that order, because loading takes the
// same non-recursive mutex. The functions whose names end in Unlocked neither load nor lock, so
// their caller has to hold the lock. Faces handed out or used beyond the lock are retained while
// it is still held.
struct Catalogue
{
    GSFontFamilyArray families;
    std::mutex lock;
    std::atomic<bool> loading{false};
    // Atomic because RequestRefresh sets it without taking the lock.
    std::atomic<bool> refreshRequested{false};
    // Set once an enumeration ran: an empty system is not enumerated again until a refresh.
    bool enumerated = false;
};

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

// The PostScript name of a face whose font names none: the family name followed by the style
// name without spaces, commas and full stops.
GSString MadeUpPostScriptName(const GSString& family, const GSString& style)
{
    // The family name keeps its own spaces; only the style part is stripped. "Foo Sans" with "Semi
    // Bold" gives "Foo SansSemiBold".
    GSString name = family;
    GSString tail = style;
    for (char c : {' ', ',', '.'})
        (void)tail.ReplaceByte(c, 0);
    if (name.Append(tail) != 0)
        return GSString(); // without memory there is no made-up name
    return name;
}

// Merges a fresh sorted enumeration into the sorted catalogue; the lock is held.
void MergeFamilies(GSFontFamilyArray& catalogue, GSFontFamilyArray& fresh)
{
    std::int64_t a = 0;
    // Walks both lists in step, which relies on both being sorted in the order CompareNoCase
    // gives. Example: catalogue A, C and fresh B, C. A sorts before B and is removed, B is
    // inserted before C, and the two C families are reconciled face by face.
    for (std::int64_t i = 0; i < fresh.Count();) {
        GSFontFamily* freshFamily = fresh.At(i);
        // Past the end of the catalogue the order is forced to -1, so the remaining fresh families
        // are appended.
        int order = a < catalogue.Count()
                        ? freshFamily->GetFamilyName().CompareNoCase(catalogue.At(a)->GetFamilyName())
                        : -1;
        if (order < 0) {
            (void)catalogue.Insert(a, freshFamily);
            ++a;
            ++i;
            continue;
        }
        if (order > 0) {
            // The fresh list has already passed this name, so the family is no longer installed.
            // The index stays, as the next family moves into its place.
            catalogue.RemoveAt(a);
            continue;
        }
        // The same family: the catalogue keeps its own family object and those of its faces the
        // fresh family still has; the fresh faces it lacks move over.
        GSFontFamily* kept = catalogue.At(a);
        GSFontInfoArray& keptFaces = kept->Faces();
        GSFontInfoArray& freshFaces = freshFamily->Faces();
        // Runs backwards because RemoveAt shifts the later faces down.
        for (std::int64_t k = keptFaces.Count(); k-- > 0;) {
            GSFontInfo* face = keptFaces.At(k);
            bool stays = false;
            if (face->PeekStyleName().HasText()) {
                for (std::int64_t f = 0; f < freshFaces.Count() && !stays; ++f)
                    stays = freshFaces.At(f)->PeekStyleName().Compare(face->PeekStyleName()) == 0;
            }
            // A face without a style name, or whose style name is not found, can still stay by
            // having the same weight, stretch and style flags as a fresh face.
            if (!stays)
                stays = freshFamily->FindExactFace(GSString(), face->GetWeight(), face->GetStretch(),
                                                   face->GetStyleFlags(), false) != nullptr;
            if (!stays)
                keptFaces.RemoveAt(k);
        }
        for (std::int64_t f = 0; f < freshFaces.Count(); ++f) {
            GSFontInfo* face = freshFaces.At(f);
            // Asked after the removals, so that a face no longer installed cannot stand in for a
            // fresh one.
            if (!kept->FindFace(face->PeekStyleName(), face->GetWeight(), face->GetStretch(),
                                face->GetStyleFlags(), false))
                kept->AddFace(face);
        }
        ++a;
        ++i;
    }
}

} // namespace

// Neither loads nor locks: the list may still be empty, and the caller has to hold
// GetCatalogueLock while using it.
GSFontFamilyArray& GetCatalogue()
{
    return TheCatalogue().families;
}

GSFontFamilyArray& GetLoadedCatalogue()
{
    // The lock is released again when this returns, so the caller still has to take it before
    // reading the list.
    LoadCatalogue();
    return TheCatalogue().families;
}

std::mutex& GetCatalogueLock()
{
    return TheCatalogue().lock;
}

// Only marks the catalogue as outdated; the enumeration happens in the next LoadCatalogue that
// gets to run.
void RequestRefresh()
{
    TheCatalogue().refreshRequested.store(true);
    GSSystemFace::NoteFontsChanged();
}

// Appends families unsorted, so callers sort afterwards. Families the target already has are
// skipped whole, not completed. The groups hold pointers into records, which must therefore stay
// unchanged until the end.
void EnumerateFonts(GSFontFamilyArray& target)
{
    std::vector<GSSystemFaceRecord> records = EnumerateSystemFaces(CurrentLanguage());
    // Families in the order of their first face; each family's faces by width, slant and weight.
    std::vector<std::vector<const GSSystemFaceRecord*>> groups;
    std::vector<GSString> names;
    for (const GSSystemFaceRecord& record : records) {
        if (!record.familyName.HasText() || IsVerticalName(record.familyName))
            continue;
        std::size_t g = names.size();
        // Searched from the newest group back, so faces of one family that follow one another
        // match at the first comparison.
        for (std::size_t k = names.size(); k-- > 0;)
            if (names[k].Compare(record.familyName) == 0) {
                g = k;
                break;
            }
        if (g == names.size()) {
            if (target.IndexOfFamilyExact(record.familyName) >= 0)
                continue;
            names.push_back(record.familyName);
            groups.emplace_back();
        }
        groups[g].push_back(&record);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The stable sort keeps the system's order among equal faces, which decides which of two
        // faces with the same PostScript name survives below: the first one.
        std::stable_sort(groups[g].begin(), groups[g].end(),
                         [](const GSSystemFaceRecord* a, const GSSystemFaceRecord* b) {
                             return std::tie(a->stretch, a->styleFlags, a->weight) <
                                    std::tie(b->stretch, b->styleFlags, b->weight);
                         });
        auto* family = new GSFontFamily(names[g]);
        family->Retain();
        for (const GSSystemFaceRecord* record : groups[g]) {
            GSString postScriptName = record->postScriptName.HasText()
                                          ? record->postScriptName
                                          : MadeUpPostScriptName(record->familyName, record->styleName);
            // A PostScript name has to be present and unique within its family, since
            // LookupPostScriptName finds faces by it.
            if (!postScriptName.HasText() || family->Faces().IndexOfPostScriptName(postScriptName) >= 0)
                continue;
            auto* face = new GSFontInfo(names[g], GSString(), postScriptName, record->styleName,
                                        record->weight, record->stretch, record->styleFlags);
            face->SetFile(record->file, record->index);
            family->AddFace(face);
        }
        if (family->Faces().Count() > 0)
            (void)target.Add(family);
        // Gives up the reference taken after the construction, whether or not the family was
        // added.
        family->Release();
    }
}

void LoadCatalogue()
{
    // A worker thread does not load; its searches use the catalogue as it stands, which may be
    // empty.
    if (!IsOutsideWorkerThread())
        return;
    Catalogue& catalogue = TheCatalogue();
    bool idle = false;
    // While another load is under way this returns at once. A nested call on the loading thread
    // would otherwise lock the mutex a second time.
    if (!catalogue.loading.compare_exchange_strong(idle, true))
        return;
    {
        std::lock_guard<std::mutex> guard(catalogue.lock);
        if (catalogue.families.Count() == 0) {
            if (!catalogue.enumerated || catalogue.refreshRequested.load()) {
                // Cleared before the enumeration, so that a request arriving while it runs stays
                // set and causes another refresh at the next load.
                catalogue.refreshRequested.store(false);
                (void)BringSystemFontsUpToDate();
                EnumerateFonts(catalogue.families);
                catalogue.families.SortByName();
                catalogue.enumerated = true;
            }
        } else if (catalogue.refreshRequested.load()) {
            catalogue.refreshRequested.store(false);
            (void)BringSystemFontsUpToDate();
            // Enumerated into a separate list because EnumerateFonts skips families its target
            // already has and would miss changes to their faces.
            GSFontFamilyArray fresh;
            EnumerateFonts(fresh);
            fresh.SortByName();
            MergeFamilies(catalogue.families, fresh);
        }
    }
    catalogue.loading.store(false);
}

void PreloadDetails()
{
    LoadCatalogue();
    // The faces are collected under the lock but their details are loaded after it is released, so
    // searches on other threads are not held up. Each is retained meanwhile, as a refresh may
    // remove it from the catalogue.
    std::vector<GSFontInfo*> faces;
    {
        std::lock_guard<std::mutex> guard(GetCatalogueLock());
        const GSFontFamilyArray& families = GetCatalogue();
        for (std::int64_t i = 0; i < families.Count(); ++i) {
            const GSFontInfoArray& list = families.At(i)->Faces();
            for (std::int64_t k = 0; k < list.Count(); ++k) {
                list.At(k)->Retain();
                faces.push_back(list.At(k));
            }
        }
    }
    for (GSFontInfo* face : faces) {
        face->LoadDetails();
        face->Release();
    }
}

GSFontInfo* LookupPostScriptName(const GSString& name, std::int32_t* weight, std::int32_t* stretch,
                                 std::int32_t* italic, GSFontInfo*& face)
{
    LoadCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    GSFontInfo* found = GetCatalogue().FindFaceByPostScriptName(name, weight, stretch, italic);
    // Done while the lock is held, so that no refresh can drop the face between finding it and
    // retaining it.
    AssignRetained(face, found);
    return found;
}

GSFontInfo* FindFallbackFace(GSFontInfo* face, std::uint32_t character, GSFontInfo*& result)
{
    LoadCatalogue();
    std::lock_guard<std::mutex> guard(GetCatalogueLock());
    // Without a face to start from, the search uses these values and horizontal families.
    std::int32_t weight = 400;
    std::int32_t stretch = 500;
    std::int32_t styleFlags = 0;
    GSString styleName;
    bool vertical = false;
    if (face) {
        weight = face->GetWeight();
        stretch = face->GetStretch();
        styleFlags = face->GetStyleFlags();
        styleName = face->GetStyle().styleName;
        vertical = IsVerticalName(face->GetFamilyName());
    }
    GSFontInfo* found = nullptr;
    const GSFontFamilyArray& families = GetCatalogue();
    for (std::int64_t i = 0; i < families.Count() && !found; ++i) {
        GSFontFamily* family = families.At(i);
        if (family->IsVertical() != vertical)
            continue;
        // Each family offers just its one match for the wanted style; if that face lacks the
        // character the family is passed over, even if another of its faces has it. The first
        // family in catalogue order that succeeds wins.
        GSFontInfo* candidate = family->FindFace(styleName, weight, stretch, styleFlags, true);
        if (candidate && candidate->CoversCharacter(character))
            found = candidate;
    }
    AssignRetained(result, found);
    return found;
}

// Prefers the interface family, then the first horizontal family that has faces; null when there
// is neither. A weight of 0 or less becomes 400, and bits of italic other than kItalic are
// ignored.
GSFontInfo* FindDefaultFaceUnlocked(std::int32_t weight, std::int32_t stretch, std::int32_t italic)
{
    const GSFontFamilyArray& families = GetCatalogue();
    GSFontFamily* family = families.FindFamily(GetInterfaceFamilyName());
    for (std::int64_t i = 0; !family && i < families.Count(); ++i)
        if (families.At(i)->Faces().Count() > 0 && !families.At(i)->IsVertical())
            family = families.At(i);
    if (!family)
        return nullptr;
    return family->FindFace(GSString(), weight > 0 ? weight : 400, stretch, italic & GSFontInfo::kItalic,
                            true);
}

// Tries the system's own match for the name first, then falls back to the family of the default
// face; null when there is no default face either.
GSFontFamily* FindSubstituteFamilyUnlocked(const GSString& name)
{
    const GSFontFamilyArray& families = GetCatalogue();
    GSString substitute = MatchSystemFamilyName(name);
    if (GSFontFamily* family = substitute.HasText() ? families.FindFamily(substitute) : nullptr)
        return family;
    GSFontInfo* face = FindDefaultFaceUnlocked(400, -1, 0);
    return face ? face->GetFamily() : nullptr;
}

void ResetCatalogue()
{
    Catalogue& catalogue = TheCatalogue();
    std::lock_guard<std::mutex> guard(catalogue.lock);
    catalogue.families.Clear();
    // With the list empty and this cleared, the next LoadCatalogue enumerates from scratch, which
    // also covers a refresh still pending.
    catalogue.enumerated = false;
    catalogue.refreshRequested.store(false);
}
