// The colour value: fields and invariants, construction, assignment, components and alpha, flags,
// extended data and profile, equality and colour lists.

#include "colour/value/GSColor.h"

#include "colour/icc/GSICCProfile.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/value/GSColorComponents_p.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/containers/GSDynaArray.h"

#include <cassert>
#include <cmath>
#include <new>
#include <utility>

// ---- constants -------------------------------------------------------------------------------------

constinit const GSColor GSColor::Black(GSColor::kGrey, 0.0f, 1.0f, 0.0f, 0.0f);
// In grey mode component 1 is the alpha, so this is grey 1 with alpha 1; the RGB constants below
// carry their alpha in component 3 instead.
constinit const GSColor GSColor::White(GSColor::kGrey, 1.0f, 1.0f, 0.0f, 0.0f);
constinit const GSColor GSColor::Clear(GSColor::kRGB, 0.0f, 0.0f, 0.0f, 0.0f);
// The alpha -1 lies outside 0..1, so IsOutOfRange reports this colour. IsVisible answers true for
// it, because it tests for an alpha of exactly 0.
constinit const GSColor GSColor::Undefined(GSColor::kGrey, 0.0f, -1.0f, 0.0f, 0.0f);
constinit const GSColor GSColor::RGBBlack(GSColor::kRGB, 0.0f, 0.0f, 0.0f, 1.0f);
constinit const GSColor GSColor::RGBWhite(GSColor::kRGB, 1.0f, 1.0f, 1.0f, 1.0f);

namespace {

// 1/255 as a float. 255 times it rounds to exactly 1.0, which matters because IsWhite,
// HasTransparency and the colour lists compare with 1.0f without tolerance.
constexpr float kByteToUnit = 0.003921569f;

// Compares colour models, not modes: an HSV colour (11) maps to RGB (1) and so accepts an RGB
// profile. A null profile does not fit.
bool ProfileFits(const GSICCProfile* profile, std::int32_t mode)
{
    return profile && ColorModeFromICCColorSpace(profile->GetColorSpace()) == GSColor::ProfileModeOf(mode);
}

} // namespace

void GSPlainColor::ClearComponents()
{
    for (float& c : components)
        c = 0.0f;
}

// ---- construction and assignment -------------------------------------------------------------------

GSColor::GSColor(const GSColor& other)
{
    *this = other;
}

// Takes over the references to extended data and profile without touching their counts. The source
// is left with null pointers, so its destructor has nothing to release, while its mode, flags and
// components stay as they were.
GSColor::GSColor(GSColor&& other) noexcept
    : m_mode(other.m_mode), m_flags(other.m_flags), m_name(std::move(other.m_name)),
      m_extendedData(std::exchange(other.m_extendedData, nullptr)),
      m_profile(std::exchange(other.m_profile, nullptr))
{
    for (int i = 0; i < 5; ++i)
        m_components[i] = other.m_components[i];
}

GSColor::GSColor(int mode, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                 std::uint8_t b4)
    : m_mode(ValidMode(mode)), m_components{b0 * kByteToUnit, b1 * kByteToUnit, b2 * kByteToUnit,
                                            b3 * kByteToUnit, b4 * kByteToUnit}
{
}

GSColor::GSColor(const char* packed)
{
    // Where plain char is signed, a byte of 128 or more would read as negative; unsigned bytes
    // keep the range 0..255.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    m_mode = ValidMode(bytes[0]);
    for (int i = 0; i < 5; ++i)
        m_components[i] = bytes[i + 1] / 255.0f;
}

GSColor::GSColor(const GSPlainColor& plain) : m_mode(ValidMode(plain.mode)), m_flags(plain.flags)
{
    for (int i = 0; i < 5; ++i)
        m_components[i] = plain.components[i];
}

// Each early return leaves the member defaults in place, which are opaque RGB black without
// extended data.
GSColor::GSColor(double tint, const GSColor& base)
{
    const GSColor* ink = &base;
    if (base.m_extendedData) {
        if (!base.IsTint())
            return;
        // The cast relies on IsTint having matched the exact class. The tint amount of the base is
        // not carried over: a tint of 0.5 on top of a tint of 0.2 of an ink becomes a tint of 0.5
        // of that ink.
        ink = &static_cast<const GSTintColorData*>(base.m_extendedData)->GetBaseColor();
    }
    auto* data = new (std::nothrow) GSTintColorData(*ink);
    if (!data)
        return;
    SetExtendedData(data);
    m_mode = kGrey;
    // The grey channel doubles as the tint amount and, grey having one channel, component 1 is the
    // alpha.
    m_components[0] = static_cast<float>(tint);
    m_components[1] = 1.0f;
    m_components[2] = m_components[3] = m_components[4] = 0.0f;
}

GSColor::~GSColor()
{
    ReleaseObjectField(m_extendedData);
    ReleaseObjectField(m_profile);
}

// The order matters: flags are copied before the extended data can clear the spot bit, and the
// profile comes last because GetEffectiveMode asks the data attached just before.
GSColor& GSColor::operator=(const GSColor& other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_mode = ValidMode(other.m_mode);
    m_flags = other.m_flags;
    for (int i = 0; i < 5; ++i)
        m_components[i] = other.m_components[i];
    // When both colours already share the same data, or neither has any, the copied flag word
    // stays exactly as it is in the source.
    if (m_extendedData != other.m_extendedData) {
        AssignRetained(m_extendedData, other.m_extendedData);
        if (m_extendedData)
            m_flags &= ~kSpotColor;
    }
    // A profile that does not fit is not merely skipped: the one this colour held before is
    // dropped as well.
    AssignRetained(m_profile, ProfileFits(other.m_profile, GetEffectiveMode()) ? other.m_profile : nullptr);
    return *this;
}

// Mode, data and profile move over together, so the profile is not tested again as it is in the
// copying form.
GSColor& GSColor::operator=(GSColor&& other) noexcept
{
    if (this == &other)
        return *this;
    m_name = std::move(other.m_name);
    m_mode = other.m_mode;
    m_flags = other.m_flags;
    for (int i = 0; i < 5; ++i)
        m_components[i] = other.m_components[i];
    // The old references must go before the pointers are overwritten, or the two objects would
    // keep a count that no colour gives back.
    ReleaseObjectField(m_extendedData);
    ReleaseObjectField(m_profile);
    m_extendedData = std::exchange(other.m_extendedData, nullptr);
    m_profile = std::exchange(other.m_profile, nullptr);
    return *this;
}

// ---- mode, profile, extended data, name, flags -----------------------------------------------------

std::int32_t GSColor::ValidMode(std::int32_t mode)
{
    // Each valid mode has at least one channel, so a count of 0 marks an invalid one: 14 or a
    // negative number becomes RGB.
    return ChannelCountOfMode(mode) > 0 ? mode : kRGB;
}

int GSColor::ChannelCountOfMode(std::int32_t mode)
{
    switch (mode) {
    case kGrey:
    case kBitmap:
    case kInterfaceLevel:
    case kSystemColor:
        return 1;
    case kRGB:
    case kHIS:
    case kHSV:
    case kLab:
        return 3;
    case kCMYK:
        return 4;
    default:
        // Modes 16 to 19 have 1 to 4 channels, for instance 18 - 15 = 3. The result also serves as
        // the index of the alpha, so it must stay below 5.
        return mode >= kNChannel1 && mode <= kNChannel4 ? mode - 15 : 0;
    }
}

std::int32_t GSColor::ProfileModeOf(std::int32_t mode)
{
    switch (mode) {
    case kHIS:
    case kHSV:
    case kInterfaceLevel:
    case kSystemColor:
        return kRGB;
    case kBitmap:
        return kGrey;
    default:
        return mode;
    }
}

// Changes the meaning of the components without converting them. Going from RGB to CMYK moves the
// alpha from component 3 to component 4, and the former alpha is then read as the black channel;
// use Convert to keep the look.
void GSColor::SetMode(std::int32_t mode)
{
    m_mode = ValidMode(mode);
    if (m_profile && !ProfileFits(m_profile, m_mode))
        ReleaseObjectField(m_profile);
}

// A negative mode from the extended data means that it has none of its own, and the colour's own
// mode counts.
std::int32_t GSColor::GetEffectiveMode() const
{
    if (m_extendedData) {
        std::int32_t mode = m_extendedData->GetColorMode();
        if (mode >= 0)
            return mode;
    }
    return m_mode;
}

bool GSColor::UsesOwnMode() const
{
    return !m_extendedData || m_extendedData->GetColorMode() < 0;
}

void GSColor::ApplyProfileRule()
{
    if (m_profile && !ProfileFits(m_profile, GetEffectiveMode()))
        ReleaseObjectField(m_profile);
}

// The test uses the effective mode, so mode and extended data have to be set before the profile.
// Passing null or a profile that does not fit removes the current one.
void GSColor::SetProfile(GSICCProfile* profile)
{
    AssignRetained(m_profile, ProfileFits(profile, GetEffectiveMode()) ? profile : nullptr);
}

void GSColor::ReleaseExtendedData()
{
    ReleaseObjectField(m_extendedData);
}

void GSColor::SetExtendedData(GSExtendedColorData* data)
{
    AssignRetained(m_extendedData, data);
    // The transparency bit stays stored, but AppliesTransparency answers false as long as data is
    // attached. Null data leaves the spot bit alone.
    if (data)
        m_flags &= ~kSpotColor;
}

// Call this before changing extended data in place: a count of 2 or more means that someone else
// holds the object too. Null comes back without data and when cloning fails; in the latter case
// the shared data stays attached.
GSExtendedColorData* GSColor::GetUniqueExtendedData()
{
    if (m_extendedData && m_extendedData->RetainCount() >= 2) {
        GSExtendedColorData* copy = m_extendedData->Clone();
        if (!copy)
            return nullptr; // never hand out data that others share
        AssignRetained(m_extendedData, copy);
        m_flags &= ~kSpotColor;
    }
    return m_extendedData;
}

bool GSColor::HasIndependentComponents() const
{
    return m_extendedData && m_extendedData->HasIndependentComponents();
}

// A null class asks whether there is no extended data at all. Otherwise the class must match
// exactly; data of a derived class does not count.
bool GSColor::HasExtendedDataOfClass(const GSRuntimeClass* runtimeClass) const
{
    if (!m_extendedData)
        return runtimeClass == nullptr;
    return runtimeClass && m_extendedData->GetRuntimeClass() == runtimeClass;
}

bool GSColor::IsGradient() const
{
    if (!m_extendedData)
        return false;
    // The class is looked up by name, so this code needs no declaration of it. While no class of
    // that name is registered the answer is false, whatever data is attached.
    const GSRuntimeClass* gradient = GSRuntimeClass::FindByName("GSBlendColorData");
    return gradient && m_extendedData->GetRuntimeClass() == gradient;
}

bool GSColor::IsTint() const
{
    return m_extendedData && m_extendedData->GetRuntimeClass() == &GSTintColorData::s_runtimeClass;
}

void GSColor::GetPatternSize(std::int32_t& width, std::int32_t& height) const
{
    width = 0;
    height = 0;
    if (!m_extendedData)
        return;
    GSTSize<float> size = m_extendedData->GetTileSize();
    // Converting a float outside the int32 range is undefined in C++, so such values give 0, as
    // does NaN, which fails both comparisons. 12.9 gives 12 and -3.7 gives -3.
    auto truncate = [](float v) -> std::int32_t {
        return (v > -2147483648.0f && v < 2147483648.0f) ? static_cast<std::int32_t>(v) : 0;
    };
    width = truncate(size.width);
    height = truncate(size.height);
}

void GSColor::SetName(const GSString& name)
{
    m_name = name;
    // A name that cannot be cleaned is dropped rather than kept with the separator of the text
    // form in it.
    if (m_name.FindChar(';') >= 0 && m_name.ReplaceByte(';', 0) != 0)
        m_name = GSString();
}

// Switching the flag on is ignored without notice while extended data is attached; switching it
// off works in either case.
void GSColor::SetSpotColor(bool on)
{
    if (!on)
        m_flags &= ~kSpotColor;
    else if (!m_extendedData)
        m_flags |= kSpotColor;
}

void GSColor::SetApplyTransparency(bool on)
{
    if (!on)
        m_flags &= ~kApplyTransparency;
    else if (!m_extendedData)
        m_flags |= kApplyTransparency;
}

// The data is tested again here because SetFlags and SetPlainPart store the flag word unchecked
// and can set the bit on a colour with extended data.
bool GSColor::IsSpotColor() const
{
    return !m_extendedData && (m_flags & kSpotColor) != 0;
}

bool GSColor::AppliesTransparency() const
{
    return !m_extendedData && (m_flags & kApplyTransparency) != 0;
}

// The values are stored without clamping, and the alpha has to be passed behind the channels of
// the mode: c1 for grey, c3 for RGB, c4 for CMYK. Flag bits other than the two cleared here
// survive.
void GSColor::SetValues(std::int32_t mode, float c0, float c1, float c2, float c3, float c4)
{
    ReleaseExtendedData();
    m_name = GSString();
    m_flags &= ~(kSpotColor | kApplyTransparency);
    SetMode(mode);
    m_components[0] = c0;
    m_components[1] = c1;
    m_components[2] = c2;
    m_components[3] = c3;
    m_components[4] = c4;
}

void GSColor::SetPlain(const GSPlainColor& plain)
{
    ReleaseExtendedData();
    m_name = GSString();
    SetPlainPart(plain);
}

// Replaces the whole flag word, unlike SetValues, which clears two bits of it.
void GSColor::SetPlainPart(const GSPlainColor& plain)
{
    SetMode(plain.mode);
    m_flags = plain.flags;
    for (int i = 0; i < 5; ++i)
        m_components[i] = plain.components[i];
}

void GSColor::SetPlainPart(const GSColor& other)
{
    SetPlainPart(other.GetPlain());
}

GSPlainColor GSColor::GetPlain() const
{
    GSPlainColor plain(m_mode, m_components[0], m_components[1], m_components[2], m_components[3],
                       m_components[4]);
    // The constructor of the plain colour leaves the flags at 0, so they are copied separately.
    plain.flags = m_flags;
    return plain;
}

void GSColor::ResolvedCopyTo(GSColor& target) const
{
    target = *this;
    target.MakeProcessColor();
}

// The result has three sources: without extended data it is a plain copy; data with its own mode
// supplies the whole colour; data without one supplies the alpha, and the copy keeps its own
// channels and its reference to the data.
GSColor GSColor::ResolvedForContext(const float* context) const
{
    GSColor copy(*this);
    if (!m_extendedData)
        return copy;
    GSColor computed;
    m_extendedData->GetColorAt(computed, *this, context);
    if (m_extendedData->GetColorMode() >= 0)
        return computed;
    if (copy.m_mode == kSystemColor)
        copy.Convert(kRGB, 0);
    copy.SetAlpha(computed.GetAlpha());
    return copy;
}

bool GSColor::IsContextFree() const
{
    return !m_extendedData || m_extendedData->IsContextFree();
}

void GSColor::ReplaceExtendedDataFor(std::int32_t kind, const PIC* picture, const GSTRect<float>& rect)
{
    if (!m_extendedData)
        return;
    if (GSExtendedColorData* replacement = m_extendedData->CreateReplacementFor(kind, picture, rect))
        SetExtendedData(replacement);
}

std::int16_t GSColor::PrepareExtendedData(std::int32_t model, const GSColorTransformSet* transforms,
                                          std::int16_t flag) const
{
    return m_extendedData ? m_extendedData->PrepareForDrawing(model, transforms, flag) : 0;
}

std::int32_t GSColor::ForEachContainedColor(std::int32_t flags, void* context,
                                            ContainedColorCallback callback)
{
    if (!m_extendedData)
        return 0;
    // The callback may give this colour new data: keep the current one alive meanwhile.
    GSExtendedColorData* data = m_extendedData;
    data->Retain();
    std::int32_t result = data->ModifyColors(*this, flags, context, callback);
    // Released through the local pointer, since m_extendedData may point to another object or to
    // null by now.
    data->Release();
    return result;
}

// The pointer refers to something held by the extended data or to this colour itself, so it must
// not be kept beyond a change of either.
const GSColor* GSColor::GetContainedColor(std::int32_t index) const
{
    if (m_extendedData)
        return m_extendedData->GetSpotColor(index);
    return index == 0 && IsSpotColor() ? this : nullptr;
}

// ---- components and alpha --------------------------------------------------------------------------

using gs::colour::ComponentByte;
using gs::colour::ComponentWord;

std::uint8_t GSColor::GetComponentByte(int i) const
{
    // An assert disappears in builds with NDEBUG, so staying within the five components is up to
    // the caller.
    assert(i >= 0 && i < 5);
    return ComponentByte(m_components[i]);
}

std::uint16_t GSColor::GetComponentWord(int i) const
{
    assert(i >= 0 && i < 5);
    return ComponentWord(m_components[i]);
}

// Setting divides by 255 while reading multiplies by 256 and truncates, and still each byte comes
// back: 128 / 255 = 0.50196, times 256 = 128.5, read as 128; 255 gives 256, limited to 255.
void GSColor::SetComponentByte(int i, std::uint8_t value)
{
    assert(i >= 0 && i < 5);
    m_components[i] = value / 255.0f;
}

void GSColor::GetComponents(int n, float* out) const
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        out[i] = m_components[i];
}

void GSColor::GetComponentBytes(int n, std::uint8_t* out) const
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        out[i] = ComponentByte(m_components[i]);
}

void GSColor::GetComponentWords(int n, std::uint16_t* out) const
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        out[i] = ComponentWord(m_components[i]);
}

// Components from n on keep their values. For RGB, n = 3 leaves the alpha alone and n = 4 sets it
// too.
void GSColor::SetComponents(int n, const float* in)
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        m_components[i] = in[i];
}

void GSColor::SetComponentBytes(int n, const std::uint8_t* in)
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        m_components[i] = in[i] / 255.0f;
}

void GSColor::SetComponentWords(int n, const std::uint16_t* in)
{
    assert(n >= 0 && n <= 5);
    for (int i = 0; i < n; ++i)
        m_components[i] = in[i] / 65535.0f;
}

// A result of 1 does not mean an unchanged colour. Once the count is within 1..5, the extended
// data and the name are gone, and with mode < 0 a count of 2 or 5 also stores the values under the
// old mode.
GSStatus GSColor::SetComponentsFromFloats(std::int32_t mode, int count, const float* values)
{
    if (count < 1 || count > 5)
        return 1;
    ReleaseExtendedData();
    m_name = GSString();
    GSStatus result = 0;
    if (mode < 0) {
        for (int i = 0; i < count; ++i)
            m_components[i] = values[i];
        if (count == 1)
            SetMode(kGrey);
        else if (count == 3)
            SetMode(kRGB);
        else if (count == 4)
            SetMode(kCMYK);
        else
            result = 1;
    } else {
        // An invalid mode has no channels: no count fits it.
        int channels = ChannelCountOfMode(mode);
        // One value more than the channels is the alpha: RGB takes 3 or 4 values, CMYK 4 or 5.
        if (channels == 0 || (count != channels && count != channels + 1))
            return 1;
        SetMode(mode);
        for (int i = 0; i < count; ++i)
            m_components[i] = values[i];
        // The last value given is already the alpha and must not be overwritten with 1 below.
        if (count == channels + 1)
            return 0;
    }
    if (m_mode == kSystemColor)
        Convert(kRGB, 0);
    // The index is taken after the mode is final. Four values without a mode make CMYK, so
    // component 4 becomes 1; a system colour converted above has its alpha at 3, no longer at 1.
    m_components[AlphaIndex()] = 1.0f;
    return result;
}

void GSColor::SetAlpha(float value)
{
    // The conversion must come before the index is taken, because it moves the alpha from
    // component 1 to component 3.
    if (m_mode == kSystemColor)
        Convert(kRGB, 0);
    m_components[AlphaIndex()] = value;
}

void GSColor::SetAlphaByte(std::uint8_t value)
{
    SetAlpha(value / 255.0f);
}

// Data with independent components answers for itself. For other colours the kind plays no part,
// and an alpha of 0.999 already counts as transparent.
bool GSColor::HasTransparency(std::int32_t kind) const
{
    if (HasIndependentComponents())
        return m_extendedData->HasTransparency(*this, kind);
    return GetAlpha() != 1.0f;
}

bool GSColor::ExtendedDataHasTransparency(std::int32_t kind) const
{
    return HasIndependentComponents() && m_extendedData->HasTransparency(*this, kind);
}

bool GSColor::IsOutOfRange() const
{
    int n = AlphaIndex();
    for (int i = 0; i <= n; ++i) {
        float v = m_components[i];
        // Written as a negation so that NaN, for which both comparisons are false, counts as out
        // of range.
        if (!(v >= 0.0f && v <= 1.0f))
            return true;
    }
    return false;
}

void GSColor::ClampComponents()
{
    int n = AlphaIndex();
    for (int i = 0; i <= n; ++i) {
        float v = m_components[i];
        // The negated test sends NaN to 0 along with negative values. Undefined, with alpha -1,
        // would come out with alpha 0 and thus invisible.
        m_components[i] = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
}

void GSColor::SwapComponents(int i, int j)
{
    assert(i >= 0 && i < 5 && j >= 0 && j < 5);
    std::swap(m_components[i], m_components[j]);
}

// Adds the raw components, alpha included, without comparing modes or limiting the sums: two
// opaque RGB colours give alpha 2 until ClampComponents is called.
void GSColor::AddComponents(const GSColor& other)
{
    for (int i = 0; i < 5; ++i)
        m_components[i] += other.m_components[i];
}

// Tests for exactly 1 in grey and RGB only; white expressed in another mode, such as CMYK with no
// ink, answers false.
bool GSColor::IsWhite() const
{
    if (m_extendedData || GetAlpha() != 1.0f)
        return false;
    if (m_mode == kGrey)
        return m_components[0] == 1.0f;
    if (m_mode == kRGB)
        return m_components[0] == 1.0f && m_components[1] == 1.0f && m_components[2] == 1.0f;
    return false;
}

bool GSColor::IsGrey() const
{
    if (m_extendedData)
        return false;
    if (m_mode == kGrey)
        return true;
    // Other modes go to grey and back on a copy. The trip removes any hue, so a coloured original
    // differs from what returns.
    GSColor copy(*this);
    copy.Convert(kGrey, 0);
    copy.Convert(m_mode, 0);
    return copy.CompareConverted(*this, kCompareAlpha | kCompareNames);
}

// ---- equality and colour lists ---------------------------------------------------------------------

bool GSColor::CompareComponents(const GSColor& other, int options) const
{
    // The flag words must match as well, so a spot colour differs from a process colour with the
    // same channels.
    if (m_mode != other.m_mode || m_flags != other.m_flags)
        return false;
    // Since the alpha sits right behind the channels, one more step of the loop includes it.
    int c = ChannelCountOfMode(m_mode) + ((options & kCompareAlpha) ? 1 : 0);
    for (int i = 0; i < c; ++i) {
        float a = m_components[i], b = other.m_components[i];
        // The tolerance wins when both precision options are given. Bytes are coarser than the
        // exact test: 0.5 and 0.501 both give byte 128 and count as equal.
        if (options & kCompareConverted) {
            if (!(std::fabs(a - b) < 0.1f))
                return false;
        } else if (options & kCompareBytes) {
            if (ComponentByte(a) != ComponentByte(b))
                return false;
        } else if (a < b || a > b) {
            return false;
        }
    }
    return true;
}

bool GSColor::CompareConverted(const GSColor& other, int options) const
{
    if (!(options & kCompareConverted))
        return CompareComponents(other, options);
    std::int32_t mode = CommonColorMode(m_mode, other.m_mode);
    // Works on copies, so neither colour changes. A grey and an RGB colour meet in RGB, and the
    // tolerance of 0.1 then applies to three channels.
    GSColor a(*this), b(other);
    a.ConvertComponents(mode);
    b.ConvertComponents(mode);
    return a.CompareComponents(b, options);
}

namespace {

// The extended data part of the equality tests: 1 equal at once, 0 go on comparing, -1 unequal.
int CompareExtendedData(const GSExtendedColorData* a, const GSExtendedColorData* b)
{
    if (!a)
        return b ? -1 : 0;
    if (!b || !a->IsEqual(b))
        return -1;
    // Data with its own mode and independent components defines the look by itself, so the
    // colour's own components are not compared. In other cases equal data is not enough.
    return (a->GetColorMode() >= 0 && a->HasIndependentComponents()) ? 1 : 0;
}

} // namespace

// Tests name, then extended data, then components, exactly and without conversion, so grey 1 and
// RGB 1, 1, 1 are unequal. The profile takes no part.
bool GSColor::IsEqual(const GSColor& other, bool withAlpha) const
{
    if (m_name.Compare(other.m_name) != 0)
        return false;
    int data = CompareExtendedData(m_extendedData, other.m_extendedData);
    if (data != 0)
        return data > 0;
    return CompareConverted(other, withAlpha ? (kCompareAlpha | kCompareNames) : kCompareNames);
}

// Names count here only with kCompareNames, whereas IsEqual compares them in each call.
bool GSColor::IsEqualWithOptions(const GSColor& other, int options) const
{
    if ((options & kCompareNames) && m_name.Compare(other.m_name) != 0)
        return false;
    int data = CompareExtendedData(m_extendedData, other.m_extendedData);
    if (data != 0)
        return data > 0;
    return CompareConverted(other, options);
}

int CompareColorNames(const GSColor& a, const GSColor& b)
{
    return a.GetName().Compare(b.GetName());
}

bool GSColor::AddToColorList(GSDynaArray<GSColor>& list, int options) const
{
    if (!(options & kListUnnamed) && !m_name.HasText())
        return false;
    // In this mode an opaque entry stands for its translucent variants, while different alphas of
    // one colour may coexist. With red at 0.5 in the list, red at 0.3 is added beside it, and
    // opaque red then removes both and takes their place.
    if (options & kListAlphaAware) {
        float alpha = GetAlpha();
        bool opaque = alpha == 1.0f;
        // Runs from the end so that RemoveRange does not shift entries still to be visited.
        for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
            const GSColor& entry = list[i];
            if (!IsEqual(entry, false))
                continue;
            float entryAlpha = entry.GetAlpha();
            if (entryAlpha == 1.0f)
                return false;
            if (!opaque) {
                if (std::fabs(entryAlpha - alpha) <= 1e-5f)
                    return false;
            } else {
                list.RemoveRange(i, 1);
            }
        }
    } else {
        for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
            const GSColor& entry = list[i];
            // Without kListEqual the name alone decides: a second colour of the same name is
            // refused even if its components differ.
            bool refused = (options & kListEqual) ? IsEqual(entry, (options & kListAlpha) != 0)
                                                  : entry.m_name.Compare(m_name) == 0;
            if (refused)
                return false;
        }
    }
    // A failed append answers false too, so false does not prove that the list already holds the
    // colour.
    return list.Append(*this) == 0;
}

// Indexes run from 0 until GetContainedColor gives null. With options 0, unnamed colours and names
// already in the list are passed over, so false can also mean that nothing new was found.
bool GSColor::CollectNamedColors(GSDynaArray<GSColor>& list) const
{
    bool added = false;
    for (std::int32_t i = 0;; ++i) {
        const GSColor* colour = GetContainedColor(i);
        if (!colour)
            break;
        if (colour->AddToColorList(list, 0))
            added = true;
        if (!m_extendedData)
            break;
    }
    return added;
}

bool GSColor::MakeProcessColor()
{
    if (m_extendedData) {
        // Colours such as gradients cannot be reduced to one plain colour and stay as they are.
        if (m_extendedData->HasIndependentComponents())
            return false;
        GSColor plain;
        m_extendedData->ComputeColor(*this, plain);
        // The computed colour may carry extended data of its own; without this step the result
        // would not be a plain colour.
        plain.ReleaseExtendedData();
        *this = std::move(plain);
        return true;
    }
    if (!(m_flags & kSpotColor))
        return false;
    // The components stay, so the look is kept and just the identity as a named ink goes. A named
    // colour without the spot flag never gets here and keeps its name.
    m_flags &= ~kSpotColor;
    m_name = GSString();
    return true;
}

void GSColor::TintWith(const GSColor& ink)
{
    // Gradients apply the ink to every stop; that joins here with the gradient colour data.
    if (m_extendedData || m_mode != kGrey)
        return;
    // Grey 1 means full ink, so no tint is needed. The whole colour is replaced, its alpha
    // included.
    if (m_components[0] == 1.0f) {
        *this = ink;
        return;
    }
    auto* data = new (std::nothrow) GSTintColorData(ink);
    // Component 0 stays in place and now acts as the tint amount: grey 0.3 becomes a tint of 0.3
    // of the ink. If the allocation failed, the colour remains the grey it was.
    if (data)
        SetExtendedData(data);
}
