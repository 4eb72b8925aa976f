#pragma once
// One installed face of the font catalogue (GSFontInfo) and one family (GSFontFamily), with the
// owning arrays of faces and families.
//
// A face carries what fontconfig says of it (family, style and PostScript names, weight, width,
// italic) and loads the rest lazily, once, from its own font file: embedding rights, CFF outlines,
// variable font, symbol and oblique flags, vertical metrics as ratios of the em, the face name by
// which the font is created, and the Unicode ranges it covers. Faces are reference counted and
// outlive a refresh of the catalogue while fonts hold them.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class GSFontFamily;

// A face's style: its localized name ("Bold Italic"), weight (100..1000; negative: not known
// yet), stretch (width class x 100) and style flags (1 italic, 2 symbol, 4 oblique; -1: italic not
// known, the font file decides).
struct FontStyle
{
    GSString styleName;
    std::int32_t weight = -1;
    std::int32_t stretch = -1;
    std::int32_t styleFlags = -1;
};

// A run of characters a face maps: first and last code (inclusive) and the glyph of the first.
struct GSFontUnicodeRange
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t glyph = 0;
};

class GSFontInfo : public GSObject
{
public:
    // detailFlags bits.
    enum : std::int32_t {
        kEmbeddable = 1,
        kTablesReadable = 2,
        kCFFOutlines = 4,
        kVariable = 8,
        kSymbolMap = 16,
    };
    // styleFlags bits.
    enum : std::int32_t { kItalic = 1, kSymbol = 2, kOblique = 4 };

    // A face as the catalogue lists it. The style name is also looked up in the weight and width
    // tables (weightFromStyleName, stretchFromStyleName).
    GSFontInfo(const GSString& familyName, const GSString& gdiFaceName, const GSString& postScriptName,
               const GSString& styleName, std::int32_t weight, std::int32_t stretch, std::int32_t styleFlags);
    ~GSFontInfo() override;

    // ---- names --------------------------------------------------------------------------------------

    const GSString& GetFamilyName() const { return m_familyName; }
    // The face name under which the font is created; loads the details when empty.
    const GSString& GetGDIFaceName();
    // The face name when known, else the family name (no loading).
    const GSString& GetPreferredName() const;
    // Loads the details when empty.
    const GSString& GetPostScriptName();
    const GSString& GetRecordedFamilyName();
    // The PostScript name with ",Bold", ",Italic" or ",BoldItalic" for styles the face lacks and
    // that the request asks for (bold: weight 700 or more on a face of 500 or less).
    GSString GetStyledPostScriptName(std::int32_t weight, bool italic);
    // True when the PostScript name equals the name ignoring ASCII case; then the outputs given
    // receive the face's weight, stretch and italic bit.
    bool MatchesPostScriptName(const GSString& name, std::int32_t* weight = nullptr,
                               std::int32_t* stretch = nullptr, std::int32_t* italic = nullptr);

    // ---- style ---------------------------------------------------------------------------------------

    const FontStyle& GetStyle();
    void GetStyleValues(std::int32_t* weight, std::int32_t* stretch, std::int32_t* italic);
    // Loads the details only when the stored weight is negative.
    std::int32_t GetWeight();
    std::int32_t GetStretch();
    std::int32_t GetStyleFlags();
    // The stored values without any loading (the catalogue's own searches).
    std::int32_t PeekWeight() const { return m_style.weight; }
    std::int32_t PeekStretch() const { return m_style.stretch; }
    std::int32_t PeekStyleFlags() const { return m_style.styleFlags; }
    const GSString& PeekStyleName() const { return m_style.styleName; }
    std::int32_t GetWeightFromStyleName() const { return m_weightFromStyleName; }
    std::int32_t GetStretchFromStyleName() const { return m_stretchFromStyleName; }
    bool IsItalic() { return (GetStyleFlags() & kItalic) != 0; }
    bool IsSymbol() { return (GetStyleFlags() & kSymbol) != 0; }
    bool IsOblique() { return (GetStyleFlags() & kOblique) != 0; }
    bool IsCondensed() { return GetStretch() < 400; }
    bool IsExpanded() { return GetStretch() > 600; }
    // The weight the face was created with when positive, else its weight.
    std::int32_t GetGDIWeight() const { return m_gdiWeight > 0 ? m_gdiWeight : m_style.weight; }
    void SetGDIWeight(std::int32_t weight) { m_gdiWeight = weight; }

    // ---- details -------------------------------------------------------------------------------------

    float GetUnitsPerEm();
    float GetAscenderRatio();
    float GetDescenderRatio();
    float GetLineGapRatio();
    float GetCapHeightRatio();
    bool IsEmbeddable() { return (DetailFlags() & kEmbeddable) != 0; }
    bool HasFontTables() { return (DetailFlags() & kTablesReadable) != 0; }
    bool HasCFF() { return (DetailFlags() & kCFFOutlines) != 0; }
    bool IsVariable() { return (DetailFlags() & kVariable) != 0; }
    // After GetUnicodeRanges: the character map used for coverage is the symbol one.
    bool HasSymbolMap() const { return (m_detailFlags.load() & kSymbolMap) != 0; }

    // Loads the details once (from the font file; see the implementation for the order). A call
    // made while this very thread loads them (a font made for the loading asks the face for a
    // name) returns at once.
    void LoadDetails();
    bool AreDetailsLoaded() const { return m_detailsLoaded.load() != 0; }
    // Loads the ranges once (the details too) and answers them.
    const GSDynaArray<GSFontUnicodeRange>& GetUnicodeRanges();
    // True when a range holds the code; a symbol map finds codes below 256 in its first block.
    bool CoversCharacter(std::uint32_t code);

    // ---- the face's file (in place of the system's face object) ----------------------------------------

    const std::string& GetFile() const { return m_file; }
    std::int32_t GetFileIndex() const { return m_fileIndex; }
    void SetFile(const std::string& file, std::int32_t index)
    {
        m_file = file;
        m_fileIndex = index;
    }

    GSFontFamily* GetFamily() const { return m_family; }
    void SetFamily(GSFontFamily* family) { m_family = family; }

    // The distance to a requested weight, stretch (counted when above 0) and italic bit.
    std::int32_t DistanceTo(std::int32_t weight, std::int32_t stretch, std::int32_t styleFlags) const;

private:
    std::int32_t DetailFlags();
    float Ratio(const float& ratio);
    void LoadDetailsLocked();

    GSString m_familyName;
    GSString m_gdiFaceName;
    std::int32_t m_unitsPerEm = 0;
    std::int32_t m_weightFromStyleName = -1;
    std::int32_t m_stretchFromStyleName = -1;
    std::atomic<std::int32_t> m_detailFlags{0};
    FontStyle m_style;
    std::atomic<std::int16_t> m_detailsLoaded{0};
    std::atomic<std::int16_t> m_rangesLoaded{0};
    GSString m_postScriptName;
    GSString m_recordedFamilyName;
    GSDynaArray<GSFontUnicodeRange> m_unicodeRanges;
    float m_ascenderRatio = 0.0f;
    float m_descenderRatio = 0.0f;
    float m_lineGapRatio = 0.0f;
    float m_capHeightRatio = 0.0f;
    GSFontFamily* m_family = nullptr;
    // Guards the lazy loads. Recursive, so that a load that reaches this face again on the same
    // thread finds it marked as loading instead of waiting for itself.
    std::recursive_mutex m_mutex;
    bool m_loadingDetails = false;
    bool m_loadingRanges = false;
    std::string m_file;
    std::int32_t m_fileIndex = 0;
    std::int32_t m_gdiWeight = -1;
};

// An owning array of faces (eight held inline).
class GSFontInfoArray
{
public:
    std::int64_t Count() const { return m_faces.Count(); }
    GSFontInfo* At(std::int64_t index) const { return static_cast<GSFontInfo*>(m_faces[index]); }
    GSStatus Add(GSFontInfo* face) { return m_faces.InsertObject(-1, face); }
    void RemoveAt(std::int64_t index) { m_faces.RemoveObjectAt(index); }
    void Clear() { m_faces.Clear(); }

    // The nearest face by DistanceTo (walked from the last; of equal distances the one nearest
    // the front wins); faces whose face name differs from a given one are passed over.
    GSFontInfo* BestMatch(const GSString& faceName, std::int32_t weight, std::int32_t stretch,
                          std::int32_t styleFlags) const;
    // The index of the face with that PostScript name (ASCII case ignored), from the last; -1.
    std::int64_t IndexOfPostScriptName(const GSString& name) const;

private:
    GSTFixObjectArray<8> m_faces;
};

class GSFontFamily : public GSObject
{
public:
    explicit GSFontFamily(const GSString& familyName);
    ~GSFontFamily() override;

    const GSString& GetFamilyName() const { return m_familyName; }
    const GSString& GetSecondName() const { return m_secondName; }
    GSFontInfoArray& Faces() { return m_faces; }
    const GSFontInfoArray& Faces() const { return m_faces; }
    // Appends the face (retained) and makes this its family.
    void AddFace(GSFontInfo* face);

    // A face by style name (faces from the last, their details loaded, case-sensitive), else
    // FindExactFace without a face name.
    GSFontInfo* FindFace(const GSString& styleName, std::int32_t weight, std::int32_t stretch,
                         std::int32_t styleFlags, bool allowNearest);
    // The face of exactly that weight, stretch (when asked for) and style flags (and face name,
    // when given); else, when allowed, the nearest.
    GSFontInfo* FindExactFace(const GSString& faceName, std::int32_t weight, std::int32_t stretch,
                              std::int32_t styleFlags, bool allowNearest);
    GSFontInfo* FindFaceByPostScriptName(const GSString& name) const;
    // Appends every face whose face name equals the name (case-sensitive) to an array.
    void CollectFacesByGDIName(const GSString& name, GSFontInfoArray& faces);
    // The family name begins with an at sign (a vertical-writing family).
    bool IsVertical() const;

private:
    GSString m_familyName;
    GSString m_secondName;
    GSFontInfoArray m_faces;
};

// An owning array of families (128 held inline), as the catalogue and fresh enumerations use it.
class GSFontFamilyArray
{
public:
    std::int64_t Count() const { return m_families.Count(); }
    GSFontFamily* At(std::int64_t index) const { return static_cast<GSFontFamily*>(m_families[index]); }
    GSStatus Add(GSFontFamily* family) { return m_families.InsertObject(-1, family); }
    GSStatus Insert(std::int64_t index, GSFontFamily* family)
    {
        return m_families.InsertObject(index, family);
    }
    void RemoveAt(std::int64_t index) { m_families.RemoveObjectAt(index); }
    void Clear() { m_families.Clear(); }
    // Sorts by family name ignoring case.
    void SortByName();

    // Look-ups; -1 or null when nothing matches. FindFamily and IndexOfFamily search the sorted
    // array by bisection, ignoring case.
    GSFontFamily* FindFamily(const GSString& name) const;
    std::int64_t IndexOfFamily(const GSString& name) const;
    std::int64_t IndexOfFamilyExact(const GSString& name) const;
    GSFontFamily* FindFamilyExact(const GSString& name) const;
    std::int64_t IndexOfFamilyNoCase(const GSString& name) const;
    std::int64_t IndexOfFamilyByPrefix(const GSString& prefix) const;
    // A face by PostScript name, families and faces from the last; the outputs given receive its
    // weight, stretch and italic bit.
    GSFontInfo* FindFaceByPostScriptName(const GSString& name, std::int32_t* weight = nullptr,
                                         std::int32_t* stretch = nullptr,
                                         std::int32_t* italic = nullptr) const;

private:
    GSTFixObjectArray<128> m_families;
};

// ---- style-name tables ------------------------------------------------------------------------------

// The weight or stretch a style name names ("Semibold" 600, "Bold Condensed" stretch 300); -1
// when none. Spaces and hyphens are ignored and the longest matching table word wins; without
// substring mode a word must begin or end the name, with it it may stand anywhere.
std::int32_t WeightFromName(const GSString& name, bool substring);
std::int32_t StretchFromName(const GSString& name, bool substring);
// The name's first byte is an at sign.
bool IsVerticalName(const GSString& name);
