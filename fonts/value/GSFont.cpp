// The font value: construction, the setters of the request, comparison and the two interface
// fonts that are completed on first use.

#include "fonts/value/GSFont.h"

#include "fonts/catalogue/GSFontInfo.h"

#include <cmath>
#include <mutex>
#include <thread>

namespace {

// The tolerance is absolute. Around 1000 neighbouring floats lie about 0.00006 apart, so at such
// sizes only identical values pass.
bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 0.00001f;
}

// The shared record of a font without a face.
const FontStyle& EmptyFontStyle()
{
    // GetFaceStyle returns a reference, so the empty record has to outlive the call.
    static const FontStyle style{GSString(), 0, 0, 0};
    return style;
}

} // namespace

// ---- the two interface fonts completed on first use ------------------------------------------------

struct GSFontGlobals
{
    // A global interface font and the state of its completion.
    struct Global
    {
        GSFont font;
        // Recursive, because the completion runs under this lock and may ask for the same font
        // again on the same thread.
        std::recursive_mutex lock;
        bool complete = false;
        // Set only while the completion runs; a nested request sees it and returns the unfinished
        // font instead of starting over.
        bool completing = false;

        explicit Global(float size) : font(GSFont::PendingTag{}, size) {}
    };

    // Built on first use, so it does not depend on the order in which static objects of other
    // files are constructed.
    static Global& Standard()
    {
        // A size that is not positive is ignored by the PendingTag constructor, so this font keeps
        // the unset size from Reset.
        static Global global(-1.0f);
        return global;
    }
    static Global& Small()
    {
        // 0.1 is the size that marks the small font; GSFont(float) recognises the same number and
        // copies this font.
        static Global global(0.1f);
        return global;
    }

    // Clears the pending bit and computes the metrics and the face, once. A request made by the
    // completion itself (on the same thread) sees the font as it is.
    static GSFont& Complete(Global& global)
    {
        std::lock_guard<std::recursive_mutex> guard(global.lock);
        if (!global.complete && !global.completing) {
            // Must be set before the two calls below, or a nested request would begin the
            // completion again.
            global.completing = true;
            global.font.m_metrics.flags &= ~GSFont::kPending;
            global.font.GetMetrics();
            global.font.GetFace();
            global.completing = false;
            global.complete = true;
        }
        return global.font;
    }

    static void Reset(Global& global, float size);

    // The global the font is, or null.
    static Global* GlobalOf(const GSFont& font)
    {
        // Identity is decided by address: a copy of an interface font is an ordinary font and
        // needs no completion.
        if (&font == &Standard().font)
            return &Standard();
        if (&font == &Small().font)
            return &Small();
        return nullptr;
    }
};

void GSFontGlobals::Reset(Global& global, float size)
{
    std::lock_guard<std::recursive_mutex> guard(global.lock);
    // The temporary is not one of the globals, so the assignment copies it with its pending bit
    // and releases the old face. Clearing the complete mark then makes the next getter call finish
    // the font anew.
    global.font = GSFont(GSFont::PendingTag{}, size);
    global.complete = false;
}

// References handed out earlier still point to the same objects, but these are pending again
// afterwards. Call the getter again before using them.
void GSFont::ResetInterfaceFonts()
{
    GSFontGlobals::Reset(GSFontGlobals::Standard(), -1.0f);
    GSFontGlobals::Reset(GSFontGlobals::Small(), 0.1f);
    ResetMenuAndCaptionFonts();
}

const GSFont& GSFont::GetStandardFont()
{
    return GSFontGlobals::Complete(GSFontGlobals::Standard());
}

const GSFont& GSFont::GetSmallFont()
{
    return GSFontGlobals::Complete(GSFontGlobals::Small());
}

// Runs while Standard() or Small() is constructing its static object. It must not assign or
// default-construct a GSFont, since operator= calls Standard() and would enter that unfinished
// initialisation again.
GSFont::GSFont(PendingTag, float size)
{
    InitEmpty();
    Reset();
    if (size > 0.0f) {
        SetSizeAndHeight(size);
        m_logFont.lfPitchAndFamily = 32;
    }
    m_metrics.weight = 400;
    m_metrics.horizontalScale = 1.0f;
    // Set last, because Reset clears this bit.
    m_metrics.flags |= kPending;
}

// ---- construction ---------------------------------------------------------------------------------

void GSFont::InitEmpty()
{
    // Every constructor starts here, so each field has a defined value before Reset or an
    // assignment reads it.
    m_name = GSString();
    m_postScriptName = GSString();
    m_nameKind = 0;
    m_installed = 0;
    m_noCatalogueLoad = 0;
    m_metricsValid = 0;
    m_metrics = GSFontMetrics();
    m_features.Clear();
    ReleaseObjectField(m_face);
    m_logFont = GSLogFont();
}

// The fields set first only hold until the assignment, which replaces all of them with the
// completed standard font.
GSFont::GSFont()
{
    InitEmpty();
    Reset();
    m_metrics.weight = 400;
    m_metrics.horizontalScale = 1.0f;
    *this = GetStandardFont();
}

// Goes through operator=, so that copying an interface font that is still pending completes it
// first.
GSFont::GSFont(const GSFont& other)
{
    InitEmpty();
    *this = other;
}

GSFont::GSFont(float size)
{
    InitEmpty();
    Reset();
    // Leaves the font as Reset made it, without a name, size or weight and without touching the
    // standard font.
    if (size == kUnsetSize)
        return;
    SetSizeAndHeight(size);
    m_metrics.weight = 400;
    m_metricsValid = 0;
    m_logFont.lfWidth = 0;
    m_metrics.horizontalScale = 1.0f;
    m_logFont.lfPitchAndFamily = 32;
    // The assignment replaces all that was set above, so the result is a full copy of the small
    // font, not just one of its size.
    if (NearlyEqual(size, 0.1f)) {
        *this = GetSmallFont();
        return;
    }
    // The standard face with this font's own size; the name stays empty.
    GSFont standard = GetStandardFont();
    // Only the face is taken over. This font retains it itself, so it outlives the local copy.
    AssignRetained(m_face, standard.GetFace());
}

GSFont::GSFont(const GSString& name, float size, std::int32_t weight, float horizontalScale,
               std::int32_t styleFlags, std::int32_t stretch)
{
    InitEmpty();
    Reset();
    SetNames(name, GSString(), kFamilyOrPostScriptName, nullptr);
    SetSizeAndHeight(size);
    // There is no face to drop yet, so the weight and style are written directly and not through
    // the setters.
    m_metrics.weight = weight;
    m_logFont.lfWeight = weight;
    m_metrics.flags = (m_metrics.flags & ~kStyleMask) | (styleFlags & kStyleMask);
    SetLogFontStyle(styleFlags);
    // A stretch of 0 or less leaves the unset value -1 from Reset.
    if (stretch > 0)
        m_metrics.stretch = stretch;
    m_metricsValid = 0;
    SetScaleValue(horizontalScale);
}

// Derives a font from a base, where special values mean "as in the base": an empty name, a size
// below 0, a weight or stretch below 1, a scale of 0 and a style of -1. A base of size 12 and
// weight 400, given size -1 and weight 700, yields size 12 and weight 700.
GSFont::GSFont(const GSFont& base, const GSString& name, float size, std::int32_t weight,
               std::int32_t stretch, float horizontalScale, std::int32_t styleFlags)
{
    InitEmpty();
    *this = base;
    m_metricsValid = 0;
    GSString newName = name.HasText() ? name : m_name;
    float newSize = size < 0.0f ? m_metrics.size : size;
    std::int32_t newWeight = weight < 1 ? m_metrics.weight : weight;
    // GetStretch may look up the face, so this can cost more than reading a field.
    std::int32_t newStretch = stretch < 1 ? GetStretch() : stretch;
    float newScale = horizontalScale == 0.0f ? m_metrics.horizontalScale : horizontalScale;
    std::int32_t newStyle = styleFlags == -1 ? GetStyleFlags() : styleFlags;
    // True when the request still describes the base's face. The same two names are then passed to
    // SetNames, which returns early and leaves the copied face in place. Otherwise the PostScript
    // name is passed empty, so that the old face's name does not tie the new request to it.
    bool keepsFace = newName.Compare(base.m_name) == 0 && base.m_face != nullptr &&
                     newWeight == base.m_metrics.weight && newStretch == m_metrics.stretch &&
                     newStyle == static_cast<std::int8_t>(base.m_metrics.flags);
    if (keepsFace)
        SetNames(newName, base.m_postScriptName, kFromFace, nullptr);
    else
        SetNames(newName, GSString(), kFamilyOrPostScriptName, nullptr);
    SetSizeAndHeight(newSize);
    // These setters do nothing for equal values and drop the face for a changed one, so the face
    // survives only if weight, stretch and style all stay.
    SetWeight(newWeight);
    SetStretch(newStretch);
    SetStyleFlags(newStyle);
    SetScaleValue(newScale);
    // A logical width set on the base is not carried over.
    m_logFont.lfWidth = 0;
}

GSFont::GSFont(const GSLogFont& logFont)
{
    InitEmpty();
    Reset();
    // Copied after Reset, which clears the whole record.
    m_logFont = logFont;
    SetNames(logFont.GetFaceName(), GSString(), kFamilyName, nullptr);
    m_features.Clear();
    // The sign of the height is dropped, so -12 and 12 both give size 12. INT32_MIN has no
    // positive counterpart in 32 bits, so its size is written out instead of calling abs.
    float size =
        logFont.lfHeight == INT32_MIN ? 2147483648.0f : static_cast<float>(std::abs(logFont.lfHeight));
    // Also rewrites the height as a negative number: 12 becomes -12, and 0 becomes -1 with a size
    // of 0.0001.
    SetSizeAndHeight(size);
    m_metrics.weight = logFont.lfWeight;
    std::int32_t style = (logFont.lfItalic ? kItalic : 0) | (logFont.lfUnderline ? kUnderline : 0) |
                         (logFont.lfStrikeOut ? kStrikeout : 0);
    m_metrics.flags = (m_metrics.flags & ~kStyleMask) | style;
    m_logFont.lfWidth = 0;
    m_metrics.horizontalScale = 1.0f;
}

GSFont::GSFont(std::int16_t noCatalogueLoad, GSFontInfo* face, float size, float horizontalScale)
{
    InitEmpty();
    // Without a face the size alone decides, and the scale and the noCatalogueLoad value are not
    // used.
    if (face)
        SetFromFace(noCatalogueLoad, face, size, horizontalScale);
    else
        *this = GSFont(size);
}

// Picks another style of the same family. Size and scale come from the base, but underline,
// strikeout and features do not, because SetFromFace starts from a reset font.
GSFont::GSFont(const GSFont& base, const FontStyle& style, bool allowNearest)
{
    InitEmpty();
    GSFontInfo* found = nullptr;
    // Reads the face already held and looks none up, so a base whose face was not yet resolved is
    // simply copied.
    if (base.m_face && base.m_face->GetFamily())
        found = base.m_face->GetFamily()->FindFace(style.styleName, style.weight, style.stretch,
                                                   style.styleFlags, allowNearest);
    if (found)
        SetFromFace(0, found, base.m_metrics.size, base.m_metrics.horizontalScale);
    else
        *this = base;
}

GSFont::~GSFont()
{
    ReleaseObjectField(m_face);
}

GSFont& GSFont::operator=(const GSFont& other)
{
    if (this == &other)
        return *this;
    // Finishes a pending interface font before copying; otherwise the copy would carry the pending
    // bit and unfinished metrics, and nothing would complete it later, since it is no global.
    if (GSFontGlobals::Global* global = GSFontGlobals::GlobalOf(other))
        CopyFrom(GSFontGlobals::Complete(*global));
    else
        CopyFrom(other);
    return *this;
}

void GSFont::CopyFrom(const GSFont& other)
{
    // Copies the same fields that InitEmpty sets. A new member has to be added to both, or copies
    // would lose it.
    m_name = other.m_name;
    m_postScriptName = other.m_postScriptName;
    m_nameKind = other.m_nameKind;
    m_installed = other.m_installed;
    m_noCatalogueLoad = other.m_noCatalogueLoad;
    m_metricsValid = other.m_metricsValid;
    m_metrics = other.m_metrics;
    m_features = other.m_features;
    // Both fonts hold their own reference to the face afterwards.
    AssignRetained(m_face, other.m_face);
    m_logFont = other.m_logFont;
}

// ---- the request ------------------------------------------------------------------------------------

void GSFont::Reset()
{
    // Stays 1 only if the font had no names: SetNames below returns early for equal names, and
    // otherwise sets it to 0 because no face is passed.
    m_installed = 1;
    m_noCatalogueLoad = 0;
    m_metrics.size = -1.0f;
    m_metrics.weight = -1;
    m_metrics.stretch = -1;
    // The no-name bit is set here as well, because SetNames does not reach its own update when the
    // names are already empty. Features and the horizontal scale are not reset.
    m_metrics.flags = (m_metrics.flags & ~kPending) | kReferenceMeasuring | kNoName;
    m_metricsValid = 0;
    ClearLogFont();
    SetNames(GSString(), GSString(), kFamilyName, nullptr);
    if ((m_metrics.flags & kStyleMask) != 0) {
        m_metrics.flags &= ~kStyleMask;
        m_logFont.lfItalic = m_logFont.lfUnderline = m_logFont.lfStrikeOut = 0;
        DropFace();
    }
}

// Replaces the names and the face as one step, so that a face does not stay behind with names that
// no longer match it.
void GSFont::SetNames(const GSString& name, const GSString& postScriptName, std::int16_t nameKind,
                      GSFontInfo* face)
{
    // With equal names nothing changes, not even the kind or a different face that was passed.
    // Callers that need that face assign it afterwards.
    if (name.Compare(m_name) == 0 && postScriptName.Compare(m_postScriptName) == 0)
        return;
    m_logFont.SetFaceName(name);
    // Character set 0 is replaced whenever the names change, so SetCharSet(0) has to come after
    // naming the font.
    if (m_logFont.lfCharSet == 0)
        m_logFont.lfCharSet = GSLogFont::kDefaultCharSet;
    m_name = name;
    m_postScriptName = postScriptName;
    m_nameKind = nameKind;
    AssignRetained(m_face, face);
    // Without a face this is 0 until GetFace has had its turn, which is why the readers further
    // down call GetFace first.
    m_installed = face ? 1 : 0;
    if (name.HasText())
        m_metrics.flags &= ~kNoName;
    else
        m_metrics.flags |= kNoName;
}

// Null is ignored and keeps the present face. The name stored is the GDI face name; GetFamilyName
// asks the face for its family instead.
void GSFont::SetFace(GSFontInfo* face)
{
    if (!face)
        return;
    GSString faceName = face->GetGDIFaceName();
    GSString postScriptName = face->GetPostScriptName();
    SetNames(faceName, postScriptName, kFromFace, face);
}

void GSFont::SetFromFace(std::int16_t noCatalogueLoad, GSFontInfo* face, float size, float horizontalScale)
{
    Reset();
    // Set after Reset, which clears it.
    m_noCatalogueLoad = noCatalogueLoad;
    if (!face)
        return;
    SetFace(face);
    // SetNames keeps everything when the names are equal: the face is this one in any case.
    AssignRetained(m_face, face);
    m_installed = 1;
    m_metrics.horizontalScale = 1.0f;
    (void)ApplyFace(noCatalogueLoad, face);
    bool wasReference = IsReferenceMeasuring();
    SetSizeAndHeight(size);
    m_metrics.flags |= kReferenceMeasuring;
    if (!wasReference && m_metrics.size <= 0.0f)
        SetSizeAndHeight(10.0f);
    m_metricsValid = 0;
    // Must follow ApplyFace, which puts the scale back to 1.
    SetScaleValue(horizontalScale);
    m_logFont.lfWidth = 0;
}

// Takes weight, stretch and slant from the face and returns the weight meant for the log font.
// Underline and strikeout are cleared, as they belong to the request and not to a face.
std::int32_t GSFont::ApplyFace(std::int16_t noCatalogueLoad, GSFontInfo* face)
{
    if (!face)
        return m_logFont.lfWeight;
    if (m_face != face) {
        // SetFace may return early when the names are equal, so the face is assigned once more
        // below.
        SetFace(face);
        AssignRetained(m_face, face);
    }
    m_nameKind = kFromFace;
    m_metrics.horizontalScale = 1.0f;
    // With noCatalogueLoad set, the Peek getters are used for all three values.
    std::int32_t weight = noCatalogueLoad ? face->PeekWeight() : face->GetWeight();
    std::int32_t stretch = noCatalogueLoad ? face->PeekStretch() : face->GetStretch();
    std::int32_t styleFlags = noCatalogueLoad ? face->PeekStyleFlags() : face->GetStyleFlags();
    // A negative value has its high bits set, and -1 would even read as italic, so anything that
    // is not positive counts as upright.
    std::int32_t italic = styleFlags > 0 ? (styleFlags & kItalic) : 0;
    m_metrics.weight = weight;
    m_metrics.stretch = stretch;
    m_metrics.flags = (m_metrics.flags & ~kStyleMask) | italic;
    m_logFont.lfItalic = static_cast<std::uint8_t>(italic);
    m_logFont.lfUnderline = 0;
    m_logFont.lfStrikeOut = 0;
    // The face's GDI weight wins if it is positive. The log font may therefore hold another weight
    // than the metrics.
    m_logFont.lfWeight = face->GetGDIWeight() > 0 ? face->GetGDIWeight() : weight;
    return m_logFont.lfWeight;
}

// Changes the name only. Unlike SetNames it keeps the PostScript name, the kind, the face and the
// no-name bit.
void GSFont::SetName(const GSString& name)
{
    m_logFont.SetFaceName(name);
    if (m_logFont.lfCharSet == 0)
        m_logFont.lfCharSet = GSLogFont::kDefaultCharSet;
    m_name = name;
}

void GSFont::ClearLogFont()
{
    m_logFont.Clear();
}

// Writes the log font alone; the caller has to keep the style bits in the metrics in step.
void GSFont::SetLogFontStyle(std::int32_t styleFlags)
{
    m_logFont.lfItalic = (styleFlags & kItalic) ? 1 : 0;
    m_logFont.lfUnderline = (styleFlags & kUnderline) ? 1 : 0;
    m_logFont.lfStrikeOut = (styleFlags & kStrikeout) ? 1 : 0;
}

// Leaves the weight in the metrics and the face alone, unlike SetWeight.
void GSFont::SetLogFontWeight(std::int32_t weight)
{
    m_logFont.lfWeight = weight;
}

// Stores the size and derives the log font height. It does not mark the metrics as out of date, so
// callers outside a constructor do that themselves.
void GSFont::SetSizeAndHeight(float size)
{
    // Written as a negated comparison so that NaN, too, becomes the smallest size.
    if (!(size >= 0.0001f))
        size = 0.0001f;
    m_metrics.size = size;
    // Adding 0.49 rounds an exact half down: 10.5 gives 10 and 10.6 gives 11, stored as -10 and
    // -11.
    double height = std::floor(static_cast<double>(size) + 0.49);
    // Limited before the cast, because converting a double outside the int range is undefined.
    if (height > 2147483647.0)
        height = 2147483647.0;
    auto lfHeight = -static_cast<std::int32_t>(height);
    // A height of 0 would let GDI choose a default, so small sizes use -1: 0.1 gives floor(0.59),
    // which is 0.
    m_logFont.lfHeight = lfHeight == 0 ? -1 : lfHeight;
}

// The face is kept, since it does not depend on the size; only the metrics must be computed again.
std::int32_t GSFont::SetSize(float size)
{
    SetSizeAndHeight(size);
    m_metricsValid = 0;
    return m_logFont.lfHeight;
}

// Values within the tolerance of 1 are stored as exactly 1, so 1.000005 counts as unscaled.
void GSFont::SetScaleValue(float scale)
{
    // A scale that is not a finite positive number (a damaged file) leaves the font unscaled.
    m_metrics.horizontalScale =
        (scale > 0.0f && std::isfinite(scale) && !NearlyEqual(scale, 1.0f)) ? scale : 1.0f;
}

void GSFont::DropFace()
{
    ReleaseObjectField(m_face);
}

// An equal weight returns early to save the face; a new one drops it, because it was chosen for
// the old weight.
void GSFont::SetWeight(std::int32_t weight)
{
    if (weight == m_metrics.weight)
        return;
    m_metrics.weight = weight;
    m_logFont.lfWeight = weight;
    DropFace();
}

void GSFont::SetStretch(std::int32_t stretch)
{
    if (stretch == m_metrics.stretch)
        return;
    m_metrics.stretch = stretch;
    DropFace();
}

void GSFont::SetStyleFlags(std::int32_t styleFlags)
{
    // Only the low byte is compared, so higher bits in the argument do not count as a change.
    if (static_cast<std::int8_t>(styleFlags) == GetStyleFlags())
        return;
    m_metrics.flags = (m_metrics.flags & ~kStyleMask) | (styleFlags & kStyleMask);
    SetLogFontStyle(styleFlags);
    DropFace();
}

// Clears any width given by SetLogicalWidth, so a caller that wants both sets the scale first.
void GSFont::SetHorizontalScale(float scale)
{
    m_metricsValid = 0;
    SetScaleValue(scale);
    m_logFont.lfWidth = 0;
}

void GSFont::SetLogicalWidth(std::int32_t width)
{
    m_logFont.lfWidth = width;
    m_metricsValid = 0;
}

// 77 is mapped to the ANSI set and a negative number to the default set. Other values keep their
// low eight bits, so 256 would be stored as 0.
void GSFont::SetCharSet(std::int32_t charSet)
{
    if (charSet == 77)
        m_logFont.lfCharSet = GSLogFont::kAnsiCharSet;
    else if (charSet < 0)
        m_logFont.lfCharSet = GSLogFont::kDefaultCharSet;
    else
        m_logFont.lfCharSet = static_cast<std::uint8_t>(charSet);
}

void GSFont::SetFeatures(const FeatureArray& features)
{
    // An equal list keeps the metrics that were already computed.
    if (m_features.IsEqual(features))
        return;
    m_features = features;
    m_metricsValid = 0;
}

void GSFont::SetReferenceMeasuring(bool on)
{
    if (on == IsReferenceMeasuring())
        return;
    if (on) {
        m_metrics.flags |= kReferenceMeasuring;
        // A font whose size is still unset (-1) gets size 10 when this is turned on. Turning it
        // off does not take that size back.
        if (m_metrics.size <= 0.0f)
            SetSizeAndHeight(10.0f);
    } else {
        m_metrics.flags &= ~kReferenceMeasuring;
    }
    m_metricsValid = 0;
}

// Compares position by position, so the same features in another order count as different.
bool GSFont::FeatureArray::IsEqual(const FeatureArray& other) const
{
    if (Count() != other.Count())
        return false;
    for (std::int64_t i = 0; i < Count(); ++i)
        if (m_values[i] != other.m_values[i])
            return false;
    return true;
}

// ---- reading through the face ---------------------------------------------------------------------------

std::int32_t GSFont::GetStretch()
{
    // Comes before the read because taking on a face replaces the stretch, as ApplyFace does.
    GetFace();
    return m_metrics.stretch;
}

bool GSFont::IsInstalled()
{
    GetFace();
    return m_installed != 0;
}

// A nonzero name kind answers without looking up a face.
bool GSFont::IsSpecified()
{
    if (m_nameKind != 0)
        return true;
    GetFace();
    return m_installed != 0;
}

GSString GSFont::GetFamilyName()
{
    GSFontInfo* face = GetFace();
    // A face may be held although the font is not installed. Then the requested name is returned
    // and not the family of that face.
    if (m_installed && face)
        return face->GetFamilyName();
    return m_name;
}

GSString GSFont::GetPostScriptName()
{
    // Names taken from a face already include the PostScript name, so no lookup is needed.
    if (m_nameKind == kFromFace)
        return m_postScriptName;
    GSFontInfo* face = GetFace();
    if (m_installed && face)
        return face->GetPostScriptName();
    return GSString();
}

GSString GSFont::GetPostScriptNameOrDefault()
{
    GSString name = GetPostScriptName();
    if (name.HasText())
        return name;
    GSFont standard = GetStandardFont();
    // Tries this font, then the standard font, then a fixed name, so the result is not empty.
    name = standard.GetPostScriptName();
    return name.HasText() ? name : GSString("Helvetica");
}

// The reference belongs to the face or to the shared empty record. Copy it before changing the
// font, since a change may release the face.
const FontStyle& GSFont::GetFaceStyle()
{
    GSFontInfo* face = GetFace();
    return face ? face->GetStyle() : EmptyFontStyle();
}

bool GSFont::IsSymbolFont()
{
    GSFontInfo* face = GetFace();
    return face && face->IsSymbol();
}

GSFontInfo* GSFont::Prepare()
{
    GetMetrics();
    return GetFace();
}

// ---- comparison -------------------------------------------------------------------------------------------

bool GSFont::IsEqual(GSFont& other)
{
    if (this == &other)
        return true;
    if (!NearlyEqual(m_metrics.size, other.m_metrics.size))
        return false;
    if (!NearlyEqual(m_metrics.horizontalScale, other.m_metrics.horizontalScale))
        return false;
    if (m_metrics.weight != other.m_metrics.weight)
        return false;
    if (GetStyleFlags() != other.GetStyleFlags())
        return false;
    if (IsReferenceMeasuring() != other.IsReferenceMeasuring())
        return false;
    bool named = m_name.HasText();
    if (named != other.m_name.HasText())
        return false;
    // Unnamed fonts have no name to compare, so pitch and family take its place: a font made from
    // a size has 32 there.
    if (named ? m_name.Compare(other.m_name) != 0
              : m_logFont.lfPitchAndFamily != other.m_logFont.lfPitchAndFamily)
        return false;
    if (m_logFont.lfCharSet != other.m_logFont.lfCharSet)
        return false;
    if (GetFace() != other.GetFace())
        return false;
    return m_features.IsEqual(other.m_features);
}

// Returns one bit for each difference: 1 name, 2 size, 4 style, 8 weight, 16 stretch, 32 scale.
// Fonts that differ in size and weight give 10, and 0 means none of the six differs. Character
// set, features and face are not looked at.
std::int32_t GSFont::CompareAttributes(GSFont& other)
{
    std::int32_t mask = 0;
    if (m_name.Compare(other.m_name) != 0)
        mask |= 1;
    if (!NearlyEqual(m_metrics.size, other.m_metrics.size))
        mask |= 2;
    if (GetStyleFlags() != other.GetStyleFlags())
        mask |= 4;
    if (m_metrics.weight != other.m_metrics.weight)
        mask |= 8;
    if (GetStretch() != other.GetStretch())
        mask |= 16;
    if (!NearlyEqual(m_metrics.horizontalScale, other.m_metrics.horizontalScale))
        mask |= 32;
    return mask;
}

// Compares the requests as they stand, without looking up a face, so it works on const fonts.
// IsEqual compares the faces as well.
bool GSFont::IsSame(const GSFont& other) const
{
    if (this == &other)
        return true;
    // Limits the comparison to style and measuring; the pending and no-name bits are state and not
    // part of the request.
    const std::int32_t kRequestFlags = kStyleMask | kReferenceMeasuring;
    return m_name.Compare(other.m_name) == 0 && m_postScriptName.Compare(other.m_postScriptName) == 0 &&
           m_nameKind == other.m_nameKind && NearlyEqual(m_metrics.size, other.m_metrics.size) &&
           NearlyEqual(m_metrics.horizontalScale, other.m_metrics.horizontalScale) &&
           m_metrics.weight == other.m_metrics.weight && m_metrics.stretch == other.m_metrics.stretch &&
           (m_metrics.flags & kRequestFlags) == (other.m_metrics.flags & kRequestFlags) &&
           m_features.IsEqual(other.m_features);
}

// The unset size makes the constructor return early, so this font needs neither the standard font
// nor a face.
const GSFont& GSFont::UndefinedFont()
{
    static const GSFont undefined(kUnsetSize);
    return undefined;
}

// ---- text ranges ------------------------------------------------------------------------------------------

GSRange ClampTextRange(const GSString& text, std::int64_t start, std::int64_t length)
{
    std::int64_t total = text.Length();
    // A negative start moves to 0 without shortening the length: -3 and 5 give the range 0 and 5.
    if (start < 0)
        start = 0;
    if (start > total)
        start = total;
    // A negative length means "to the end". Subtracting avoids the overflow that start + length
    // could have. In a text of 10, start 7 and length 5 give 7 and 3, while start 12 gives 10 and
    // 0.
    if (length < 0 || length > total - start)
        length = total - start;
    return GSRange(start, length);
}

// Clamps first, so the conversion is not given a range outside the text. Start and count are in
// bytes of the text, the capacity in UTF-16 units.
std::int64_t ConvertRangeToUTF16(const GSString& text, std::int64_t start, std::int64_t byteCount,
                                 char16_t* buffer, std::int64_t capacity, std::int64_t* end,
                                 std::int32_t* unitLengths)
{
    GSRange range = ClampTextRange(text, start, byteCount);
    return text.ToUTF16(range.location, range.length, buffer, capacity, end, unitLengths);
}

GSString CopyTextRange(const GSString& text, std::int64_t start, std::int64_t byteCount)
{
    // The first pass has no buffer and only counts the units; the second fills a buffer of that
    // size.
    std::int64_t units = ConvertRangeToUTF16(text, start, byteCount, nullptr, 0, nullptr, nullptr);
    GSString copy;
    // An empty range ends here with an empty string.
    if (units <= 0)
        return copy;
    std::u16string buffer(static_cast<std::size_t>(units), u'\0');
    // The count is taken again from the real conversion, so the copy uses what was written.
    units = ConvertRangeToUTF16(text, start, byteCount, buffer.data(), units, nullptr, nullptr);
    copy.SetFromUTF16(buffer.data(), units);
    return copy;
}
