// Colour conversion between modes, mixing, and the derived colours of the user interface.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/models/GSHISConversion.h"
#include "colour/models/GSHSVConversion.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "colour/value/GSExtendedColorData.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cmath>

namespace {

// The picture model a colour model converts as: bitmap counts as grey.
std::int32_t PixelModelOf(std::int32_t model)
{
    return model == GSColor::kBitmap ? GSColor::kGrey : model;
}

// Converts the channels of one colour as one float pixel through the row converter. Without a
// transform the call is uncalibrated: the fixed model formulas convert, and Lab meets the other
// models only through a colour transform the converter can set up. Pairs it has no path for leave
// the values as they are.
void ConvertAsFloatPixel(std::int32_t from, std::int32_t to, float* values,
                         const GSTransformHandle* transform)
{
    // Both buffers start as copies of five floats, so values must point to at least five. Seeding
    // destination is what hands the input back when the converter writes nothing.
    float source[5], destination[5];
    std::copy(values, values + 5, source);
    std::copy(values, values + 5, destination);
    std::int32_t offset = transform ? 0 : -1;
    ConvertPixelRow(PixelModelOf(from) | kPicDepthFloat, source, PixelModelOf(to) | kPicDepthFloat,
                    destination, 1, 0, offset, offset, transform);
    // Just the target model's channels are copied back, five at the most. With a three-channel
    // target, values[3] and values[4] keep their old contents, so the alpha has to be put in place
    // by ConvertComponents afterwards.
    std::copy(destination, destination + std::min(ChannelCountOfType(PixelModelOf(to)), 5), values);
}

} // namespace

// ---- conversion -------------------------------------------------------------------------------------

void GSColor::Convert(std::int32_t target, int options)
{
    // Without kKeepSpotColors the colour is made a process colour first. With the flag this still
    // happens when the extended data has neither independent components nor a spot colour at index
    // 0.
    if (!(options & kKeepSpotColors)) {
        MakeProcessColor();
    } else if (m_extendedData && !m_extendedData->HasIndependentComponents() &&
               !m_extendedData->GetSpotColor(0)) {
        MakeProcessColor();
    }
    // A tint keeps its components unless the target is 0. The test comes after MakeProcessColor,
    // so it sees the state that call leaves.
    if (!(IsTint() && target != 0))
        ConvertComponents(target);
    if ((options & kConvertExtendedData) && m_extendedData) {
        std::int32_t model = target < 0 ? kRGB : ColorModelOfType(target);
        GSExtendedColorData* converted = m_extendedData->CreateConverted(model, nullptr, options);
        if (converted && converted != m_extendedData)
            SetExtendedData(converted);
    }
}

GSColor GSColor::ConvertedCopy(std::int32_t target, bool alsoExtendedData) const
{
    GSColor copy(*this);
    copy.ConvertTo(target, alsoExtendedData);
    return copy;
}

// Tries the attached profile first and falls back to the fixed formulas. Alpha is read before
// anything changes and written back last, because both routes may overwrite its slot and
// AlphaIndex() has to be asked again once the mode is final.
void GSColor::ConvertComponents(std::int32_t target)
{
    float alpha = GetAlpha();
    std::int32_t model = target < 0 ? kRGB : ColorModelOfType(target);
    if (!ConvertComponentsByProfile(model))
        ConvertComponentsByFormulas(model);
    // A profile whose colour space no longer fits the new mode is dropped.
    ApplyProfileRule();
    // A negative target converts as RGB, and -24 also exchanges the first and third components:
    // (0.2, 0.5, 0.9) is stored as (0.9, 0.5, 0.2) while the mode still says RGB. The swap must
    // follow the conversion, which works on the normal order.
    if (target == -24)
        std::swap(m_components[0], m_components[2]);
    if (m_mode == kSystemColor)
        ConvertComponentsByFormulas(kRGB);
    m_components[AlphaIndex()] = alpha;
}

// Returns false before touching the components or the mode, so the caller can still run the
// formulas on the unchanged colour.
bool GSColor::ConvertComponentsByProfile(std::int32_t model)
{
    if (!m_profile)
        return false;
    // From the own model with the attached profile to the standard profile of the target model;
    // no transform between equal models or when both ends are the same profile.
    GSTransformHandle transform;
    if (!transform.SetForModes(PixelModelOf(ProfileModeOf(m_mode)) | kPicDepthFloat, m_profile,
                               PixelModelOf(ValidMode(model)) | kPicDepthFloat, nullptr,
                               GSTransformHandle::kEmptyForSameModel |
                                   GSTransformHandle::kEmptyForSameProfile))
        return false;
    // The components of these two modes are not channel values; an interface level, for example,
    // holds a level in the first one. They become RGB before the transform reads them as a pixel.
    if (m_mode == kInterfaceLevel || m_mode == kSystemColor)
        ConvertComponentsByFormulas(kRGB);
    ConvertAsFloatPixel(m_mode, model, m_components, &transform);
    m_mode = ValidMode(model);
    return true;
}

// Works in steps: a mode with no direct path to the target is first turned into a simpler one,
// m_mode is updated, and the method calls itself for the rest. m_mode must therefore match the
// components before each recursive call.
void GSColor::ConvertComponentsByFormulas(std::int32_t model)
{
    float* v = m_components;
    if (m_mode == kInterfaceLevel) {
        // The reference points to a colour shared by all calls of UILevelColor, so its mode and
        // values are copied out before any further conversion. The copied alpha does not last when
        // ConvertComponents is the caller, as that restores its own.
        const GSColor& level = UILevelColor(v[0], nullptr);
        m_mode = ValidMode(level.m_mode);
        for (int i = 0; i < 4; ++i)
            v[i] = level.m_components[i];
        if (model != m_mode)
            ConvertComponentsByFormulas(model);
        return;
    }
    if (m_mode == kSystemColor) {
        // ResolveSystemColor has to leave a mode other than kSystemColor, or the recursive call
        // below would come back here without end.
        ResolveSystemColor();
        if (model != kRGB)
            ConvertComponentsByFormulas(model);
        return;
    }
    // Tested ahead of the switch, so none of its cases meets CMYK or Lab at either end.
    if (model == kCMYK || model == kLab || m_mode == kCMYK || m_mode == kLab) {
        ConvertAsFloatPixel(m_mode, model, v, nullptr);
        m_mode = ValidMode(model);
        return;
    }
    switch (m_mode) {
    case kGrey: {
        // The grey value goes to the second component in HIS and the third in HSV, with the other
        // two at 0: 0.4 becomes (0, 0.4, 0) or (0, 0, 0.4).
        float g = v[0];
        if (model == kRGB) {
            v[0] = v[1] = v[2] = g;
            m_mode = kRGB;
        } else if (model == kHIS) {
            v[0] = 0.0f, v[1] = g, v[2] = 0.0f;
            m_mode = kHIS;
        } else if (model == kHSV) {
            v[0] = 0.0f, v[1] = 0.0f, v[2] = g;
            m_mode = kHSV;
        }
        break;
    }
    case kRGB:
        if (model == kGrey || model == kBitmap) {
            // The weights add up to 1, so white stays 1; (1, 0.5, 0) gives 0.295 + 0.3 + 0 =
            // 0.595. For a bitmap target the weighted value is stored as it is, and the cut to 0
            // or 1 comes when the colour is converted out of bitmap mode.
            v[0] = 0.59f * v[1] + 0.3f * v[0] + 0.11f * v[2];
            m_mode = model;
        } else if (model == kHIS) {
            RGBToHIS(v[0], v[1], v[2], v[0], v[1], v[2]);
            m_mode = kHIS;
        } else if (model == kHSV) {
            RGBToHSV(v[0], v[1], v[2], v[0], v[1], v[2]);
            m_mode = kHSV;
        }
        break;
    case kBitmap:
        // 0.5 counts as white and anything lower as black. The mode becomes grey before the
        // recursive call, which then takes the grey case.
        v[0] = v[0] >= 0.5f ? 1.0f : 0.0f;
        m_mode = kGrey;
        ConvertComponentsByFormulas(model);
        break;
    case kHIS:
        if (model == kGrey || model == kBitmap) {
            v[0] = v[1];
            m_mode = model;
        } else if (model != kHIS) {
            // The way to HSV leads through RGB, where a colour without saturation has three equal
            // channels and its hue can't be recovered. The hue is kept here and put back, so it
            // survives the detour.
            float hue = v[0];
            HISToRGB(v[0], v[1], v[2], v[0], v[1], v[2]);
            m_mode = kRGB;
            if (model != kRGB) {
                ConvertComponentsByFormulas(model);
                if (model == kHSV)
                    v[0] = hue;
            }
        }
        break;
    case kHSV:
        if (model != kHSV) {
            // Kept for the same reason as in the HIS case, this time for the way from HSV to HIS.
            float hue = v[0];
            HSVToRGB(v[0], v[1], v[2], v[0], v[1], v[2]);
            m_mode = kRGB;
            if (model != kRGB) {
                ConvertComponentsByFormulas(model);
                if (model == kHIS)
                    v[0] = hue;
            }
        }
        break;
    default:
        // n-channel colours: the components stay, only the mode changes.
        m_mode = ValidMode(model);
        break;
    }
}

std::int32_t CommonColorMode(std::int32_t a, std::int32_t b)
{
    // Levels and system colours count as RGB. After that a three-channel mode wins, with a asked
    // before b, and otherwise the mode with more channels; a tie goes to a. Grey with CMYK gives
    // CMYK, CMYK with RGB gives RGB, and RGB with HSV gives whichever came first.
    if (a == GSColor::kInterfaceLevel || a == GSColor::kSystemColor)
        a = GSColor::kRGB;
    if (b == GSColor::kInterfaceLevel || b == GSColor::kSystemColor)
        b = GSColor::kRGB;
    if (a == b)
        return a;
    int ca = ChannelCountOfType(a), cb = ChannelCountOfType(b);
    if (ca == 3)
        return a;
    if (cb == 3 || ca < cb)
        return b;
    return a;
}

std::int32_t GSColor::CommonModeWith(const GSColor& other) const
{
    return CommonColorMode(GetEffectiveMode(), other.GetEffectiveMode());
}

// ---- mixing -----------------------------------------------------------------------------------------

void GSColor::MixWith(double fraction, const GSColor& other)
{
    // Near 1 the whole of the other colour is taken over, mode included, and near 0 nothing
    // changes, not even the mode. Fractions between or beyond these go through the common mode and
    // are not clamped.
    if (std::fabs(fraction - 1.0) < 1e-5) {
        *this = other;
        return;
    }
    if (std::fabs(fraction) < 1e-5)
        return;
    // Gradients mix stop by stop; that joins here with the gradient colour data. Any other
    // extended data on either side leaves the colour as it is.
    if (m_extendedData || other.m_extendedData)
        return;
    std::int32_t mode = CommonColorMode(m_mode, other.m_mode);
    // The other colour is const, so a copy is converted. Once both are in the same mode, their
    // components can be paired by index.
    GSColor target(other);
    target.Convert(mode, 0);
    Convert(mode, 0);
    int n = ChannelCountOfMode(m_mode);
    // The loop runs one past the channel count, so alpha is mixed along with the channels.
    for (int i = 0; i <= n; ++i) {
        double c = m_components[i];
        double d = static_cast<double>(target.m_components[i]) - c;
        // Hue 0.9 mixed halfway with 0.1 has d = -0.8, which becomes 0.2. The sum lands just under
        // 1, rounds to 1.0 as a float and is stored as 0, not as the 0.5 of the long way round.
        bool hue = i == 0 && (m_mode == kHIS || m_mode == kHSV);
        if (hue) {
            // The short way round the colour circle.
            if (d > 0.5)
                d -= 1.0;
            else if (d < -0.5)
                d += 1.0;
        }
        double mixed = c + d * fraction;
        float value;
        if (hue) {
            // Back into 0..1; a value that rounds to a full turn is the start of the circle.
            value = static_cast<float>(mixed - std::floor(mixed));
            if (!(value < 1.0f))
                value = 0.0f;
        } else {
            value = static_cast<float>(mixed);
        }
        m_components[i] = value;
    }
}

GSColor GSColor::MixedCopy(const GSColor& other, double fraction) const
{
    GSColor copy(*this);
    copy.MixWith(fraction, other);
    return copy;
}

// ---- derived colours --------------------------------------------------------------------------------

float GSColor::GetGrey() const
{
    if (GetEffectiveMode() == kGrey)
        return m_components[0];
    // Convert changes its object and, with options 0, also gives up spot colours, so it runs on a
    // copy.
    GSColor copy(*this);
    copy.Convert(kGrey, 0);
    return copy.m_components[0];
}

GSColor GSColor::ContrastingGrey() const
{
    // Moves the grey away from its own side by a limit and stops at black or white. With lower at
    // 0.6, a grey of 0.8 gives 0.2, while 0.55 gives black. With upper at 0.5, 0.3 gives 0.8.
    // Exactly 0.5 takes the upward branch.
    float upper, lower;
    GetUIContrastLimits(upper, lower);
    float a = GetGrey();
    GSColor result;
    if (a > 0.5f) {
        if (a > lower) {
            float g = a - lower;
            result.SetValues(kRGB, g, g, g, 1.0f, 0.0f);
        } else {
            result = RGBBlack;
        }
    } else {
        if (upper < 1.0f - a) {
            float g = a + upper;
            result.SetValues(kRGB, g, g, g, 1.0f, 0.0f);
        } else {
            result = RGBWhite;
        }
    }
    return result;
}

GSColor GSColor::BlackOrWhiteFor() const
{
    // A grey of exactly 0.5 gets black here, whereas ContrastingGrey treats it as dark and goes
    // lighter.
    return GetGrey() >= 0.5f ? RGBBlack : RGBWhite;
}

namespace {

// Carries the arguments of Dim through the untyped context pointer to DimContainedColor. It lives
// on the stack of Dim, so the pointer must not be kept after the walk.
struct DimRequest
{
    int selector;
    double amount;
};

std::int32_t DimContainedColor(GSColor& colour, std::int32_t, void* context)
{
    const auto* request = static_cast<const DimRequest*>(context);
    colour.Dim(request->selector, request->amount);
    return 0;
}

// The two dim factors of the theme, recomputed when the theme's colours change.
void DimFactors(float& window, float& text)
{
    // The flag is needed besides the count, because the first count reported may equal the initial
    // 0 and the factors would then stay at 1.
    static bool known = false;
    static std::int32_t seenCount = 0;
    static float factorWindow = 1.0f, factorText = 1.0f;
    std::int32_t count = GetUIColorChangeCount();
    if (!known || count != seenCount) {
        float k = GetUIColorDimFactor();
        // The grey is pulled towards 1 by the theme factor: with k = 0.5 a grey of 0.4 gives 0.7,
        // and with k = 0 the result is 1, which dims nothing.
        factorWindow = GetUIWindowBackgroundColor(nullptr).GetGrey() * k + (1.0f - k);
        factorText = GetUIBackgroundColor(nullptr).GetGrey() * k + (1.0f - k);
        seenCount = count;
        known = true;
    }
    window = factorWindow;
    text = factorText;
}

} // namespace

// With extended data the work is passed to the contained colours, and plain grey is left alone.
// Other colours are converted to HSV and stay in that mode afterwards.
void GSColor::Dim(int selector, double amount)
{
    if (m_extendedData) {
        DimRequest request{selector, amount};
        ForEachContainedColor(0, &request, DimContainedColor);
        return;
    }
    if (m_mode == kGrey)
        return;
    float factorWindow, factorText;
    DimFactors(factorWindow, factorText);
    Convert(kHSV, 0);
    // A positive amount replaces the theme's factor; zero or less, such as the -1 from DimmedCopy,
    // selects one by the selector.
    double h = amount > 0.0 ? amount : (selector != 0 ? factorText : factorWindow);
    m_components[1] = static_cast<float>(m_components[1] * h);
    // With h = 0.7, a saturation of 0.5 becomes 0.35 and a value of 0.8 becomes about 0.6. The
    // lower limit keeps dark colours from going negative.
    m_components[2] = static_cast<float>(std::max(0.0, m_components[2] - (1.0 - h) * 0.666));
}

GSColor GSColor::DimmedCopy(int selector) const
{
    GSColor copy(*this);
    copy.Dim(selector, -1.0);
    return copy;
}

// Turns an opaque colour into a translucent one meant to look the same over the background. It
// does nothing for independent components, for an alpha other than 1, or when the colour equals
// the background in RGB.
void GSColor::RemoveBackground(const GSColor& background)
{
    if (HasIndependentComponents() || GetAlpha() != 1.0f)
        return;
    GSColor bg = background.ConvertedCopy(kRGB, false);
    GSColor colour = ConvertedCopy(kRGB, false);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = std::fabs(colour.m_components[i] - bg.m_components[i]);
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
        return;
    // Picks the channel that differs most from the background; on a tie the lower index wins.
    int channel = 0;
    if (d[2] > d[0] && d[2] > d[1])
        channel = 2;
    else if (d[1] > d[0])
        channel = 1;
    float t = colour.m_components[channel], o = bg.m_components[channel];
    // The opacity is the share of the way from the background to 1 or to 0 that the channel has
    // gone: 0.6 over 0.2 gives 0.4 / 0.8 = 0.5. The negated test below raises small results to
    // 0.125 and catches NaN too, so the later division by u is never by zero.
    float u = t >= o ? (t - o) / (1.0f - o) : (o - t) / o;
    if (!(u >= 0.125f))
        u = 0.125f;
    else if (u > 1.0f)
        u = 1.0f;
    // The result is computed on RGB values, so the colour becomes RGB whatever its mode was; a
    // plain colour keeps its name and flags.
    if (!m_extendedData) {
        colour.m_name = m_name;
        colour.m_flags = m_flags;
    }
    *this = colour;
    m_components[3] = u;
    for (int i = 0; i < 3; ++i) {
        // Solves m = u * c + (1 - u) * bg for c. For 0.6 over 0.2 with u = 0.5 this is (0.6 - 0.1)
        // / 0.5 = 1. Results outside 0..1 are clamped.
        float c = (m_components[i] - (1.0f - u) * bg.m_components[i]) / u;
        m_components[i] = !(c > 0.0f) ? 0.0f : (c > 1.0f ? 1.0f : c);
    }
}

float MinimumAlphaOver(int channelCount, const float* background, const float* colour)
{
    // Each channel needs a least opacity to get from the background to the colour, and the largest
    // need decides. Backgrounds 0.8 and 0.2 with colours 0.2 and 0.6 need 0.75 and 0.5, so the
    // result is 0.75. Equal channels need 0, and 1 ends the search early.
    float best = 0.0f;
    for (int i = channelCount - 1; i >= 0; --i) {
        float p = background[i], q = colour[i];
        float a = 0.0f;
        if (q < p)
            a = p == 0.0f ? 1.0f : (p - q) / p;
        else if (q > p)
            a = p == 1.0f ? 1.0f : (q - p) / (1.0f - p);
        if (a > best) {
            best = a;
            if (best >= 1.0f)
                return 1.0f;
        }
    }
    return best;
}

// ---- shared colours ---------------------------------------------------------------------------------

const GSColor& UILevelColor(double level, const GSWindow* window)
{
    // One object serves all calls and is overwritten by the next one, so a caller that needs the
    // colour for longer must copy it.
    static GSColor result;
    GSColor text = GetUITextColor(window);
    result = GetUIBackgroundColor(window);
    // Level 0 leaves the background colour and level 1 gives the text colour.
    result.MixWith(level, text);
    return result;
}

const GSColor& WhiteForType(std::int32_t type)
{
    // White in CMYK is no ink at all, four zeros with alpha 1. It is built once, on the first
    // call.
    static GSColor cmykWhite = [] {
        GSColor white;
        white.SetValues(GSColor::kCMYK, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        return white;
    }();
    switch (ColorModelOfType(type)) {
    case GSColor::kGrey:
        return GSColor::White;
    case GSColor::kCMYK:
        return cmykWhite;
    default:
        return GSColor::RGBWhite;
    }
}
