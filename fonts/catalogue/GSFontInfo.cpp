// Faces of the catalogue: accessors, the lazy loading of their details and character coverage
// from their own font files.

#include "fonts/catalogue/GSFontInfo.h"

#include "fonts/opentype/GSOpenTypeReader.h"
#include "fonts/value/GSFont.h"
#include "foundation/string/GSLanguage.h"

#include <cstdlib>

// A negative weight, a stretch of zero or less and style flags of -1 stand for unknown values that
// LoadDetailsLocked fills in. The weight and stretch read from the style name are taken here once
// and stay -1 when it holds no known word; loading may replace the style name later but does not
// recompute them.
GSFontInfo::GSFontInfo(const GSString& familyName, const GSString& gdiFaceName,
                       const GSString& postScriptName, const GSString& styleName, std::int32_t weight,
                       std::int32_t stretch, std::int32_t styleFlags)
    : m_familyName(familyName), m_gdiFaceName(gdiFaceName), m_postScriptName(postScriptName)
{
    m_style.styleName = styleName;
    m_style.weight = weight;
    m_style.stretch = stretch;
    m_style.styleFlags = styleFlags;
    m_weightFromStyleName = WeightFromName(styleName, false);
    m_stretchFromStyleName = StretchFromName(styleName, false);
}

GSFontInfo::~GSFontInfo() = default;

const GSString& GSFontInfo::GetGDIFaceName()
{
    // A name given at construction is returned without opening the font file. After loading, the
    // name falls back to the family name when the tables offer none.
    if (!m_gdiFaceName.HasText())
        LoadDetails();
    return m_gdiFaceName;
}

// Never loads details, so it can be called where opening a font file is unwanted; until a GDI name
// is known it answers with the family name.
const GSString& GSFontInfo::GetPreferredName() const
{
    return m_gdiFaceName.HasText() ? m_gdiFaceName : m_familyName;
}

const GSString& GSFontInfo::GetPostScriptName()
{
    // While this same thread is loading the details, LoadDetails returns at once and the name may
    // still be empty.
    if (!m_postScriptName.HasText())
        LoadDetails();
    return m_postScriptName;
}

const GSString& GSFontInfo::GetRecordedFamilyName()
{
    LoadDetails();
    return m_recordedFamilyName;
}

const FontStyle& GSFontInfo::GetStyle()
{
    LoadDetails();
    return m_style;
}

void GSFontInfo::GetStyleValues(std::int32_t* weight, std::int32_t* stretch, std::int32_t* italic)
{
    LoadDetails();
    if (weight)
        *weight = m_style.weight;
    if (stretch)
        *stretch = m_style.stretch;
    // Gives the kItalic bit itself or zero, not a true/false value.
    if (italic)
        *italic = m_style.styleFlags & kItalic;
}

std::int32_t GSFontInfo::GetWeight()
{
    // Other style getters always go through LoadDetails; this one returns a known weight directly,
    // which lets FindExactFace reject faces by weight cheaply.
    if (m_style.weight < 0)
        LoadDetails();
    return m_style.weight;
}

std::int32_t GSFontInfo::GetStretch()
{
    LoadDetails();
    return m_style.stretch;
}

std::int32_t GSFontInfo::GetStyleFlags()
{
    LoadDetails();
    return m_style.styleFlags;
}

std::int32_t GSFontInfo::DetailFlags()
{
    LoadDetails();
    return m_detailFlags.load();
}

// The ratio is passed by reference so that it is read after LoadDetails has filled it. Passed by
// value, it would be copied before loading and the first call would return the old value.
float GSFontInfo::Ratio(const float& ratio)
{
    LoadDetails();
    return ratio;
}

float GSFontInfo::GetUnitsPerEm()
{
    LoadDetails();
    return static_cast<float>(m_unitsPerEm);
}

float GSFontInfo::GetAscenderRatio()
{
    return Ratio(m_ascenderRatio);
}

float GSFontInfo::GetDescenderRatio()
{
    return Ratio(m_descenderRatio);
}

float GSFontInfo::GetLineGapRatio()
{
    return Ratio(m_lineGapRatio);
}

float GSFontInfo::GetCapHeightRatio()
{
    return Ratio(m_capHeightRatio);
}

bool GSFontInfo::MatchesPostScriptName(const GSString& name, std::int32_t* weight, std::int32_t* stretch,
                                       std::int32_t* italic)
{
    // An empty name matches no face, not even one whose own PostScript name is empty.
    if (!name.HasText() || GetPostScriptName().CompareByLengthNoCase(name) != 0)
        return false;
    // Style values are fetched only on request, because that loads the details even when the
    // PostScript name was already known.
    if (weight || stretch || italic)
        GetStyleValues(weight, stretch, italic);
    return true;
}

GSString GSFontInfo::GetStyledPostScriptName(std::int32_t weight, bool italic)
{
    LoadDetails();
    // A bold suffix needs a request of 700 or more on a face of at most 500: a 400 face asked for
    // 700 gets ",Bold", a 600 face keeps its plain name. Likewise the italic suffix is added only
    // when the face is not italic itself.
    bool bold = weight >= 700 && m_style.weight <= 500;
    bool slanted = italic && (m_style.styleFlags & kItalic) == 0;
    GSString name = GetPostScriptName();
    const char* suffix = bold && slanted ? ",BoldItalic" : bold ? ",Bold" : slanted ? ",Italic" : nullptr;
    if (suffix && name.Append(suffix) != 0)
        return GetPostScriptName(); // without memory the plain name
    return name;
}

// Sums the differences in weight and stretch plus a penalty for the wrong slant. A request for
// 700, 500 and italic against an upright 400 face of stretch 500 gives 300 + 0 + 200 = 500. It
// reads the values as they stand and does not load details.
std::int32_t GSFontInfo::DistanceTo(std::int32_t weight, std::int32_t stretch, std::int32_t styleFlags) const
{
    std::int32_t distance = std::abs(weight - m_style.weight);
    // The nearer of the recorded weight and the weight in the style name counts. A face recorded
    // as 400 but named "Semibold" is at distance 0 from a request for 600.
    if (m_weightFromStyleName > 0)
        distance = std::min(distance, std::abs(weight - m_weightFromStyleName));
    if (stretch > 0)
        distance += std::abs(stretch - m_style.stretch);
    // A wrong slant costs as much as a weight difference of 200, so an upright face can still win
    // when the italic one is further off in weight.
    if ((styleFlags & kItalic) != (m_style.styleFlags & kItalic))
        distance += 200;
    return distance;
}

// ---- details ------------------------------------------------------------------------------------------

namespace {

// The style part a variable face adds to its family name: the style name without the first
// "Regular", "Normal", "Medium", "Bold" and "Italic", trimmed, single-spaced.
GSString VariableStylePart(const GSString& styleName)
{
    // Works on a copy, since the caller still needs the full style name. "Condensed Bold" leaves
    // "Condensed", and "Bold Italic" leaves nothing, so the family name is then not extended.
    GSString part = styleName;
    for (const char* word : {"Regular", "Normal", "Medium", "Bold", "Italic"}) {
        GSString text(word);
        GSRange found = part.Find(text, GSRange(0, part.Length()), GSString::kFindNoConversion);
        if (!found.IsNotFound())
            (void)part.Delete(found.location, found.length);
    }
    part.Trim();
    // Removing a word from the middle leaves two spaces: "Condensed Medium Display" becomes
    // "Condensed  Display" before this loop.
    while (!part.Find(GSString("  "), GSRange(0, part.Length())).IsNotFound())
        (void)part.ReplaceAll(GSString("  "), GSString(" "));
    return part;
}

} // namespace

// The first test spares loaded faces the lock, and the second, under the lock, catches a thread
// that waited while another one did the loading. The mutex has to be recursive because the font
// made in LoadDetailsLocked can call back into this face on the same thread.
void GSFontInfo::LoadDetails()
{
    if (m_detailsLoaded.load() != 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // A second request from the thread that is loading right now (the font made for the loading
    // asks this face for its names) gets the values as they are.
    if (m_detailsLoaded.load() != 0 || m_loadingDetails)
        return;
    m_loadingDetails = true;
    LoadDetailsLocked();
    m_loadingDetails = false;
    // Set last, since other threads read the fields without the lock as soon as they see this
    // value.
    m_detailsLoaded.store(1);
}

// Fills the gaps in what the constructor was given. Known weight, stretch, slant and names are
// kept, and the font's tables, then fixed defaults, supply the rest. Runs under m_mutex, called by
// LoadDetails only.
void GSFontInfo::LoadDetailsLocked()
{
    GSFont font(1, this, 10.0f, 1.0f);
    GSOpenTypeReader reader(font);
    m_recordedFamilyName = m_familyName;
    // The three bits cleared here are worked out afresh below; other bits, such as kSymbolMap, are
    // carried over.
    std::int32_t flags = m_detailFlags.load() & ~(kEmbeddable | kTablesReadable | kCFFOutlines);
    bool variable = reader.IsVariableFont();
    if (variable)
        flags |= kVariable;
    // Flags of -1 have every bit set, so they must become 0 before single bits can be added. The
    // test is remembered because the tables may set the italic bit only when the slant was
    // unknown.
    bool italicKnown = m_style.styleFlags != -1;
    if (!italicKnown)
        m_style.styleFlags = 0;
    m_style.styleFlags &= ~kSymbol;
    m_ascenderRatio = m_descenderRatio = m_lineGapRatio = m_capHeightRatio = 0.0f;

    if (reader.HasTables()) {
        m_unitsPerEm = reader.GetEmUnits();
        std::uint16_t macStyle = reader.GetMacStyle();
        if (!italicKnown && (macStyle & 2))
            m_style.styleFlags |= kItalic;
        flags |= kTablesReadable;
        if (reader.HasCFFOutlines())
            flags |= kCFFOutlines;
        const float units = static_cast<float>(m_unitsPerEm);
        _OTOS2Table os2;
        // Without a readable OS/2 table the face counts as embeddable, and the head table's
        // macStyle bits stand in: bit 0 is bold (700), bit 5 condensed (300) and bit 6 extended
        // (700).
        if (reader.ReadOS2Table(os2) != 0) {
            flags |= kEmbeddable;
            if (m_style.stretch <= 0)
                m_style.stretch = (macStyle & 0x20) ? 300 : ((macStyle & 0x40) ? 700 : m_style.stretch);
            if (m_style.weight <= 0 && (macStyle & 1))
                m_style.weight = 700;
        } else {
            // Embedding is refused for fsType usage value 2 alone or for the bitmap-only bit
            // 0x200. With fsType 6 a more permissive bit is set as well, the masked value is 6,
            // and the face stays embeddable.
            bool restricted = (os2.fsType & 0x0E) == 2 || (os2.fsType & 0x200) != 0;
            if (!restricted)
                flags |= kEmbeddable;
            if (os2.panose[0] == 5)
                m_style.styleFlags |= kSymbol;
            if (!italicKnown && (os2.fsSelection & 1))
                m_style.styleFlags |= kItalic;
            // Bit 9 of fsSelection marks an oblique face. It is taken over even when the slant was
            // already known, because it adds information beside the italic bit.
            if (os2.fsSelection & 0x200)
                m_style.styleFlags |= kOblique;
            // Guards the divisions against a font that reports no em size; the ratios then stay 0.
            // With 1000 units, an ascender of 800 and a descender of -200 give 0.8 and 0.2, the
            // descender being kept as a positive ratio.
            if (m_unitsPerEm != 0) {
                m_ascenderRatio = os2.sTypoAscender / units;
                m_descenderRatio = std::abs(os2.sTypoDescender) / units;
                m_capHeightRatio = std::abs(os2.sCapHeight) / units;
                m_lineGapRatio = os2.sTypoLineGap / units;
            }
            // Width classes 1 to 9 become 100 to 900, the scale of the style-name table, so the
            // normal class 5 gives 500.
            if (m_style.stretch <= 0)
                m_style.stretch = os2.usWidthClass * 100;
            if (m_style.weight <= 0)
                m_style.weight = os2.usWeightClass;
        }
        unsigned char hhea[6];
        // The hhea values serve when OS/2 is absent or its ascender is 0. The six bytes from
        // offset 4 are ascender, descender and line gap, so all three ratios are replaced
        // together.
        if (m_ascenderRatio == 0.0f && m_unitsPerEm != 0 &&
            reader.ReadTable(gs::fonttags::kHhea, 4, 6, hhea) == 0) {
            auto value = [&hhea](int i) {
                // The values are big-endian and signed, so the cast is needed: bytes FF 38 make
                // 65336, which becomes -200.
                return static_cast<std::int16_t>((hhea[2 * i] << 8) | hhea[2 * i + 1]);
            };
            m_ascenderRatio = value(0) / units;
            m_descenderRatio = std::abs(value(1)) / units;
            m_lineGapRatio = value(2) / units;
        }
        if (!m_gdiFaceName.HasText()) {
            m_gdiFaceName = reader.ReadFamilyName(-1);
            // Instances of a variable font share the family name in the file, so the remaining
            // style words are appended to tell their GDI names apart.
            if (variable) {
                GSString part = VariableStylePart(m_style.styleName);
                if (part.HasText() && (m_gdiFaceName.Append(" ") != 0 || m_gdiFaceName.Append(part) != 0))
                    m_gdiFaceName = reader.ReadFamilyName(-1); // without memory the family name alone
            }
        }
        if (!m_postScriptName.HasText())
            m_postScriptName = reader.ReadPostScriptName();
        // A variable face keeps the style name it was made with, merely translated. Other faces
        // take the typographic subfamily name from the file; when there is none, the constructor's
        // style name stays.
        if (variable && m_style.styleName.HasText()) {
            m_style.styleName = m_style.styleName.Translated(GSString::kTranslateWordByWord);
        } else {
            std::int32_t language = CurrentLanguage();
            std::int32_t found = -1;
            GSString name = reader.ReadTypographicSubfamilyName(language, &found);
            if (name.HasText()) {
                if (language != 1 && found == 1)
                    name = name.Translated(GSString::kTranslateWordByWord);
                m_style.styleName = name;
            }
        }
        if (!m_style.styleName.HasText()) {
            GSString name;
            if (name.AppendInteger(m_style.weight) != 0 ||
                ((m_style.styleFlags & kItalic) && name.Append(" italic") != 0))
                name = GSString(); // without memory no style name
            m_style.styleName = name;
        }
        if (m_lineGapRatio < 0.0f)
            m_lineGapRatio = 0.0f;
    } else if (!m_postScriptName.HasText()) {
        GSString name = m_familyName;
        (void)name.ReplaceByte(' ', 0);
        m_postScriptName = name;
    }
    // The last resort after the tables: normal width. It also catches an OS/2 width class of 0,
    // which the multiplication above leaves at 0.
    if (m_style.stretch <= 0)
        m_style.stretch = 500;
    if (!m_gdiFaceName.HasText())
        m_gdiFaceName = m_familyName;
    // The flags are gathered in a local and stored once, so lock-free readers see no half-built
    // set. GetUnicodeRanges changes the same flags only while holding m_mutex, so neither update
    // is lost.
    m_detailFlags.store(flags);
}

// Loads the ranges once, with the same double check as LoadDetails. After that the array is no
// longer changed here, so the returned reference can be read without the lock. A nested call
// during loading gets the ranges gathered so far, which may be none.
const GSDynaArray<GSFontUnicodeRange>& GSFontInfo::GetUnicodeRanges()
{
    if (m_rangesLoaded.load() != 0)
        return m_unicodeRanges;
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_rangesLoaded.load() != 0 || m_loadingRanges)
        return m_unicodeRanges;
    m_loadingRanges = true;
    GSFont font(1, this, 10.0f, 1.0f);
    m_detailFlags.fetch_and(~kSymbolMap);
    // Takes m_mutex a second time on this thread, which the recursive mutex allows. It must come
    // first because kTablesReadable is only known once the details are loaded.
    LoadDetails();
    if (m_detailFlags.load() & kTablesReadable) {
        GSOpenTypeReader reader(font);
        GSDynaArray<GSFontUnicodeRange> ranges;
        if (reader.GetCharacterRanges(ranges) == 0)
            m_unicodeRanges = ranges;
        GSOpenTypeCharMap* map = reader.GetCharacterMap();
        if (map && map->IsSymbol())
            m_detailFlags.fetch_or(kSymbolMap);
    }
    // When the tables are unreadable or yield no ranges, the span from first to last character in
    // the font's metrics is taken as one range, so gaps inside it go unnoticed.
    if (m_unicodeRanges.Count() == 0) {
        const GSFontMetrics& metrics = font.GetMetrics();
        GSFontUnicodeRange range{static_cast<std::uint32_t>(metrics.firstChar),
                                 static_cast<std::uint32_t>(metrics.lastChar), 1};
        (void)m_unicodeRanges.Append(range);
    }
    m_loadingRanges = false;
    m_rangesLoaded.store(1);
    return m_unicodeRanges;
}

bool GSFontInfo::CoversCharacter(std::uint32_t code)
{
    const GSDynaArray<GSFontUnicodeRange>& ranges = GetUnicodeRanges();
    // Also protects the access to the first range below.
    if (ranges.Count() == 0)
        return false;
    // Symbol fonts usually keep their characters in a private page such as F000. With a first
    // range starting at F020, the code 41 (hex) is looked up as F041. Codes from 256 up are taken
    // as they are.
    if (HasSymbolMap() && code < 256)
        code += ranges[0].first & 0xFF00;
    for (const GSFontUnicodeRange& range : ranges) {
        // Stopping here relies on the ranges being in ascending order; in an unsorted array a
        // later range that covers the code would be missed.
        if (code < range.first)
            break;
        if (code <= range.last)
            return true;
    }
    return false;
}
