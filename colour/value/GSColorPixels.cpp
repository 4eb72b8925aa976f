// Colour pixels, packed colours, system colours, tolerance ranges, palette sizes, channel names and
// separations.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSColorTransformSet.h"
#include "colour/models/GSHISConversion.h"
#include "colour/models/GSHSVConversion.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "colour/value/GSColorComponents_p.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/containers/GSDynaArray.h"
#include "pixel/types/GSPictureTypes.h"
#include "platform/system/SystemColors.h"

#include <algorithm>
#include <cstring>

namespace {

using gs::colour::ComponentByte;
using gs::colour::ComponentWord;

// Most channels a picture type has (16 for the largest n-channel model), plus the alpha.
constexpr int kMaxPixelValues = 17;

} // namespace

// ---- pixel rows -------------------------------------------------------------------------------------

void FillRepeatedPixel(void* out, const void* pixel, std::size_t pixelBytes, std::int32_t count)
{
    if (count <= 0 || pixelBytes == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(out);
    if (pixelBytes == 1) {
        std::memset(bytes, *static_cast<const std::uint8_t*>(pixel), static_cast<std::size_t>(count));
        return;
    }
    // The filled part is copied onto the space behind it and so doubles each round: 5 pixels of 3
    // bytes grow from 3 to 6 to 12 to 15 bytes. As `n` never exceeds `done`, source and
    // destination cannot overlap, which memcpy requires.
    const std::size_t total = pixelBytes * static_cast<std::size_t>(count);
    std::memcpy(bytes, pixel, pixelBytes);
    std::size_t done = pixelBytes;
    while (done < total) {
        const std::size_t n = std::min(done, total - done);
        std::memcpy(bytes + done, bytes, n);
        done += n;
    }
}

// Converts the values once into a single pixel and then repeats it. `valuesPerPixel` counts the
// alpha too and must not exceed kMaxPixelValues, as the local buffer is not checked here.
void FillPixelBytes(const float* values, int valuesPerPixel, std::int32_t count, std::uint8_t* out)
{
    std::uint8_t pixel[kMaxPixelValues];
    for (int i = 0; i < valuesPerPixel; ++i)
        pixel[i] = ComponentByte(values[i]);
    FillRepeatedPixel(out, pixel, static_cast<std::size_t>(valuesPerPixel), count);
}

void FillPixelWords(const float* values, int valuesPerPixel, std::int32_t count, std::uint16_t* out)
{
    std::uint16_t pixel[kMaxPixelValues];
    for (int i = 0; i < valuesPerPixel; ++i)
        pixel[i] = ComponentWord(values[i]);
    FillRepeatedPixel(out, pixel, sizeof(std::uint16_t) * static_cast<std::size_t>(valuesPerPixel), count);
}

void FillPixelFloats(const float* values, int valuesPerPixel, std::int32_t count, float* out)
{
    FillRepeatedPixel(out, values, sizeof(float) * static_cast<std::size_t>(valuesPerPixel), count);
}

// Fills `count` pixels with this colour. Extended data gets the first chance to render the span;
// its result 1 means that the plain colour still has to be filled in here, and any other result
// goes straight back to the caller.
std::int16_t GSColor::FillPixels(std::int32_t type, const GSColorTransformSet* transform, bool withAlpha,
                                 void* out, std::int32_t count, const std::int32_t* position,
                                 std::int32_t sampling) const
{
    std::int16_t result = 1;
    if (m_extendedData) {
        result =
            m_extendedData->RenderSpan(*this, type == kBitmap ? kGrey : type, transform, withAlpha ? 1 : 0,
                                       static_cast<std::uint8_t*>(out), count, position, sampling);
        if (result != 1)
            return result;
    }
    // This check follows RenderSpan, so extended data is asked for its result even for an empty
    // span.
    if (count <= 0)
        return result;

    // The colour in the picture's model: through the caller's transform for the colour's model
    // when that one is valid and changes something, else (and for what the transform leaves in
    // another model) by the built-in conversion.
    GSColor colour(*this);
    // Screen types are negative and name no model of their own, so the colour is brought to RGB
    // for them.
    const std::int32_t target = type < 0 ? kRGB : type;
    if (transform) {
        const GSTransformHandle& handle = transform->ForType(colour.GetEffectiveMode());
        if (handle.IsValid() && !handle.IsNoOp())
            handle.ConvertColor(target, 0, colour);
    }
    // Runs after a transform as well, so that the components read below are in the target model
    // whether or not the transform applied.
    colour.Convert(target, 0);

    if (type < 0) {
        // Screen layouts: B, G, R (-24), B, G, R, X (-32) and B, G, R, X of 16-bit samples (-64),
        // the fourth sample full; no other screen type is filled.
        std::uint8_t pixel[8];
        int bytes = 0;
        if (type == -24 || type == -32) {
            const std::uint8_t samples[4] = {colour.GetComponentByte(2), colour.GetComponentByte(1),
                                             colour.GetComponentByte(0), 255};
            bytes = type == -24 ? 3 : 4;
            // Four samples are copied even for -24, but `bytes` is then 3, so the filler never
            // writes the fourth one to the row.
            std::memcpy(pixel, samples, sizeof samples);
        } else if (type == -64) {
            const std::uint16_t samples[4] = {colour.GetComponentWord(2), colour.GetComponentWord(1),
                                              colour.GetComponentWord(0), 65535};
            bytes = 8;
            std::memcpy(pixel, samples, sizeof samples);
        } else {
            return result;
        }
        FillRepeatedPixel(out, pixel, static_cast<std::size_t>(bytes), count);
        return result;
    }

    int channels = ChannelCountOfType(type);
    int valuesPerPixel = channels + (withAlpha ? 1 : 0);
    if (channels == 0 || valuesPerPixel > kMaxPixelValues)
        return result;
    // A colour has only five components, so in picture types with more channels the remaining ones
    // stay 0.
    float values[kMaxPixelValues] = {};
    for (int i = 0; i < channels && i < 5; ++i)
        values[i] = colour.m_components[i];
    // Alpha directly follows the last colour channel; FillPixelsSeparateAlpha relies on this place
    // when it splits the planes.
    if (withAlpha)
        values[channels] = colour.GetAlpha();
    std::int32_t depth = BitDepthFlagsOfType(type);
    if (depth & kPicDepth16)
        FillPixelWords(values, valuesPerPixel, count, static_cast<std::uint16_t*>(out));
    else if (depth & kPicDepthFloat)
        FillPixelFloats(values, valuesPerPixel, count, static_cast<float*>(out));
    else if (depth == 0)
        FillPixelBytes(values, valuesPerPixel, count, static_cast<std::uint8_t*>(out));
    return result;
}

// Fills colour and alpha into two planes and returns the alpha plane to use: `alphaOut` when it
// was written, otherwise the caller's `mask` unchanged. For picture types `out` needs room for
// channels + 1 samples per pixel, because the pixels are first written with their alpha and packed
// afterwards.
const void* GSColor::FillPixelsSeparateAlpha(std::int32_t type, const GSColorTransformSet* transform,
                                             bool withAlpha, void* out, void* alphaOut, std::int32_t count,
                                             const void* mask, const std::int32_t* position,
                                             std::int32_t sampling) const
{
    // Screen layouts carry no alpha sample: their alpha plane is bytes of the colour's alpha.
    bool screen = type < 0;
    FillPixels(type, transform, withAlpha && !screen, out, count, position, sampling);
    if (!withAlpha || count <= 0)
        return mask;
    int channels = ChannelCountOfType(type);
    std::int32_t depth = BitDepthFlagsOfType(type);
    if (screen) {
        auto* alpha = static_cast<std::uint8_t*>(alphaOut);
        const auto* m = static_cast<const std::uint8_t*>(mask);
        std::uint32_t a = GetAlphaByte();
        // The mask scales the alpha, with 255 as full: alpha 128 under mask 128 gives 16384 / 255
        // = 64. Without a mask the alpha is written as it is.
        for (std::int32_t i = 0; i < count; ++i)
            alpha[i] = static_cast<std::uint8_t>(m ? a * m[i] / 255 : a);
        return alphaOut;
    }
    if (channels == 0 || channels + 1 > kMaxPixelValues)
        return mask;
    // The pixels are packed in place to their channels; the alpha moves to its own plane.
    auto pack = [&](auto* pixels, auto* alpha, auto combine) {
        // The loop must run upwards. With 3 channels, pixel 1 moves from samples 4..6 to 3..5 and
        // so overwrites the alpha of pixel 0, which the previous round has already taken. Source
        // and destination overlap, hence memmove.
        for (std::int32_t i = 0; i < count; ++i) {
            auto value = pixels[i * (channels + 1) + channels];
            std::memmove(pixels + i * channels, pixels + i * (channels + 1), sizeof(*pixels) * channels);
            alpha[i] = combine(value, i);
        }
    };
    if (depth & kPicDepth16) {
        const auto* m = static_cast<const std::uint16_t*>(mask);
        pack(static_cast<std::uint16_t*>(out), static_cast<std::uint16_t*>(alphaOut),
             [m](std::uint16_t a, std::int32_t i) {
                 // The product needs unsigned 32-bit arithmetic: 65535 * 65535 is 4294836225,
                 // which fits there but would overflow a signed int.
                 return static_cast<std::uint16_t>(m ? std::uint32_t(a) * m[i] / 65535 : a);
             });
    } else if (depth & kPicDepthFloat) {
        const auto* m = static_cast<const float*>(mask);
        pack(static_cast<float*>(out), static_cast<float*>(alphaOut),
             [m](float a, std::int32_t i) { return m ? a * m[i] : a; });
    } else if (depth == 0) {
        const auto* m = static_cast<const std::uint8_t*>(mask);
        pack(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(alphaOut),
             [m](std::uint8_t a, std::int32_t i) {
                 return static_cast<std::uint8_t>(m ? std::uint32_t(a) * m[i] / 255 : a);
             });
    } else {
        return mask;
    }
    return alphaOut;
}

// ---- packed colours ---------------------------------------------------------------------------------

void InitPackedColor(GS_COLOR_DATA& record)
{
    // A packed record is six bytes: the mode, then five component bytes, with the alpha directly
    // behind the mode's own channels.
    record[0] = GSColor::kRGB;
    for (int i = 1; i < 6; ++i)
        record[i] = 0;
}

void GSColor::GetPacked(GS_COLOR_DATA& out) const
{
    // Takes the stored mode, not the effective one, so a system colour keeps its mode and its
    // index survives in the first component byte.
    out[0] = static_cast<std::uint8_t>(m_mode);
    for (int i = 0; i < 5; ++i)
        out[i + 1] = ComponentByte(m_components[i]);
}

void GSColor::SetPacked(const GS_COLOR_DATA& in)
{
    SetMode(in[0]);
    for (int i = 0; i < 5; ++i)
        m_components[i] = in[i + 1] / 255.0f;
}

// Replaces a system colour index in record[1] by its RGB bytes. Bytes 4 and 5 are not touched, so
// an alpha already in the RGB position is kept.
void ResolveSystemColor(GS_COLOR_DATA& record)
{
    record[0] = GSColor::kRGB;
    int v = record[1];
    bool luminance = false;
    int index = v;
    // Values above 128 are a second range: in a dark interface they stand for the system colour v
    // - 128 reduced to grey, otherwise for the button face colour. So 133 means either the grey of
    // colour 5 or the button face.
    if (v > 128) {
        if (IsDarkInterface()) {
            index = v - 128;
            luminance = true;
        } else {
            index = platform::kColorButtonFace;
        }
    }
    std::uint32_t c = platform::GetSystemColor(index);
    // GetSystemColor delivers red in the lowest byte, then green, then blue.
    float r = static_cast<float>(c & 0xFF), g = static_cast<float>((c >> 8) & 0xFF),
          b = static_cast<float>((c >> 16) & 0xFF);
    if (luminance) {
        // The factors are 0.30, 0.59 and 0.11 divided by 255, so they weigh and scale to 0..1 in
        // one step; white gives 1.
        float l = r * 0.0011764707f + g * 0.0023137254f + b * 0.00043137258f;
        record[1] = record[2] = record[3] = ComponentByte(l);
    } else {
        record[1] = ComponentByte(r * 0.003921569f);
        record[2] = ComponentByte(g * 0.003921569f);
        record[3] = ComponentByte(b * 0.003921569f);
    }
}

void GSColor::ResolveSystemColor()
{
    if (m_mode != kSystemColor)
        return;
    // The round trip through the record rounds every component to 8 bits. That does no harm to the
    // index, which is a byte value itself, and other modes have returned above with their full
    // precision.
    GS_COLOR_DATA record;
    GetPacked(record);
    ::ResolveSystemColor(record);
    SetPacked(record);
}

namespace {

std::uint8_t ClampByte(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

std::uint8_t GreyOfRGBBytes(int r, int g, int b)
{
    // The weights add up to 256, so the shift by 8 is the matching division and white stays 255.
    return static_cast<std::uint8_t>((77 * r + 153 * g + 26 * b) >> 8);
}

// 8-bit RGB in place to HIS or HSV by the 8-bit routines of the two models.
void BytesFromRGB(std::int32_t to, std::uint8_t* v)
{
    // Both routines deliver 16-bit values, so they go through this buffer and are narrowed
    // afterwards.
    std::uint16_t out[3];
    if (to == GSColor::kHIS)
        RGB8ToHIS8Components(v, out);
    else
        RGBBytesToHSVBytes(v, out);
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<std::uint8_t>(out[i]);
}

// The channel bytes of a packed record as one 8-bit pixel through the row converter (bitmap as
// grey on both sides; uncalibrated, so the fixed model formulas convert and Lab meets the other
// models only through a colour transform). Pairs without a path leave the bytes unchanged.
void ConvertBytePixel(std::int32_t from, std::int32_t to, std::uint8_t* v)
{
    auto pixelModel = [](std::int32_t model) { return model == GSColor::kBitmap ? GSColor::kGrey : model; };
    std::uint8_t source[5], destination[5];
    std::memcpy(source, v, 5);
    // Starting from a copy of the source is what leaves the bytes unchanged when the converter has
    // no path for the pair.
    std::memcpy(destination, v, 5);
    ConvertPixelRow(pixelModel(from), source, pixelModel(to), destination, 1, 0, -1, -1, nullptr);
    // Only the channels of the target model are copied back, so bytes behind them keep their old
    // content.
    std::memcpy(v, destination, static_cast<std::size_t>(std::min(ChannelCountOfType(pixelModel(to)), 5)));
}

// The 8-bit conversions of a packed record's channels without the CMYK and Lab paths; sets the
// record's mode.
void ConvertPackedChannels(std::uint8_t* record, std::int32_t target)
{
    std::uint8_t* v = record + 1;
    std::uint16_t out[3];
    switch (record[0]) {
    case GSColor::kGrey: {
        std::uint8_t g = v[0];
        if (target == GSColor::kRGB) {
            v[0] = v[1] = v[2] = g;
            record[0] = GSColor::kRGB;
        } else if (target == GSColor::kHIS) {
            // A grey has no hue or saturation. The level goes to the second channel for HIS and to
            // the third for HSV, following the channel order of each model.
            v[0] = 0, v[1] = g, v[2] = 0;
            record[0] = GSColor::kHIS;
        } else if (target == GSColor::kHSV) {
            v[0] = 0, v[1] = 0, v[2] = g;
            record[0] = GSColor::kHSV;
        }
        break;
    }
    case GSColor::kRGB:
        if (target == GSColor::kGrey || target == GSColor::kBitmap) {
            v[0] = GreyOfRGBBytes(v[0], v[1], v[2]);
            record[0] = static_cast<std::uint8_t>(target);
        } else if (target == GSColor::kHIS || target == GSColor::kHSV) {
            BytesFromRGB(target, v);
            record[0] = static_cast<std::uint8_t>(target);
        }
        break;
    case GSColor::kBitmap:
        // A bitmap knows only black and white, so the level is cut at 128 first. The record then
        // passes as grey through the same function, and the requested mode is set afterwards
        // because the grey case does not handle every target.
        v[0] = v[0] >= 128 ? 255 : 0;
        record[0] = GSColor::kGrey;
        ConvertPackedChannels(record, target);
        record[0] = static_cast<std::uint8_t>(GSColor::ValidMode(target));
        break;
    case GSColor::kHIS:
        if (target == GSColor::kGrey || target == GSColor::kBitmap) {
            // HIS carries its intensity in the second channel, which is taken as the grey level
            // directly instead of going through RGB.
            v[0] = v[1];
            record[0] = static_cast<std::uint8_t>(target);
        } else if (target == GSColor::kRGB) {
            HIS8ToRGB8Components(v, out);
            v[0] = static_cast<std::uint8_t>(out[0]), v[1] = static_cast<std::uint8_t>(out[1]),
            v[2] = static_cast<std::uint8_t>(out[2]);
            record[0] = GSColor::kRGB;
        }
        break;
    case GSColor::kHSV:
        if (target != GSColor::kHSV) {
            // HSV reaches the other models by way of RGB: the record becomes a valid RGB record
            // first and is then converted again. With RGB as target the second call changes
            // nothing.
            HSVBytesToRGBBytes(v, out);
            v[0] = static_cast<std::uint8_t>(out[0]), v[1] = static_cast<std::uint8_t>(out[1]),
            v[2] = static_cast<std::uint8_t>(out[2]);
            record[0] = GSColor::kRGB;
            ConvertPackedChannels(record, target);
        }
        break;
    case GSColor::kSystemColor:
        // Record[1] holds an index and not a channel here, so it has to be resolved to RGB before
        // any formula can use it.
        ResolveSystemColor(*reinterpret_cast<GS_COLOR_DATA*>(record));
        if (target != GSColor::kRGB)
            ConvertPackedChannels(record, target);
        break;
    default:
        // Interface levels and n-channel colours: only the mode changes.
        record[0] = static_cast<std::uint8_t>(GSColor::ValidMode(target));
        break;
    }
}

} // namespace

// Converts a packed record in place to the model of a picture type, with RGB for the negative
// screen types. Pairs that involve CMYK or Lab go through the row converter, the others through
// the byte formulas above.
void ConvertPackedColor(GS_COLOR_DATA& record, std::int32_t type)
{
    std::int32_t mode = GSColor::ValidMode(record[0]);
    record[0] = static_cast<std::uint8_t>(mode);
    // The alpha must be saved first, since its place depends on the mode and the conversion may
    // write over it. Grey has it in byte 2 and RGB in byte 4, so turning grey into RGB puts green
    // where the alpha was.
    std::uint8_t alpha = record[1 + GSColor::ChannelCountOfMode(mode)];
    std::int32_t target = type < 0 ? GSColor::kRGB : ColorModelOfType(type);
    if (target == GSColor::kLab || target == GSColor::kCMYK || mode == GSColor::kLab ||
        mode == GSColor::kCMYK) {
        // The row converter works on channels, so a system colour index has to become RGB before
        // it is passed on.
        if (mode == GSColor::kSystemColor) {
            ResolveSystemColor(record);
            mode = GSColor::kRGB;
        }
        ConvertBytePixel(mode, target, record + 1);
        // ConvertBytePixel treats bitmap as grey on both sides, so the record has to be labelled
        // grey for a bitmap target.
        record[0] = static_cast<std::uint8_t>(
            GSColor::ValidMode(target == GSColor::kBitmap ? GSColor::kGrey : target));
    } else {
        ConvertPackedChannels(record, target);
    }
    // For -24 the channels are returned in B, G, R order although the mode byte still says RGB.
    if (type == -24)
        std::swap(record[1], record[3]);
    // Puts the alpha behind the channels of the new mode, which must already be in record[0].
    record[1 + GSColor::ChannelCountOfMode(record[0])] = alpha;
}

// ---- tolerance ranges and palettes ------------------------------------------------------------------

void ColorToleranceRange(const GS_COLOR_DATA& source, int tolerance, GS_COLOR_DATA& low, GS_COLOR_DATA& high,
                         bool withAlpha, bool adaptive)
{
    std::memcpy(low, source, 6);
    std::memcpy(high, source, 6);
    std::int32_t mode = source[0];
    // `d` is the index of the alpha byte. Modes outside the list leave it at 1, so only the first
    // byte can vary for them, and without alpha the range is the source itself.
    int d = 1;
    switch (mode) {
    case GSColor::kGrey:
    case GSColor::kRGB:
    case GSColor::kCMYK:
    case GSColor::kBitmap:
    case GSColor::kHIS:
    case GSColor::kHSV:
    case GSColor::kLab:
        d = 1 + GSColor::ChannelCountOfMode(mode);
        break;
    default:
        break;
    }
    int alpha = source[d];
    int first = 1;
    if (mode == GSColor::kHIS || mode == GSColor::kHSV) {
        // Hue gets a fifth of the tolerance, but at least 2 once the tolerance exceeds 1.
        int f = tolerance / 5;
        if (tolerance > 1 && f < 2)
            f = 2;
        // The more transparent the colour, the wider the hue range: at alpha 0 `f` becomes 256,
        // which covers the whole hue circle.
        if (withAlpha && adaptive)
            f = f + (255 - alpha) * (256 - f) / 255;
        int h = source[1];
        // Hue is circular, so its bounds wrap instead of being clamped. With tolerance 32 `f` is
        // 6, and hue 1 gives low 254 and high 3. A caller must therefore expect low to be greater
        // than high.
        low[1] = static_cast<std::uint8_t>(((h - f / 2) % 256 + 256) % 256);
        high[1] = static_cast<std::uint8_t>(((h + std::max(f - 2, 0) / 2) % 256 + 256) % 256);
        first = 2;
    }
    for (int i = first; i <= d; ++i) {
        int s = source[i];
        int l = tolerance;
        // In adaptive mode transparency widens the channels up to the full range. For sample 100
        // at alpha 0, `l` is 2 * 155 = 310 and half of it reaches both 0 and 255. The alpha byte
        // itself keeps the plain tolerance.
        if (adaptive && withAlpha && i < d)
            l = tolerance + (255 - alpha) * (2 * std::max(s, 255 - s) - tolerance) / 255;
        // The tolerance is the full width, so half of it goes to each side and is cut at the ends:
        // sample 10 with tolerance 32 gives 0..26.
        int half = l / 2;
        low[i] = static_cast<std::uint8_t>(s < half ? 0 : ClampByte(s - half));
        high[i] = static_cast<std::uint8_t>(s > 255 - half ? 255 : ClampByte(s + half));
    }
    if (!withAlpha) {
        // The loop has widened the alpha as well; without `withAlpha` both bounds go back to the
        // source's alpha.
        low[d] = source[d];
        high[d] = source[d];
    }
}

void GSColor::ToleranceRange(const GSColor& colour, int tolerance, GSColor& low, GSColor& high,
                             bool withAlpha, bool adaptive)
{
    GS_COLOR_DATA source, lowRecord, highRecord;
    // The range is worked out on packed bytes, so both bounds have 8-bit steps whatever the
    // precision of `colour`.
    colour.GetPacked(source);
    ColorToleranceRange(source, tolerance, lowRecord, highRecord, withAlpha, adaptive);
    low = GSColor(reinterpret_cast<const char*>(lowRecord));
    high = GSColor(reinterpret_cast<const char*>(highRecord));
}

void PaletteSizeFor(std::int32_t count, std::int32_t& paletteSize, std::int32_t& bitsPerPixel)
{
    // Rounds up to a palette of 1, 4 or 8 bits, so 17 colours already take 256 entries. Above 256
    // neither output is written, so callers have to set them beforehand.
    if (count <= 2)
        paletteSize = 2, bitsPerPixel = 1;
    else if (count <= 16)
        paletteSize = 16, bitsPerPixel = 4;
    else if (count <= 256)
        paletteSize = 256, bitsPerPixel = 8;
}

void PaletteSizeForAnyDepth(std::int32_t count, std::int32_t& paletteSize, std::int32_t& bitsPerPixel)
{
    if (count > 256)
        return;
    // Takes the smallest power of two that holds the count: 5 colours give size 8 and 3 bits. The
    // result is never below 2 entries and 1 bit.
    std::int32_t size = 2, bits = 1;
    while (size < count) {
        size *= 2;
        ++bits;
    }
    paletteSize = size;
    bitsPerPixel = bits;
}

// ---- channel names ----------------------------------------------------------------------------------

GSString ChannelName(std::int32_t model, int channel)
{
    // The index just behind the colour channels is the alpha, and every other index out of range
    // gets the same name.
    if (channel < 0 || channel >= ChannelCountOfType(model))
        return GSString("A");
    static constexpr int kRGBRow[] = {38251, 38252, 38253};
    static constexpr int kGreyRow[] = {38261};
    static constexpr int kCMYKRow[] = {38258, 38259, 38260, 38261};
    static constexpr int kLabRow[] = {38262, 38263, 38264};
    static constexpr int kHSVRow[] = {38254, 38255, 38256};
    const int* row = kRGBRow;
    int rowLength = 3;
    switch (model) {
    case GSColor::kGrey:
        row = kGreyRow, rowLength = 1;
        break;
    case GSColor::kCMYK:
        row = kCMYKRow, rowLength = 4;
        break;
    case GSColor::kLab:
        row = kLabRow;
        break;
    case GSColor::kHSV:
        row = kHSVRow;
        break;
    case GSColor::kHIS: {
        // The channel names are the characters of the model name.
        GSString name(38019);
        // CharAt moves `position` on to the next character, so the name is walked from its start;
        // the length of a character is taken as next - position and not assumed to be 1.
        std::int64_t position = 0;
        for (int i = 0; i < channel && position < name.Length(); ++i)
            name.CharAt(position, &position);
        if (position >= name.Length())
            return GSString();
        std::int64_t next = position;
        name.CharAt(position, &next);
        return name.Substring(position, next - position);
    }
    default:
        break;
    }
    // Models without a row of their own use the RGB one, so an n-channel model can have more
    // channels than names; those get an empty string.
    if (channel >= rowLength)
        return GSString();
    return GSString(row[channel]);
}

const char* CMYKChannelName(std::int32_t model, int channel)
{
    static const char* const kNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
    if (model != GSColor::kCMYK || channel < 0 || channel > 3)
        return nullptr;
    return kNames[channel];
}

// ---- separations ------------------------------------------------------------------------------------

bool GSColor::SeparationColor(const GSString& plateName, bool hideOthers, GSColor& out) const
{
    // With extended data the plate colour is decided there alone, including whether there is one.
    if (m_extendedData)
        return m_extendedData->GetPlateColor(GetEffectiveMode(), plateName, hideOthers ? 1 : 0, *this, out) !=
               0;
    float alpha = GetAlpha();
    if (plateName.HasText()) {
        // Only a spot colour can match a plate by name. It shows as grey 1 on its own plate and as
        // grey 0 on others, where `hideOthers` also makes it fully transparent.
        bool onPlate = IsSpotColor() && m_name.Compare(plateName) == 0;
        if (onPlate)
            out.SetValues(kGrey, 1.0f, alpha, 0.0f, 0.0f, 0.0f);
        else
            out.SetValues(kGrey, 0.0f, hideOthers ? 0.0f : alpha, 0.0f, 0.0f, 0.0f);
        return true;
    }
    // Without a plate name a spot colour is replaced by CMYK without any ink. A process colour
    // gives false and leaves `out` unwritten, so the caller goes on with the colour itself.
    if (IsSpotColor()) {
        out.SetValues(kCMYK, 0.0f, 0.0f, 0.0f, 0.0f, hideOthers ? 0.0f : alpha);
        return true;
    }
    return false;
}

GSStatus GSColor::ChannelTint(int channel, GSColor& out) const
{
    // Gradients pass the request to their gradient; that joins here with the gradient colour data.
    if (IsGradient() || HasIndependentComponents())
        return 1;
    GSColor copy(*this);
    copy.MakeProcessColor();
    std::int32_t mode = copy.GetEffectiveMode();
    int channels = ChannelCountOfMode(copy.m_mode);
    if (channel < 0 || channel >= channels)
        return 1;
    // The amount has to be read before the components are replaced by the full-strength channel.
    // CMYK 0.2, 0.7, 0, 0 with channel 1 gives the amount 0.7 and the base colour 0, 1, 0, 0,
    // named Magenta.
    float amount = copy.m_components[channel];
    float values[5] = {};
    values[channel] = 1.0f;
    if (copy.SetComponentsFromFloats(mode, ChannelCountOfMode(mode), values) != 0)
        return 1;
    if (const char* ink = CMYKChannelName(copy.m_mode, channel))
        copy.SetName(GSString(ink));
    copy.SetSpotColor(true);
    // `out` is assigned only at this point, so it keeps its old value whenever 1 is returned.
    out = GSColor(static_cast<double>(amount), copy);
    return 0;
}

std::uint32_t GSColor::UsedProcessPlates() const
{
    // Gradients ask their gradient; that joins here with the gradient colour data.
    if (IsGradient() || HasIndependentComponents() || GetEffectiveMode() != kCMYK || IsSpotColor())
        return 0;
    // MakeProcessColor changes the colour it is called on, so a copy is used.
    GSColor copy(*this);
    copy.MakeProcessColor();
    std::uint32_t plates = 0;
    for (int i = 0; i < 4; ++i)
        if (copy.m_components[i] != 0.0f)
            plates |= 1u << i;
    return plates;
}

int GSColor::SingleProcessPlate() const
{
    if (HasIndependentComponents() || GetEffectiveMode() != kCMYK || IsSpotColor())
        return -1;
    GSColor copy(*this);
    copy.MakeProcessColor();
    // Starting at 3 assigns a colour without any ink to the black plate. One used ink gives its
    // own index, two or more give -1.
    int plate = 3, used = 0;
    for (int i = 0; i < 4; ++i) {
        if (copy.m_components[i] != 0.0f) {
            plate = i;
            ++used;
        }
    }
    return used >= 2 ? -1 : plate;
}

bool GSColor::HasSpotInk() const
{
    if (!m_extendedData)
        return IsSpotColor();
    // Extended data counts as spot ink when it has a first spot colour, unless its components are
    // independent.
    return !m_extendedData->HasIndependentComponents() && m_extendedData->GetSpotColor(0) != nullptr;
}

bool GSColor::CollectSeparationColors(GSDynaArray<GSColor>& list) const
{
    // Earlier entries are dropped even when this colour has no spot ink to add.
    list.RemoveAll();
    // Gradients add the spot colours of their stops; that joins here with the gradient colour data.
    const GSColor* colour =
        m_extendedData ? m_extendedData->GetSpotColor(0) : (IsSpotColor() ? this : nullptr);
    if (colour && list.Append(*colour) == 0)
        return false;
    return true;
}
