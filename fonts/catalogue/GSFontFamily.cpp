// Families, face arrays and the family arrays of the catalogue, with the face matching of font
// resolution and the style-name tables.

#include "fonts/catalogue/GSFontInfo.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The words of the weight and width tables, in table order.
struct NameValue
{
    const char* word;
    std::int32_t value;
};

// Table order matters only between words of equal folded length, where LookUpWord keeps the first
// match. "Ultralight" and "Ultra Light" fold to the same text, so both must keep the same value.
constexpr NameValue kWeightWords[] = {
    {"Thin", 100},     {"Extralight", 200}, {"Ultralight", 200}, {"Ultra Light", 200}, {"Light", 300},
    {"Book", 300},     {"Normal", 400},     {"Regular", 400},    {"Semilight", 400},   {"Medium", 500},
    {"Semibold", 600}, {"Demibold", 600},   {"Demi", 600},       {"Extrabold", 800},   {"Ultrabold", 800},
    {"Bold", 700},     {"Heavy", 900},      {"Black", 1000},
};

// The values use the 100 to 900 stretch scale on which 500 is normal width. "Medium" also stands
// in the weight table, so a style named "Medium" yields weight 500 and stretch 500.
constexpr NameValue kWidthWords[] = {
    {"UltraCondensed", 100}, {"ExtraCondensed", 200}, {"SemiCondensed", 400},
    {"Condensed", 300},      {"Medium", 500},         {"SemiExpanded", 600},
    {"ExtraExpanded", 800},  {"UltraExpanded", 900},  {"Expanded", 700},
};

// Lower-case ASCII letters of a text without spaces and hyphens ("Semi Condensed" and
// "Semi-Condensed" read as "semicondensed").
std::string Folded(const char* text)
{
    std::string folded;
    for (; text && *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        // Underscores are dropped too, so "Semi_Bold" folds to "semibold". Bytes outside A to Z
        // pass through unchanged, which leaves UTF-8 sequences intact.
        if (c == ' ' || c == '-' || c == '_')
            continue;
        folded.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    return folded;
}

// The value of the longest table word that begins or ends the name (or, in substring mode,
// stands anywhere in it); so "SemiLight" finds "Semilight" and not "Light".
template <std::size_t N>
std::int32_t LookUpWord(const NameValue (&table)[N], const GSString& name, bool substring)
{
    if (!name.HasText())
        return -1;
    std::string folded = Folded(name.CString());
    std::int32_t value = -1;
    std::size_t best = 0;
    for (const NameValue& entry : table) {
        std::string word = Folded(entry.word);
        // A word longer than the name must be skipped before the suffix test, where the unsigned
        // size difference would wrap. Skipping words no longer than the best one makes the longest
        // match win whatever the table order.
        if (word.size() > folded.size() || word.size() <= best)
            continue;
        bool match = substring ? folded.find(word) != std::string::npos
                               : folded.compare(0, word.size(), word) == 0 ||
                                     folded.compare(folded.size() - word.size(), word.size(), word) == 0;
        if (match) {
            value = entry.value;
            best = word.size();
        }
    }
    return value;
}

bool EqualsNoCaseASCII(const GSString& a, const GSString& b)
{
    return a.CompareByLengthNoCase(b) == 0;
}

} // namespace

std::int32_t WeightFromName(const GSString& name, bool substring)
{
    return LookUpWord(kWeightWords, name, substring);
}

std::int32_t StretchFromName(const GSString& name, bool substring)
{
    return LookUpWord(kWidthWords, name, substring);
}

bool IsVerticalName(const GSString& name)
{
    // A leading '@' is the Windows convention for the vertical-writing variant of a family.
    return name.FirstByte() == '@';
}

// ---- face arrays ------------------------------------------------------------------------------------

GSFontInfo* GSFontInfoArray::BestMatch(const GSString& faceName, std::int32_t weight, std::int32_t stretch,
                                       std::int32_t styleFlags) const
{
    GSFontInfo* best = nullptr;
    std::int32_t bestDistance = 1000000;
    for (std::int64_t i = Count(); i-- > 0;) {
        GSFontInfo* face = At(i);
        if (faceName.HasText() && face->GetGDIFaceName().Compare(faceName) != 0)
            continue;
        std::int32_t distance = face->DistanceTo(weight, stretch, styleFlags);
        // The scan runs backwards and accepts equal distances, so among equally near faces the one
        // with the lowest index wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = face;
        }
    }
    return best;
}

// Scans from the end, so the last of several faces with the same PostScript name is found. A face
// made without such a name loads its details for the comparison.
std::int64_t GSFontInfoArray::IndexOfPostScriptName(const GSString& name) const
{
    for (std::int64_t i = Count(); i-- > 0;)
        if (At(i)->MatchesPostScriptName(name))
            return i;
    return -1;
}

// ---- families -----------------------------------------------------------------------------------------

GSFontFamily::GSFontFamily(const GSString& familyName) : m_familyName(familyName) {}

GSFontFamily::~GSFontFamily()
{
    // Faces can outlive the family when a font holds them, so their back pointers must not be left
    // dangling. A face that has since been added to another family points there, and that link is
    // kept.
    for (std::int64_t i = 0; i < m_faces.Count(); ++i)
        if (m_faces.At(i)->GetFamily() == this)
            m_faces.At(i)->SetFamily(nullptr);
}

void GSFontFamily::AddFace(GSFontInfo* face)
{
    if (!face)
        return;
    // The back pointer names the family that added the face last; the destructor relies on this
    // when it decides which links to clear.
    face->SetFamily(this);
    (void)m_faces.Add(face);
}

bool GSFontFamily::IsVertical() const
{
    return IsVerticalName(m_familyName);
}

// A matching style name decides alone: weight, stretch and flags are not looked at then. Only when
// no face has that style name does the search go on by numbers, with an empty face name so that no
// GDI name filter applies.
GSFontInfo* GSFontFamily::FindFace(const GSString& styleName, std::int32_t weight, std::int32_t stretch,
                                   std::int32_t styleFlags, bool allowNearest)
{
    if (styleName.HasText()) {
        for (std::int64_t i = m_faces.Count(); i-- > 0;) {
            GSFontInfo* face = m_faces.At(i);
            // Loading can replace the style name given at construction with the one from the
            // font's own tables, so it must come before the comparison.
            face->LoadDetails();
            if (face->PeekStyleName().Compare(styleName) == 0)
                return face;
        }
    }
    return FindExactFace(GSString(), weight, stretch, styleFlags, allowNearest);
}

// Collects the faces that agree in all requested values, then settles ties by style name. Several
// equal candidates with no such tie-break count as no exact match: the result is then the nearest
// face if allowNearest is set, else null.
GSFontInfo* GSFontFamily::FindExactFace(const GSString& faceName, std::int32_t weight, std::int32_t stretch,
                                        std::int32_t styleFlags, bool allowNearest)
{
    std::vector<GSFontInfo*> collected;
    for (std::int64_t i = m_faces.Count(); i-- > 0;) {
        GSFontInfo* face = m_faces.At(i);
        if (faceName.HasText() && face->GetGDIFaceName().Compare(faceName) != 0)
            continue;
        // GetWeight loads details only for a negative weight, so a face of another known weight is
        // dropped here before the stretch and flag getters open its font file.
        if (face->GetWeight() != weight)
            continue;
        // A stretch of zero or less means that any width will do.
        if (stretch > 0 && face->GetStretch() != stretch)
            continue;
        // The whole flag word must agree, including the symbol and oblique bits that loading may
        // set, whereas DistanceTo looks at the italic bit alone.
        if (face->GetStyleFlags() != styleFlags)
            continue;
        collected.push_back(face);
    }
    if (collected.size() == 1)
        return collected.front();
    // Files may record the same weight for differently named faces. With "Book" (300 by name) and
    // "Regular" (400 by name) both recorded as 400, a request for 400 picks "Regular".
    for (GSFontInfo* face : collected)
        if (face->GetWeightFromStyleName() == weight)
            return face;
    if (allowNearest)
        return m_faces.BestMatch(faceName, weight, stretch, styleFlags);
    return nullptr;
}

GSFontInfo* GSFontFamily::FindFaceByPostScriptName(const GSString& name) const
{
    std::int64_t index = m_faces.IndexOfPostScriptName(name);
    return index < 0 ? nullptr : m_faces.At(index);
}

// Appends to the caller's array in family order without clearing it, so one array can gather faces
// from several families.
void GSFontFamily::CollectFacesByGDIName(const GSString& name, GSFontInfoArray& faces)
{
    for (std::int64_t i = 0; i < m_faces.Count(); ++i)
        if (m_faces.At(i)->GetGDIFaceName().Compare(name) == 0)
            (void)faces.Add(m_faces.At(i));
}

// ---- family arrays --------------------------------------------------------------------------------------

void GSFontFamilyArray::SortByName()
{
    std::vector<GSFontFamily*> order;
    order.reserve(static_cast<std::size_t>(Count()));
    for (std::int64_t i = 0; i < Count(); ++i) {
        // The extra reference keeps the family alive while Clear empties the array; it is released
        // once the family has been inserted again.
        At(i)->Retain();
        order.push_back(At(i));
    }
    // The order must come from the same comparison IndexOfFamily uses, or its binary search would
    // miss families. Being stable, the sort leaves families whose names differ only in case in
    // their earlier order.
    std::stable_sort(order.begin(), order.end(), [](GSFontFamily* a, GSFontFamily* b) {
        return a->GetFamilyName().CompareNoCase(b->GetFamilyName()) < 0;
    });
    m_families.Clear();
    for (GSFontFamily* family : order) {
        (void)m_families.InsertObject(-1, family);
        family->Release();
    }
}

// Binary search, valid only after SortByName; in an array still in enumeration order it can miss a
// family that is there. Of several names equal but for case it returns whichever it meets first.
// With five families it probes index 2, then 0 or 3. An empty array starts with high at -1 and
// gives -1.
std::int64_t GSFontFamilyArray::IndexOfFamily(const GSString& name) const
{
    std::int64_t low = 0;
    std::int64_t high = Count() - 1;
    while (low <= high) {
        std::int64_t middle = low + (high - low) / 2;
        int order = At(middle)->GetFamilyName().CompareNoCase(name);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

GSFontFamily* GSFontFamilyArray::FindFamily(const GSString& name) const
{
    std::int64_t index = IndexOfFamily(name);
    return index < 0 ? nullptr : At(index);
}

// A linear scan that needs no sorted array and tells apart names that differ only in case. The
// last match wins.
std::int64_t GSFontFamilyArray::IndexOfFamilyExact(const GSString& name) const
{
    for (std::int64_t i = Count(); i-- > 0;)
        if (At(i)->GetFamilyName().Compare(name) == 0)
            return i;
    return -1;
}

GSFontFamily* GSFontFamilyArray::FindFamilyExact(const GSString& name) const
{
    std::int64_t index = IndexOfFamilyExact(name);
    return index < 0 ? nullptr : At(index);
}

// Also independent of the sort order, unlike IndexOfFamily, at the cost of visiting the families
// one by one.
std::int64_t GSFontFamilyArray::IndexOfFamilyNoCase(const GSString& name) const
{
    for (std::int64_t i = Count(); i-- > 0;)
        if (EqualsNoCaseASCII(At(i)->GetFamilyName(), name))
            return i;
    return -1;
}

// Scans from the end, so of several matching families the last one in the array is returned.
std::int64_t GSFontFamilyArray::IndexOfFamilyByPrefix(const GSString& prefix) const
{
    for (std::int64_t i = Count(); i-- > 0;)
        if (prefix.ComparePrefixNoCase(At(i)->GetFamilyName()) == 0)
            return i;
    return -1;
}

// Searches families and their faces from last to first. Faces without a PostScript name load their
// details on the way, so a miss can open many font files. The outputs are written only on a match,
// and the returned face is not retained for the caller.
GSFontInfo* GSFontFamilyArray::FindFaceByPostScriptName(const GSString& name, std::int32_t* weight,
                                                        std::int32_t* stretch, std::int32_t* italic) const
{
    if (!name.HasText())
        return nullptr;
    for (std::int64_t i = Count(); i-- > 0;) {
        const GSFontInfoArray& faces = At(i)->Faces();
        for (std::int64_t k = faces.Count(); k-- > 0;)
            if (faces.At(k)->MatchesPostScriptName(name, weight, stretch, italic))
                return faces.At(k);
    }
    return nullptr;
}
