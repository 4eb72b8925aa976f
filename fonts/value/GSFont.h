#pragma once
// The font value of the whole program. A GSFont says what was asked for (a name, a size, a
// weight, a width, a horizontal scale, italic/underline/strikeout, feature settings) and caches
// what the system made of it: the installed face it resolved to, the logical font description
// used for every measurement, and a block of metrics. It is copied by value; the face it points
// to is shared and reference counted.
//
// Unset numbers are -1; a size becomes the description's height as -(floor(size + 0.49)) (and -1
// when that gives 0); horizontal scales within 0.00001 of 1 are stored as exactly 1.
//
// A value is used by one thread at a time; resolution takes the catalogue's lock, and the global
// interface fonts are completed once, under a lock of their own, on first use.

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSLogFont.h"
#include "fonts/value/GSGlyphEntry.h"
#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSRange.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <memory>

class GSFile;
class GSFontDC;
class GSFontInfo;
class GSObjectDictionary;
class GSSystemFace;
struct FontStyle;
struct GSOutlineTextMetrics;

// The metrics block, in the font's units (those of the size). GetMetrics answers it whole.
struct GSFontMetrics
{
    float size = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    float capHeight = 0.0f;
    float internalLeading = 0.0f;
    float lineGap = 0.0f;
    float horizontalScale = 0.0f;
    std::int32_t weight = 0;
    std::int32_t stretch = 0;
    std::int32_t firstChar = 0;
    std::int32_t lastChar = 0;
    float underlinePosition = 0.0f;
    float underlineThickness = 0.0f;
    std::int32_t flags = 0;
    // Scale, x offset, y offset.
    float subscript[3] = {};
    float superscript[3] = {};
    float averageCharWidth = 0.0f;
    float gdiAscent = 0.0f;
    float gdiDescent = 0.0f;
    float macAscent = 0.0f;
    // Positive below the baseline.
    float macDescent = 0.0f;
};

// A stored font on its way into a GSFont (the archive and dictionary forms): every field has an
// unset value.
struct FontDescription
{
    static constexpr float kUnsetSize = -2147483648.0f;

    std::int32_t styleFlags = -1;
    std::int32_t weight = -1;
    std::int32_t stretch = -1;
    float size = kUnsetSize;
    float horizontalScale = -1.0f;
    GSString familyName;
    GSString postScriptName;
    // Non-zero: search the face by PostScript name. 2: the stored name itself may be a PostScript
    // name (a font that was asked for by a PostScript name and missing when it was stored).
    std::int16_t lookUpByPostScriptName = 0;
    std::int16_t charSet = -1;
    // 255 stands for unset.
    std::uint8_t pitchAndFamily = 255;
    // 2 unchanged, 0 off, 1 on.
    std::int16_t referenceMeasuring = 2;
};

class GSFont
{
public:
    // flags bits.
    enum : std::int32_t {
        kStyleMask = 0xFF,
        kItalic = 1,
        kUnderline = 2,
        kStrikeout = 4,
        kFamilyClassMask = 0xFF00,
        kFixedPitch = 0x10000,
        kReferenceMeasuring = 0x20000,
        kSymbolCharSet = 0x40000,
        kPending = 0x80000,
        kNoName = 0x100000,
    };
    // nameKind values.
    enum : std::int16_t { kFamilyName = 0, kFromFace = 1, kFamilyOrPostScriptName = 2 };

    // The marker of an unset size in the size constructor.
    static constexpr float kUnsetSize = -3.4028235e38f;
    // The height at which reference measuring and outlines ask for their figures.
    static constexpr float kReferenceHeight = 192.0f;

    // Feature settings in pairs (feature type, selector) as the rich-text reader and writer carry
    // them; stored, copied, compared and archived, never interpreted.
    class FeatureArray
    {
    public:
        std::int64_t Count() const { return m_values.Count(); }
        std::int32_t operator[](std::int64_t i) const { return m_values[i]; }
        GSStatus Append(std::int32_t value) { return m_values.Append(value); }
        void Clear() { m_values.ReleaseStorage(); }
        bool IsEqual(const FeatureArray& other) const;
        // The list as an object of its own: version 0x200 opening an archive of its own when
        // standalone, else 0x100; tag 1 the count and the values.
        [[nodiscard]] GSStatus Write(GSFile& file, bool standalone) const;
        // Reads such an object (emptying the list first with clear).
        [[nodiscard]] GSStatus Read(GSFile& file, bool clear);
        // A count and the values with no object around them.
        [[nodiscard]] GSStatus ReadRaw(GSFile& file);

    private:
        [[nodiscard]] GSStatus ReadValues(GSFile& file);
        GSFixArray<std::int32_t, 4> m_values;
    };

    // ---- construction --------------------------------------------------------------------------------

    // A copy of the standard interface font (weight 400, scale 1).
    GSFont();
    GSFont(const GSFont& other);
    // The standard font at a size (0.1: the small interface font); kUnsetSize leaves the font reset.
    explicit GSFont(float size);
    // A font asked for by a name (a family or a PostScript name), size, weight, scale, style flags
    // (1 italic, 2 underline, 4 strikeout) and stretch (ignored when not above 0).
    GSFont(const GSString& name, float size, std::int32_t weight, float horizontalScale,
           std::int32_t styleFlags, std::int32_t stretch = -1);
    // A variant of a base font: an empty name, a negative size, weight or stretch below 1, scale 0
    // and style flags -1 keep the base's values.
    GSFont(const GSFont& base, const GSString& name, float size, std::int32_t weight, std::int32_t stretch,
           float horizontalScale, std::int32_t styleFlags);
    explicit GSFont(const GSLogFont& logFont);
    // A font of a face (or, without a face, of the size alone).
    GSFont(std::int16_t noCatalogueLoad, GSFontInfo* face, float size, float horizontalScale);
    // The face of the base's family that a style record picks, at the base's size and scale.
    GSFont(const GSFont& base, const FontStyle& style, bool allowNearest);
    ~GSFont();
    GSFont& operator=(const GSFont& other);

    // ---- the request ----------------------------------------------------------------------------------

    void Reset();
    // Nothing when both names equal the current ones; else both names, the kind and the face.
    void SetNames(const GSString& name, const GSString& postScriptName, std::int16_t nameKind,
                  GSFontInfo* face);
    void SetFace(GSFontInfo* face);
    void SetFromFace(std::int16_t noCatalogueLoad, GSFontInfo* face, float size, float horizontalScale);
    void SetName(const GSString& name);
    void ClearLogFont();
    void SetLogFontStyle(std::int32_t styleFlags);
    void SetLogFontWeight(std::int32_t weight);
    std::int32_t ApplyFace(std::int16_t noCatalogueLoad, GSFontInfo* face);
    std::int32_t SetSize(float size);
    void SetWeight(std::int32_t weight);
    void SetStretch(std::int32_t stretch);
    void SetStyleFlags(std::int32_t styleFlags);
    void SetHorizontalScale(float scale);
    void SetLogicalWidth(std::int32_t width);
    void SetCharSet(std::int32_t charSet);
    void SetFeatures(const FeatureArray& features);
    void SetReferenceMeasuring(bool on);
    void InvalidateMetrics() { m_metricsValid = 0; }
    void SetNoCatalogueLoad(std::int16_t value) { m_noCatalogueLoad = value; }

    // ---- reading the value ----------------------------------------------------------------------------

    const GSString& GetName() const { return m_name; }
    const GSString& GetStoredPostScriptName() const { return m_postScriptName; }
    std::int16_t GetNameKind() const { return m_nameKind; }
    std::int16_t GetInstalledFlag() const { return m_installed; }
    std::int16_t GetNoCatalogueLoad() const { return m_noCatalogueLoad; }
    bool AreMetricsValid() const { return m_metricsValid != 0; }
    float GetSize() const { return m_metrics.size; }
    float GetHorizontalScale() const { return m_metrics.horizontalScale; }
    std::int32_t GetWeight() const { return m_metrics.weight; }
    // The style byte, sign-extended.
    std::int32_t GetStyleFlags() const { return static_cast<std::int8_t>(m_metrics.flags & kStyleMask); }
    bool IsItalic() const { return (GetStyleFlags() & kItalic) != 0; }
    std::int32_t GetFlags() const { return m_metrics.flags; }
    bool IsReferenceMeasuring() const { return (m_metrics.flags & kReferenceMeasuring) != 0; }
    std::int32_t GetCharSet() const { return m_logFont.lfCharSet; }
    const GSLogFont& GetLogFont() const { return m_logFont; }
    const FeatureArray& GetFeatures() const { return m_features; }
    // The face set so far, without resolving.
    GSFontInfo* PeekFace() const { return m_face; }
    static bool IsSetValue(std::int32_t value) { return value != -1; }

    // Resolve first.
    std::int32_t GetStretch();
    bool IsInstalled();
    bool IsSpecified();
    GSString GetFamilyName();
    GSString GetPostScriptName();
    GSString GetPostScriptNameOrDefault();
    const FontStyle& GetFaceStyle();
    bool IsSymbolFont();
    // Computes the metrics and resolves the face.
    GSFontInfo* Prepare();

    // ---- comparison -----------------------------------------------------------------------------------

    bool IsEqual(GSFont& other);
    // The mask of differences: 1 names, 2 sizes, 4 style bytes, 8 weights, 16 stretches,
    // 32 horizontal scales.
    std::int32_t CompareAttributes(GSFont& other);
    // Both describe the same request (names, kind, size, scale, weight, stretch, style, reference
    // measuring, features), compared without resolving.
    bool IsSame(const GSFont& other) const;
    // The font that stands for the absence of a font.
    static const GSFont& UndefinedFont();

    // ---- resolution -----------------------------------------------------------------------------------

    // The installed face, resolved on first request under the catalogue's lock.
    GSFontInfo* GetFace();
    // The same without the lock; loads the catalogue only when asked and allowed.
    GSFontInfo* GetFaceUnlocked(bool loadCatalogue);
    // The resolution itself; the caller holds the catalogue's lock.
    void Resolve();
    // Gives a font without a face name the system's interface face; 1 when it did.
    std::int32_t PrepareDefaultFace(bool resolve);
    void ApplyFaceToLogFont();
    // The font actually used: this font (substitution happens in resolution).
    const GSFont& GetEffectiveFont() const { return *this; }

    // ---- characters and raw tables ----------------------------------------------------------------

    bool CoversCharacter(std::uint32_t code);
    // Bytes of a table of the font's file (tag 0: the whole file); 1 when the table is missing or
    // empty, the count is not positive or the range runs past the table's end.
    [[nodiscard]] GSStatus GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                       void* buffer);
    // Bytes of a table into a memory stream attached to the file and opened (a negative count: up
    // to the table's end).
    [[nodiscard]] GSStatus ReadFontTable(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                         GSFile& file);
    // The face allows output by glyph index (every outline face does).
    bool SupportsGlyphIndices();
    // The bytes decoded with the font's character set (a symbol font's bytes stand for themselves
    // as code points, other 8-bit text is Windows-1252) into UTF-8.
    GSString DecodeText(const GSString& text, std::int64_t start, std::int64_t length);

    // ---- metrics and measuring ------------------------------------------------------------------------

    const GSFontMetrics& GetMetrics();
    void RecomputeMetrics();
    void SetMetricsFrom(const GSOutlineTextMetrics& metrics, std::int32_t previousWidth, bool haveOutline,
                        bool gdiOnly);
    float GetLineHeight();
    float GetTextHeight();
    float GetTextMargin() const { return m_metrics.size * 0.4f; }

    GSTPoint<float> MeasureTextIn(GSFontDC& context, const GSString& text, GSTPoint<float>* overhang);
    GSTPoint<float> MeasureTextInRounded(GSFontDC& context, const GSString& text, GSTPoint<float>* overhang);
    GSTPoint<float> MeasureText(const GSString& text, GSTPoint<float>* overhang = nullptr);
    GSTPoint<float> MeasureTextExact(const GSString& text, GSTPoint<float>* overhang = nullptr);
    GSTPoint<float> GetGlyphBox(GSFontDC& context, std::uint32_t glyph, GSTPoint<float>* overhang);
    GSTPoint<float> GetGlyphBoxRounded(GSFontDC& context, std::uint32_t glyph, GSTPoint<float>* overhang);
    GSTPoint<float> GetGlyphSize(std::uint32_t glyph, GSTPoint<float>* overhang = nullptr);
    GSTPoint<float> GetGlyphSizeExact(std::uint32_t glyph, GSTPoint<float>* overhang = nullptr);
    // The glyph's advance in the font's units (at the reference height when the font measures so).
    float GetGlyphAdvance(std::uint32_t glyph);
    // The three ABC widths of one character, or (0, width, 0) for several.
    void GetCharacterABC(GSRange range, const GSString& text, float out[3]);
    float EmSizeForCellHeight(float height);

    // ---- outlines and glyph placement -----------------------------------------------------------------

    // The outline of a text (y = 0 the baseline when set, else the top of the cell); 1 when no
    // font can be created.
    [[nodiscard]] GSStatus GetTextOutline(const GSString& text, GSGlyphOutline& outline, bool baseline);
    // The outline of one glyph, relative to the baseline; 1 when no font can be created or the
    // glyph has no outline.
    [[nodiscard]] GSStatus GetGlyphOutline(std::uint32_t glyph, GSGlyphOutline& outline, bool baseline);
    // Every face here gives outlines by glyph index.
    bool HasGlyphOutlines();
    // The installed face that draws the font's glyphs, as measuring and placement use it; null
    // when no face can be created.
    std::shared_ptr<GSSystemFace> GetSystemFace();
    // Fills one record per byte of a byte range of UTF-8 text (widened to whole characters):
    // glyph, advance, kerning and ink box; ligatures on request.
    void PlaceGlyphs(GSRange range, const GSString& text, bool ligatures, GSGlyphEntry* records);

    // ---- archive and dictionary forms ---------------------------------------------------------------

    [[nodiscard]] GSStatus Write(GSFile* file);
    [[nodiscard]] GSStatus Read(GSFile* file);
    [[nodiscard]] GSStatus WriteDictionary(GSObjectDictionary& dictionary);
    [[nodiscard]] GSStatus ReadDictionary(const GSObjectDictionary& dictionary);
    [[nodiscard]] GSStatus SetFromDescription(FontDescription& description);

    // ---- the interface fonts ----------------------------------------------------------------------------

    // The standard and small interface fonts, complete (computed on first use).
    static const GSFont& GetStandardFont();
    static const GSFont& GetSmallFont();
    // The installed fonts changed as a whole (tests that install other fonts): the interface
    // fonts are computed again on their next use.
    static void ResetInterfaceFonts();

private:
    struct PendingTag
    {
    };
    // The construction of the two pending globals.
    GSFont(PendingTag, float size);
    friend struct GSFontGlobals;

    void InitEmpty();
    void CopyFrom(const GSFont& other);
    void SetSizeAndHeight(float size);
    void SetScaleValue(float scale);
    void DropFace();
    GSStatus CreateSystemFont(const GSLogFont& logFont, class GSSystemFont& font);
    // The font at the reference height (lfWidth 0).
    GSStatus CreateReferenceFont(class GSSystemFont& font);
    // EmSizeForCellHeight without computing the metrics first.
    float EmSizeForCellHeightUnmeasured(float height);

    GSString m_name;
    GSString m_postScriptName;
    std::int16_t m_nameKind = 0;
    std::int16_t m_installed = 0;
    std::int16_t m_noCatalogueLoad = 0;
    std::int16_t m_metricsValid = 0;
    GSFontMetrics m_metrics;
    FeatureArray m_features;
    GSFontInfo* m_face = nullptr;
    GSLogFont m_logFont;
};

// Fonts stored in object dictionaries (GSFontDictionary.cpp): GSObjectDictionary's Font accessors.
template <> struct GSDictionaryValueKind<GSFont>
{
    static constexpr std::string_view kName = "Font";
    static GSObject* NewObject(const GSFont& value);
    static const GSFont* Find(const GSObjectDictionary& dictionary, const GSString& key);
    static GSFont Convert(const GSObjectDictionary& dictionary, const GSString& key,
                          const GSFont& defaultValue);
};

// The interface fonts and sizing helpers.
// The ("UI", "FontSmall") setting (0 under Wine whenever positive).
std::int32_t GetFontSmallSetting();
const GSFont& GetMenuFont();
// The menu and caption fonts are computed again on their next use.
void ResetMenuAndCaptionFonts();
const GSFont& GetCaptionFont();
// The standard font when its line height fits the height, else the small font.
const GSFont& GetFontForHeight(float height);
// A font whose line height fits 90 % of a height.
GSFont GetUIFontFittingHeight(float height);
inline float GetTextMarginRatio()
{
    return 0.4f;
}
inline float GetLineSpacingFactor()
{
    return 1.25f;
}
// Each of two values becomes its floor when it lies less than the tolerance above it, else its
// ceiling.
GSTPoint<float> SnapToInteger(GSTPoint<float> pair, float tolerance);

// ---- text ranges ---------------------------------------------------------------------------------------

// The byte range of a text that a start and a length (negative: to the end) describe, kept
// inside the text.
GSRange ClampTextRange(const GSString& text, std::int64_t start, std::int64_t length);

// Converts a byte range of text to UTF-16 (at most `capacity` units; no pair is split) and
// answers the unit count; the byte position reached and each unit's byte count go to the outputs.
std::int64_t ConvertRangeToUTF16(const GSString& text, std::int64_t start, std::int64_t byteCount,
                                 char16_t* buffer, std::int64_t capacity, std::int64_t* end,
                                 std::int32_t* unitLengths);
// A new string holding the byte range, re-encoded from UTF-8 to UTF-16 and back.
GSString CopyTextRange(const GSString& text, std::int64_t start, std::int64_t byteCount);
